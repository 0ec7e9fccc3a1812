#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gio/gio.h>

#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

// The real keychain: QtKeychain against a Secret Service of our own (a private session bus with
// a gnome-keyring-daemon), never the user's. Skipped where those programs are not installed.
class TestSecretService : public QObject {
    Q_OBJECT

    // D-Bus addresses take no spaces, so not the default name (which holds the program name).
    QTemporaryDir m_home {QDir::tempPath() + "/ivra-secret-service-XXXXXX"};
    QProcess m_bus;
    QProcess m_keyring;
    QByteArray m_oldAddress;
    GDBusConnection *m_shared = nullptr;

    // Sets `problem` when the programs are missing; fails the test when they do not come up.
    void startService(QString *problem)
    {
        const QString busProgram = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyringProgram = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (busProgram.isEmpty() || keyringProgram.isEmpty()) {
            *problem = "dbus-daemon or gnome-keyring-daemon is not installed";
            return;
        }
        const QString address = "unix:path=" + m_home.filePath("bus");
        m_bus.setStandardErrorFile(QProcess::nullDevice());
        m_bus.start(busProgram, {"--session", "--nofork", "--nopidfile", "--address=" + address});
        QVERIFY2(m_bus.waitForStarted(5000), "dbus-daemon did not start");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_home.filePath("bus")), 5000);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", m_home.filePath("run"));
        QDir(m_home.path()).mkpath("data");
        QDir(m_home.path()).mkpath("run");
        m_keyring.setProcessEnvironment(environment);
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(keyringProgram, {"--unlock", "--components=secrets", "--foreground"});
        QVERIFY2(m_keyring.waitForStarted(5000), "gnome-keyring-daemon did not start");
        m_keyring.write("test-keyring");
        m_keyring.closeWriteChannel();

        QDBusConnection bus = QDBusConnection::connectToBus(address, "secret-service-probe");
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered("org.freedesktop.secrets"), 10000);
        // From here on this process's keychain calls go to the private bus.
        m_oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // The keychain shares GLib's session connection, which by default ends the process when
        // its bus goes away; this bus goes away with the test.
        // Held until the end, as GLib forgets a shared connection that nothing holds.
        m_shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        QVERIFY(m_shared);
        g_dbus_connection_set_exit_on_close(m_shared, false);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QString problem;
        startService(&problem);
        if (QTest::currentTestFailed())
            return;
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
    }

    void cleanupTestCase()
    {
        for (QProcess *process : {&m_keyring, &m_bus}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
        }
        // The connection stays: the keychain's thread may still be told that its bus has gone.
        if (m_oldAddress.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress);
    }

    void readWrite()
    {
        SecretServiceKeychain keychain;
        const QString service = "com.example.secret-service-test";
        using Read = KeychainStore::ReadResult;
        // A missing item is "not found", which is not a failure.
        QCOMPARE(awaitTask(keychain.read(service, "accounts")), Read());
        QCOMPARE(awaitTask(keychain.write(service, "accounts", "IVRA Connect", "first")), KeychainStore::Status::success);
        QCOMPARE(awaitTask(keychain.read(service, "accounts")), Read::found("first"));
        QCOMPARE(awaitTask(keychain.write(service, "accounts", "IVRA Connect", "second")), KeychainStore::Status::success);
        QCOMPARE(awaitTask(keychain.read(service, "accounts")), Read::found("second"));
        QVERIFY(!awaitTask(keychain.read(service, "other")).failed());
    }

    // A read made ahead runs while this thread is busy, and the next read of the item takes its
    // answer; a write in between makes that read ask the keychain again.
    void readAhead()
    {
        SecretServiceKeychain keychain;
        const QString service = "com.example.secret-service-ahead";
        using Read = KeychainStore::ReadResult;
        QCOMPARE(awaitTask(keychain.write(service, "accounts", "IVRA Connect", "first")), KeychainStore::Status::success);

        SecretServiceKeychain::readAhead(service, "accounts");
        QThread::sleep(1);
        QCoreApplication::processEvents();
        QCoro::Task<Read> read = keychain.read(service, "accounts");
        QVERIFY(read.isReady());
        QCOMPARE(awaitTask(read), Read::found("first"));

        SecretServiceKeychain::readAhead(service, "accounts");
        QCOMPARE(awaitTask(keychain.write(service, "accounts", "IVRA Connect", "second")), KeychainStore::Status::success);
        QCOMPARE(awaitTask(keychain.read(service, "accounts")), Read::found("second"));
        // Another item's read is not answered by it.
        SecretServiceKeychain::readAhead(service, "accounts");
        QCOMPARE(awaitTask(keychain.read(service, "other")), Read());
        QCOMPARE(awaitTask(keychain.read(service, "accounts")), Read::found("second"));
    }

    void storedAccountsSurviveTheVault()
    {
        const QDateTime at(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
        const VaultState state {"u1", {{User {"u1", "u1@example.com", "U One", std::nullopt},
                                        SessionTokens {"access", at, "refresh", at.addDays(30)}, "org-1"}}};
        {
            AccountVault vault("com.example.secret-service-vault", std::make_shared<SecretServiceKeychain>());
            awaitTask(vault.save(state));
        }
        AccountVault again("com.example.secret-service-vault", std::make_shared<SecretServiceKeychain>());
        QCOMPARE(awaitTask(again.load()), state);
    }
};

IVRA_TEST(TestSecretService)
#include "tst_secretservice.moc"

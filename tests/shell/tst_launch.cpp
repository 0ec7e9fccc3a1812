/*
 * Runs the real client as a separate process and judges it by its log lines, its exit status and
 * whether it keeps running. Each test has a temporary home, and clients started with the same home
 * share settings and runtime folders, which lets a second launch meet the first. The log grows
 * only while events are processed, so tests wait for lines instead of reading the log straight
 * after a start.
 */
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "support/TestMain.h"

namespace {

// The client as a process, in folders of its own, with its window events logged on stderr.
class Client {
public:
    explicit Client(const QTemporaryDir &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Switches on the debug lines of the "app" category, which waitForLog depends on.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.debug=true"));
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QLatin1String(name), home.filePath(QLatin1String(name)));
        // Nothing reaches a real server or keychain.
        env.insert(QStringLiteral("IVRA_API_URL"), QStringLiteral("http://127.0.0.1:9/api/v1"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        // The runtime folder has to exist before the start and be open to its owner only, as the
        // XDG rules ask of XDG_RUNTIME_DIR.
        QDir().mkpath(home.filePath(QStringLiteral("XDG_RUNTIME_DIR")));
        QFile::setPermissions(home.filePath(QStringLiteral("XDG_RUNTIME_DIR")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [this] { log += QString::fromUtf8(process.readAllStandardError()); });
    }

    // Stops a process left running by a failed check. It has to happen here, because `log` is
    // destroyed before `process` and output arriving during the wait is still added to it.
    ~Client()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    bool start()
    {
        process.start(QStringLiteral(IVRA_CONNECT_EXE), {});
        return process.waitForStarted(10000);
    }

    // Waits until the log has shown `line` `times` times; a program built with the sanitizers on a
    // busy machine can take a while to start.
    bool waitForLog(const QString &line, int times = 1)
    {
        // Counts over the whole log since the start, so lines already seen count too: the second
        // "opened" is asked for with 2, not 1.
        return QTest::qWaitFor([&] { return log.count(line) >= times; }, 30000);
    }

    // A process that dies from the signal itself reports a crash exit, so this passes only if the
    // client handles the request and ends with code 0.
    bool terminatesCleanly()
    {
        process.terminate();
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0;
    }

    QProcess process;
    QString log;
};

// The file must be where the client looks under its own config folder. QSettings writes it at the
// latest when destroyed on return, so call this before the client starts.
void writeSettings(const QTemporaryDir &home, const QVariantMap &values)
{
    QSettings settings(home.filePath(QStringLiteral("XDG_CONFIG_HOME/IVRA/IVRA Connect.conf")), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

} // namespace

class TestLaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsStaysUpAndQuitsOnTerminate()
    {
        QTemporaryDir home;
        Client client(home);
        QVERIFY(client.start());
        QVERIFY(client.waitForLog(QStringLiteral("main window opened")));

        // Still running after start-up means the window came up and the event loop runs.
        QVERIFY(!client.process.waitForFinished(1000));
        QCOMPARE(client.process.state(), QProcess::Running);
        QVERIFY(!client.log.contains(QStringLiteral("main window closed")));
        QVERIFY2(client.terminatesCleanly(), qPrintable(client.log));
    }

    void startsInTheBackgroundAndASecondLaunchBringsItForward()
    {
        QTemporaryDir home;
        // Even with "keep running" off, the start in the background leaves the program running.
        writeSettings(home, {{QStringLiteral("startInBackground"), true},
                             {QStringLiteral("keepRunningWhenClosed"), false}});
        Client first(home);
        QVERIFY(first.start());
        // Start-up in the background opens the window and closes it again, so this line marks its
        // end, and one "opened" is already in the log.
        QVERIFY(first.waitForLog(QStringLiteral("main window closed")));
        QVERIFY(!first.process.waitForFinished(1000));

        Client second(home);
        QVERIFY(second.start());
        // The second process has to end by itself with code 0, having handed over to the first
        // without opening a window of its own.
        QVERIFY(second.process.waitForFinished(30000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(!second.log.contains(QStringLiteral("main window opened")));

        // The first one shows its main window again.
        QVERIFY2(first.waitForLog(QStringLiteral("main window opened"), 2), qPrintable(first.log));
        QCOMPARE(first.process.state(), QProcess::Running);
        QVERIFY2(first.terminatesCleanly(), qPrintable(first.log));
    }

    // With the window already open, a second launch must raise it; the count of "opened" staying
    // at 1 shows that no new one was made.
    void aSecondLaunchRaisesAnOpenWindow()
    {
        QTemporaryDir home;
        Client first(home);
        QVERIFY(first.start());
        QVERIFY(first.waitForLog(QStringLiteral("main window opened")));
        Client second(home);
        QVERIFY(second.start());
        QVERIFY(second.process.waitForFinished(30000));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY2(first.waitForLog(QStringLiteral("main window raised")), qPrintable(first.log));
        QCOMPARE(first.log.count(QStringLiteral("main window opened")), 1);
        QVERIFY(first.terminatesCleanly());
    }
};

IVRA_TEST(TestLaunch)
#include "tst_launch.moc"

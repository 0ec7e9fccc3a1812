/*
 * Checks AppSettings against a real QSettings INI file, and LoginItem against the desktop entry it
 * writes below XDG_CONFIG_HOME. The init slot runs before every test and every data row, so each
 * one starts with an empty temporary folder and no stored keys. A test opens a store, builds
 * AppSettings over the raw pointer, then compares what the getters give with what the store or the
 * disk holds. The store is declared before the settings that point at it, so it is destroyed after
 * them.
 */
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "session/AppSettings.h"
#include "support/TestMain.h"

namespace {

// Every test gets its own INI file and config home.
struct SettingsFixture {
    // Deletes the folder and everything in it when the fixture goes, so the INI file and the
    // autostart entry live no longer than one test.
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("settings.ini")); }
    // Each call makes a new QSettings on the same path. Its destructor writes pending changes to
    // disk, which is how a test plays a restart: let one store go, then open another.
    std::unique_ptr<QSettings> open() const { return std::make_unique<QSettings>(file(), QSettings::IniFormat); }
    LoginItem loginItem() const
    {
        return LoginItem(QStringLiteral("ivra-connect-test"), QStringLiteral("IVRA Connect"),
                         QStringLiteral("/opt/IVRA Connect/bin/ivra-connect"));
    }
    // Call this before open(), so that the store finds the text when it first reads the file. The
    // local QFile closes on return, which flushes the bytes to disk.
    void writeRaw(const QByteArray &ini) const
    {
        QFile out(file());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ini);
    }
};

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> fixture;

private Q_SLOTS:
    // Assigning the new fixture destroys the previous one together with its folder.
    void init()
    {
        fixture = std::make_unique<SettingsFixture>();
        // Set before a test builds a LoginItem, whose entry path lies below this folder. The
        // folder itself is not created here; tests that need it on disk make it.
        qputenv("XDG_CONFIG_HOME", fixture->dir.filePath(QStringLiteral("config")).toUtf8());
    }

    void freshStoreGivesTheDefaultsAndStoresNothing()
    {
        auto store = fixture->open();
        AppSettings settings(store.get(), fixture->loginItem());
        QCOMPARE(settings.startInBackground(), false);
        QCOMPARE(settings.keepRunningWhenClosed(), true);
        QCOMPARE(settings.appearance(), AppSettings::Appearance::system);
        QCOMPARE(settings.messageNotifications(), true);
        QCOMPARE(settings.notificationSounds(), true);
        QCOMPARE(settings.showBadge(), true);
        QCOMPARE(settings.callNotifications(), true);
        QCOMPARE(settings.microphone(), std::nullopt);
        QCOMPARE(settings.speaker(), std::nullopt);
        QCOMPARE(settings.camera(), std::nullopt);
        QCOMPARE(settings.textScale(), 1.0);
        QCOMPARE(settings.pinOnTop(), false);
        QCOMPARE(settings.openAtLogin(), false);
        QCOMPARE(settings.loginItemProblem(), std::nullopt);
        // Building the settings and reading them must leave no key behind, so a default that was
        // only read is never frozen into the user's file.
        QVERIFY(store->allKeys().isEmpty());

        // Assigning stores the value even when it equals the default.
        settings.setShowBadge(true);
        QCOMPARE(store->value(QStringLiteral("showBadge")), QVariant(true));
    }

    void valuesSurviveARestart()
    {
        {
            // The inner block ends the settings first and then the store, and the store's end
            // writes the file that the checks below read.
            auto store = fixture->open();
            AppSettings settings(store.get(), fixture->loginItem());
            settings.setStartInBackground(true);
            settings.setKeepRunningWhenClosed(false);
            settings.setAppearance(AppSettings::Appearance::dark);
            settings.setMessageNotifications(false);
            settings.setNotificationSounds(false);
            settings.setShowBadge(false);
            settings.setCallNotifications(false);
            // Space, comma and equals sign are the awkward characters here: a bare comma in an INI
            // value reads back as a list, so the name must come back as one string.
            settings.setMicrophone(QStringLiteral("alsa_input.usb-Mic, Front=1"));
            // A device whose name looks like a bool must still come back as text.
            settings.setSpeaker(QStringLiteral("true"));
            settings.setCamera(std::nullopt);
            settings.setTextScale(1.15);
            settings.setPinOnTop(true);
        }
        // The INI file holds text; reading it back must give the typed values.
        QFile raw(fixture->file());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // Looks at the bytes on disk rather than through QSettings: a bool is stored as the word
        // true.
        QVERIFY(raw.readAll().contains("startInBackground=true"));

        auto store = fixture->open();
        AppSettings settings(store.get(), fixture->loginItem());
        QCOMPARE(settings.startInBackground(), true);
        QCOMPARE(settings.keepRunningWhenClosed(), false);
        QCOMPARE(settings.appearance(), AppSettings::Appearance::dark);
        QCOMPARE(settings.messageNotifications(), false);
        QCOMPARE(settings.notificationSounds(), false);
        QCOMPARE(settings.showBadge(), false);
        QCOMPARE(settings.callNotifications(), false);
        QCOMPARE(settings.microphone(), QStringLiteral("alsa_input.usb-Mic, Front=1"));
        QCOMPARE(settings.speaker(), QStringLiteral("true"));
        QCOMPARE(settings.camera(), std::nullopt);
        QCOMPARE(settings.textScale(), 1.15);
        QCOMPARE(settings.pinOnTop(), true);
        settings.setAppearance(AppSettings::Appearance::system);
    }

    // Each row gives one INI line, the key it sets and the value the getter must return. Most rows
    // expect the default; "scale a step" and "appearance light" are good values that must be kept,
    // so falling back on everything would fail too.
    void badStoredValuesFallBack_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        // Only the exact words true and false count as a bool. Each bool row uses a setting whose
        // default is the opposite of what QVariant::toBool would give: "yes" converts to true
        // while the default is false, and "0" converts to false while the default is true. A
        // lenient reading therefore fails the row.
        QTest::newRow("bool as yes") << QByteArray("startInBackground=yes") << "startInBackground" << QVariant(false);
        QTest::newRow("bool as 0") << QByteArray("keepRunningWhenClosed=0") << "keepRunningWhenClosed" << QVariant(true);
        QTest::newRow("bool as TRUE") << QByteArray("pinOnTop=TRUE") << "pinOnTop" << QVariant(false);
        QTest::newRow("bool empty") << QByteArray("showBadge=") << "showBadge" << QVariant(true);
        // A scale that is not one of the steps gives 1.0, not the nearest step: 1.2 does not
        // become 1.15 or 1.3.
        QTest::newRow("scale between steps") << QByteArray("textScale=1.2") << "textScale" << QVariant(1.0);
        QTest::newRow("scale 0") << QByteArray("textScale=0") << "textScale" << QVariant(1.0);
        QTest::newRow("scale text") << QByteArray("textScale=big") << "textScale" << QVariant(1.0);
        QTest::newRow("scale a step") << QByteArray("textScale=1.3") << "textScale" << QVariant(1.3);
        // Names are matched with their case, so "Dark" is unknown and gives system.
        QTest::newRow("appearance capital") << QByteArray("appearance=Dark") << "appearance" << QVariant(int(AppSettings::Appearance::system));
        QTest::newRow("appearance light") << QByteArray("appearance=light") << "appearance" << QVariant(int(AppSettings::Appearance::light));
        // QSettings splits the unquoted comma into a string list, which is no device name, so the
        // camera counts as absent.
        QTest::newRow("device as list") << QByteArray("camera=a, b") << "camera" << QVariant();
    }

    void badStoredValuesFallBack()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        // QSettings presents keys of the [General] section without a group prefix, so the bare key
        // finds them.
        fixture->writeRaw("[General]\n" + ini + "\n");
        auto store = fixture->open();
        // Taken before AppSettings exists, so that a rewrite in its constructor would show up in
        // the last check.
        const QVariant before = store->value(key);
        AppSettings settings(store.get(), fixture->loginItem());
        QVariant actual;
        // The getters have different types, so the key picks one and its result is wrapped in a
        // QVariant. The last branch takes any other key as showBadge; a row for another setting
        // needs a branch of its own.
        if (key == QLatin1String("textScale"))
            actual = settings.textScale();
        else if (key == QLatin1String("appearance"))
            actual = int(settings.appearance());
        else if (key == QLatin1String("camera"))
            actual = settings.camera() ? QVariant(*settings.camera()) : QVariant();
        else
            actual = QVariant(key == QLatin1String("startInBackground") ? settings.startInBackground()
                              : key == QLatin1String("keepRunningWhenClosed") ? settings.keepRunningWhenClosed()
                              : key == QLatin1String("pinOnTop") ? settings.pinOnTop()
                                                                 : settings.showBadge());
        QCOMPARE(actual, expected);
        // The odd value stays until the setting is next changed.
        QCOMPARE(store->value(key), before);
    }

    // The rows fix the ends at 0.85 and 1.5: steps past an end stop there, so 1.0 with -9 gives
    // 0.85. Zero steps means back to 1.0. From 1.2, which is no step, zooming in gives 1.0 rather
    // than a neighbour.
    void zoomSteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("expected");
        QTest::newRow("in at the top") << 1.5 << 1 << 1.5;
        QTest::newRow("out at the bottom") << 0.85 << -1 << 0.85;
        QTest::newRow("two in") << 0.85 << 2 << 1.15;
        QTest::newRow("actual size") << 1.3 << 0 << 1.0;
        QTest::newRow("off the list") << 1.2 << 1 << 1.0;
        QTest::newRow("far out") << 1.0 << -9 << 0.85;
    }

    void zoomSteps()
    {
        QFETCH(double, start);
        QFETCH(int, steps);
        QFETCH(double, expected);
        auto store = fixture->open();
        AppSettings settings(store.get(), fixture->loginItem());
        settings.setTextScale(start);
        settings.zoom(steps);
        QCOMPARE(settings.textScale(), expected);
        // The store must agree with the getter even where the zoom does not move, as with 1.5 and
        // one step in.
        QCOMPARE(store->value(QStringLiteral("textScale")).toDouble(), expected);
    }

    void changesAreSignalledOnce()
    {
        auto store = fixture->open();
        AppSettings settings(store.get(), fixture->loginItem());
        QSignalSpy pin(&settings, &AppSettings::pinOnTopChanged);
        QSignalSpy microphone(&settings, &AppSettings::microphoneChanged);
        settings.setPinOnTop(true);
        settings.setPinOnTop(true);
        // The second call sets the value already held, so it must not signal.
        QCOMPARE(pin.count(), 1);
        settings.setMicrophone(QStringLiteral("mic"));
        settings.setMicrophone(std::nullopt);
        // The microphone starts absent, so going to "mic" and back to absent makes two changes.
        QCOMPARE(microphone.count(), 2);
        // An absent device removes its key.
        QVERIFY(!store->contains(QStringLiteral("microphone")));
    }

    void startAtLoginWritesAndRemovesTheAutostartEntry()
    {
        const QString entry = fixture->dir.filePath(QStringLiteral("config/autostart/ivra-connect-test.desktop"));
        auto store = fixture->open();
        AppSettings settings(store.get(), fixture->loginItem());
        // Checked first, as the file checks below look at this path.
        QCOMPARE(fixture->loginItem().path(), entry);

        settings.setOpenAtLogin(true);
        QVERIFY(settings.openAtLogin());
        QCOMPARE(settings.loginItemProblem(), std::nullopt);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // The newlines on both sides tie the match to a whole line. The path has a space, so the
        // entry must hold it in double quotes.
        QVERIFY2(text.contains("\nExec=\"/opt/IVRA Connect/bin/ivra-connect\"\n"), text.constData());
        QVERIFY(text.contains("\nName=IVRA Connect\n"));
        file.close();
        // A second AppSettings over the same store stands for the next start and must find the
        // entry.
        QVERIFY(AppSettings(store.get(), fixture->loginItem()).openAtLogin());

        settings.setOpenAtLogin(false);
        QVERIFY(!settings.openAtLogin());
        QVERIFY(!QFile::exists(entry));

        // An entry switched off by the desktop does not count.
        QDir().mkpath(QFileInfo(entry).absolutePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Hidden=true is what makes this otherwise ordinary entry count as switched off.
        file.write("[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n");
        file.close();
        QVERIFY(!AppSettings(store.get(), fixture->loginItem()).openAtLogin());
    }

    void aFailedLoginItemChangeIsReportedThenCleared()
    {
        // A plain file where the autostart folder belongs makes writing the entry fail.
        const QString config = fixture->dir.filePath(QStringLiteral("config"));
        QDir().mkpath(config);
        QFile blocker(config + QStringLiteral("/autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        auto store = fixture->open();
        AppSettings settings(store.get(), fixture->loginItem());
        QSignalSpy problems(&settings, &AppSettings::loginItemProblemChanged);
        settings.setOpenAtLogin(true);
        // After a failed change the setting tells what is really in place, not what was asked for.
        QVERIFY(!settings.openAtLogin());
        QVERIFY(settings.loginItemProblem());
        // Only the fixed opening is compared; the reason after it is left open.
        QVERIFY(settings.loginItemProblem()->startsWith(QStringLiteral("Couldn't change this: ")));

        QVERIFY(blocker.remove());
        settings.setOpenAtLogin(true);
        QVERIFY(settings.openAtLogin());
        QCOMPARE(settings.loginItemProblem(), std::nullopt);
        // One signal when the problem appears and one when the successful retry clears it.
        QCOMPARE(problems.count(), 2);
    }

    // The expected texts carry C++ escapes on top of the Exec ones: the third row stands for
    // "/opt/a\$b\"c" with its outer quotes. A percent sign starts a field code in an Exec line, so
    // it is doubled, and by itself it calls for no quotes.
    void execLinesAreQuoted_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/ivra-connect" << "/usr/bin/ivra-connect";
        QTest::newRow("space") << "/opt/IVRA Connect/run" << "\"/opt/IVRA Connect/run\"";
        QTest::newRow("dollar and quote") << "/opt/a$b\"c" << "\"/opt/a\\$b\\\"c\"";
        QTest::newRow("percent") << "/opt/100%/run" << "/opt/100%%/run";
    }

    void execLinesAreQuoted()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(LoginItem::execLine(program), exec);
    }
};

IVRA_TEST(TestAppSettings)
#include "tst_appsettings.moc"

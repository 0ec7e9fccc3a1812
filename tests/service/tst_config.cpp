/*
 * Checks where the configuration takes its addresses and application facts from. Tests fill a
 * Sources value with an environment, user settings and application info, install it, and then ask
 * Config for the result, so the real machine does not influence them. The last test is the
 * exception and reads the system's own sources. Installed sources are shared by the whole process
 * and have to be reset between tests.
 */
#include <QSettings>
#include <QTest>

#include "service/Config.h"
#include "support/TestMain.h"

namespace {

// Marks a source that is left out altogether. An empty string cannot serve for this, because an
// empty environment variable is a case of its own.
const QString unset = QStringLiteral("<unset>");

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, including failed ones, so
    // installed sources do not leak into the next one.
    void cleanup() { Config::resetSources(); }

    void locations_data()
    {
        QTest::addColumn<QString>("location");  // api, realtime, website or downloads
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("url");
        // An invalid QVariant stands for a setting that was never stored.
        const QVariant none;
        const QString env = "https://env.test/api/v1";
        const QString user = "https://user.test/api/v1";
        const QString info = "https://info.test/api/v1";
        const QString builtIn = "https://api.ivra.example.com/api/v1";
        // The order is environment, settings, info, built-in address, and the first usable one
        // wins.
        QTest::newRow("environment wins") << "api" << env << QVariant(user) << info << env;
        // An environment variable that is present but empty does not fall back to the settings:
        // the search goes on with info, and then with the built-in address. The row with "not a
        // url" shows the same for a value that is no URL.
        QTest::newRow("empty environment skips settings") << "api" << "" << QVariant(user) << info << info;
        QTest::newRow("empty environment, no info") << "api" << "" << QVariant(user) << unset << builtIn;
        QTest::newRow("settings") << "api" << unset << QVariant(user) << info << user;
        QTest::newRow("settings not a text") << "api" << unset << QVariant(5) << info << info;
        QTest::newRow("environment not a URL") << "api" << "not a url" << QVariant(user) << info << info;
        QTest::newRow("empty info") << "api" << unset << none << "" << builtIn;
        QTest::newRow("info not a URL") << "api" << unset << none << "::" << builtIn;
        QTest::newRow("realtime built-in") << "realtime" << unset << none << unset << "https://realtime.ivra.example.com";
        QTest::newRow("realtime settings") << "realtime" << unset << QVariant("wss://rt.test") << info << "wss://rt.test";
        QTest::newRow("website settings over info") << "website" << unset << QVariant("https://user.test") << "https://info.test"
                                                    << "https://user.test";
        QTest::newRow("website info") << "website" << unset << none << "https://info.test" << "https://info.test";
        QTest::newRow("downloads built-in") << "downloads" << unset << none << unset
                                            << "https://www.ivra.example.com/downloads/desktop";
        QTest::newRow("downloads environment") << "downloads" << "https://env.test/d" << none << unset << "https://env.test/d";
    }

    void locations()
    {
        QFETCH(QString, location);
        QFETCH(QString, environment);
        QFETCH(QVariant, setting);
        QFETCH(QString, info);
        QFETCH(QString, url);
        const QHash<QString, std::pair<QString, QString>> names {
            {"api", {"IVRA_API_URL", "IVRAAPIURL"}},
            {"realtime", {"IVRA_REALTIME_URL", "IVRARealtimeURL"}},
            {"website", {"IVRA_WEBSITE_URL", "IVRAWebsiteURL"}},
            {"downloads", {"IVRA_DOWNLOADS_URL", "IVRADownloadsURL"}},
        };
        // For "api" this gives IVRA_API_URL as the variable and IVRAAPIURL as the info key. The
        // settings key is built separately below, as "apiURL".
        const auto [variable, infoKey] = names.value(location);
        Config::Sources sources;
        if (environment != unset)
            sources.environment.insert(variable, environment);
        if (setting.isValid())
            sources.defaults.insert(location + "URL", setting);
        if (info != unset)
            sources.info.insert(infoKey, info);
        Config::setSources(sources);

        // The last branch takes whatever is left, so a mistyped location in a row would quietly
        // ask for the downloads address.
        const QUrl value = location == "api" ? Config::apiURL()
            : location == "realtime"         ? Config::realtimeURL()
            : location == "website"          ? Config::websiteURL()
                                             : Config::downloadsURL();
        QCOMPARE(value.toString(), url);
    }

    void facts()
    {
        Config::Sources sources;
        // The variable has an empty value: its presence alone makes isTesting() true.
        sources.environment.insert("XCTestConfigurationFilePath", "");
        // Three kinds of unusable info must lead to the built-in facts: an empty channel, a name
        // that is not text, and an identifier that is absent.
        sources.info = QJsonObject {{"IVRAChannel", ""}, {"CFBundleName", 5}};
        Config::setSources(sources);
        QCOMPARE(Config::channel(), "prod");
        QCOMPARE(Config::appName(), "IVRA Connect");
        QCOMPARE(Config::bundleID(), "com.ivra.connect");
        QVERIFY(Config::isTesting());

        sources.environment.clear();
        sources.info = QJsonObject {{"IVRAChannel", "beta"}, {"CFBundleName", "IVRA Beta"}, {"CFBundleIdentifier", "com.ivra.beta"}};
        Config::setSources(sources);
        QCOMPARE(Config::channel(), "beta");
        QCOMPARE(Config::appName(), "IVRA Beta");
        QCOMPARE(Config::bundleID(), "com.ivra.beta");
        QVERIFY(!Config::isTesting());
    }

    void systemSources()
    {
        QSettings().setValue("websiteURL", "https://user.test");
        const Config::Sources sources = Config::systemSources();
        // The setting goes into the real store, so it is removed before the first comparison. A
        // failing QCOMPARE returns at once and would otherwise leave it behind.
        QSettings().remove("websiteURL");
        QCOMPARE(sources.defaults.value("websiteURL"), QVariant("https://user.test"));
        const QJsonObject &info = sources.info;
        QCOMPARE(info.value("CFBundleIdentifier").toString(), "com.ivra.connect");
        QVERIFY(!info.value("CFBundleShortVersionString").toString().isEmpty());
        QVERIFY(info.contains("CFBundleVersion"));
    }
};

IVRA_TEST(TestConfig)
#include "tst_config.moc"

// Config: where the services live and a few facts about the running program. Each location comes
// from the environment, else the user settings, else the information file, else a built-in text.
#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class Config {
public:
    Config() = delete;

    static QUrl apiURL();        // IVRA_API_URL, "apiURL", IVRAAPIURL, built-in (path /api/v1)
    static QUrl realtimeURL();   // IVRA_REALTIME_URL, "realtimeURL", IVRARealtimeURL, built-in
    static QUrl websiteURL();    // IVRA_WEBSITE_URL, "websiteURL", IVRAWebsiteURL, built-in
    static QUrl downloadsURL();  // IVRA_DOWNLOADS_URL, "downloadsURL", IVRADownloadsURL, built-in
    static QString channel();    // IVRAChannel, else "prod"
    static QString appName();    // CFBundleName, else "IVRA Connect"
    static QString bundleID();   // CFBundleIdentifier, else the built-in identifier
    static bool isTesting();     // the variable XCTestConfigurationFilePath is present
    static QJsonObject info();   // the information file

    // Where the values are read from. The values are worked out once, on first use, from these.
    struct Sources {
        QProcessEnvironment environment;
        QVariantMap defaults;  // the user settings
        QJsonObject info;      // the information file
    };
    // The process environment, QSettings and the information file compiled into the program.
    static Sources systemSources();
    // Replaces the sources and forgets every value worked out so far (tests).
    static void setSources(const Sources &sources);
    static void resetSources();

    // A text of the information file when it is present, a text and not empty; else `fallback`.
    static QString infoText(const QJsonObject &info, const QString &key, const QString &fallback);
};

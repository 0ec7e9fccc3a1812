/*
 * Works out the service locations and the program facts together and keeps them in one
 * process-wide state behind a mutex. Each accessor copies the cached set through currentConfig,
 * which has configValues build it when the cache is empty. setSources and resetSources empty the
 * cache, so a change in the environment or the user settings goes unnoticed after the first access
 * until one of them is called.
 */
#include "service/Config.h"

#include <QFile>
#include <QMutex>
#include <QSettings>
#include <optional>

#include "service/JSON.h"

namespace {

const QString builtInAPI = QStringLiteral("https://api.ivra.example.com/api/v1");
const QString builtInRealtime = QStringLiteral("https://realtime.ivra.example.com");
const QString builtInWebsite = QStringLiteral("https://www.ivra.example.com");
const QString builtInDownloads = QStringLiteral("https://www.ivra.example.com/downloads/desktop");
const QString builtInBundleID = QStringLiteral("com.ivra.connect");

struct ConfigValues {
    QUrl api;
    QUrl realtime;
    QUrl website;
    QUrl downloads;
    QString channel;
    QString appName;
    QString bundleID;
    bool testing = false;
    QJsonObject info;
};

// Both optionals are read and written only with the mutex held. Empty `values` means that the next
// accessor has to work them out.
struct ConfigState {
    QMutex mutex;
    std::optional<Config::Sources> sources;  // none: the system's
    std::optional<ConfigValues> values;
};

// The state is created on the first call, which the language makes thread-safe; the mutex guards
// what happens to it afterwards.
ConfigState &configState()
{
    static ConfigState state;
    return state;
}

// A usable location: an absolute URL with a scheme and a host.
std::optional<QUrl> configURL(const QString &text)
{
    // Strict parsing refuses a malformed text instead of repairing it. "localhost:8080" is refused
    // too: it parses with "localhost" as its scheme and has no host.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// One candidate is chosen first and tested afterwards. A variable that is present therefore hides
// the user setting even when it is unusable: with "abc" in the variable and a good URL in the
// settings, the result is the fallback.
QUrl configLocation(const Config::Sources &sources, const char *variable, const char *defaultsKey,
                    const QString &fallback)
{
    std::optional<QString> chosen;
    if (sources.environment.contains(QLatin1StringView(variable))) {
        chosen = sources.environment.value(QLatin1StringView(variable));  // even the empty text
    } else {
        const QVariant value = sources.defaults.value(QLatin1StringView(defaultsKey));
        if (value.typeId() == QMetaType::QString)
            chosen = value.toString();
    }
    if (chosen)
        if (const std::optional<QUrl> url = configURL(*chosen))
            return *url;
    // Only a broken information file gets here with an unusable fallback.
    return configURL(fallback).value_or(QUrl());
}

ConfigValues configValues(const Config::Sources &sources)
{
    const QJsonObject &info = sources.info;
    const auto text = [&info](const char *key, const QString &fallback) {
        return Config::infoText(info, QLatin1StringView(key), fallback);
    };
    // An information-file location that does not parse falls back to the built-in one.
    const auto infoLocation = [&text](const char *key, const QString &builtIn) {
        const QString location = text(key, builtIn);
        return configURL(location) ? location : builtIn;
    };

    ConfigValues values;
    values.api = configLocation(sources, "IVRA_API_URL", "apiURL", infoLocation("IVRAAPIURL", builtInAPI));
    values.realtime = configLocation(sources, "IVRA_REALTIME_URL", "realtimeURL",
                                     infoLocation("IVRARealtimeURL", builtInRealtime));
    values.website = configLocation(sources, "IVRA_WEBSITE_URL", "websiteURL",
                                    infoLocation("IVRAWebsiteURL", builtInWebsite));
    values.downloads = configLocation(sources, "IVRA_DOWNLOADS_URL", "downloadsURL",
                                      infoLocation("IVRADownloadsURL", builtInDownloads));
    values.channel = text("IVRAChannel", QStringLiteral("prod"));
    values.appName = text("CFBundleName", QStringLiteral("IVRA Connect"));
    values.bundleID = text("CFBundleIdentifier", builtInBundleID);
    // Read from the given sources, not from the process, so setSources can turn it on or off.
    values.testing = sources.environment.contains(QStringLiteral("XCTestConfigurationFilePath"));
    values.info = info;
    return values;
}

// The lock is held while the values are built, so two threads cannot build them twice. The mutex
// is not recursive: code called from configValues or systemSources must not use an accessor, or it
// would deadlock. Callers get a copy, which a later reset leaves untouched.
ConfigValues currentConfig()
{
    ConfigState &state = configState();
    const QMutexLocker lock(&state.mutex);
    if (!state.values)
        state.values = configValues(state.sources ? *state.sources : Config::systemSources());
    return *state.values;
}

} // namespace

QString Config::infoText(const QJsonObject &info, const QString &key, const QString &fallback)
{
    const QJsonValue value = info.value(key);
    return value.isString() && !value.toString().isEmpty() ? value.toString() : fallback;
}

Config::Sources Config::systemSources()
{
    Sources sources;
    sources.environment = QProcessEnvironment::systemEnvironment();
    // A default QSettings finds its store by the organization and application names set on
    // QCoreApplication, so these must be set before the first access.
    const QSettings settings;
    // Only these keys reach `defaults`. A new setting read by configLocation must be listed here
    // as well, or it is never found.
    for (const char *key : {"apiURL", "realtimeURL", "websiteURL", "downloadsURL"})
        if (settings.contains(QLatin1StringView(key)))
            sources.defaults.insert(QLatin1StringView(key), settings.value(QLatin1StringView(key)));
    QFile file(QStringLiteral(":/Info.json"));
    if (file.open(QIODevice::ReadOnly)) {
        try {
            sources.info = JSON::parse(file.readAll()).toObject();
        } catch (const DecodeError &) {
            // A broken file counts as an empty one.
        }
    }
    return sources;
}

void Config::setSources(const Sources &sources)
{
    ConfigState &state = configState();
    const QMutexLocker lock(&state.mutex);
    state.sources = sources;
    // Dropped under the same lock that stores the sources, so no reader can see new sources with
    // old values.
    state.values.reset();
}

void Config::resetSources()
{
    ConfigState &state = configState();
    const QMutexLocker lock(&state.mutex);
    state.sources.reset();
    state.values.reset();
}

QUrl Config::apiURL() { return currentConfig().api; }
QUrl Config::realtimeURL() { return currentConfig().realtime; }
QUrl Config::websiteURL() { return currentConfig().website; }
QUrl Config::downloadsURL() { return currentConfig().downloads; }
QString Config::channel() { return currentConfig().channel; }
QString Config::appName() { return currentConfig().appName; }
QString Config::bundleID() { return currentConfig().bundleID; }
bool Config::isTesting() { return currentConfig().testing; }
QJsonObject Config::info() { return currentConfig().info; }

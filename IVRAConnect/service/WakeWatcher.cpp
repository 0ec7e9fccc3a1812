#include "service/WakeWatcher.h"

#include <QDBusConnection>
#include <QNetworkInformation>

WakeWatcher::WakeWatcher(QObject *parent) : QObject(parent) { }

void WakeWatcher::start()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(onPrepareForSleep(bool)));

    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    if (QNetworkInformation *network = QNetworkInformation::instance())
        connect(network, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    // Local and site reachability count: the realtime server may be on the LAN.
                    if (reachability == QNetworkInformation::Reachability::Local
                        || reachability == QNetworkInformation::Reachability::Site
                        || reachability == QNetworkInformation::Reachability::Online)
                        Q_EMIT networkUsable();
                });
}

void WakeWatcher::onPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        Q_EMIT woke();
}

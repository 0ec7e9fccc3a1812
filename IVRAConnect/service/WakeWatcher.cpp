#include "service/WakeWatcher.h"

#include <QDBusConnection>
#include <QNetworkInformation>
#include <QTimer>

WakeWatcher::WakeWatcher(QObject *parent) : QObject(parent) { }

void WakeWatcher::start()
{
    // Loading the network plugins and joining the system bus take a while, and nothing needs
    // them this early: they wait for the event loop, so the window's next frame goes first.
    QTimer::singleShot(0, this, &WakeWatcher::subscribe);
}

void WakeWatcher::subscribe()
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

// WakeWatcher: tells when the computer woke from sleep (logind's PrepareForSleep(false) on the
// system bus) or the network became usable (QNetworkInformation), the moments at which a waiting
// connection should try again at once. On a machine with neither source it simply stays quiet.
#pragma once

#include <QObject>

class WakeWatcher : public QObject {
    Q_OBJECT

public:
    explicit WakeWatcher(QObject *parent = nullptr);

    // Subscribes to the system's sources; a watcher that is never started only relays what is
    // emitted on it (tests do that).
    void start();

Q_SIGNALS:
    void woke();
    void networkUsable();

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);

private:
    void subscribe();
};

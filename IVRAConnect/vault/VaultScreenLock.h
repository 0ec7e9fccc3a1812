// VaultScreenLock: tells when the screen locks, from the desktop's screen saver turning active
// (ActiveChanged(true) of org.freedesktop.ScreenSaver or org.gnome.ScreenSaver on the session bus)
// or logind asking this login session to lock (Lock on its session object, system bus).
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class VaultScreenLock : public QObject {
    Q_OBJECT

public:
    // Listens on the given buses; `loginSession` is logind's session id (XDG_SESSION_ID), empty
    // when unknown, in which case only the screen saver is heard. A bus that is not connected is
    // left out.
    VaultScreenLock(QDBusConnection sessionBus, QDBusConnection systemBus, const QString &loginSession,
                    QObject *parent = nullptr);
    ~VaultScreenLock() override;
    VaultScreenLock(const VaultScreenLock &) = delete;
    VaultScreenLock &operator=(const VaultScreenLock &) = delete;

    // logind's object path of a session id: every byte but letters, and digits after the first
    // byte, written as "_" and two small hex digits.
    static QString sessionPath(const QString &id);

Q_SIGNALS:
    void locked();

private Q_SLOTS:
    void activeChanged(bool active);
    void lockRequested();

private:
    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    QString m_sessionPath;
};

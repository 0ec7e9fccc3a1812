/*
 * Turns D-Bus signals about a locking screen into one Qt signal, locked(). The constructor
 * subscribes and the destructor drops the same matches, so the arguments of each connect and
 * disconnect pair must stay identical. The two sources are independent and nothing merges them:
 * one lock may emit locked() more than once, and a receiver has to bear repeats.
 */
#include "vault/VaultScreenLock.h"

namespace {

const QString screenSaverInterfaces[] = {QStringLiteral("org.freedesktop.ScreenSaver"),
                                         QStringLiteral("org.gnome.ScreenSaver")};
const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

VaultScreenLock::VaultScreenLock(QDBusConnection sessionBus, QDBusConnection systemBus,
                                 const QString &loginSession, QObject *parent)
    : QObject(parent),
      m_sessionBus(std::move(sessionBus)),
      m_systemBus(std::move(systemBus)),
      m_sessionPath(loginSession.isEmpty() ? QString() : sessionPath(loginSession))
{
    // Any sender and any path: desktops publish the screen saver under different object paths.
    if (m_sessionBus.isConnected())
        for (const QString &interface : screenSaverInterfaces)
            m_sessionBus.connect(QString(), QString(), interface, QStringLiteral("ActiveChanged"), this,
                                 SLOT(activeChanged(bool)));
    // An unknown session must keep an empty path. sessionPath() turns an empty id into a path
    // ending in "_", which this test would let through, hence the isEmpty() check in the
    // initializer list.
    if (m_systemBus.isConnected() && !m_sessionPath.isEmpty())
        m_systemBus.connect(loginService, m_sessionPath, loginSessionInterface, QStringLiteral("Lock"), this,
                            SLOT(lockRequested()));
}

VaultScreenLock::~VaultScreenLock()
{
    if (m_sessionBus.isConnected())
        for (const QString &interface : screenSaverInterfaces)
            m_sessionBus.disconnect(QString(), QString(), interface, QStringLiteral("ActiveChanged"), this,
                                    SLOT(activeChanged(bool)));
    if (m_systemBus.isConnected() && !m_sessionPath.isEmpty())
        m_systemBus.disconnect(loginService, m_sessionPath, loginSessionInterface, QStringLiteral("Lock"), this,
                               SLOT(lockRequested()));
}

QString VaultScreenLock::sessionPath(const QString &id)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray bytes = id.toUtf8();
    QString label;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        // A digit passes only after the first byte: "c2" stays "c2", while "2" becomes "_32". The
        // loop runs over UTF-8 bytes, so "é" gives two escapes, "_c3_a9".
        if (letter || (digit && i > 0)) {
            label.append(QLatin1Char(c));
        } else {
            label.append(QLatin1Char('_'));
            label.append(QLatin1Char(hex[(uchar(c) >> 4) & 0xf]));
            label.append(QLatin1Char(hex[uchar(c) & 0xf]));
        }
    }
    // An empty label would leave the path ending in a slash, which D-Bus does not accept in an
    // object path.
    if (label.isEmpty())
        label = QStringLiteral("_");
    return QStringLiteral("/org/freedesktop/login1/session/") + label;
}

void VaultScreenLock::activeChanged(bool active)
{
    // The saver turning off arrives here too, with false, and is dropped.
    if (active)
        Q_EMIT locked();
}

void VaultScreenLock::lockRequested()
{
    Q_EMIT locked();
}

/*
 * Shows the program's notifications and its launcher badge over the session bus, and turns the
 * user's clicks back into signals. Two tables tie it together: m_ids maps the program's own
 * identifier to the number the service gave, and m_shown maps that number to the conversation and
 * call behind it. An entry is made only when the reply to Notify arrives, serves later
 * replacement, removal and clicks, and goes when the notification is closed. Calls are
 * asynchronous, so nothing here waits for the service.
 */
#include "shell/SystemNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotifications, "app", QtInfoMsg)

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString launcherPath = QStringLiteral("/com/canonical/unity/launcherentry/ivra_connect");
const QString launcherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString launcherApp = QStringLiteral("application://ivra-connect.desktop");
const QString desktopEntry = QStringLiteral("ivra-connect");

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsService, method);
}

} // namespace

DBusNotifications::DBusNotifications(QObject *parent) : SystemNotifications(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus there is nothing to listen to; the other methods check the connection for
    // themselves.
    if (!bus.isConnected())
        return;
    // QDBusConnection finds these receivers by their text signature, so the slots must keep
    // exactly these names and parameter types.
    bus.connect(notificationsService, notificationsPath, notificationsService, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(notificationsService, notificationsPath, notificationsService, QStringLiteral("NotificationClosed"),
                this, SLOT(notificationClosed(uint, uint)));
    // Whether the service reads markup in bodies, so that text from others is shown as written.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (!reply.isError())
            m_markup = reply.value().contains(QStringLiteral("body-markup"));
        watcher->deleteLater();
    });
}

// Only writes the outcome to the log; no state changes, and add() does not depend on it.
void DBusNotifications::requestAuthorization()
{
    // The freedesktop service asks nothing of the user: a service that answers allows.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcNotifications, "notifications allowed: 0 %s", qUtf8Printable(bus.lastError().message()));
        return;
    }
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(notificationsCall(QStringLiteral("GetServerInformation"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher] {
        const QDBusPendingCall reply = *watcher;
        qCInfo(lcNotifications, "notifications allowed: %d %s", reply.isError() ? 0 : 1,
               qUtf8Printable(reply.isError() ? reply.error().message() : QString()));
        watcher->deleteLater();
    });
}

// A subtitle goes in front of the body, so "Ann" and "Hi" give "Ann: Hi". Escaping comes after
// joining, so that it covers the subtitle too.
QString DBusNotifications::bodyText(const NotificationRequest &request, bool markup)
{
    const QString text = request.subtitle ? *request.subtitle + QStringLiteral(": ") + request.body : request.body;
    return markup ? text.toHtmlEscaped() : text;
}

void DBusNotifications::add(const NotificationRequest &request, bool reportFailure)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (reportFailure)
            qCWarning(lcNotifications, "notification not shown: %s", qUtf8Printable(bus.lastError().message()));
        return;
    }
    const bool call = request.category == QLatin1StringView("call");
    // The list alternates keys and labels. The key is what comes back in actionInvoked; "default"
    // stands for a click on the notification itself.
    QStringList actions {QStringLiteral("default"), QStringLiteral("Open")};
    if (call)
        actions << QStringLiteral("answer") << QStringLiteral("Answer") << QStringLiteral("decline")
                << QStringLiteral("Decline");
    QVariantMap hints {{QStringLiteral("desktop-entry"), desktopEntry},
                       {QStringLiteral("category"), call ? QStringLiteral("call.incoming") : QStringLiteral("im.received")}};
    // The standard defines urgency as a single byte, hence the uchar; 2 is its critical level,
    // used here for calls only.
    if (call)
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    if (request.sound)
        hints.insert(QStringLiteral("sound-name"),
                     call ? QStringLiteral("phone-incoming-call") : QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    // Zero, the value for an unknown identifier, asks the service for a new notification; any
    // other number replaces the one on screen.
    const uint replaces = m_ids.value(request.identifier, 0);
    QDBusMessage message = notificationsCall(QStringLiteral("Notify"));
    // The order and types of these arguments are the signature of Notify. The final -1 leaves the
    // display time to the service.
    message << QStringLiteral("IVRA Connect") << replaces << desktopEntry << request.title
            << bodyText(request, m_markup) << actions << hints << int(-1);
    // The callback gets its own copy of these fields, because the request may be gone when the
    // reply arrives.
    const Shown shown {request.identifier, request.conversationId, request.callId};
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, shown, replaces, reportFailure] {
        const QDBusPendingReply<uint> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError()) {
            if (reportFailure)
                qCWarning(lcNotifications, "notification not shown: %s", qUtf8Printable(reply.error().message()));
            return;
        }
        // The old entry must go before the new one is inserted: a replacement normally keeps its
        // number, so with 7 replaced by 7 the reverse order would delete the fresh entry.
        if (replaces != 0)
            m_shown.remove(replaces);
        m_shown.insert(reply.value(), shown);
        m_ids.insert(shown.identifier, reply.value());
    });
}

void DBusNotifications::remove(const QString &identifier)
{
    const uint id = m_ids.take(identifier);
    if (id == 0)
        return;
    // Both entries are dropped before the service is asked to close, so the closing signal that
    // follows finds nothing to do.
    m_shown.remove(id);
    QDBusMessage message = notificationsCall(QStringLiteral("CloseNotification"));
    message << id;
    QDBusConnection::sessionBus().asyncCall(message);
}

// The label only decides whether the badge is visible; the number shown comes from the count.
// Without a label the count is sent as 0 and hidden.
void DBusNotifications::setBadge(const std::optional<QString> &label, qint64 count)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(launcherPath, launcherInterface, QStringLiteral("Update"));
    signal << launcherApp
           << QVariantMap {{QStringLiteral("count"), label ? count : qint64(0)},
                           {QStringLiteral("count-visible"), label.has_value()}};
    bus.send(signal);
}

void DBusNotifications::actionInvoked(uint id, const QString &action)
{
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend())
        return;  // another program's notification
    // The action key is passed on unchanged, and the entry stays until the service reports the
    // notification closed.
    Q_EMIT responded(NotificationResponse {shown->conversationId, shown->callId, action});
}

void DBusNotifications::notificationClosed(uint id, uint)
{
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end())
        return;
    // The identifier may already belong to a newer notification, so its mapping goes only if it
    // still points to the closed number.
    if (m_ids.value(shown->identifier) == id)
        m_ids.remove(shown->identifier);
    m_shown.erase(shown);
}

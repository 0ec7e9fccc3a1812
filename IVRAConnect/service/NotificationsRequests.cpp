/*
 * Builds the notification requests as values for a caller to send; the two marking calls post an
 * empty object as their body.
 */
#include "service/NotificationsRequests.h"

Endpoint NotificationsRequests::page(int limit, const std::optional<QString> &after, bool unreadOnly)
{
    APIClient::Query query {{QStringLiteral("limit"), QString::number(limit)}};
    // The cursor is passed on untouched, and its absence asks for the first page. `unreadOnly`
    // adds a key only when true; "unread=false" is never sent.
    if (after)
        query.insert(QStringLiteral("cursor"), *after);
    if (unreadOnly)
        query.insert(QStringLiteral("unread"), QStringLiteral("true"));
    return {Endpoint::Method::get, QStringLiteral("/notifications"), query, {}};
}

Endpoint NotificationsRequests::markRead(const QString &id)
{
    return {Endpoint::Method::post, QStringLiteral("/notifications/") + APIClient::segment(id) + QStringLiteral("/read"),
            {}, JSONValue::Object {}};
}

Endpoint NotificationsRequests::markAllRead()
{
    return {Endpoint::Method::post, QStringLiteral("/notifications/read-all"), {}, JSONValue::Object {}};
}

QString NotificationsRequests::fullPage()
{
    return QStringLiteral("/notifications");
}

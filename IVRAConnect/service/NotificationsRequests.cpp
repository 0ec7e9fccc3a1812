#include "service/NotificationsRequests.h"

QString NotificationsRequests::listPath()
{
    return QStringLiteral("/notifications");
}

QCoro::Task<std::optional<Count>> NotificationsRequests::unreadCount(APIClient &api)
{
    return api.get<std::optional<Count>>(QStringLiteral("/notifications/unread-count"));
}

QCoro::Task<std::pair<QList<NotificationItem>, PageMeta>> NotificationsRequests::page(APIClient &api, int limit,
                                                                                      const std::optional<QString> &cursor,
                                                                                      bool unreadOnly)
{
    APIClient::Query query {{QStringLiteral("limit"), QString::number(limit)}};
    if (cursor)
        query.insert(QStringLiteral("cursor"), *cursor);
    if (unreadOnly)
        query.insert(QStringLiteral("unread"), QStringLiteral("true"));
    return api.page<QList<NotificationItem>>(listPath(), query);
}

QCoro::Task<JSONValue> NotificationsRequests::markRead(APIClient &api, const std::optional<QString> &notificationId)
{
    const QString path = notificationId
        ? listPath() + QLatin1Char('/') + APIClient::segment(*notificationId) + QStringLiteral("/read")
        : listPath() + QStringLiteral("/read-all");
    return api.post<JSONValue>(path, JSONValue::Object {});
}

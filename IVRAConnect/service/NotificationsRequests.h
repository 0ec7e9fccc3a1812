// NotificationsRequests: each request of the notification bell (the unread count, a page of the
// list, marking read) written once, with the record its reply carries.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "service/APIClient.h"
#include "service/ChatEvents.h"

namespace NotificationsRequests {

// "/notifications": the list's path, also its page on the web.
QString listPath();
// GET "/notifications/unread-count".
QCoro::Task<std::optional<Count>> unreadCount(APIClient &api);
// GET "/notifications" with "limit", "cursor" for a later page and "unread" "true" for unread only.
QCoro::Task<std::pair<QList<NotificationItem>, PageMeta>> page(APIClient &api, int limit,
                                                               const std::optional<QString> &cursor, bool unreadOnly);
// POST "/notifications/<id>/read" {}; without an id POST "/notifications/read-all" {}.
QCoro::Task<JSONValue> markRead(APIClient &api, const std::optional<QString> &notificationId);

} // namespace NotificationsRequests

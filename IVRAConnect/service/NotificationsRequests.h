// NotificationsRequests: the notifications endpoints (a page of the list, marking one or all as
// read, the full page on the website), each written once.
#pragma once

#include <QString>
#include <optional>

#include "service/Endpoint.h"

namespace NotificationsRequests {

// GET /notifications?limit&cursor&unread=true (cursor and unread only when given); read with
// APIClient::page.
Endpoint page(int limit, const std::optional<QString> &after, bool unreadOnly);
// POST /notifications/<id>/read {}.
Endpoint markRead(const QString &id);
// POST /notifications/read-all {}.
Endpoint markAllRead();
// The notifications page on the website, resolved by APIClient::url.
QString fullPage();

} // namespace NotificationsRequests

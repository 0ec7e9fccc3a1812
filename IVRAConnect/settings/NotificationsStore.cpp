/*
 * Sends the notification requests through the chat store's client and turns their failures into
 * something the caller can show. Loading a page reports failure by throwing, while both ways of
 * marking as read share one coroutine that returns the failure text, or no value on success. The
 * chat store is held weakly, so each path checks that it still exists before using it.
 */
#include "settings/NotificationsStore.h"

#include "chat/ChatStore.h"
#include "service/APIError.h"
#include "service/NotificationsRequests.h"

namespace {

const QString loadFailure = QStringLiteral("Notifications could not be loaded.");

} // namespace

QCoro::Task<std::pair<QList<NotificationItem>, PageMeta>> NotificationsStore::page(int limit, std::optional<QString> after,
                                                                                    bool unreadOnly)
{
    if (!m_chat)
        throw APIError::client(loadFailure);
    Endpoint endpoint = NotificationsRequests::page(limit, after, unreadOnly);
    try {
        co_return co_await m_chat->api().page<QList<NotificationItem>>(std::move(endpoint.path), std::move(endpoint.query));
    } catch (const RequestCancelled &) {
        // Cancellation and APIError reach the caller unchanged; other standard exceptions are
        // logged and replaced by the general load failure.
        throw;
    } catch (const APIError &) {
        throw;
    } catch (const std::exception &failure) {
        qWarning("notifications: %s", failure.what());
        throw APIError::client(loadFailure);
    }
}

QCoro::Task<std::optional<QString>> NotificationsStore::markRead(QString id)
{
    return mark(NotificationsRequests::markRead(id));
}

QCoro::Task<std::optional<QString>> NotificationsStore::markAllRead()
{
    return mark(NotificationsRequests::markAllRead());
}

QCoro::Task<std::optional<QString>> NotificationsStore::mark(Endpoint endpoint)
{
    // A copy in the coroutine's own frame: after the await neither this object nor the chat store
    // need still exist, so nothing below touches a member.
    const QPointer<ChatStore> chat = m_chat;
    if (!chat)
        co_return APIError::genericMessage;
    try {
        co_await call<JSONValue>(chat->api(), std::move(endpoint));
    } catch (const APIError &error) {
        co_return error.message;
    } catch (const std::exception &failure) {
        qWarning("notifications: %s", failure.what());
        co_return APIError::genericMessage;
    }
    if (chat)
        chat->refreshBell();
    co_return std::nullopt;
}

std::optional<QUrl> NotificationsStore::fullPage() const
{
    if (!m_chat)
        return std::nullopt;
    return m_chat->api().url(NotificationsRequests::fullPage());
}

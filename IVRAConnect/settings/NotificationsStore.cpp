#include "settings/NotificationsStore.h"

#include "chat/ChatStore.h"
#include "service/APIError.h"

namespace {

const QString loadFailure = QStringLiteral("Notifications could not be loaded.");

} // namespace

QCoro::Task<std::pair<QList<NotificationItem>, PageMeta>> NotificationsStore::page(int limit, std::optional<QString> after,
                                                                                    bool unreadOnly)
{
    const QPointer<ChatStore> chat = m_chat;
    if (!chat)
        throw APIError::client(loadFailure);
    try {
        co_return co_await chat->notifications(limit, std::move(after), unreadOnly);
    } catch (const RequestCancelled &) {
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
    return mark(std::move(id));
}

QCoro::Task<std::optional<QString>> NotificationsStore::markAllRead()
{
    return mark(std::nullopt);
}

QCoro::Task<std::optional<QString>> NotificationsStore::mark(std::optional<QString> id)
{
    const QPointer<ChatStore> chat = m_chat;
    if (!chat)
        co_return APIError::genericMessage;
    try {
        co_await chat->markNotificationsRead(std::move(id));
    } catch (const APIError &error) {
        co_return error.message;
    } catch (const std::exception &failure) {
        qWarning("notifications: %s", failure.what());
        co_return APIError::genericMessage;
    }
    co_return std::nullopt;
}

std::optional<QUrl> NotificationsStore::fullPage() const
{
    if (!m_chat)
        return std::nullopt;
    return m_chat->notificationsPage();
}

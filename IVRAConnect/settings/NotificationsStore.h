// NotificationsStore: the notifications requests of the bell's panel, through the chat store's
// client, which also keeps the bell's count: a page of the list, the read marks and the full page.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

#include "service/ChatEvents.h"
#include "service/Endpoint.h"
#include "service/Envelope.h"

class ChatStore;

class NotificationsStore {
public:
    explicit NotificationsStore(QPointer<ChatStore> chat) : m_chat(std::move(chat)) { }

    // The page after `after` (the first without), of the unread ones only when asked. Throws;
    // without a chat store with "Notifications could not be loaded."
    QCoro::Task<std::pair<QList<NotificationItem>, PageMeta>> page(int limit, std::optional<QString> after,
                                                                   bool unreadOnly);
    // Marks one notification, or all, as read; the reason it was refused, or none. On success the
    // bell counts again.
    QCoro::Task<std::optional<QString>> markRead(QString id);
    QCoro::Task<std::optional<QString>> markAllRead();
    // The notifications page on the website; none without a chat store.
    std::optional<QUrl> fullPage() const;

private:
    QCoro::Task<std::optional<QString>> mark(Endpoint endpoint);

    QPointer<ChatStore> m_chat;
};

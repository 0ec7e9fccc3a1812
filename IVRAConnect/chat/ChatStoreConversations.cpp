// The chat store's operations for the chat screens: the directory and message searches, starting,
// joining, changing, leaving and deleting conversations, the attachments of a message, and the
// bell's notification list.
#include "chat/ChatStore.h"
#include "service/DirectoryRequests.h"
#include "service/NotificationsRequests.h"

QCoro::Task<QList<DirectoryPerson>> ChatStore::searchDirectory(QString query)
{
    co_return (co_await DirectoryRequests::search(m_api, query)).value_or(QList<DirectoryPerson>());
}

QCoro::Task<QList<Message>> ChatStore::searchMessages(QString query)
{
    co_return (co_await MessagingRequests::search(m_api, query)).value_or(QList<Message>());
}

QCoro::Task<Conversation> ChatStore::fetchConversation(QString conversationId)
{
    return MessagingRequests::conversation(m_api, conversationId);
}

// ---- Starting and joining ----------------------------------------------------------------------

QCoro::Task<Conversation> ChatStore::openDirect(QString userId)
{
    const QPointer<ChatStore> self(this);
    const Conversation conversation = co_await MessagingRequests::openDirect(m_api, userId);
    if (self)
        upsert(conversation);
    co_return conversation;
}

QCoro::Task<Conversation> ChatStore::createGroup(QString name, QStringList memberIds)
{
    const QPointer<ChatStore> self(this);
    const Conversation conversation = co_await MessagingRequests::createGroup(m_api, name, memberIds);
    if (self)
        upsert(conversation);
    co_return conversation;
}

QCoro::Task<Conversation> ChatStore::createChannel(MessagingRequests::NewChannel channel)
{
    const QPointer<ChatStore> self(this);
    const Conversation conversation = co_await MessagingRequests::createChannel(m_api, channel);
    if (self)
        upsert(conversation);
    co_return conversation;
}

QCoro::Task<QList<Conversation>> ChatStore::browseChannels()
{
    return MessagingRequests::channels(m_api);
}

QCoro::Task<Conversation> ChatStore::joinChannel(QString channelId)
{
    const QPointer<ChatStore> self(this);
    const Conversation conversation = co_await MessagingRequests::joinChannel(m_api, channelId);
    if (self)
        upsert(conversation);
    co_return conversation;
}

// ---- Changing ----------------------------------------------------------------------------------

void ChatStore::keepChanged(const Conversation &conversation)
{
    setDetails(conversation);
    upsert(conversation);
}

QCoro::Task<> ChatStore::rename(QString conversationId, QString name, std::optional<QString> topic)
{
    const QPointer<ChatStore> self(this);
    const Conversation updated = co_await MessagingRequests::rename(m_api, conversationId, name, topic);
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::setPhoto(QString conversationId, QByteArray bytes, QByteArray contentType)
{
    const QPointer<ChatStore> self(this);
    const Conversation updated = co_await MessagingRequests::setPhoto(m_api, conversationId, bytes, contentType);
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::removePhoto(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    const Conversation updated = co_await MessagingRequests::removePhoto(m_api, conversationId);
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::addMembers(QString conversationId, QStringList userIds)
{
    const QPointer<ChatStore> self(this);
    const Conversation updated = co_await MessagingRequests::addMembers(m_api, conversationId, userIds);
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::setMemberRole(QString conversationId, QString userId, QString role)
{
    const QPointer<ChatStore> self(this);
    const Conversation updated = co_await MessagingRequests::setRole(m_api, conversationId, userId, role);
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::removeMember(QString conversationId, QString userId)
{
    const QPointer<ChatStore> self(this);
    APIClient &api = m_api;
    co_await MessagingRequests::removeMember(api, conversationId, userId);
    if (!self)
        co_return;
    const Conversation updated = co_await MessagingRequests::conversation(api, conversationId);
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::leaveConversation(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    co_await MessagingRequests::leave(m_api, conversationId);
    if (self)
        forget(conversationId);
}

QCoro::Task<> ChatStore::deleteConversation(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    co_await MessagingRequests::remove(m_api, conversationId);
    if (self)
        forget(conversationId);
}

// ---- Attachments -------------------------------------------------------------------------------

QCoro::Task<Attachment> ChatStore::uploadAttachment(QString conversationId, QString name, QByteArray data,
                                                    QString contentType)
{
    return MessagingRequests::upload(m_api, conversationId, name, data, contentType);
}

QCoro::Task<QByteArray> ChatStore::downloadAttachment(QString attachmentId)
{
    return m_api.download(m_api.url(MessagingRequests::attachmentDownload(attachmentId)));
}

QString ChatStore::attachmentURL(const QString &attachmentId) const
{
    return m_api.url(MessagingRequests::attachmentDownload(attachmentId)).toString();
}

// ---- The bell's notifications ------------------------------------------------------------------

QCoro::Task<std::pair<QList<NotificationItem>, PageMeta>> ChatStore::notifications(int limit,
                                                                                   std::optional<QString> after,
                                                                                   bool unreadOnly)
{
    Endpoint endpoint = NotificationsRequests::page(limit, after, unreadOnly);
    co_return co_await m_api.page<QList<NotificationItem>>(std::move(endpoint.path), std::move(endpoint.query));
}

QCoro::Task<> ChatStore::markNotificationsRead(std::optional<QString> notificationId)
{
    const QPointer<ChatStore> self(this);
    co_await call<JSONValue>(m_api, notificationId ? NotificationsRequests::markRead(*notificationId)
                                                   : NotificationsRequests::markAllRead());
    if (self)
        refreshBell();
}

QUrl ChatStore::notificationsPage() const
{
    return m_api.url(NotificationsRequests::fullPage());
}

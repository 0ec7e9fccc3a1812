// The chat store's operations for the chat screens: the directory and message searches, starting,
// joining, changing, leaving and deleting conversations, the attachments of a message, and the
// bell's notification list.
#include "chat/ChatStore.h"
#include "service/DirectoryRequests.h"
#include "service/NotificationsRequests.h"

// Turns what the chat screens ask for into requests over the session's API client and brings the
// store in line with the replies. Lookups, file transfers and notification pages hand their result
// to the caller and leave the store's data alone. Starting or joining a conversation puts the
// returned record in the list, changing one goes through keepChanged, and leaving or deleting ends
// in forget. The store is changed only after the server has answered, so a request that throws
// leaves it as it was. Since the store can be destroyed during a wait, methods that touch it
// afterwards first check a QPointer to it.
QCoro::Task<QList<DirectoryPerson>> ChatStore::searchDirectory(QString query)
{
    const auto people = co_await call<std::optional<QList<DirectoryPerson>>>(m_api, DirectoryRequests::search(query));
    // A reply without a list counts as no matches, so callers see an empty list and need no null
    // case.
    co_return people.value_or(QList<DirectoryPerson>());
}

QCoro::Task<QList<Message>> ChatStore::searchMessages(QString query)
{
    const auto found = co_await call<std::optional<QList<Message>>>(m_api, MessagingRequests::search(query));
    co_return found.value_or(QList<Message>());
}

QCoro::Task<Conversation> ChatStore::fetchConversation(QString conversationId)
{
    // No coroutine of its own: it returns the request's task directly, so nothing here runs after
    // the reply and no guard on the store is needed.
    return call<Conversation>(m_api, MessagingRequests::conversation(conversationId));
}

// ---- Starting and joining ----------------------------------------------------------------------

QCoro::Task<Conversation> ChatStore::openDirect(QString userId)
{
    // Becomes null when the store is destroyed during the wait. It must be made before the
    // co_await, and members may be used after it only behind the check.
    const QPointer<ChatStore> self(this);
    const Conversation conversation = co_await call<Conversation>(m_api, MessagingRequests::openDirect(userId));
    if (self)
        upsert(conversation);
    // Comes from the local copy, so the caller gets the conversation even when the store is gone.
    co_return conversation;
}

QCoro::Task<Conversation> ChatStore::createGroup(QString name, QStringList memberIds)
{
    const QPointer<ChatStore> self(this);
    const Conversation conversation = co_await call<Conversation>(m_api, MessagingRequests::createGroup(name, memberIds));
    if (self)
        upsert(conversation);
    co_return conversation;
}

QCoro::Task<Conversation> ChatStore::createChannel(MessagingRequests::NewChannel channel)
{
    const QPointer<ChatStore> self(this);
    const Conversation conversation = co_await call<Conversation>(m_api, MessagingRequests::createChannel(channel));
    if (self)
        upsert(conversation);
    co_return conversation;
}

QCoro::Task<QList<Conversation>> ChatStore::browseChannels()
{
    // The channels go to the caller alone; browsing adds none of them to the store's own
    // conversation list.
    return call<QList<Conversation>>(m_api, MessagingRequests::channels());
}

QCoro::Task<Conversation> ChatStore::joinChannel(QString channelId)
{
    const QPointer<ChatStore> self(this);
    const Conversation conversation = co_await call<Conversation>(m_api, MessagingRequests::joinChannel(channelId));
    if (self)
        upsert(conversation);
    co_return conversation;
}

// ---- Changing ----------------------------------------------------------------------------------

void ChatStore::keepChanged(const Conversation &conversation)
{
    // Details and list each hold a copy of the record. Updating just one would, after a rename,
    // leave the old name in the other.
    setDetails(conversation);
    upsert(conversation);
}

QCoro::Task<> ChatStore::rename(QString conversationId, QString name, std::optional<QString> topic)
{
    const QPointer<ChatStore> self(this);
    // The topic is passed on still optional, which keeps "no topic given" distinct from an empty
    // topic. What gets stored is the server's record, not the name sent.
    const Conversation updated = co_await call<Conversation>(m_api, MessagingRequests::rename(conversationId, name, topic));
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::setPhoto(QString conversationId, QByteArray bytes, QByteArray contentType)
{
    const QPointer<ChatStore> self(this);
    // The reply is the whole conversation, so no second read is needed. The empty argument is the
    // query, where uploadAttachment puts the file's name.
    const Conversation updated = co_await m_api.upload<Conversation>(MessagingRequests::photoPath(conversationId), bytes, contentType, {},
                                                                   QByteArrayLiteral("PUT"));
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::removePhoto(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    const Conversation updated = co_await call<Conversation>(m_api, MessagingRequests::removePhoto(conversationId));
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::addMembers(QString conversationId, QStringList userIds)
{
    const QPointer<ChatStore> self(this);
    // All the ids go in one request, and the one record returned covers them together.
    const Conversation updated = co_await call<Conversation>(m_api, MessagingRequests::addMembers(conversationId, userIds));
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::setMemberRole(QString conversationId, QString userId, QString role)
{
    const QPointer<ChatStore> self(this);
    const Conversation updated = co_await call<Conversation>(m_api, MessagingRequests::setRole(conversationId, userId, role));
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::removeMember(QString conversationId, QString userId)
{
    const QPointer<ChatStore> self(this);
    APIClient &api = m_api;
    co_await call<JSONValue>(api, MessagingRequests::removeMember(conversationId, userId));
    // Without a store there is nowhere to keep the record, so the second request is not sent.
    if (!self)
        co_return;
    // A failure here also reaches the caller, though the member has already been removed on the
    // server; details and list then keep the earlier record.
    const Conversation updated = co_await call<Conversation>(api, MessagingRequests::conversation(conversationId));
    if (self)
        keepChanged(updated);
}

QCoro::Task<> ChatStore::leaveConversation(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    co_await call<JSONValue>(m_api, MessagingRequests::leave(conversationId));
    // Only after the server has accepted: if leaving fails, the exception skips this and the
    // conversation stays in the store.
    if (self)
        forget(conversationId);
}

QCoro::Task<> ChatStore::deleteConversation(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    co_await call<JSONValue>(m_api, MessagingRequests::remove(conversationId));
    if (self)
        forget(conversationId);
}

// ---- Attachments -------------------------------------------------------------------------------

QCoro::Task<Attachment> ChatStore::uploadAttachment(QString conversationId, QString name, QByteArray data,
                                                    QString contentType)
{
    // The bytes are the body and the name travels in the query. The store does not keep the
    // returned attachment; the caller holds it until it passes it to send.
    return m_api.upload<Attachment>(MessagingRequests::attachmentsPath(conversationId), data, contentType.toUtf8(),
                                    MessagingRequests::uploadQuery(name), QByteArrayLiteral("POST"));
}

QCoro::Task<QByteArray> ChatStore::downloadAttachment(QString attachmentId)
{
    // Fetches the same address that attachmentURL returns as text.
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
    // The paging data comes back beside the items, and the caller keeps it to ask for the
    // following page; the store remembers no position.
    return callPage<QList<NotificationItem>>(m_api, NotificationsRequests::page(limit, after, unreadOnly));
}

QCoro::Task<> ChatStore::markNotificationsRead(std::optional<QString> notificationId)
{
    const QPointer<ChatStore> self(this);
    // The choice depends on whether an id is present, not on its text: "n7" marks that one,
    // nullopt marks them all.
    Endpoint marking = notificationId ? NotificationsRequests::markRead(*notificationId) : NotificationsRequests::markAllRead();
    co_await call<JSONValue>(m_api, std::move(marking));
    // Asks for the count anew instead of subtracting, as marking all does not say here how many
    // were unread.
    if (self)
        refreshBell();
}

QUrl ChatStore::notificationsPage() const
{
    return m_api.url(NotificationsRequests::fullPage());
}

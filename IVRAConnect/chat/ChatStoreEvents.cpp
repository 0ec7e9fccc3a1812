// The chat store's realtime events: new and changed messages, activity with its notices, typing,
// read positions, reconnecting with joins and catch-up.
#include "chat/ChatStore.h"

using namespace std::chrono_literals;

namespace {

constexpr auto typingExpiry = 6s;

QString eventsConversationPath(const QString &conversationId)
{
    return QStringLiteral("/messaging/conversations/") + APIClient::segment(conversationId);
}

} // namespace

void ChatStore::received(const Message &message)
{
    add(message.conversationId, {message});
    removeTyping(message.conversationId, message.sender.id);
}

void ChatStore::apply(const Activity &activity)
{
    if (!m_conversations)
        return;
    QList<Conversation> list = *m_conversations;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Conversation &entry) { return entry.id == activity.conversationId; });
    if (found == list.end()) {
        noticeAfterRefresh(activity);
        return;
    }
    Conversation conversation = list.takeAt(found - list.begin());
    const bool seen = activity.senderId == m_me.id || (m_viewing == activity.conversationId && m_appActive);
    conversation.lastSeq = std::max(conversation.lastSeq, activity.seq);
    conversation.lastMessageAt = activity.at;
    conversation.lastMessagePreview = activity.preview;
    if (!seen)
        conversation.unreadCount += 1;
    list.prepend(conversation);
    setConversations(std::move(list));
    if (!seen)
        callNotify(notice(conversation, activity));
}

QCoro::Task<> ChatStore::noticeAfterRefresh(Activity activity)
{
    const QPointer<ChatStore> self(this);
    co_await refreshConversations();
    if (!self || !m_conversations || activity.senderId == m_me.id)
        co_return;
    for (const Conversation &conversation : *m_conversations) {
        if (conversation.id == activity.conversationId) {
            callNotify(notice(conversation, activity));
            co_return;
        }
    }
}

void ChatStore::callNotify(const ChatNotice &notice)
{
    if (m_running)
        Q_EMIT noticed(notice);
}

ChatNotice ChatStore::notice(const Conversation &conversation, const Activity &activity) const
{
    std::optional<QString> sender;
    const auto details = m_details.constFind(conversation.id);
    if (details != m_details.cend() && details->members) {
        for (const ConversationMember &member : *details->members) {
            if (member.userId == activity.senderId) {
                sender = member.name;
                break;
            }
        }
    }
    const bool direct = conversation.kind == ConversationKind::direct;
    return ChatNotice {conversation.id, conversation.title(), direct ? std::nullopt : sender, activity.preview};
}

void ChatStore::apply(const TypingEvent &event)
{
    if (event.userId == m_me.id)
        return;
    const QString key = event.conversationId + QLatin1Char(':') + event.userId;
    if (const Timers::Id pending = m_typingTimers.take(key))
        cancelTimer(pending);
    if (!event.isTyping) {
        removeTyping(event.conversationId, event.userId);
        return;
    }
    QStringList &people = m_typing[event.conversationId];
    if (!people.contains(event.userId))
        people.append(event.userId);
    Q_EMIT typingChanged(event.conversationId);

    m_typingTimers.insert(key, later(typingExpiry, [this, key, event] {
        m_typingTimers.remove(key);
        removeTyping(event.conversationId, event.userId);
    }));
}

void ChatStore::removeTyping(const QString &conversationId, const QString &userId)
{
    const auto entry = m_typing.find(conversationId);
    if (entry != m_typing.end() && entry->removeAll(userId) > 0)
        Q_EMIT typingChanged(conversationId);
}

void ChatStore::apply(const ReadUpdate &update)
{
    if (!m_conversations)
        return;
    QList<Conversation> list = *m_conversations;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Conversation &entry) { return entry.id == update.conversationId; });
    if (found == list.end())
        return;
    const qsizetype index = found - list.begin();
    list[index].lastReadSeq = update.lastReadSeq;
    setConversations(list);
    list[index].unreadCount = std::max<qint64>(0, list[index].lastSeq - update.lastReadSeq);
    setConversations(std::move(list));
}

void ChatStore::storeMemberRead(const MemberRead &read)
{
    m_memberReads[read.conversationId].insert(read.userId, read);
    Q_EMIT memberReadsChanged(read.conversationId);
}

void ChatStore::reconnected()
{
    for (const QString &conversationId : open())
        joinAndCatchUp(conversationId);
    refreshConversations();
    refreshBell();
}

QCoro::Task<> ChatStore::joinLive(QString conversationId)
{
    if (!connected())
        co_return;
    const QString event = QStringLiteral("conversation:join");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("conversationId"), conversationId}};
    try {
        co_await m_realtime->request(event, payload, requestTimeout);
    } catch (...) {
        // Not joined: the conversation still loads over REST, and the next connect joins again.
    }
}

QCoro::Task<> ChatStore::joinAndCatchUp(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    // From where the list stood before the join: an event that comes in while joining must not
    // move the starting point past what was posted before it.
    const qint64 after = lastConfirmedSeq(conversationId);
    co_await joinLive(conversationId);
    if (!self)
        co_return;
    try {
        co_await catchUp(conversationId, after);
    } catch (...) {
    }
}

qint64 ChatStore::lastConfirmedSeq(const QString &conversationId) const
{
    const auto timeline = m_timelines.constFind(conversationId);
    return timeline != m_timelines.cend() ? timeline->lastConfirmedSeq() : 0;
}

QCoro::Task<> ChatStore::catchUp(QString conversationId)
{
    return catchUp(conversationId, lastConfirmedSeq(conversationId));
}

QCoro::Task<> ChatStore::catchUp(QString conversationId, qint64 after)
{
    const QPointer<ChatStore> self(this);
    const QString path = eventsConversationPath(conversationId) + QStringLiteral("/messages");
    for (;;) {
        const APIClient::Query query {{QStringLiteral("after"), QString::number(after)},
                                      {QStringLiteral("limit"), QStringLiteral("100")}};
        const std::pair<QList<Message>, PageMeta> page = co_await m_api.page<QList<Message>>(path, query);
        if (!self)
            co_return;
        add(conversationId, page.first);
        if (page.first.isEmpty() || !page.second.hasMore.value_or(false))
            co_return;
        // A page that does not move past where it started would be asked for again and again.
        const qint64 next = page.first.last().seq;
        if (next <= after)
            co_return;
        after = next;
    }
}

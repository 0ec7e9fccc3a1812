// The chat store's realtime events: new and changed messages, activity with its notices, typing,
// read positions, reconnecting with joins and catch-up.
#include "chat/ChatStore.h"

using namespace std::chrono_literals;

namespace {

constexpr auto typingExpiry = 6s;
constexpr int catchUpAttempts = 4;
constexpr auto catchUpBackOff = 1s;  // doubled after each failed attempt

} // namespace

// The typing timer of the sender is left running. When it fires, removeTyping finds nobody left to
// remove and emits nothing.
void ChatStore::received(const Message &message)
{
    add(message.conversationId, {message});
    removeTyping(message.conversationId, message.sender.id);
}

// Edits a copy of the list and hands it back through setConversations, with the conversation moved
// to the front. Before a first list has loaded the activity is dropped. A conversation the list
// does not hold goes to noticeAfterRefresh, which fetches the list before it can name the
// conversation.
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
    // The user's own activity counts as seen, and so does activity in the conversation on screen,
    // but the latter only while the app is active. With the app in the background the same
    // conversation gains an unread count and a notice.
    const bool seen = activity.senderId == m_me.id || (m_viewing == activity.conversationId && m_appActive);
    // An activity that arrives late must not move the sequence back: with lastSeq 12, one with seq
    // 11 leaves 12.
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

// The activity is taken by value because the coroutine goes on after the caller's reference may be
// gone. The unread count is not raised here; it is whatever the refreshed list says.
QCoro::Task<> ChatStore::noticeAfterRefresh(Activity activity)
{
    const QPointer<ChatStore> self(this);
    co_await refreshConversations();
    // The user's own activity is filtered after the refresh, not before it, so that a conversation
    // started elsewhere still enters the list but raises no notice.
    if (!self || !m_conversations || activity.senderId == m_me.id)
        co_return;
    for (const Conversation &conversation : *m_conversations) {
        if (conversation.id == activity.conversationId) {
            callNotify(notice(conversation, activity));
            co_return;
        }
    }
}

// Once the store is stopped, a refresh that was still under way may end here; its notice is then
// dropped.
void ChatStore::callNotify(const ChatNotice &notice)
{
    if (m_running)
        Q_EMIT noticed(notice);
}

// The sender's name comes from the loaded details, so a conversation whose details were not
// fetched yet, or a sender who is not among the members, gives a notice without a subtitle. Direct
// conversations leave it out in any case.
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
    // A new event replaces the timer of the same person in the same conversation, so repeated
    // typing events extend the time instead of letting the first timer end it early.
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

    // Ends the typing mark if no further event comes within the expiry, for instance because the
    // stop event was lost. The key and the event are captured by value, since the reference passed
    // in does not last that long.
    m_typingTimers.insert(key, later(typingExpiry, [this, key, event] {
        m_typingTimers.remove(key);
        removeTyping(event.conversationId, event.userId);
    }));
}

// Safe to call for someone who is not typing: the signal goes out only when a name was really
// taken off the list.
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
    // Counted anew from the sequence numbers rather than lowered step by step: with lastSeq 12 and
    // a read position of 9, three stay unread. A read position beyond the known lastSeq gives 0,
    // not a negative count.
    list[index].unreadCount = std::max<qint64>(0, list[index].lastSeq - update.lastReadSeq);
    setConversations(std::move(list));
}

void ChatStore::storeMemberRead(const MemberRead &read)
{
    m_memberReads[read.conversationId].insert(read.userId, read);
    Q_EMIT memberReadsChanged(read.conversationId);
}

// Runs the joins side by side without waiting for them; the list and the bell are refreshed too,
// as their events were missed as well while the connection was down.
void ChatStore::reconnected()
{
    for (const QString &conversationId : open())
        joinAndCatchUp(conversationId);
    refreshConversations();
    refreshBell();
}

// Does not throw when the request fails, so callers go on to load messages either way. Nothing of
// the store is touched after the wait, which is why no QPointer guards it.
QCoro::Task<> ChatStore::joinLive(QString conversationId)
{
    if (!connected())
        co_return;
    const QString event = QStringLiteral("conversation:join");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("conversationId"), conversationId}};
    try {
        co_await m_realtime->request(event, payload, requestTimeout);
    } catch (const std::exception &error) {
        // Not joined: the conversation still loads over REST, and the next connect joins again.
        qWarning("joining a conversation's live events failed: %s", error.what());
    }
}

QCoro::Task<> ChatStore::joinAndCatchUp(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    // Joined first: what is posted from then on comes as events, and the catch-up reads the rest.
    co_await joinLive(conversationId);
    if (self)
        retryCatchUp(conversationId);
}

// Raising the generation retires an older chain of attempts for the same conversation: its pending
// timer or answer finds another number and stops, so two chains never report over each other.
void ChatStore::retryCatchUp(const QString &conversationId)
{
    catchUpAttempt(conversationId, ++m_catchUpGenerations[conversationId], 1);
}

QCoro::Task<> ChatStore::catchUpAttempt(QString conversationId, quint64 generation, int attempt)
{
    const QPointer<ChatStore> self(this);
    std::optional<QString> failure;
    try {
        co_await catchUp(conversationId);
    } catch (const RequestCancelled &) {
        // A cancelled request is no failure to show: it ends the chain without a retry and leaves
        // the reported problem as it was.
        co_return;
    } catch (const APIError &error) {
        failure = error.message;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // A newer catch-up of the conversation took over.
    if (!self || m_catchUpGenerations.value(conversationId) != generation)
        co_return;
    if (!failure) {
        setCatchUpProblem(conversationId, std::nullopt);
        co_return;
    }
    qWarning("catching up a conversation failed (attempt %d): %s", attempt, qPrintable(*failure));
    // With the store stopped there is no point in waiting for another attempt, so the problem is
    // reported at once.
    if (attempt >= catchUpAttempts || !m_running) {
        setCatchUpProblem(conversationId, QStringLiteral("Some messages could not be loaded. Try again."));
        co_return;
    }
    // The waits are 1, 2 and 4 seconds after attempts 1, 2 and 3; the fourth failure is reported
    // instead. The generation is checked again because a newer catch-up may have begun during the
    // wait.
    later(catchUpBackOff * (1 << (attempt - 1)), [this, conversationId, generation, attempt] {
        if (m_catchUpGenerations.value(conversationId) == generation)
            catchUpAttempt(conversationId, generation, attempt + 1);
    });
}

std::optional<QString> ChatStore::catchUpProblem(const QString &conversationId) const
{
    const auto problem = m_catchUpProblems.constFind(conversationId);
    return problem != m_catchUpProblems.cend() ? std::optional<QString>(*problem) : std::nullopt;
}

void ChatStore::setCatchUpProblem(const QString &conversationId, const std::optional<QString> &problem)
{
    // An unchanged problem is not announced again, so repeated successes stay silent.
    if (catchUpProblem(conversationId) == problem)
        return;
    if (problem)
        m_catchUpProblems.insert(conversationId, *problem);
    else
        m_catchUpProblems.remove(conversationId);
    Q_EMIT catchUpProblemChanged(conversationId);
}

// From the end of the unbroken run rather than from the newest message: the user's own sends
// while the connection was down stand after the messages it missed.
QCoro::Task<> ChatStore::catchUp(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    qint64 after = unbrokenSeq(conversationId);
    for (;;) {
        const MessagingRequests::MessagesPage newer {std::nullopt, after, 100};
        const std::pair<QList<Message>, PageMeta> page =
            co_await callPage<QList<Message>>(m_api, MessagingRequests::messages(conversationId, newer));
        if (!self)
            co_return;
        add(conversationId, page.first);
        if (page.first.isEmpty() || !page.second.hasMore.value_or(false))
            co_return;
        // Past what the page closed, and past what was held after it already. A page that does
        // not move past where it started would be asked for again and again.
        const qint64 next = std::max(page.first.last().seq, unbrokenSeq(conversationId));
        if (next <= after)
            co_return;
        after = next;
    }
}

// With no timeline the answer is 0, which makes catchUp read from the beginning.
qint64 ChatStore::unbrokenSeq(const QString &conversationId) const
{
    const auto timeline = m_timelines.constFind(conversationId);
    return timeline != m_timelines.cend() ? timeline->unbrokenSeq() : 0;
}

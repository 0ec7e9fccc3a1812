// The chat store's message lists: merging and ordering, sending and changing messages, opening,
// paging, closing and forgetting conversations.
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

#include "chat/ChatStore.h"

namespace {

// The character before the @ must not be a word character or another @, so "(@everyone)" counts
// while "mail@everyone" and "@@everyone" do not. The closing word boundary rules out "@everyones".
// Letter case does not matter.
bool messagesMentionEveryone(const QString &body)
{
    static const QRegularExpression everyone(QStringLiteral(R"((^|[^\w@])@everyone\b)"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::UseUnicodePropertiesOption);
    return everyone.match(body).hasMatch();
}

} // namespace

// ---- Message lists -----------------------------------------------------------------------------

QList<Message> ChatStore::merge(QList<Message> existing, const QList<Message> &incoming)
{
    return ChatTimeline::merged(std::move(existing), incoming);
}

// A timeline can exist without a list, for instance when only its paging state was kept by forget,
// so such conversations are left out rather than shown as empty.
QHash<QString, QList<Message>> ChatStore::messages() const
{
    QHash<QString, QList<Message>> lists;
    for (auto it = m_timelines.cbegin(); it != m_timelines.cend(); ++it)
        if (it->holdsList())
            lists.insert(it.key(), it->messages());
    return lists;
}

bool ChatStore::holdsMessages(const QString &conversationId) const
{
    const auto timeline = m_timelines.constFind(conversationId);
    return timeline != m_timelines.cend() && timeline->holdsList();
}

QList<Message> ChatStore::messages(const QString &conversationId) const
{
    const auto timeline = m_timelines.constFind(conversationId);
    return timeline != m_timelines.cend() ? timeline->messages() : QList<Message> {};
}

// Conversations whose paging state is not known yet are missing from the result, which differs
// from holding false.
QHash<QString, bool> ChatStore::hasOlder() const
{
    QHash<QString, bool> flags;
    for (auto it = m_timelines.cbegin(); it != m_timelines.cend(); ++it)
        if (const std::optional<bool> flag = it->hasOlder())
            flags.insert(it.key(), *flag);
    return flags;
}

// Creates the timeline when there is none. The readers use constFind instead, so that merely
// asking about a conversation does not leave an entry behind. The reference must not be kept
// across a wait, as other insertions into the hash can invalidate it.
ChatTimeline &ChatStore::timelineFor(const QString &conversationId)
{
    return m_timelines[conversationId];
}

// Announces even when the incoming list is empty, so a load that brings nothing still reaches the
// views.
void ChatStore::add(const QString &conversationId, const QList<Message> &incoming)
{
    timelineFor(conversationId).merge(incoming);
    announceMessages(conversationId);
}

void ChatStore::announceMessages(const QString &conversationId)
{
    // One counter serves the timelines of the whole store, so a timeline erased and made anew gets
    // a higher revision than it had before and cannot be mistaken for its earlier state.
    timelineFor(conversationId).announce(++m_messagesRevision);
    Q_EMIT messagesChanged(conversationId);
}

quint64 ChatStore::messagesRevision(const QString &conversationId) const
{
    const auto timeline = m_timelines.constFind(conversationId);
    return timeline != m_timelines.cend() ? timeline->revision() : 0;
}

// Without a timeline, a reader at revision 0 has seen nothing and is told that nothing changed. A
// reader at a later revision holds messages that are gone, so it gets no change to apply and has
// to start over from the full list.
std::optional<MessagesChange> ChatStore::messagesChange(const QString &conversationId, quint64 sinceRevision) const
{
    const auto timeline = m_timelines.constFind(conversationId);
    if (timeline == m_timelines.cend())
        return sinceRevision == 0 ? std::optional<MessagesChange>(MessagesChange {}) : std::nullopt;
    return timeline->changeSince(sinceRevision);
}

// Twelve random bytes as 24 hex digits. Each is padded to two digits, so 10 becomes "0a" and the
// length stays fixed.
QString ChatStore::newClientMessageId()
{
    QString id;
    id.reserve(24);
    for (int i = 0; i < 12; ++i)
        id += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0'));
    return id;
}

// ---- Sending and changing messages -------------------------------------------------------------

Message ChatStore::placeholder(const QString &conversationId, const QString &body, const QString &clientMessageId,
                               const std::optional<QString> &replyTo, const QList<Attachment> &attachments,
                               const QStringList &mentions) const
{
    Message message;
    // The id is derived from the client message id and is what send later uses to take the
    // placeholder out again.
    message.id = QStringLiteral("pending-") + clientMessageId;
    message.conversationId = conversationId;
    // The server has given no sequence number yet; 0 stands in until the confirmed copy replaces
    // this one.
    message.seq = 0;
    message.sender = Message::Sender {m_me.id, m_me.name, m_me.avatarUrl};
    message.body = body;
    message.clientMessageId = clientMessageId;
    message.replyToMessageId = replyTo;
    message.attachments = attachments;
    message.mentions = mentions;
    message.mentionsEveryone = messagesMentionEveryone(body);
    message.createdAt = m_now();
    message.pending = true;
    return message;
}

// Shows the message at once as pending, sends it over the realtime connection or else over REST,
// then swaps in the server's copy or marks it failed. A failed request is not thrown to the
// caller; it shows in the list alone. With a retry, the message's own text, attachments and
// conversation are used and the other arguments are ignored.
QCoro::Task<> ChatStore::send(QString conversationId, QString body, std::optional<Message> retry,
                              std::optional<QString> replyTo, QList<Attachment> attachments, QStringList mentions)
{
    const QPointer<ChatStore> self(this);
    // A retry keeps its client message id, so a server copy of the first try can still be matched
    // with it through holdsConfirmed.
    const QString clientMessageId =
        retry && retry->clientMessageId ? *retry->clientMessageId : newClientMessageId();
    Message message = retry ? *retry : placeholder(conversationId, body, clientMessageId, replyTo, attachments, mentions);
    if (retry)
        conversationId = retry->conversationId;
    message.clientMessageId = clientMessageId;
    message.pending = true;
    message.failed = false;
    add(conversationId, {message});

    QStringList attachmentIds;
    for (const Attachment &attachment : message.attachments)
        attachmentIds.append(attachment.id);
    JSONValue::Object fields {{QStringLiteral("body"), message.body},
                              {QStringLiteral("clientMessageId"), clientMessageId},
                              {QStringLiteral("attachmentIds"), JSONValue::strings(attachmentIds)},
                              {QStringLiteral("mentions"), JSONValue::strings(message.mentions.value_or(QStringList {}))}};
    if (message.replyToMessageId)
        fields.insert(QStringLiteral("replyToMessageId"), *message.replyToMessageId);

    std::optional<Message> confirmed;
    try {
        if (connected()) {
            JSONValue::Object payload = fields;
            // Over REST the conversation is passed to the endpoint instead, so it goes into the
            // realtime payload alone.
            payload.insert(QStringLiteral("conversationId"), conversationId);
            const QString event = QStringLiteral("message:send");
            const JSONValue request = payload;
            confirmed = co_await requestMessage(event, request);
        } else {
            const JSONValue restBody = fields;
            confirmed = co_await call<Message>(m_api, MessagingRequests::send(conversationId, restBody));
        }
    } catch (const std::exception &error) {
        // The message stays in the list, marked failed, for the user to send again.
        qWarning("sending a message failed: %s", error.what());
    }
    if (!self)
        co_return;

    // The list as it is now: events may have changed it while the request was out.
    ChatTimeline &timeline = timelineFor(conversationId);
    if (confirmed) {
        // The placeholder has another id than the confirmed message, so it is removed explicitly.
        // Both steps are made before the single announcement, so no view is told of a state with
        // both or neither of them.
        timeline.remove(message.id);
        timeline.merge({*confirmed});
    } else if (!timeline.holdsConfirmed(clientMessageId)) {
        // Had the server's copy come by event already, there would be nothing to send again.
        message.failed = true;
        timeline.merge({message});
    }
    announceMessages(conversationId);
}

// Takes the message out of the local list without asking the server, unlike remove.
void ChatStore::discard(const Message &message)
{
    const auto timeline = m_timelines.find(message.conversationId);
    if (timeline == m_timelines.end() || !timeline->holdsList())
        return;
    timeline->remove(message.id);
    announceMessages(message.conversationId);
}

// A failed request passes through as it is. An empty answer and one that cannot be read as a
// message become APIErrors, so callers get a message or an exception, never a half-filled record.
QCoro::Task<Message> ChatStore::requestMessage(QString event, JSONValue payload)
{
    if (!m_realtime)
        throw APIError::client(Realtime::notConnectedMessage);
    const JSONValue data = co_await m_realtime->request(std::move(event), std::move(payload), requestTimeout);
    if (data.isNull())
        throw APIError::client(APIError::genericMessage);
    try {
        co_return JSON::read<Message>(data.toJson());
    } catch (const std::exception &) {
        throw APIError::client(Realtime::noAnswerMessage);
    }
}

// The way is chosen once, before sending. A realtime request that fails is not repeated over REST;
// its failure goes to the caller.
QCoro::Task<Message> ChatStore::changeMessage(QString event, JSONValue payload, Endpoint rest)
{
    if (connected())
        co_return co_await requestMessage(std::move(event), std::move(payload));
    co_return co_await call<Message>(m_api, std::move(rest));
}

// Nothing changes in the list until the server answers with the edited message. On failure the
// exception reaches the caller and the old text stays, as there is no early change to undo; remove
// and react work the same way.
QCoro::Task<> ChatStore::edit(Message message, QString body)
{
    const QPointer<ChatStore> self(this);
    const QString event = QStringLiteral("message:edit");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("messageId"), message.id}, {QStringLiteral("body"), body}};
    const Endpoint rest = MessagingRequests::edit(message.id, body);
    const Message changed = co_await changeMessage(event, payload, rest);
    if (self)
        add(message.conversationId, {changed});
}

QCoro::Task<> ChatStore::remove(Message message)
{
    const QPointer<ChatStore> self(this);
    const QString event = QStringLiteral("message:delete");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("messageId"), message.id}};
    const Endpoint rest = MessagingRequests::deleteMessage(message.id);
    const Message changed = co_await changeMessage(event, payload, rest);
    // The server's version of the deleted message is merged in, rather than the entry being
    // dropped here as discard does.
    if (self)
        add(message.conversationId, {changed});
}

QCoro::Task<> ChatStore::react(Message message, QString emoji)
{
    const QPointer<ChatStore> self(this);
    const QString event = QStringLiteral("reaction:toggle");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("messageId"), message.id}, {QStringLiteral("emoji"), emoji}};
    const Endpoint rest = MessagingRequests::react(message.id, emoji);
    const Message changed = co_await changeMessage(event, payload, rest);
    if (self)
        add(message.conversationId, {changed});
}

// Has no REST counterpart: without a realtime object the signal is simply left out.
void ChatStore::setTyping(const QString &conversationId, bool isTyping)
{
    if (!m_realtime)
        return;
    const JSONValue payload = JSONValue::Object {{QStringLiteral("conversationId"), conversationId},
                                                 {QStringLiteral("isTyping"), isTyping}};
    m_realtime->signal(QStringLiteral("typing"), payload);
}

// Starts the request and does not wait for it. That works because deleteUpload handles its own
// failures, so no exception is lost with the unused task.
void ChatStore::removeUpload(const QString &attachmentId)
{
    deleteUpload(attachmentId);
}

QCoro::Task<> ChatStore::deleteUpload(QString attachmentId)
{
    try {
        co_await call<JSONValue>(m_api, MessagingRequests::deleteAttachment(attachmentId));
    } catch (const std::exception &error) {
        // An unsent upload left on the server harms nobody.
        qWarning("deleting an unsent upload failed: %s", error.what());
    }
}

// ---- Opening, paging, closing, forgetting ------------------------------------------------------

QCoro::Task<> ChatStore::openConversation(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    // Counted before the first wait and not taken back on failure, so each open needs its
    // closeConversation even when this one throws.
    m_open[conversationId] += 1;
    // The details come side by side with the join and the messages.
    QCoro::Task<Conversation> details = call<Conversation>(m_api, MessagingRequests::conversation(conversationId));

    // The room is joined before the messages are read, so that a message posted meanwhile is
    // either in what is read or comes as an event. A reopened conversation catches up.
    const auto known = m_timelines.constFind(conversationId);
    // Decided before the join: a message event arriving during the wait creates a timeline through
    // add, and a first opening would then pass for a reopened one and skip loadNewest.
    const bool reopened = known != m_timelines.cend() && known->holdsList();
    std::exception_ptr failure;
    try {
        co_await joinLive(conversationId);
        if (self) {
            if (reopened)
                co_await catchUp(conversationId);
            else
                co_await loadNewest(conversationId);
        }
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a catch handler, and the
        // details still have to be awaited before the failure is passed on.
        failure = std::current_exception();
    }
    if (self && reopened) {
        // What is on screen stays; a gap in it shows as the problem until a catch-up closes it.
        if (failure)
            setCatchUpProblem(conversationId, QStringLiteral("Some messages could not be loaded. Try again."));
        else
            setCatchUpProblem(conversationId, std::nullopt);
    }
    if (failure) {
        try {
            co_await details;
        } catch (const std::exception &error) {
            // The messages' failure is the one reported; the details' own is only noted.
            qWarning("loading a conversation's details failed: %s", error.what());
        }
        std::rethrow_exception(failure);
    }

    // If the details alone fail, the exception goes to the caller from here, while the messages
    // already loaded stay in the list.
    const Conversation conversation = co_await details;
    if (!self)
        co_return;
    m_details.insert(conversationId, conversation);
    Q_EMIT detailsChanged(conversationId);
    upsertQuietly(conversation);
    co_await refreshPresence();
}

QCoro::Task<> ChatStore::loadNewest(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    const std::pair<QList<Message>, PageMeta> page =
        co_await callPage<QList<Message>>(m_api, MessagingRequests::messages(conversationId, MessagingRequests::MessagesPage {}));
    if (!self)
        co_return;
    add(conversationId, page.first);
    // A missing hasMore is taken as false, so no older page is offered without the server's word.
    // catchUp leaves this flag alone, because its hasMore speaks of newer messages.
    setHasOlder(conversationId, page.second.hasMore.value_or(false));
}

void ChatStore::setHasOlder(const QString &conversationId, bool value)
{
    timelineFor(conversationId).setHasOlder(value);
    Q_EMIT hasOlderChanged(conversationId);
}

// Asks for the messages before the oldest confirmed one; pending ones cannot serve, as they have
// no sequence number. Without a confirmed message there is no starting point and nothing is
// requested.
QCoro::Task<> ChatStore::loadOlder(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    const auto timeline = m_timelines.constFind(conversationId);
    const Message *oldest = timeline != m_timelines.cend() ? timeline->oldestConfirmed() : nullptr;
    if (!oldest)
        co_return;
    // The sequence is copied out before the wait, since the pointer into the timeline may no
    // longer be valid after it.
    const MessagingRequests::MessagesPage older {oldest->seq, std::nullopt, 50};
    const std::pair<QList<Message>, PageMeta> page =
        co_await callPage<QList<Message>>(m_api, MessagingRequests::messages(conversationId, older));
    if (!self)
        co_return;
    add(conversationId, page.first);
    setHasOlder(conversationId, page.second.hasMore.value_or(false));
}

void ChatStore::closeConversation(const QString &conversationId)
{
    // Another view may still show it: only the last close leaves the room.
    const auto entry = m_open.find(conversationId);
    if (entry != m_open.end()) {
        // Opened twice, the first close lowers the count from 2 to 1 and stops here; the second
        // erases the entry and leaves the room. The messages are kept, which is what lets a later
        // opening catch up instead of loading anew.
        if (--entry.value() > 0)
            return;
        m_open.erase(entry);
    }
    if (connected()) {
        const JSONValue payload = JSONValue::Object {{QStringLiteral("conversationId"), conversationId}};
        m_realtime->signal(QStringLiteral("conversation:leave"), payload);
    }
}

// Drops the local data without any request to the server. The open count is not touched, so views
// that still show the conversation have to close it themselves.
void ChatStore::forget(const QString &conversationId)
{
    if (m_conversations) {
        QList<Conversation> list = *m_conversations;
        list.removeIf([&](const Conversation &entry) { return entry.id == conversationId; });
        setConversations(std::move(list));
    }
    if (m_details.remove(conversationId))
        Q_EMIT detailsChanged(conversationId);
    // The paging state stays with what else is kept of the conversation.
    const auto timeline = m_timelines.find(conversationId);
    if (timeline != m_timelines.end() && timeline->holdsList()) {
        // Tests whether the paging state is known, not whether it is true: a known false also
        // keeps the timeline and drops just its list.
        if (timeline->hasOlder())
            timeline->dropList();
        else
            m_timelines.erase(timeline);
        // announceMessages is not used here, because its timelineFor would create the erased
        // timeline again. A kept timeline gets a new revision; an erased one reads as revision 0.
        if (const auto kept = m_timelines.find(conversationId); kept != m_timelines.end())
            kept->announce(++m_messagesRevision);
        Q_EMIT messagesChanged(conversationId);
    }
}

// The chat store's message lists: merging and ordering, sending and changing messages, opening,
// paging, closing and forgetting conversations.
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <vector>

#include "chat/ChatStore.h"

namespace {

QString messagesConversationPath(const QString &conversationId)
{
    return QStringLiteral("/messaging/conversations/") + APIClient::segment(conversationId);
}

QString messagesMessagePath(const QString &messageId)
{
    return QStringLiteral("/messaging/messages/") + APIClient::segment(messageId);
}

// Pending messages (failed ones too) sort after every confirmed one.
qint64 messagesOrderKey(const Message &message)
{
    return message.pending ? std::numeric_limits<qint64>::max() : message.seq;
}

bool messagesMentionEveryone(const QString &body)
{
    static const QRegularExpression everyone(QStringLiteral(R"((^|[^\w@])@everyone\b)"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::UseUnicodePropertiesOption);
    return everyone.match(body).hasMatch();
}

// Equal texts, told apart quickly: ids often share a long prefix and differ at the end.
bool messagesSameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.isEmpty() || a.back() == b.back()) && a == b;
}

// Whether every element but the one at `skip` is in order.
bool messagesInOrderBut(const QList<Message> &list, qsizetype skip)
{
    qint64 previous = std::numeric_limits<qint64>::min();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i == skip)
            continue;
        const qint64 key = messagesOrderKey(list.at(i));
        if (key < previous)
            return false;
        previous = key;
    }
    return true;
}

// Moves the element at `index` of an otherwise ordered list to where a stable sort puts it:
// after the smaller keys and the equal ones before it, before the greater keys and the equal
// ones after it.
QList<Message> messagesSettle(QList<Message> list, qsizetype index)
{
    const qint64 key = messagesOrderKey(list.at(index));
    const auto keyLess = [](const Message &m, qint64 k) { return messagesOrderKey(m) < k; };
    const auto lessKey = [](qint64 k, const Message &m) { return k < messagesOrderKey(m); };
    const auto at = list.begin() + index;
    if (index > 0 && key < messagesOrderKey(list.at(index - 1))) {
        const auto target = std::upper_bound(list.begin(), at, key, lessKey);
        std::rotate(target, at, at + 1);
    } else if (index + 1 < list.size() && messagesOrderKey(list.at(index + 1)) < key) {
        const auto target = std::lower_bound(at + 1, list.end(), key, keyLess);
        std::rotate(at, at + 1, target);
    }
    return list;
}

} // namespace

// ---- Merge and order ---------------------------------------------------------------------------

QList<Message> ChatStore::merge(QList<Message> existing, const QList<Message> &incoming)
{
    enum Mark : unsigned char { clean, placed, dropped };
    QList<Message> work = std::move(existing);
    std::vector<unsigned char> marks(size_t(work.size()), clean);

    qsizetype placedCount = 0;
    qsizetype lastPlaced = -1;
    bool anyDropped = false;
    for (const Message &message : incoming) {
        // The first element with the same id, or a pending one with the same client message id.
        const bool confirmed = !message.pending && message.clientMessageId;
        qsizetype match = -1;
        std::vector<qsizetype> unsent;  // other unsent copies of a confirmed message
        for (qsizetype i = 0; i < work.size(); ++i) {
            if (marks[size_t(i)] == dropped)
                continue;
            const Message &element = work.at(i);
            const bool sameClientId = element.pending && element.clientMessageId && message.clientMessageId
                && messagesSameText(*element.clientMessageId, *message.clientMessageId);
            if (match < 0 && (messagesSameText(element.id, message.id) || sameClientId)) {
                match = i;
                if (!confirmed)
                    break;
            } else if (confirmed && sameClientId) {
                unsent.push_back(i);
            }
        }
        if (match >= 0) {
            work[match] = message;
            if (marks[size_t(match)] != placed)
                ++placedCount;
            marks[size_t(match)] = placed;
            lastPlaced = match;
        } else {
            work.append(message);
            marks.push_back(placed);
            ++placedCount;
            lastPlaced = work.size() - 1;
        }
        // Once the server has the message, no failed copy of it may stay to be sent again.
        for (const qsizetype i : unsent)
            marks[size_t(i)] = dropped;
        anyDropped = anyDropped || !unsent.empty();
    }

    // One message placed into an ordered list (the usual event): moved to its place, if at all.
    if (placedCount == 1 && !anyDropped && messagesInOrderBut(work, lastPlaced))
        return messagesSettle(std::move(work), lastPlaced);

    // A stable sort by the order key. The untouched elements usually are in order already, so
    // the placed ones are merged in beside them, ties going by position as a stable sort has it.
    std::vector<qsizetype> kept;
    std::vector<qsizetype> moved;
    bool keptInOrder = true;
    for (qsizetype i = 0; i < work.size(); ++i) {
        if (marks[size_t(i)] == dropped)
            continue;
        if (marks[size_t(i)] == placed) {
            moved.push_back(i);
            continue;
        }
        if (!kept.empty() && messagesOrderKey(work.at(i)) < messagesOrderKey(work.at(kept.back())))
            keptInOrder = false;
        kept.push_back(i);
    }
    if (moved.empty() && keptInOrder && kept.size() == size_t(work.size()))
        return work;

    const auto byKey = [&work](qsizetype a, qsizetype b) {
        return messagesOrderKey(work.at(a)) < messagesOrderKey(work.at(b));
    };
    std::vector<qsizetype> order;
    order.reserve(kept.size() + moved.size());
    if (keptInOrder) {
        std::stable_sort(moved.begin(), moved.end(), byKey);
        // Both runs are ordered by (key, position); merging them keeps that order.
        std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), std::back_inserter(order),
                   [&work](qsizetype a, qsizetype b) {
                       const qint64 ka = messagesOrderKey(work.at(a));
                       const qint64 kb = messagesOrderKey(work.at(b));
                       return ka < kb || (ka == kb && a < b);
                   });
    } else {
        std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), std::back_inserter(order));
        std::stable_sort(order.begin(), order.end(), byKey);
    }

    QList<Message> result;
    result.reserve(qsizetype(order.size()));
    for (const qsizetype i : order)
        result.append(std::move(work[i]));
    return result;
}

void ChatStore::add(const QString &conversationId, const QList<Message> &incoming)
{
    setMessages(conversationId, merge(m_messages.take(conversationId), incoming));
}

void ChatStore::setMessages(const QString &conversationId, QList<Message> messages)
{
    m_messages.insert(conversationId, std::move(messages));
    Q_EMIT messagesChanged(conversationId);
}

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
    message.id = QStringLiteral("pending-") + clientMessageId;
    message.conversationId = conversationId;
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

QCoro::Task<> ChatStore::send(QString conversationId, QString body, std::optional<Message> retry,
                              std::optional<QString> replyTo, QList<Attachment> attachments, QStringList mentions)
{
    const QPointer<ChatStore> self(this);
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
            payload.insert(QStringLiteral("conversationId"), conversationId);
            const QString event = QStringLiteral("message:send");
            const JSONValue request = payload;
            confirmed = co_await requestMessage(event, request);
        } else {
            const QString path = messagesConversationPath(conversationId) + QStringLiteral("/messages");
            const JSONValue restBody = fields;
            confirmed = co_await m_api.post<Message>(path, restBody);
        }
    } catch (...) {
    }
    if (!self)
        co_return;

    QList<Message> list = m_messages.take(conversationId);
    if (confirmed) {
        list.removeIf([&](const Message &element) { return element.id == message.id; });
        setMessages(conversationId, merge(std::move(list), {*confirmed}));
        co_return;
    }
    // The server's copy may have come by event already; then there is nothing to send again.
    const bool delivered = std::any_of(list.cbegin(), list.cend(), [&](const Message &element) {
        return !element.pending && element.clientMessageId == clientMessageId;
    });
    if (delivered) {
        setMessages(conversationId, std::move(list));
        co_return;
    }
    message.failed = true;
    setMessages(conversationId, merge(std::move(list), {message}));
}

void ChatStore::discard(const Message &message)
{
    const auto entry = m_messages.find(message.conversationId);
    if (entry == m_messages.end())
        return;
    entry->removeIf([&](const Message &element) { return element.id == message.id; });
    Q_EMIT messagesChanged(message.conversationId);
}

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

QCoro::Task<Message> ChatStore::changeMessage(QString event, JSONValue payload, QByteArray method, QString path,
                                              std::optional<JSONValue> body)
{
    if (connected())
        co_return co_await requestMessage(std::move(event), std::move(payload));
    if (method == "PATCH")
        co_return co_await m_api.patch<Message>(std::move(path), body.value_or(JSONValue()));
    if (method == "DELETE")
        co_return co_await m_api.del<Message>(std::move(path));
    co_return co_await m_api.post<Message>(std::move(path), body.value_or(JSONValue()));
}

QCoro::Task<> ChatStore::edit(Message message, QString body)
{
    const QPointer<ChatStore> self(this);
    const QString event = QStringLiteral("message:edit");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("messageId"), message.id}, {QStringLiteral("body"), body}};
    const QString path = messagesMessagePath(message.id);
    const std::optional<JSONValue> restBody = JSONValue(JSONValue::Object {{QStringLiteral("body"), body}});
    const Message changed = co_await changeMessage(event, payload, QByteArrayLiteral("PATCH"), path, restBody);
    if (self)
        add(message.conversationId, {changed});
}

QCoro::Task<> ChatStore::remove(Message message)
{
    const QPointer<ChatStore> self(this);
    const QString event = QStringLiteral("message:delete");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("messageId"), message.id}};
    const QString path = messagesMessagePath(message.id);
    const std::optional<JSONValue> noBody;
    const Message changed = co_await changeMessage(event, payload, QByteArrayLiteral("DELETE"), path, noBody);
    if (self)
        add(message.conversationId, {changed});
}

QCoro::Task<> ChatStore::react(Message message, QString emoji)
{
    const QPointer<ChatStore> self(this);
    const QString event = QStringLiteral("reaction:toggle");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("messageId"), message.id}, {QStringLiteral("emoji"), emoji}};
    const QString path = messagesMessagePath(message.id) + QStringLiteral("/reactions");
    const std::optional<JSONValue> restBody = JSONValue(JSONValue::Object {{QStringLiteral("emoji"), emoji}});
    const Message changed = co_await changeMessage(event, payload, QByteArrayLiteral("POST"), path, restBody);
    if (self)
        add(message.conversationId, {changed});
}

void ChatStore::setTyping(const QString &conversationId, bool isTyping)
{
    if (!m_realtime)
        return;
    const JSONValue payload = JSONValue::Object {{QStringLiteral("conversationId"), conversationId},
                                                 {QStringLiteral("isTyping"), isTyping}};
    m_realtime->signal(QStringLiteral("typing"), payload);
}

void ChatStore::removeUpload(const QString &attachmentId)
{
    deleteUpload(attachmentId);
}

QCoro::Task<> ChatStore::deleteUpload(QString attachmentId)
{
    const QString path = QStringLiteral("/messaging/attachments/") + APIClient::segment(attachmentId);
    try {
        co_await m_api.del<JSONValue>(path);
    } catch (...) {
    }
}

// ---- Opening, paging, closing, forgetting ------------------------------------------------------

QCoro::Task<> ChatStore::openConversation(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    m_open[conversationId] += 1;
    const QString path = messagesConversationPath(conversationId);
    // The details come side by side with the messages.
    QCoro::Task<Conversation> details = m_api.get<Conversation>(path);

    std::exception_ptr failure;
    try {
        if (m_messages.contains(conversationId)) {
            co_await catchUp(conversationId);
        } else {
            const QString messagesPath = path + QStringLiteral("/messages");
            const APIClient::Query query {{QStringLiteral("limit"), QStringLiteral("50")}};
            const std::pair<QList<Message>, PageMeta> page = co_await m_api.page<QList<Message>>(messagesPath, query);
            if (self) {
                add(conversationId, page.first);
                setHasOlder(conversationId, page.second.hasMore.value_or(false));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await details;
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }

    const Conversation conversation = co_await details;
    if (!self)
        co_return;
    m_details.insert(conversationId, conversation);
    Q_EMIT detailsChanged(conversationId);
    upsertQuietly(conversation);

    if (connected()) {
        co_await requestJoin(conversationId);
        if (!self)
            co_return;
    }
    co_await refreshPresence();
}

void ChatStore::setHasOlder(const QString &conversationId, bool value)
{
    m_hasOlder.insert(conversationId, value);
    Q_EMIT hasOlderChanged(conversationId);
}

QCoro::Task<> ChatStore::loadOlder(QString conversationId)
{
    const QPointer<ChatStore> self(this);
    const QList<Message> list = m_messages.value(conversationId);
    const auto oldest = std::find_if(list.cbegin(), list.cend(), [](const Message &m) { return !m.pending; });
    if (oldest == list.cend())
        co_return;
    const QString path = messagesConversationPath(conversationId) + QStringLiteral("/messages");
    const APIClient::Query query {{QStringLiteral("before"), QString::number(oldest->seq)},
                                  {QStringLiteral("limit"), QStringLiteral("50")}};
    const std::pair<QList<Message>, PageMeta> page = co_await m_api.page<QList<Message>>(path, query);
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
        if (--entry.value() > 0)
            return;
        m_open.erase(entry);
    }
    if (connected()) {
        const JSONValue payload = JSONValue::Object {{QStringLiteral("conversationId"), conversationId}};
        m_realtime->signal(QStringLiteral("conversation:leave"), payload);
    }
}

void ChatStore::forget(const QString &conversationId)
{
    if (m_conversations) {
        QList<Conversation> list = *m_conversations;
        list.removeIf([&](const Conversation &entry) { return entry.id == conversationId; });
        setConversations(std::move(list));
    }
    if (m_details.remove(conversationId))
        Q_EMIT detailsChanged(conversationId);
    if (m_messages.remove(conversationId))
        Q_EMIT messagesChanged(conversationId);
}

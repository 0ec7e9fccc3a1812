/*
 * Builds chat records for tests and runs a ChatStore in surroundings that a test controls.
 * Requests end in the fake transport, whose handler picks a route by method and path, and the
 * store's notices and unread totals are collected in lists. Messages also have a compact text
 * form, which chatTokens reads and chatDescribe writes, so whole lists can be compared as strings.
 * A route has to be registered before the action that sends its request; startWith does this
 * itself for the conversation list.
 */
#include "ChatFixture.h"

#include "session/RealtimeSessionConnection.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

namespace {

// The key under which routes are stored and requests counted. It leaves out the query, so requests
// that differ only there share one route.
QString requestKey(const HTTPRequest &request)
{
    // The encoded form keeps a slash inside an id apart from the path's own: "ch/design" stays
    // "ch%2Fdesign".
    QString path = request.url.path(QUrl::FullyEncoded);
    path.remove(0, QStringLiteral("/api/v1").size());
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + path;
}

} // namespace

User chatUser(const QString &id, const QString &name)
{
    // Skips the five characters of "user-", so "user-ada" gets an address that starts with "ada".
    return User {id, id.mid(5) + QStringLiteral("@example.com"), name, std::nullopt};
}

Conversation chatConversation(const QString &id, ConversationKind kind, qint64 unread, qint64 lastSeq,
                              qint64 lastReadSeq)
{
    Conversation c;
    c.id = id;
    c.kind = kind;
    c.name = QStringLiteral("Name ") + id;
    c.unreadCount = unread;
    c.lastSeq = lastSeq;
    c.lastReadSeq = lastReadSeq;
    c.memberCount = 2;
    return c;
}

ConversationMember chatMember(const QString &userId, const QString &name)
{
    return ConversationMember {userId, name, std::nullopt, QStringLiteral("member")};
}

Message chatMessage(const QString &id, qint64 seq, const QString &sender, const QString &conversationId)
{
    Message m;
    m.id = id;
    m.conversationId = conversationId;
    m.seq = seq;
    m.sender = {sender, sender, std::nullopt};
    m.body = QStringLiteral("body ") + id;
    // One second per seq, so order by time agrees with order by seq: seq 5 is created at 08:00:05,
    // before the harness clock's 09:00.
    m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()).addSecs(seq);
    return m;
}

Message chatPending(const QString &clientMessageId, const QString &conversationId)
{
    Message m = chatMessage(QStringLiteral("pending-") + clientMessageId, 0, QStringLiteral("user-ada"), conversationId);
    m.clientMessageId = clientMessageId;
    m.pending = true;
    return m;
}

Message chatToken(const QString &text)
{
    // The groups are id, seq, client message id and the changed mark: "a:5@x'" gives a, 5, x and
    // '. The ids "p" and "f" are taken by placeholders.
    static const QRegularExpression form(QStringLiteral(R"(^(\w+)(?::(-?\d+))?(?:@(\w+))?('?)$)"));
    const QRegularExpressionMatch match = form.match(text);
    Q_ASSERT(match.hasMatch());
    const QString id = match.captured(1);
    Message message;
    if (id == QLatin1String("p") || id == QLatin1String("f")) {
        message = chatPending(match.captured(3));
        // A failed message stays pending as well, which is why chatDescribe tests pending first
        // and failed inside it.
        message.failed = id == QLatin1String("f");
    } else {
        // Without a seq the capture is empty and converts to 0, so "a" reads as "a:0".
        message = chatMessage(id, match.captured(2).toLongLong());
        if (!match.captured(3).isEmpty())
            message.clientMessageId = match.captured(3);
    }
    if (!match.captured(4).isEmpty())
        message.body = QStringLiteral("changed");
    return message;
}

QList<Message> chatTokens(const QString &text)
{
    QList<Message> list;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list << chatToken(item);
    return list;
}

// The reverse of chatTokens. Placeholders are written without their seq, and the quote appears
// only when the body is exactly "changed".
QString chatDescribe(const QList<Message> &list)
{
    QStringList items;
    for (const Message &m : list) {
        QString item;
        if (m.pending)
            item = (m.failed ? QStringLiteral("f@") : QStringLiteral("p@")) + m.clientMessageId.value_or(QString());
        else
            item = m.id + QLatin1Char(':') + QString::number(m.seq)
                + (m.clientMessageId ? QLatin1Char('@') + *m.clientMessageId : QString());
        items << item + (m.body == QLatin1String("changed") ? QStringLiteral("'") : QString());
    }
    return items.join(QLatin1Char(' '));
}

QByteArray chatData(const QJsonValue &data)
{
    return JSON::serialize(QJsonObject {{QStringLiteral("data"), data}});
}

QByteArray chatPage(const QList<Message> &messages, std::optional<bool> hasMore)
{
    QJsonObject body {{QStringLiteral("data"), JSON::write(messages)}};
    // With no value the page has no "meta" at all, which is a different answer from hasMore being
    // false.
    if (hasMore)
        body.insert(QStringLiteral("meta"), QJsonObject {{QStringLiteral("hasMore"), *hasMore}});
    return JSON::serialize(body);
}

QJsonObject chatObject(const JSONValue &value)
{
    return value.toJson().toObject();
}

ChatHarness::ChatHarness(bool withRealtime)
    : api(QUrl(QStringLiteral("https://api.test/api/v1")), transport),
      now(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc())),
      me(chatUser(QStringLiteral("user-ada"), QStringLiteral("Ada Lovelace")))
{
    transport->handler = [this](const HTTPRequest &request) {
        // Looked up when the request arrives, so a test can change an answer between two requests.
        const auto route = m_routes.constFind(requestKey(request));
        return route != m_routes.cend() ? (*route)(request) : FakeTransport::data("null");
    };
    // The clock is a function that reads the member, so changing `now` in a test moves the store's
    // time too.
    ChatStore::Environment environment {timers, idle, [this] { return now; }};
    // The session starts its connection once the stores listen.
    if (withRealtime) {
        auto scripted = std::make_unique<FakeSessionConnection>(api);
        // Taken before the move, because afterwards `scripted` is empty and `connection` shows
        // only the base type.
        link = scripted.get();
        connection = std::move(scripted);
    } else {
        connection = std::make_unique<RealtimeSessionConnection>(api, QUrl(), QStringLiteral("org-demo"));
    }
    store = std::make_unique<ChatStore>(*connection, me, QStringLiteral("org-demo"), environment);
    QObject::connect(store.get(), &ChatStore::noticed, [this](const ChatNotice &notice) { notices.append(notice); });
    QObject::connect(store.get(), &ChatStore::totalUnreadChanged, [this](qint64 total) { totals.append(total); });
}

ChatHarness::~ChatHarness()
{
    // The store goes first because its signals write to `notices` and `totals`, which are declared
    // after it and would otherwise be destroyed before it.
    store.reset();
    // Let tasks still on their way end against the fake transport.
    QTest::qWait(5);
}

void ChatHarness::on(const QString &request, Route route)
{
    // A later route for the same request replaces the earlier one, so a test can refuse a request
    // first and then let it succeed.
    m_routes.insert(request, std::move(route));
}

void ChatHarness::on(const QString &request, const QByteArray &dataJson)
{
    on(request, [dataJson](const HTTPRequest &) { return FakeTransport::data(dataJson); });
}

void ChatHarness::fail(const QString &request, int status)
{
    on(request, [status](const HTTPRequest &) {
        return FakeTransport::reply(status, R"({"error":{"code":"NOPE","message":"Refused by the server."}})");
    });
}

QStringList ChatHarness::sentRequests() const
{
    QStringList sent;
    for (const HTTPRequest &request : transport->requests) {
        QString line = requestKey(request);
        if (request.url.hasQuery())
            line += QLatin1Char('?') + request.url.query();
        sent << line;
    }
    return sent;
}

int ChatHarness::countOf(const QString &request) const
{
    int count = 0;
    for (const HTTPRequest &sent : transport->requests)
        if (requestKey(sent) == request)
            ++count;
    return count;
}

QJsonObject ChatHarness::bodyOf(const QString &request) const
{
    // Searches from the newest request back and passes over those without a body. An empty object
    // therefore also comes back when nothing matched.
    for (auto it = transport->requests.crbegin(); it != transport->requests.crend(); ++it)
        if (requestKey(*it) == request && it->body)
            return QJsonDocument::fromJson(*it->body).object();
    return {};
}

void ChatHarness::startWith(const QList<Conversation> &conversations, bool connectNow)
{
    // Registered before start(), or the load could meet the default null answer.
    on(QStringLiteral("GET /messaging/conversations"), JSON::serialize(JSON::write(conversations)));
    store->start();
    if (link)
        link->start();
    // On a timeout this macro fails the test and returns from startWith only, so the connect below
    // is skipped while the calling test runs on.
    QTRY_VERIFY(store->conversations().has_value());
    if (connectNow) {
        // Goes through `link`, so a harness made without realtime must pass false for
        // `connectNow`.
        connect();
        QTest::qWait(5);
    }
}

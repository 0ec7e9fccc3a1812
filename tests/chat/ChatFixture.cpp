#include "ChatFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

namespace {

class FakeConnection final : public ChatConnection {
public:
    explicit FakeConnection(std::shared_ptr<FakeLink> link) : m_link(std::move(link)) { }

    void start() override
    {
        ++m_link->starts;
        m_link->setStatus(Status::connecting);
    }
    void stop() override
    {
        ++m_link->stops;
        m_link->setStatus(Status::disconnected);
    }
    Status status() const override { return m_link->status; }
    void signal(const QString &event, const JSONValue &payload) override
    {
        if (m_link->status == Status::connected)
            m_link->sent.append({event, payload});
        else
            m_link->dropped.append(event);
    }
    QCoro::Task<JSONValue> request(QString event, JSONValue payload, double) override
    {
        return run(m_link, std::move(event), std::move(payload));
    }

private:
    struct Gate {
        FakeLink *link;
        bool await_ready() const noexcept { return !link->hold; }
        void await_suspend(std::coroutine_handle<> handle) { link->held.push_back(handle); }
        void await_resume() const noexcept { }
    };

    static QCoro::Task<JSONValue> run(std::shared_ptr<FakeLink> link, QString event, JSONValue payload)
    {
        if (link->status != Status::connected)
            throw APIError::client(Realtime::notConnectedMessage);
        link->requests.append({event, payload});
        co_await Gate {link.get()};
        if (!link->answer)
            co_return JSONValue();
        co_return link->answer(event, payload);
    }

    std::shared_ptr<FakeLink> m_link;
};

QString requestKey(const HTTPRequest &request)
{
    QString path = request.url.path(QUrl::FullyEncoded);
    path.remove(0, QStringLiteral("/api/v1").size());
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + path;
}

} // namespace

void FakeLink::setStatus(Status value)
{
    status = value;
    if (handlers.onStatus)
        handlers.onStatus(value);
    if (value == Status::connected && handlers.onConnected)
        handlers.onConnected();
}

void FakeLink::release()
{
    for (const std::coroutine_handle<> handle : std::exchange(held, {}))
        handle.resume();
}

QStringList FakeLink::sentEvents() const
{
    QStringList events;
    for (const auto &[event, payload] : sent)
        events << event;
    return events;
}

QStringList FakeLink::requestEvents() const
{
    QStringList events;
    for (const auto &[event, payload] : requests)
        events << event;
    return events;
}

ChatConnectionFactory fakeConnectionFactory(const std::shared_ptr<FakeLink> &link)
{
    return [link](const QUrl &url, const QString &organizationId, Realtime::TicketSource ticket,
                  Realtime::Handlers handlers) -> std::unique_ptr<ChatConnection> {
        ++link->made;
        link->url = url;
        link->organizationId = organizationId;
        link->ticket = std::move(ticket);
        link->handlers = std::move(handlers);
        link->status = Realtime::Status::disconnected;
        return std::make_unique<FakeConnection>(link);
    };
}

User chatUser(const QString &id, const QString &name)
{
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
    static const QRegularExpression form(QStringLiteral(R"(^(\w+)(?::(-?\d+))?(?:@(\w+))?('?)$)"));
    const QRegularExpressionMatch match = form.match(text);
    Q_ASSERT(match.hasMatch());
    const QString id = match.captured(1);
    Message message;
    if (id == QLatin1String("p") || id == QLatin1String("f")) {
        message = chatPending(match.captured(3));
        message.failed = id == QLatin1String("f");
    } else {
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
        const auto route = m_routes.constFind(requestKey(request));
        return route != m_routes.cend() ? (*route)(request) : FakeTransport::data("null");
    };
    ChatStore::Environment environment {timers, idle, [this] { return now; }, fakeConnectionFactory(link)};
    std::optional<QUrl> realtimeURL;
    if (withRealtime)
        realtimeURL = QUrl(QStringLiteral("wss://realtime.test"));
    store = std::make_unique<ChatStore>(api, me, QStringLiteral("org-demo"), realtimeURL, environment);
    store->notify = [this](const ChatNotice &notice) { notices.append(notice); };
    store->unreadChanged = [this](qint64 total) { totals.append(total); };
}

ChatHarness::~ChatHarness()
{
    store.reset();
    // Let tasks still on their way end against the fake transport.
    QTest::qWait(5);
}

void ChatHarness::on(const QString &request, Route route)
{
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
    for (auto it = transport->requests.crbegin(); it != transport->requests.crend(); ++it)
        if (requestKey(*it) == request && it->body)
            return QJsonDocument::fromJson(*it->body).object();
    return {};
}

void ChatHarness::startWith(const QList<Conversation> &conversations, bool connectNow)
{
    on(QStringLiteral("GET /messaging/conversations"), JSON::serialize(JSON::write(conversations)));
    store->start();
    QTRY_VERIFY(store->conversations().has_value());
    if (connectNow) {
        connect();
        QTest::qWait(5);
    }
}

#include "service/SocketIOClient.h"

#include <QPointer>
#include <QUrlQuery>
#include <QWebSocket>
#include <cmath>
#include <limits>
#include <optional>

#include "service/JSON.h"

using namespace std::chrono_literals;

// Engine.IO packet types (first character of a text frame).
namespace EnginePacket {
constexpr char16_t open = u'0';
constexpr char16_t close = u'1';
constexpr char16_t ping = u'2';
constexpr char16_t pong = u'3';
constexpr char16_t message = u'4';
} // namespace EnginePacket

// Socket.IO packet types (first character of an Engine.IO message).
namespace SocketPacket {
constexpr char16_t connect = u'0';
constexpr char16_t disconnect = u'1';
constexpr char16_t event = u'2';
constexpr char16_t ack = u'3';
constexpr char16_t connectError = u'4';
} // namespace SocketPacket

struct SocketIOClient::PendingAck {
    AckCallback callback;
    Timers *timers = nullptr;
    Timers::Id timeout = 0;

    // The first of the acknowledgement and the time-out wins; the other finds nothing to call.
    void finish(std::optional<QJsonArray> items)
    {
        AckCallback run = std::exchange(callback, nullptr);
        if (!run)
            return;
        if (timeout != 0 && items)
            timers->cancel(timeout);
        run(std::move(items));
    }
};

namespace {

// Packet ids fit a signed 32-bit integer: the ids this client gives wrap before it, and a packet
// with a larger one is dropped.
constexpr qint64 maxPacketId = std::numeric_limits<qint32>::max();
// The heartbeat times of a handshake lie between 1 ms and an hour each.
constexpr qint64 maxHeartbeatTime = 3600000;

// A handshake time in milliseconds, or none when it is not a whole number in range.
std::optional<qint64> heartbeatTime(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double time = value.toDouble();
    if (!(time >= 1 && time <= double(maxHeartbeatTime)) || std::floor(time) != time)
        return std::nullopt;
    return qint64(time);
}

// The JSON value of a packet's data; undefined when the text is not JSON.
QJsonValue parseJsonText(QStringView text)
{
    try {
        return JSON::parse(text.toUtf8());
    } catch (const DecodeError &) {
        return QJsonValue(QJsonValue::Undefined);
    }
}

QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(JSON::serialize(array));
}

} // namespace

SocketIOClient::SocketIOClient(Timers *timers, QObject *parent)
    : QObject(parent), m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>()),
      m_timers(timers ? timers : m_ownTimers.get())
{
}

SocketIOClient::~SocketIOClient()
{
    shutDown();
    // Pending acknowledgements keep their time-outs on the owner's timers; with our own timers
    // they would never fire, so they end now.
    if (m_ownTimers) {
        const auto acks = std::exchange(m_acks, {});
        for (const auto &ack : acks)
            ack->finish(std::nullopt);
    }
}

QUrl SocketIOClient::endpoint(const QUrl &base)
{
    QUrl url = base;
    url.setScheme(base.scheme() == QLatin1StringView("https") || base.scheme() == QLatin1StringView("wss")
                      ? QStringLiteral("wss")
                      : QStringLiteral("ws"));
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/socket.io/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    url.setQuery(query);
    url.setFragment(QString());
    return url;
}

void SocketIOClient::open(const QUrl &base, const QJsonObject &auth)
{
    if (m_state != State::idle)
        return;
    m_state = State::opening;
    m_auth = auth;
    m_webSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_webSocket, &QWebSocket::textMessageReceived, this, &SocketIOClient::onTextMessage);
    connect(m_webSocket, &QWebSocket::disconnected, this, [this] { fail(QStringLiteral("transport close")); });
    connect(m_webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        fail(QStringLiteral("transport error: ") + m_webSocket->errorString());
    });
    m_webSocket->open(endpoint(base));
}

void SocketIOClient::setNamespace(const QString &nsp)
{
    if (m_state == State::idle)
        m_namespace = nsp.startsWith(QLatin1Char('/')) ? nsp : QLatin1Char('/') + nsp;
}

QString SocketIOClient::namespacePrefix() const
{
    return m_namespace == QLatin1StringView("/") ? QString() : m_namespace + QLatin1Char(',');
}

void SocketIOClient::close()
{
    if (m_state == State::connected || m_state == State::joining)
        sendPacket(QString(EnginePacket::message) + SocketPacket::disconnect + namespacePrefix());
    shutDown();
}

void SocketIOClient::shutDown()
{
    m_state = State::closed;
    if (m_heartbeat != 0)
        m_timers->cancel(std::exchange(m_heartbeat, 0));
    if (m_webSocket) {
        // Often reached from one of the web socket's own signals, with this client about to be
        // deleted by its owner: the web socket is let go of, to end from the event loop.
        QWebSocket *webSocket = std::exchange(m_webSocket, nullptr);
        webSocket->disconnect(this);
        webSocket->setParent(nullptr);
        webSocket->close();
        webSocket->deleteLater();
    }
}

void SocketIOClient::fail(const QString &reason)
{
    if (m_state == State::closed || m_state == State::idle)
        return;
    shutDown();
    Q_EMIT disconnected(reason);
}

void SocketIOClient::sendPacket(const QString &packet)
{
    if (m_webSocket)
        m_webSocket->sendTextMessage(packet);
}

void SocketIOClient::armHeartbeat()
{
    if (m_heartbeat != 0)
        m_timers->cancel(m_heartbeat);
    m_heartbeat = m_timers->after(m_heartbeatWindow, [this] {
        m_heartbeat = 0;
        fail(QStringLiteral("ping timeout"));
    });
}

void SocketIOClient::onTextMessage(const QString &text)
{
    if (text.isEmpty() || m_state == State::closed)
        return;
    const QStringView payload = QStringView(text).mid(1);
    switch (text.front().unicode()) {
    case EnginePacket::open:
        onEngineOpen(payload);
        break;
    case EnginePacket::ping:
        sendPacket(QString(EnginePacket::pong));
        armHeartbeat();
        break;
    case EnginePacket::close:
        fail(QStringLiteral("transport close"));
        break;
    case EnginePacket::message:
        onSocketPacket(payload);
        break;
    default:  // pong, upgrade and noop mean nothing on a WebSocket-only session
        break;
    }
}

void SocketIOClient::onEngineOpen(QStringView payload)
{
    if (m_state != State::opening)
        return;
    const QJsonObject handshake = parseJsonText(payload).toObject();
    const std::optional<qint64> interval = heartbeatTime(handshake.value(QLatin1StringView("pingInterval")));
    const std::optional<qint64> timeout = heartbeatTime(handshake.value(QLatin1StringView("pingTimeout")));
    if (!interval || !timeout) {
        fail(QStringLiteral("bad handshake"));
        return;
    }
    m_heartbeatWindow = std::chrono::milliseconds(*interval + *timeout);
    armHeartbeat();

    m_state = State::joining;
    QString connectPacket = QString(EnginePacket::message) + SocketPacket::connect + namespacePrefix();
    if (!m_auth.isEmpty())
        connectPacket += QString::fromUtf8(JSON::serialize(m_auth));
    sendPacket(connectPacket);
}

void SocketIOClient::onSocketPacket(QStringView packet)
{
    if (packet.isEmpty())
        return;
    const char16_t type = packet.front().unicode();
    qsizetype at = 1;
    // Binary packets carry their data in frames this client does not read; they are dropped.
    if (type != SocketPacket::connect && type != SocketPacket::disconnect && type != SocketPacket::event
        && type != SocketPacket::ack && type != SocketPacket::connectError)
        return;
    if (at < packet.size() && packet[at] == u'/') {
        const qsizetype comma = packet.indexOf(u',', at);
        const QStringView nsp = comma < 0 ? packet.mid(at) : packet.mid(at, comma - at);
        if (nsp != m_namespace)
            return;
        at = comma < 0 ? packet.size() : comma + 1;
    } else if (m_namespace != QLatin1StringView("/")) {
        return;
    }
    qint64 id = -1;
    while (at < packet.size() && packet[at] >= u'0' && packet[at] <= u'9') {
        id = (id < 0 ? 0 : id * 10) + (packet[at].unicode() - u'0');
        if (id > maxPacketId)
            return;
        ++at;
    }
    const QStringView dataText = packet.mid(at);
    const QJsonValue data = dataText.isEmpty() ? QJsonValue(QJsonValue::Undefined) : parseJsonText(dataText);

    switch (type) {
    case SocketPacket::connect:
        if (m_state != State::joining)
            return;
        m_sessionId = data.toObject().value(QLatin1StringView("sid")).toString();
        m_state = State::connected;
        Q_EMIT connected();
        break;
    case SocketPacket::connectError:
        if (m_state != State::joining)
            return;
        shutDown();
        Q_EMIT connectError(data);
        break;
    case SocketPacket::disconnect:
        fail(QStringLiteral("io server disconnect"));
        break;
    case SocketPacket::event: {
        QJsonArray items = data.toArray();
        if (m_state != State::connected || items.isEmpty() || !items.first().isString())
            return;
        const QString name = items.takeAt(0).toString();
        Q_EMIT eventReceived(name, items);
        break;
    }
    case SocketPacket::ack:
        if (id >= 0 && data.isArray())
            onAck(id, data.toArray());
        break;
    }
}

void SocketIOClient::onAck(qint64 id, const QJsonArray &items)
{
    if (const std::shared_ptr<PendingAck> ack = m_acks.take(id))
        ack->finish(items);
}

void SocketIOClient::emitEvent(const QString &name, const QJsonArray &items)
{
    if (m_state != State::connected)
        return;
    QJsonArray data = items;
    data.prepend(name);
    sendPacket(QString(EnginePacket::message) + SocketPacket::event + namespacePrefix() + compactJson(data));
}

void SocketIOClient::emitEvent(const QString &name, const QJsonArray &items, std::chrono::milliseconds timeout,
                               AckCallback callback)
{
    const qint64 id = m_nextAckId;
    m_nextAckId = m_nextAckId == maxPacketId ? 0 : m_nextAckId + 1;
    auto ack = std::make_shared<PendingAck>();
    ack->callback = std::move(callback);
    ack->timers = m_timers;
    m_acks.insert(id, ack);
    // The time-out holds the acknowledgement itself, not the client, so it fires after a tear-down.
    QPointer<SocketIOClient> self(this);
    ack->timeout = m_timers->after(timeout, [self, id, ack] {
        if (self)
            self->m_acks.remove(id);
        ack->finish(std::nullopt);
    });
    if (m_state != State::connected)
        return;
    QJsonArray data = items;
    data.prepend(name);
    sendPacket(QString(EnginePacket::message) + SocketPacket::event + namespacePrefix() + QString::number(id)
               + compactJson(data));
}

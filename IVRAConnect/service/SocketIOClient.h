// SocketIOClient: a small Socket.IO 5 client on the default namespace, over Engine.IO 4 with the
// WebSocket transport only. It connects once; reconnecting is its owner's business.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "service/Timers.h"

class QWebSocket;

class SocketIOClient : public QObject {
    Q_OBJECT

public:
    enum class State { idle, opening, joining, connected, closed };

    // `timers` runs the heartbeat watch and the acknowledgement time-outs and must outlive every
    // acknowledgement that is still pending; without one the client keeps its own.
    explicit SocketIOClient(Timers *timers = nullptr, QObject *parent = nullptr);
    ~SocketIOClient() override;

    // ws(s)://<host>[<path>]/socket.io/?EIO=4&transport=websocket for an http(s) base.
    static QUrl endpoint(const QUrl &base);

    // Opens the transport and joins the default namespace with `auth` as the CONNECT payload.
    // connected(), connectError() or disconnected() follow. Only one open per client.
    void open(const QUrl &base, const QJsonObject &auth);
    // Leaves the namespace and closes the transport; no signal follows.
    void close();
    // The namespace to join ("/media"); the default one ("/") unless set before open().
    void setNamespace(const QString &nsp);

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::connected; }
    QString sessionId() const { return m_sessionId; }

    // The callback runs exactly once: with the acknowledgement's items, or with nothing when none
    // came within `timeout`. Also after the client is gone, as long as its timers live.
    using AckCallback = std::function<void(std::optional<QJsonArray> items)>;

    // Emits an event with its items. Dropped while not connected (an acknowledgement then times out).
    void emitEvent(const QString &name, const QJsonArray &items);
    void emitEvent(const QString &name, const QJsonArray &items, std::chrono::milliseconds timeout,
                   AckCallback ack);

Q_SIGNALS:
    // The server accepted the CONNECT.
    void connected();
    // The server refused the CONNECT; `data` is its reason, usually {"message": ...}.
    void connectError(const QJsonValue &data);
    // The transport closed, the server ended the session or the heartbeat stopped.
    void disconnected(const QString &reason);
    // A server event with its items. Events are never acknowledged.
    void eventReceived(const QString &name, const QJsonArray &items);

private:
    struct PendingAck;

    void onTextMessage(const QString &text);
    void onEngineOpen(QStringView payload);
    void onSocketPacket(QStringView packet);
    void onAck(qint64 id, const QJsonArray &items);
    void armHeartbeat();
    void sendPacket(const QString &packet);
    void fail(const QString &reason);
    void shutDown();
    QString namespacePrefix() const;

    std::unique_ptr<SystemTimers> m_ownTimers;
    Timers *m_timers;
    QWebSocket *m_webSocket = nullptr;
    State m_state = State::idle;
    QJsonObject m_auth;
    QString m_namespace = QStringLiteral("/");
    QString m_sessionId;
    std::chrono::milliseconds m_heartbeatWindow {0};
    Timers::Id m_heartbeat = 0;
    qint64 m_nextAckId = 0;
    QHash<qint64, std::shared_ptr<PendingAck>> m_acks;
};

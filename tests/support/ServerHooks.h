// The stand-in server's test hooks (routes under /api/v1/test), called synchronously from tests.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class DevServer;

class ServerHooks {
public:
    explicit ServerHooks(const DevServer &server) : m_server(server) { }

    // A one-use realtime ticket for the user in the organization; empty when the call failed.
    QString ticket(const QString &userId, const QString &organizationId, int expiresInMs = 60000) const;
    // Emits `event` with `items` to the user's sockets, `count` times; the number of sockets reached.
    int emitToUser(const QString &userId, const QString &event, const QJsonArray &items, int count = 1) const;
    // Drops the user's connections: `close` cuts the transport, otherwise the server disconnects.
    int disconnectUser(const QString &userId, bool close = true) const;
    // Acknowledges every later `event` with `items`; a null value leaves it unacknowledged.
    void acknowledge(const QString &event, const QJsonValue &items) const;
    // The connected sockets ({userId, organizationId, presence, idle, rooms}) and what clients sent.
    QJsonArray sockets() const;
    QJsonArray received() const;

    // One call: the reply's "data", or undefined when it failed.
    QJsonValue call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) const;

private:
    const DevServer &m_server;
};

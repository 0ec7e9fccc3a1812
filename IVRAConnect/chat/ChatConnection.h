// ChatConnection: what the chat store uses of its realtime connection, so that tests can stand in
// for the network; RealtimeChatConnection is the real one, over Realtime.
#pragma once

#include <QCoroTask>
#include <QUrl>
#include <functional>
#include <memory>

#include "service/JSONValue.h"
#include "service/Realtime.h"

class ChatConnection {
public:
    using Status = Realtime::Status;

    virtual ~ChatConnection() = default;
    virtual void start() = 0;
    // Reports disconnected through the handlers' onStatus before it returns.
    virtual void stop() = 0;
    virtual Status status() const = 0;
    // Emitted while connected, dropped (and logged) otherwise; nothing comes back.
    virtual void signal(const QString &event, const JSONValue &payload) = 0;
    // The acknowledgement's "data" (null when it had none); fails with an APIError of code "CLIENT".
    virtual QCoro::Task<JSONValue> request(QString event, JSONValue payload, double timeout) = 0;
};

// Makes the connection of one organization; it connects only after start().
using ChatConnectionFactory = std::function<std::unique_ptr<ChatConnection>(
    const QUrl &url, const QString &organizationId, Realtime::TicketSource ticket, Realtime::Handlers handlers)>;

class RealtimeChatConnection final : public ChatConnection {
public:
    RealtimeChatConnection(const QUrl &url, const QString &organizationId, Realtime::TicketSource ticket,
                           Realtime::Handlers handlers);
    // The connection is deleted from the event loop: this may be dropped inside one of its handlers.
    ~RealtimeChatConnection() override;

    void start() override;
    void stop() override;
    Status status() const override;
    void signal(const QString &event, const JSONValue &payload) override;
    QCoro::Task<JSONValue> request(QString event, JSONValue payload, double timeout) override;

    static ChatConnectionFactory factory();

private:
    static QCoro::Task<JSONValue> requestOn(QPointer<Realtime> realtime, QString event, JSONValue payload, double timeout);

    QPointer<Realtime> m_realtime;
};

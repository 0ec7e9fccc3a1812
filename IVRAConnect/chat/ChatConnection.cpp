#include "chat/ChatConnection.h"

RealtimeChatConnection::RealtimeChatConnection(const QUrl &url, const QString &organizationId,
                                               Realtime::TicketSource ticket, Realtime::Handlers handlers)
    : m_realtime(new Realtime(url, organizationId, std::move(ticket), std::move(handlers)))
{
}

RealtimeChatConnection::~RealtimeChatConnection()
{
    if (m_realtime)
        m_realtime->deleteLater();
}

void RealtimeChatConnection::start()
{
    if (m_realtime)
        m_realtime->start();
}

void RealtimeChatConnection::stop()
{
    if (m_realtime)
        m_realtime->stop();
}

ChatConnection::Status RealtimeChatConnection::status() const
{
    return m_realtime ? m_realtime->status() : Status::disconnected;
}

void RealtimeChatConnection::signal(const QString &event, const JSONValue &payload)
{
    if (m_realtime)
        m_realtime->signal(event, payload);
}

QCoro::Task<JSONValue> RealtimeChatConnection::request(QString event, JSONValue payload, double timeout)
{
    return requestOn(m_realtime, std::move(event), std::move(payload), timeout);
}

QCoro::Task<JSONValue> RealtimeChatConnection::requestOn(QPointer<Realtime> realtime, QString event, JSONValue payload,
                                                     double timeout)
{
    if (!realtime)
        throw APIError::client(Realtime::notConnectedMessage);
    co_return co_await realtime->request<JSONValue>(std::move(event), std::move(payload), timeout);
}

ChatConnectionFactory RealtimeChatConnection::factory()
{
    return [](const QUrl &url, const QString &organizationId, Realtime::TicketSource ticket,
              Realtime::Handlers handlers) -> std::unique_ptr<ChatConnection> {
        return std::make_unique<RealtimeChatConnection>(url, organizationId, std::move(ticket), std::move(handlers));
    };
}

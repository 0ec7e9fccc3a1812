/*
 * Ties the session's shared connection to a Realtime link. Status changes and incoming events come
 * up from the link through callbacks into the base class, which passes them on to the stores;
 * start, stop, signals and requests go down to it. The link is created in the constructor, and
 * only for a non-empty URL, so each call down first checks that it exists. Tickets come from a
 * static coroutine that needs the API client but not this object.
 */
#include "session/RealtimeSessionConnection.h"

#include "service/APIClient.h"
#include "service/AccountRecords.h"

RealtimeSessionConnection::RealtimeSessionConnection(APIClient &api, const QUrl &url, const QString &organizationId,
                                                     Realtime::Environment environment, QObject *parent)
    : SessionConnection(api, parent)
{
    if (url.isEmpty())
        return;
    // The link is deleted later than this connection, so its callbacks hold a guarded pointer and
    // do nothing once the connection is gone; idle then reads false.
    const QPointer<RealtimeSessionConnection> self(this);
    Realtime::Handlers handlers;
    handlers.onStatus = [self](Status status) {
        if (self)
            self->setStatus(status);
    };
    handlers.onEvent = [self](const QString &event, const QJsonArray &items) {
        if (self)
            self->deliver(event, items);
    };
    handlers.idle = [self] { return self && self->idle(); };
    APIClient *client = &api;
    m_realtime = new Realtime(url, organizationId, [client] { return fetchTicket(client); }, std::move(handlers),
                              std::move(environment));
}

RealtimeSessionConnection::~RealtimeSessionConnection()
{
    if (m_realtime)
        m_realtime->deleteLater();
}

void RealtimeSessionConnection::start()
{
    if (m_realtime)
        m_realtime->start();
}

void RealtimeSessionConnection::stop()
{
    if (m_realtime)
        m_realtime->stop();
}

void RealtimeSessionConnection::signal(const QString &event, const JSONValue &payload)
{
    if (m_realtime)
        m_realtime->signal(event, payload);
}

QCoro::Task<JSONValue> RealtimeSessionConnection::request(QString event, JSONValue payload, double timeout)
{
    // The coroutine is static and gets the link as a guarded pointer, so its frame does not refer
    // to this connection, which may go while the answer is pending.
    return requestOn(m_realtime, std::move(event), std::move(payload), timeout);
}

QCoro::Task<JSONValue> RealtimeSessionConnection::requestOn(QPointer<Realtime> realtime, QString event,
                                                            JSONValue payload, double timeout)
{
    if (!realtime)
        throw APIError::client(Realtime::notConnectedMessage);
    co_return co_await realtime->request<JSONValue>(std::move(event), std::move(payload), timeout);
}

QCoro::Task<QString> RealtimeSessionConnection::fetchTicket(APIClient *api)
{
    const QString path = QStringLiteral("/auth/socket-ticket");
    const JSONValue body = JSONValue::Object {};
    // Taken before the request is sent, so that the renewal below is tied to the session the
    // request went out with.
    const APIClient::SessionMark sentIn = api->sessionMark();
    std::optional<APIError> unauthorized;
    try {
        const SocketTicket ticket = co_await api->post<SocketTicket>(path, body, true);
        co_return ticket.ticket;
    } catch (const APIError &error) {
        if (error.status != 401)
            throw;
        // C++ does not allow co_await inside a catch block, so the error is kept and the renewal
        // happens after it. It is also what the caller gets when the renewal fails.
        unauthorized = error;
    }
    // The client never refreshes for a path under /auth/ by itself: an expired access token is
    // renewed here, once, and the ticket asked for again.
    const bool renewed = co_await api->renewSession(sentIn);
    if (!renewed)
        throw *unauthorized;
    const SocketTicket ticket = co_await api->post<SocketTicket>(path, body, true);
    co_return ticket.ticket;
}

// URLSessionTransport: HTTPTransport over QNetworkAccessManager.
#pragma once

#include <QPointer>
#include <memory>

#include "service/HTTPTransport.h"

class QNetworkAccessManager;
class QNetworkReply;

class URLSessionTransport : public HTTPTransport {
public:
    // Carries every request on `session`, or on a manager of its own when none is given.
    explicit URLSessionTransport(QNetworkAccessManager *session = nullptr);
    ~URLSessionTransport() override;

    // Waits for the whole reply; a body read from a file or taken by a sink streams through. The time-out counts from the last byte that moved either way.
    // Redirects are followed only within the origin of the request's URL. A request whose
    // repetition could do harm (POST, PATCH, DELETE, ...) is sent at most once, on a connection of
    // its own: when its reply is lost it fails, where a GET or PUT would be sent again.
    QCoro::Task<HTTPReply> send(HTTPRequest request) override;

    // GET, HEAD, OPTIONS and PUT: sending them twice leaves the server as sending them once.
    static bool repeatable(const QByteArray &method);

    // Requests sent and not yet answered.
    int running() const { return m_running; }

private:
    struct ReplyGuard;
    class IdleTimeout;
    class SinkReader;
    QNetworkAccessManager *onceSession();
    // Sends the request as it is, on the manager its method calls for.
    QNetworkReply *start(const HTTPRequest &request);
    // The ended reply as an HTTP reply, or the failure it ended in.
    static HTTPReply answer(QNetworkReply *reply, SinkReader *sink);

    std::unique_ptr<QNetworkAccessManager> m_own;
    QPointer<QNetworkAccessManager> m_session;
    // Carries the requests that must not be repeated; its connections serve one request each.
    std::unique_ptr<QNetworkAccessManager> m_once;
    int m_running = 0;
};

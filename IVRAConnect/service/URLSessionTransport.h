// URLSessionTransport: HTTPTransport over QNetworkAccessManager.
#pragma once

#include <QPointer>
#include <memory>

#include "service/HTTPTransport.h"

class QNetworkAccessManager;

class URLSessionTransport : public HTTPTransport {
public:
    // Carries every request on `session`, or on a manager of its own when none is given.
    explicit URLSessionTransport(QNetworkAccessManager *session = nullptr);
    ~URLSessionTransport() override;

    // Waits for the whole body. The time-out counts from the last byte that moved either way.
    // Redirects are followed only within the origin of the request's URL.
    QCoro::Task<HTTPReply> send(HTTPRequest request) override;

private:
    struct ReplyGuard;
    std::unique_ptr<QNetworkAccessManager> m_own;
    QPointer<QNetworkAccessManager> m_session;
};

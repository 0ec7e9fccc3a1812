// HTTPTransport: the client's one door to the network, and the request and reply that pass it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

using HTTPHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The value of a header, matched without regard to case; empty when absent.
QByteArray headerValue(const HTTPHeaders &headers, const QByteArray &name);

struct HTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    HTTPHeaders headers;             // sent in this order
    std::optional<QByteArray> body;  // none: the request has no body at all
    std::chrono::milliseconds timeout {30000};

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
};

struct HTTPReply {
    int status = 0;
    HTTPHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
};

// The request got no HTTP reply: no connection, time-out, unreachable host, a failed secure
// connection. A cancelled request throws RequestCancelled instead.
struct TransportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;
    // The reply of any status, 4xx and 5xx included; judging the status is the caller's task.
    // Throws TransportError or RequestCancelled.
    virtual QCoro::Task<HTTPReply> send(HTTPRequest request) = 0;
};

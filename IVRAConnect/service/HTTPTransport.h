// HTTPTransport: the client's one door to the network, and the request and reply that pass it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

using HTTPHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The value of a header, matched without regard to case; empty when absent.
QByteArray headerValue(const HTTPHeaders &headers, const QByteArray &name);

// Bytes moved so far and the whole; a total of -1 is not known.
using HTTPProgress = std::function<void(qint64 done, qint64 total)>;
// Takes the next piece of a 2xx reply's body; false stops the request (it then fails).
using HTTPSink = std::function<bool(const QByteArray &piece)>;

struct HTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    HTTPHeaders headers;             // sent in this order
    std::optional<QByteArray> body;  // none: the request has no body at all
    // The file whose contents are the body, read as it is sent and opened anew for each sending;
    // used when `body` is none. A file that cannot be opened then is a TransportError.
    QString bodyFile;
    std::chrono::milliseconds timeout {30000};
    HTTPProgress sent;      // the body going out
    HTTPProgress received;  // the reply's body coming in
    // When set, a 2xx reply's body goes here piece by piece as it arrives, and HTTPReply::body
    // stays empty; any other reply's body is kept as usual.
    HTTPSink sink;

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

// FakeTransport: an HTTPTransport for tests that records every request and answers it from a
// handler, one turn of the event loop later, so requests started together are in flight together.
// A body file is read when the request is sent: the recorded request (and the one the handler
// sees) carries its contents in `body` and its path in `bodyFile`. A sink gets a 2xx reply's body
// in pieces of `sinkPiece` bytes.
#pragma once

#include <QObject>
#include <functional>

#include "service/HTTPTransport.h"

class FakeTransport : public QObject, public HTTPTransport {
    Q_OBJECT

public:
    // Gives the reply, or throws TransportError or RequestCancelled. Default: 200 {"data":null}.
    using Handler = std::function<HTTPReply(const HTTPRequest &)>;

    Handler handler;
    // Requests for which this is true wait until release().
    std::function<bool(const HTTPRequest &)> hold;
    QList<HTTPRequest> requests;  // every request, in the order sent
    qsizetype sinkPiece = 64 * 1024;

    QCoro::Task<HTTPReply> send(HTTPRequest request) override;

    // Lets every held request go on to its handler.
    void release();
    // Lets every request still on its way end (held ones included), so that no coroutine outlives
    // the test waiting for its reply.
    void settle();
    int held() const { return m_held; }
    // How many requests have been sent and not yet answered.
    int inFlight() const { return m_inFlight; }
    // How many requests went to a URL whose path ends with `suffix`.
    int count(const QString &suffix) const;

    static HTTPReply reply(int status, const QByteArray &body);
    // 200 with {"data": <dataJson>}.
    static HTTPReply data(const QByteArray &dataJson);

Q_SIGNALS:
    void released();

private:
    int m_held = 0;
    int m_inFlight = 0;
};

#include "support/FakeTransport.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>

#include "service/APIError.h"

using namespace std::chrono_literals;

QCoro::Task<HTTPReply> FakeTransport::send(HTTPRequest request)
{
    // A body file is "sent" by reading it now, as the network layer would, into the recorded copy.
    if (!request.body && !request.bodyFile.isEmpty()) {
        QFile file(request.bodyFile);
        if (!file.open(QIODevice::ReadOnly))
            throw TransportError("the body's file cannot be read");
        request.body = file.readAll();
        if (request.sent)
            request.sent(request.body->size(), request.body->size());
    }
    requests.append(request);
    // A test may drop the transport while a request is on its way: it ends as cancelled.
    const QPointer<FakeTransport> self(this);
    ++m_inFlight;
    const auto answered = qScopeGuard([self] {
        if (self)
            --self->m_inFlight;
    });
    co_await QCoro::sleepFor(0ms);
    if (!self)
        throw RequestCancelled();
    if (hold && hold(request)) {
        ++m_held;
        co_await qCoro(this, &FakeTransport::released);
        if (!self)
            throw RequestCancelled();
        --m_held;
    }
    HTTPReply reply = handler ? handler(request) : data("null");
    if (request.sink && reply.status >= 200 && reply.status <= 299) {
        const QByteArray body = std::exchange(reply.body, QByteArray());
        for (qsizetype at = 0; at < body.size(); at += sinkPiece) {
            if (!request.sink(body.mid(at, sinkPiece)))
                throw TransportError("the reply's body was not taken");
            if (request.received)
                request.received(std::min(at + sinkPiece, body.size()), body.size());
        }
    }
    co_return reply;
}

void FakeTransport::release()
{
    Q_EMIT released();
}

void FakeTransport::settle()
{
    hold = {};
    release();
    // A reply may lead its caller to send the next request; settled means none is left, twice
    // in a row across a few turns of the loop.
    for (int quiet = 0; quiet < 2;) {
        QTest::qWait(5);
        release();
        quiet = m_inFlight == 0 ? quiet + 1 : 0;
        if (!QTest::qWaitFor([this] { return m_inFlight == 0; }, 5000))
            break;
    }
}

int FakeTransport::count(const QString &suffix) const
{
    return int(std::count_if(requests.cbegin(), requests.cend(),
                             [&suffix](const HTTPRequest &request) { return request.url.path().endsWith(suffix); }));
}

HTTPReply FakeTransport::reply(int status, const QByteArray &body)
{
    HTTPReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

HTTPReply FakeTransport::data(const QByteArray &dataJson)
{
    return reply(200, "{\"data\":" + dataJson + "}");
}

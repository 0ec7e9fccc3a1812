#include "support/FakeTransport.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <algorithm>

#include "service/APIError.h"

using namespace std::chrono_literals;

QCoro::Task<HTTPReply> FakeTransport::send(HTTPRequest request)
{
    requests.append(request);
    // A test may drop the transport while a request is on its way: it ends as cancelled.
    const QPointer<FakeTransport> self(this);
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
    co_return handler ? handler(request) : data("null");
}

void FakeTransport::release()
{
    Q_EMIT released();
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

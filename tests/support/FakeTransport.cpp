#include "support/FakeTransport.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <algorithm>

using namespace std::chrono_literals;

QCoro::Task<HTTPReply> FakeTransport::send(HTTPRequest request)
{
    requests.append(request);
    co_await QCoro::sleepFor(0ms);
    if (hold && hold(request)) {
        ++m_held;
        co_await qCoro(this, &FakeTransport::released);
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

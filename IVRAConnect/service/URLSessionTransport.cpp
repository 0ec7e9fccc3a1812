#include "service/URLSessionTransport.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <cstring>

#include "service/APIError.h"

namespace {

// Errors of the connection itself; any other error still comes with a usable HTTP reply.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError || error == QNetworkReply::InsecureRedirectError)
        return false;
    // The network layer and the proxy; a body that could not be sent again is a lost reply too.
    return error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ContentReSendError;
}

// A request body that can be read once. When a connection closes after the request went out
// but before its reply came, the network layer rewinds the body and sends the request again,
// whatever its method, on a new connection. This body refuses to rewind, so such a request
// fails with ContentReSendError instead of reaching the server a second time.
class OnceBody final : public QIODevice {
public:
    OnceBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(m_bytes.size()) - pos());
        if (count <= 0)
            return count == 0 ? 0 : -1;
        std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
};

} // namespace

// Hands the reply back to the event loop for deletion, unless its manager has deleted it already.
struct URLSessionTransport::ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        if (reply)
            reply->deleteLater();
    }
};

URLSessionTransport::URLSessionTransport(QNetworkAccessManager *session)
{
    if (!session) {
        m_own = std::make_unique<QNetworkAccessManager>();
        session = m_own.get();
    }
    m_session = session;
}

URLSessionTransport::~URLSessionTransport() = default;

bool URLSessionTransport::repeatable(const QByteArray &method)
{
    return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "PUT";
}

QNetworkAccessManager *URLSessionTransport::onceSession()
{
    if (!m_once)
        m_once = std::make_unique<QNetworkAccessManager>();
    return m_once.get();
}

QCoro::Task<HTTPReply> URLSessionTransport::send(HTTPRequest request)
{
    if (!m_session)
        throw TransportError("no network session");

    QNetworkRequest outgoing(request.url);
    for (const auto &[name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply *raw = nullptr;
    if (repeatable(request.method)) {
        raw = request.body ? m_session->sendCustomRequest(outgoing, request.method, *request.body)
                           : m_session->sendCustomRequest(outgoing, request.method);
    } else {
        // Sent once, on a new connection that closes after the reply: an idle connection that
        // the server is closing just then would lose it for nothing. HTTP/1.1, where
        // "Connection: close" has its meaning.
        outgoing.setRawHeader("Connection", "close");
        outgoing.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QIODevice *body = new OnceBody(request.body.value_or(QByteArray()), nullptr);
        raw = onceSession()->sendCustomRequest(outgoing, request.method, body);
        body->setParent(raw);
    }
    const ReplyGuard guard {raw};

    // An idle time-out: restarted whenever bytes move, so a large upload is not cut short.
    bool timedOut = false;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(request.timeout);
    QObject::connect(&idle, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, qOverload<>(&QTimer::start));
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, qOverload<>(&QTimer::start));
    idle.start();

    ++m_running;
    co_await raw;
    --m_running;
    idle.stop();

    const QNetworkReply::NetworkError error = raw->error();
    if (timedOut)
        throw TransportError("the request timed out");
    if (error == QNetworkReply::OperationCanceledError)
        throw RequestCancelled();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isConnectionFailure(error) || !status.isValid())
        throw TransportError(raw->errorString().toStdString());

    HTTPReply result;
    result.status = status.toInt();
    for (const auto &[name, value] : raw->rawHeaderPairs())
        result.headers.append({name, value});
    result.body = raw->readAll();
    co_return result;
}

#include "service/URLSessionTransport.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <cstring>
#include <optional>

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

// The same refusal for a body read from a file as it is sent.
class OnceFile final : public QFile {
public:
    explicit OnceFile(const QString &name) : QFile(name) { }
    bool seek(qint64 position) override { return position == pos() && QFile::seek(position); }
    bool reset() override { return false; }
};

// The body device of a request, parented to its reply once sent; none for a request without one.
QIODevice *bodyDevice(const HTTPRequest &request, bool once)
{
    if (request.body)
        return once ? new OnceBody(*request.body, nullptr) : nullptr;
    if (request.bodyFile.isEmpty())
        return once ? new OnceBody(QByteArray(), nullptr) : nullptr;
    std::unique_ptr<QFile> file = once ? std::make_unique<OnceFile>(request.bodyFile)
                                       : std::make_unique<QFile>(request.bodyFile);
    if (!file->open(QIODevice::ReadOnly))
        throw TransportError(("the body's file cannot be read: " + file->errorString()).toStdString());
    return file.release();
}

bool isSuccess(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

// The length of the body as it reaches us, when the server gave it: none for a body that the
// network layer unpacks, whose declared length is that of the packed bytes.
qint64 plainLength(QNetworkReply *reply)
{
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return (encoding.isEmpty() || encoding == "identity") && length.isValid() ? length.toLongLong() : -1;
}

constexpr qint64 sinkPiece = 256 * 1024;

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

QNetworkReply *URLSessionTransport::start(const HTTPRequest &request)
{
    QNetworkRequest outgoing(request.url);
    for (const auto &[name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    const bool once = !repeatable(request.method);
    QIODevice *body = bodyDevice(request, once);
    QNetworkAccessManager *session = m_session;
    if (once) {
        // Sent once, on a new connection that closes after the reply: an idle connection that
        // the server is closing just then would lose it for nothing. HTTP/1.1, where
        // "Connection: close" has its meaning.
        outgoing.setRawHeader("Connection", "close");
        outgoing.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        session = onceSession();
    }
    QNetworkReply *reply = nullptr;
    if (body)
        reply = session->sendCustomRequest(outgoing, request.method, body);
    else if (request.body)
        reply = session->sendCustomRequest(outgoing, request.method, *request.body);
    else
        reply = session->sendCustomRequest(outgoing, request.method);
    if (body)
        body->setParent(reply);
    return reply;
}

// An idle time-out: restarted whenever bytes move, so a large upload is not cut short.
class URLSessionTransport::IdleTimeout {
public:
    IdleTimeout(QNetworkReply *reply, std::chrono::milliseconds interval)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, reply, [this, reply] {
            m_expired = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_timer, qOverload<>(&QTimer::start));
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_timer, qOverload<>(&QTimer::start));
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    bool expired() const { return m_expired; }

private:
    QTimer m_timer;
    bool m_expired = false;
};

// Hands a reply's body to the request's sink as it arrives, so that no more than a read buffer
// of it is ever held here.
class URLSessionTransport::SinkReader {
public:
    SinkReader(QNetworkReply *reply, const HTTPRequest &request, const QObject *scope)
        : m_reply(reply), m_request(request)
    {
        reply->setReadBufferSize(4 * sinkPiece);
        QObject::connect(reply, &QNetworkReply::readyRead, scope, [this] {
            if (!isSuccess(m_reply))
                return;
            drain();
            if (m_refused)
                QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }

    void drain()
    {
        while (!m_refused && m_reply->bytesAvailable() > 0) {
            const QByteArray piece = m_reply->read(sinkPiece);
            if (!m_request.sink(piece)) {
                m_refused = true;
                return;
            }
            m_taken += piece.size();
            if (m_request.received)
                m_request.received(m_taken, plainLength(m_reply));
        }
    }
    bool refused() const { return m_refused; }

    // Takes what is left once the reply has ended.
    void finish()
    {
        drain();
        if (m_refused)
            throw TransportError("the reply's body was not taken");
        // What went to the sink cannot be taken back: a body sent again in part would show here.
        if (plainLength(m_reply) >= 0 && m_taken != plainLength(m_reply))
            throw TransportError("the reply's body does not have its declared length");
    }

private:
    QNetworkReply *m_reply;
    const HTTPRequest &m_request;
    bool m_refused = false;
    qint64 m_taken = 0;
};

namespace {

// Passes the progress of the body going out and of the reply coming in to the request's
// handlers, for as long as `scope` lives.
void reportProgress(QNetworkReply *reply, const HTTPRequest &request, const QObject *scope)
{
    if (request.sent)
        QObject::connect(reply, &QNetworkReply::uploadProgress, scope, [sent = request.sent](qint64 done, qint64 total) {
            // The network layer ends with a (0, 0) of its own.
            if (done > 0 || total > 0)
                sent(done, total);
        });
    // The network layer reports progress at most every 100 ms; a sink hears of every piece.
    if (request.received && !request.sink)
        QObject::connect(reply, &QNetworkReply::downloadProgress, scope,
                         [reply, received = request.received](qint64 done, qint64 total) {
                             if (isSuccess(reply))
                                 received(done, total);
                         });
}

} // namespace

HTTPReply URLSessionTransport::answer(QNetworkReply *reply, SinkReader *sink)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (sink && sink->refused())
        throw TransportError("the reply's body was not taken");
    if (error == QNetworkReply::OperationCanceledError)
        throw RequestCancelled();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A server may refuse a request (401, 413) before it reads the body and close the connection
    // while the body still goes out: the network layer then reports the closed connection, yet
    // the refusal came and is the answer. A success cut short stays a failure.
    const bool refusedEarly = status.isValid() && status.toInt() >= 400;
    if ((isConnectionFailure(error) && !refusedEarly) || !status.isValid())
        throw TransportError(reply->errorString().toStdString());

    HTTPReply result;
    result.status = status.toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        result.headers.append({name, value});
    if (sink && isSuccess(reply))
        sink->finish();
    else
        result.body = reply->readAll();
    return result;
}

QCoro::Task<HTTPReply> URLSessionTransport::send(HTTPRequest request)
{
    if (!m_session)
        throw TransportError("no network session");

    QNetworkReply *raw = start(request);
    const ReplyGuard guard {raw};
    IdleTimeout idle(raw, request.timeout);
    // The context of the handlers, which refer to this frame: they go with it, also when the
    // task is dropped before the reply ends.
    const QObject scope;
    reportProgress(raw, request, &scope);
    std::optional<SinkReader> sink;
    if (request.sink)
        sink.emplace(raw, request, &scope);

    ++m_running;
    co_await raw;
    --m_running;
    idle.stop();

    if (idle.expired())
        throw TransportError("the request timed out");
    co_return answer(raw, sink ? &*sink : nullptr);
}

#include "service/URLSessionTransport.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "service/APIError.h"

namespace {

// Errors of the connection itself; any other error still comes with a usable HTTP reply.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError || error == QNetworkReply::InsecureRedirectError)
        return false;
    return error < QNetworkReply::ContentAccessDenied;  // the network layer and the proxy
}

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

QCoro::Task<HTTPReply> URLSessionTransport::send(HTTPRequest request)
{
    if (!m_session)
        throw TransportError("no network session");

    QNetworkRequest outgoing(request.url);
    for (const auto &[name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply *raw = request.body ? m_session->sendCustomRequest(outgoing, request.method, *request.body)
                                      : m_session->sendCustomRequest(outgoing, request.method);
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

    co_await raw;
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

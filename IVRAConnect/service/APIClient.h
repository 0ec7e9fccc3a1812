// APIClient: the one REST client. Turns a path, a query and a body into one request with the
// session's headers, and the reply into the caller's record or an APIError. A 401 leads to one
// token refresh, shared by every request that meets it meanwhile, and one retry.
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QUrl>
#include <QCoroTask>
#include <QFile>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "service/APIError.h"
#include "service/AccountRecords.h"
#include "service/Envelope.h"
#include "service/HTTPTransport.h"
#include "service/JSONValue.h"

class APIClient {
public:
    // Entries with an empty value are dropped; the rest go out sorted by key.
    using Query = QMap<QString, QString>;
    using TokensChanged = std::function<QCoro::Task<>(SessionTokens)>;
    using SessionExpired = std::function<QCoro::Task<>()>;

    APIClient(QUrl baseURL, std::shared_ptr<HTTPTransport> transport);
    ~APIClient();
    APIClient(const APIClient &) = delete;
    APIClient &operator=(const APIClient &) = delete;

    // "IVRAConnect/<short version> (Mac)", worked out once from the information file.
    static QString userAgent();
    static QString userAgent(const QJsonObject &info);
    // An id from data or a link as one path segment: "/" and every other reserved character
    // percent-encoded. Use it for every id put into a path.
    static QString segment(const QString &id);

    QUrl baseURL() const { return m_baseURL; }

    // Setters only store; they send nothing.
    void use(std::optional<SessionTokens> tokens, std::optional<QString> organizationId);
    void use(std::optional<QString> organizationId);
    std::optional<SessionTokens> currentTokens() const { return m_tokens; }
    // Told the new tokens after a successful refresh.
    void onTokensChanged(TokensChanged callback);
    // Told once when a refresh is refused and the tokens it tried are dropped.
    void onSessionExpired(SessionExpired callback);

    // The session a request goes out in: the account (each use(tokens, organizationId) begins a
    // new one; a token refresh keeps it) and the access token it carries.
    struct SessionMark {
        quint64 account = 0;
        std::optional<QString> accessToken;
    };
    SessionMark sessionMark() const;
    // The 401 rule, for a caller whose request met a 401 where the client leaves it alone (paths
    // under /auth/). True: fresh tokens are in place, from the shared refresh or from one that
    // replaced the tokens since `sentIn`; retry now. False: the session cannot be renewed (no
    // tokens, or the refresh was refused: the tokens are dropped and the expiry reported, as for
    // any request). Throws APIError::network when the refresh got no usable reply, and
    // RequestCancelled where a retry would carry another account's token: another account
    // became current since `sentIn`.
    QCoro::Task<bool> renewSession(SessionMark sentIn);

    // Each gives the "data" of the reply's envelope as T (a record, a list, std::optional<…> where
    // null is allowed, a JSONValue), or throws APIError; a cancelled request throws RequestCancelled.
    template <typename T>
    QCoro::Task<T> get(QString path, Query query = {}, bool noOrganization = false);
    template <typename T>
    QCoro::Task<std::pair<T, PageMeta>> page(QString path, Query query = {});
    // A body that is not valid JSON (a non-finite number) throws JSONValue::EncodeError; nothing is sent.
    template <typename T>
    QCoro::Task<T> post(QString path, JSONValue body, bool noOrganization = false);
    // As post, but with neither the bearer token nor the organization, whatever the client holds:
    // signing in to one account must not carry another account's session. Its 401 is final.
    template <typename T>
    QCoro::Task<T> postWithoutSession(QString path, JSONValue body);
    template <typename T>
    QCoro::Task<T> put(QString path, JSONValue body);
    template <typename T>
    QCoro::Task<T> patch(QString path, JSONValue body);
    template <typename T>
    QCoro::Task<T> del(QString path);  // DELETE
    // The bytes go out unchanged as the body, with `contentType`; callers name the file in the query.
    template <typename T>
    QCoro::Task<T> upload(QString path, QByteArray file, QByteArray contentType, Query query, QByteArray method);
    // The file at `filePath` as the body, read from the disk as it is sent (and read again for
    // the retry after a refresh); `progress` hears the bytes sent and the total. Throws
    // APIError::client when the file cannot be read, before anything is sent.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    template <typename T>
    QCoro::Task<T> uploadFile(QString path, QString filePath, QByteArray contentType, Query query, QByteArray method,
                              Progress progress = {});

    // The raw body of a 2xx reply to GET `url`. The bearer token and organization go only to the
    // REST base URL's origin; a URL elsewhere is fetched without them and its 401 is final.
    QCoro::Task<QByteArray> download(QUrl url);
    // The same, written to `filePath` as it arrives through a save file that replaces the file
    // only once the whole body is in; `progress` hears the bytes received and the total (-1 when
    // the server does not say). Throws APIError when it cannot be written; the old file then stays.
    QCoro::Task<> download(QUrl url, QString filePath, Progress progress = {});
    // A path or URL text resolved against the base URL ("/x" replaces its whole path); an
    // unparsable text gives the base URL.
    QUrl url(const QString &pathOrURL) const;
    // A path on the REST host, from its root.
    QUrl webURL(const QString &path) const;

private:
    struct Call {
        QByteArray method;
        QUrl url;
        std::optional<QByteArray> body;
        QString bodyFile;  // the body read from this file as it is sent, when `body` is none
        QByteArray contentType;
        bool noOrganization = false;
        bool anonymous = false;  // no bearer token either
        Progress sent;
        Progress received;
        HTTPSink sink;
    };
    struct Refresh;

    QUrl endpoint(const QString &path, const Query &query) const;
    bool sameOrigin(const QUrl &url) const;

    // The central routine: a reply of status 200 to 299, or an APIError.
    QCoro::Task<HTTPReply> request(QByteArray method, QString path, Query query, std::optional<QByteArray> body,
                                   QByteArray contentType, bool noOrganization, bool anonymous = false);
    QCoro::Task<HTTPReply> exchange(Call call, bool refreshable);
    // The access token's own expiry has passed, by this computer's clock.
    bool tokenExpired() const;
    // A GET of `call.url` under the download rules: credentials and the 401 rule on our origin only.
    QCoro::Task<HTTPReply> fetch(Call call);
    template <typename T>
    QCoro::Task<Envelope<T>> envelope(QByteArray method, QString path, Query query, std::optional<QByteArray> body,
                                      QByteArray contentType, bool noOrganization, bool anonymous = false);
    template <typename T>
    static Envelope<T> decode(const HTTPReply &reply);
    // One request with the headers of this moment; transport failures become APIError::network(),
    // a body file that cannot be read APIError::client().
    QCoro::Task<HTTPReply> perform(Call call);
    // The 401 rule: keep the reply, or refresh once and retry once.
    QCoro::Task<HTTPReply> afterUnauthorized(Call call, HTTPReply reply, SessionMark sentIn);
    QCoro::Task<bool> refreshOnce();
    QCoro::Task<> runRefresh(std::shared_ptr<Refresh> refresh);
    QCoro::Task<std::optional<SessionTokens>> refresh(SessionTokens tokens);

    const QUrl m_baseURL;
    const std::shared_ptr<HTTPTransport> m_transport;
    std::optional<SessionTokens> m_tokens;
    quint64 m_account = 0;
    std::optional<QString> m_organizationId;
    std::shared_ptr<Refresh> m_refreshing;
    TokensChanged m_tokensChanged;
    SessionExpired m_sessionExpired;
};

template <typename T>
Envelope<T> APIClient::decode(const HTTPReply &reply)
{
    try {
        return JSON::decode<Envelope<T>>(reply.body);
    } catch (const DecodeError &) {
        throw APIError::fromReply(reply.body, reply.status);
    }
}

template <typename T>
QCoro::Task<Envelope<T>> APIClient::envelope(QByteArray method, QString path, Query query,
                                             std::optional<QByteArray> body, QByteArray contentType,
                                             bool noOrganization, bool anonymous)
{
    const HTTPReply reply = co_await request(std::move(method), std::move(path), std::move(query), std::move(body),
                                             std::move(contentType), noOrganization, anonymous);
    co_return decode<T>(reply);
}

template <typename T>
QCoro::Task<T> APIClient::get(QString path, Query query, bool noOrganization)
{
    Envelope<T> reply = co_await envelope<T>("GET", std::move(path), std::move(query), std::nullopt, QByteArray(),
                                             noOrganization);
    co_return std::move(reply.data);
}

template <typename T>
QCoro::Task<std::pair<T, PageMeta>> APIClient::page(QString path, Query query)
{
    Envelope<T> reply = co_await envelope<T>("GET", std::move(path), std::move(query), std::nullopt, QByteArray(), false);
    co_return std::pair<T, PageMeta>(std::move(reply.data), reply.meta.value_or(PageMeta()));
}

template <typename T>
QCoro::Task<T> APIClient::post(QString path, JSONValue body, bool noOrganization)
{
    const QByteArray bytes = body.serialized();
    Envelope<T> reply = co_await envelope<T>("POST", std::move(path), Query(), bytes, QByteArray(), noOrganization);
    co_return std::move(reply.data);
}

template <typename T>
QCoro::Task<T> APIClient::postWithoutSession(QString path, JSONValue body)
{
    const QByteArray bytes = body.serialized();
    Envelope<T> reply = co_await envelope<T>("POST", std::move(path), Query(), bytes, QByteArray(), true, true);
    co_return std::move(reply.data);
}

template <typename T>
QCoro::Task<T> APIClient::put(QString path, JSONValue body)
{
    const QByteArray bytes = body.serialized();
    Envelope<T> reply = co_await envelope<T>("PUT", std::move(path), Query(), bytes, QByteArray(), false);
    co_return std::move(reply.data);
}

template <typename T>
QCoro::Task<T> APIClient::patch(QString path, JSONValue body)
{
    const QByteArray bytes = body.serialized();
    Envelope<T> reply = co_await envelope<T>("PATCH", std::move(path), Query(), bytes, QByteArray(), false);
    co_return std::move(reply.data);
}

template <typename T>
QCoro::Task<T> APIClient::del(QString path)
{
    Envelope<T> reply = co_await envelope<T>("DELETE", std::move(path), Query(), std::nullopt, QByteArray(), false);
    co_return std::move(reply.data);
}

template <typename T>
QCoro::Task<T> APIClient::upload(QString path, QByteArray file, QByteArray contentType, Query query, QByteArray method)
{
    Envelope<T> reply = co_await envelope<T>(std::move(method), std::move(path), std::move(query), std::move(file),
                                             std::move(contentType), false);
    co_return std::move(reply.data);
}

template <typename T>
QCoro::Task<T> APIClient::uploadFile(QString path, QString filePath, QByteArray contentType, Query query,
                                     QByteArray method, Progress progress)
{
    Call call;
    call.method = std::move(method);
    call.url = endpoint(path, query);
    call.bodyFile = std::move(filePath);
    call.contentType = contentType.isEmpty() ? QByteArray("application/octet-stream") : std::move(contentType);
    call.sent = std::move(progress);
    const HTTPReply reply = co_await exchange(std::move(call), !path.startsWith(QLatin1StringView("/auth/")));
    co_return std::move(decode<T>(reply).data);
}

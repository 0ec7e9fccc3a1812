#include "service/APIClient.h"

#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>
#include <coroutine>
#include <exception>
#include <vector>

#include "service/Config.h"

using namespace std::chrono_literals;

// One token refresh, awaited by every request that met a 401 while it ran.
struct APIClient::Refresh {
    bool done = false;
    bool refreshed = false;
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiters;

    struct Awaiter {
        std::shared_ptr<Refresh> refresh;
        bool await_ready() const noexcept { return refresh->done; }
        void await_suspend(std::coroutine_handle<> waiter) { refresh->waiters.push_back(waiter); }
        bool await_resume() const
        {
            if (refresh->failure)
                std::rethrow_exception(refresh->failure);
            return refresh->refreshed;
        }
    };

    void finish()
    {
        done = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            waiter.resume();
    }
};

namespace {

constexpr qsizetype largeBody = 1000000;

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1StringView("https") || scheme == QLatin1StringView("wss") ? 443 : 80;
}

// The tokens of a 2xx refresh reply; none when it is not an envelope of AuthResult with tokens.
std::optional<SessionTokens> refreshedTokens(const QByteArray &body)
{
    try {
        return JSON::decode<Envelope<AuthResult>>(body).data.tokens;
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}

APIError saveError(const QString &reason)
{
    return APIError::client(QStringLiteral("Couldn't save the file (%1).").arg(reason));
}

// Writes every byte of `piece`; the reason when it cannot.
std::optional<QString> writeAll(QSaveFile &file, const QByteArray &piece)
{
    qint64 done = 0;
    while (done < piece.size()) {
        const qint64 written = file.write(piece.constData() + done, piece.size() - done);
        if (written <= 0)
            return file.errorString();
        done += written;
    }
    return std::nullopt;
}

// Awaits one of the session's handlers. They are not meant to fail: whatever one throws is
// logged and goes no further, so the refresh always ends and every request waiting for it goes on.
template <typename Handler, typename... Args>
QCoro::Task<> callHandler(const char *name, Handler handler, Args... args)
{
    try {
        co_await handler(std::move(args)...);
    } catch (const std::exception &error) {
        qWarning("%s handler failed: %s", name, error.what());
    } catch (...) {
        qWarning("%s handler failed", name);
    }
}

} // namespace

APIClient::APIClient(QUrl baseURL, std::shared_ptr<HTTPTransport> transport)
    : m_baseURL(std::move(baseURL)), m_transport(std::move(transport))
{
}

APIClient::~APIClient() = default;

QString APIClient::userAgent()
{
    static const QString agent = userAgent(Config::info());
    return agent;
}

QString APIClient::userAgent(const QJsonObject &info)
{
    const QJsonValue version = info.value(QLatin1StringView("CFBundleShortVersionString"));
    return QStringLiteral("IVRAConnect/") + (version.isString() ? version.toString() : QStringLiteral("1.0"))
        + QStringLiteral(" (Mac)");
}

QString APIClient::segment(const QString &id)
{
    // QUrl turns %2E back into ".", so an id of dots alone would become a "." or ".." segment;
    // such an id is sent encoded twice and names nothing.
    if (!id.isEmpty() && id.count(QLatin1Char('.')) == id.size())
        return QStringLiteral("%252E").repeated(id.size());
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

void APIClient::use(std::optional<SessionTokens> tokens, std::optional<QString> organizationId)
{
    ++m_account;
    m_tokens = std::move(tokens);
    m_organizationId = std::move(organizationId);
}

void APIClient::use(std::optional<QString> organizationId)
{
    m_organizationId = std::move(organizationId);
}

void APIClient::onTokensChanged(TokensChanged callback)
{
    m_tokensChanged = std::move(callback);
}

void APIClient::onSessionExpired(SessionExpired callback)
{
    m_sessionExpired = std::move(callback);
}

QUrl APIClient::url(const QString &pathOrURL) const
{
    if (pathOrURL.isEmpty())
        return m_baseURL;
    const QUrl reference(pathOrURL, QUrl::StrictMode);
    return reference.isValid() ? m_baseURL.resolved(reference) : m_baseURL;
}

QUrl APIClient::webURL(const QString &path) const
{
    return url(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

QUrl APIClient::endpoint(const QString &path, const Query &query) const
{
    // Appended as path text rather than resolved, so the base path's last segment stays.
    QUrl url = m_baseURL;
    QString fullPath = url.path(QUrl::FullyEncoded);
    if (!fullPath.endsWith(QLatin1Char('/')))
        fullPath += QLatin1Char('/');
    fullPath += path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    url.setPath(fullPath, QUrl::TolerantMode);

    QStringList items;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        if (!it.value().isEmpty())
            items.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '='
                                             + QUrl::toPercentEncoding(it.value())));
    url.setQuery(items.isEmpty() ? QString() : items.join(QLatin1Char('&')), QUrl::TolerantMode);
    return url;
}

bool APIClient::sameOrigin(const QUrl &url) const
{
    return url.scheme() == m_baseURL.scheme() && url.host() == m_baseURL.host()
        && url.port(defaultPort(url.scheme())) == m_baseURL.port(defaultPort(m_baseURL.scheme()));
}

APIClient::SessionMark APIClient::sessionMark() const
{
    return {m_account, m_tokens ? std::optional<QString>(m_tokens->accessToken) : std::nullopt};
}

QCoro::Task<HTTPReply> APIClient::request(QByteArray method, QString path, Query query,
                                          std::optional<QByteArray> body, QByteArray contentType,
                                          bool noOrganization, bool anonymous)
{
    Call call;
    call.method = std::move(method);
    call.url = endpoint(path, query);
    call.contentType = !contentType.isEmpty() ? contentType : body ? QByteArray("application/json") : QByteArray();
    call.body = std::move(body);
    call.noOrganization = noOrganization || anonymous;
    call.anonymous = anonymous;

    // A 401 under /auth/ is the answer itself (a wrong password, a refused ticket), and so is
    // one to a request that carried no session.
    co_return co_await exchange(std::move(call), !anonymous && !path.startsWith(QLatin1StringView("/auth/")));
}

bool APIClient::tokenExpired() const
{
    return m_tokens && m_tokens->accessTokenExpiresAt.isValid()
        && m_tokens->accessTokenExpiresAt <= QDateTime::currentDateTimeUtc();
}

QCoro::Task<HTTPReply> APIClient::exchange(Call call, bool refreshable)
{
    const SessionMark sentIn = sessionMark();
    // A server may refuse an expired token before it reads an upload's body and close the
    // connection while the body still goes out, so that its 401 is lost on the way. Such an
    // upload is sent again once after a refresh.
    const bool upload = !call.bodyFile.isEmpty() || (call.body && !call.body->isEmpty());
    const bool expiredWhenSent = refreshable && upload && tokenExpired();
    std::optional<HTTPReply> answered;
    try {
        answered = co_await perform(call);
    } catch (const APIError &error) {
        if (!expiredWhenSent || error != APIError::network())
            throw;
    }
    if (!answered) {
        // Without a renewed session it ends as the 401 it was.
        if (!co_await renewSession(sentIn))
            throw APIError::fromReply(QByteArray(), 401);
        answered = co_await perform(std::move(call));
        if (answered->status < 200 || answered->status > 299)
            throw APIError::fromReply(answered->body, answered->status);
        co_return std::move(*answered);
    }
    HTTPReply reply = std::move(*answered);
    if (reply.status == 401 && refreshable)
        reply = co_await afterUnauthorized(call, std::move(reply), sentIn);
    if (reply.status < 200 || reply.status > 299)
        throw APIError::fromReply(reply.body, reply.status);
    co_return reply;
}

QCoro::Task<HTTPReply> APIClient::perform(Call call)
{
    HTTPRequest request;
    request.url = call.url;
    request.method = call.method;
    if (!call.bodyFile.isEmpty()) {
        // Checked before each sending, so a file gone since the first one fails as itself too.
        QFile file(call.bodyFile);
        if (!file.open(QIODevice::ReadOnly))
            throw APIError::client(QStringLiteral("Couldn't read %1.").arg(QFileInfo(call.bodyFile).fileName()));
        request.timeout = file.size() > largeBody ? 300s : 30s;
    } else {
        request.timeout = call.body && call.body->size() > largeBody ? 300s : 30s;
    }
    request.headers = {{"Accept", "application/json"},
                       {"x-ivra-client", "mobile"},
                       {"User-Agent", userAgent().toUtf8()}};
    if (!call.contentType.isEmpty())
        request.headers.append({"Content-Type", call.contentType});
    // Credentials go to the REST origin only.
    if (sameOrigin(call.url) && !call.anonymous) {
        if (m_tokens)
            request.headers.append({"Authorization", "Bearer " + m_tokens->accessToken.toUtf8()});
        if (!call.noOrganization && m_organizationId)
            request.headers.append({"x-ivra-org", m_organizationId->toUtf8()});
    }
    request.body = call.body;
    request.bodyFile = call.bodyFile;
    request.sent = call.sent;
    request.received = call.received;
    request.sink = call.sink;

    try {
        co_return co_await m_transport->send(std::move(request));
    } catch (const RequestCancelled &) {
        throw;
    } catch (...) {
        throw APIError::network();
    }
}

QCoro::Task<HTTPReply> APIClient::afterUnauthorized(Call call, HTTPReply reply, SessionMark sentIn)
{
    const bool renewed = co_await renewSession(std::move(sentIn));
    if (!renewed)
        co_return reply;
    co_return co_await perform(std::move(call));
}

QCoro::Task<bool> APIClient::renewSession(SessionMark sentIn)
{
    if (!m_tokens)
        co_return false;
    // A request of another account is never retried under this one's token.
    if (m_account != sentIn.account)
        throw RequestCancelled();
    // Tokens replaced by a refresh while the request was under way: retry with them at once.
    if (m_tokens->accessToken != sentIn.accessToken)
        co_return true;

    const bool refreshed = co_await refreshOnce();
    // Another account may have become current while the refresh ran.
    if (refreshed && m_account != sentIn.account)
        throw RequestCancelled();
    co_return refreshed;
}

QCoro::Task<bool> APIClient::refreshOnce()
{
    std::shared_ptr<Refresh> refresh = m_refreshing;
    if (!refresh) {
        refresh = std::make_shared<Refresh>();
        m_refreshing = refresh;
        runRefresh(refresh);  // runs on by itself; the waiters below learn its outcome
    }
    Refresh::Awaiter outcome {refresh};
    co_return co_await outcome;
}

QCoro::Task<> APIClient::runRefresh(std::shared_ptr<Refresh> refresh)
{
    // The refresh belongs to the session that started it: if the tokens are replaced meanwhile
    // (another account), its outcome leaves them alone, and it reports to that session's callbacks.
    const std::optional<SessionTokens> tried = m_tokens;
    const TokensChanged tokensChanged = m_tokensChanged;
    const SessionExpired sessionExpired = m_sessionExpired;

    std::optional<SessionTokens> fresh;
    try {
        if (tried)
            fresh = co_await this->refresh(*tried);
    } catch (...) {
        refresh->failure = std::current_exception();
    }

    if (!refresh->failure && fresh) {
        if (m_tokens == tried)
            m_tokens = fresh;
        refresh->refreshed = true;
        if (tokensChanged)
            co_await callHandler("tokens-changed", tokensChanged, *fresh);
    } else if (!refresh->failure && tried) {
        // Refused: reported once for all the requests that waited for it.
        if (m_tokens == tried)
            m_tokens.reset();
        if (sessionExpired)
            co_await callHandler("session-expired", sessionExpired);
    }

    if (m_refreshing == refresh)
        m_refreshing.reset();
    refresh->finish();
}

QCoro::Task<std::optional<SessionTokens>> APIClient::refresh(SessionTokens tokens)
{
    HTTPRequest request;
    request.url = endpoint(QStringLiteral("/auth/refresh"), {});
    request.method = "POST";
    request.timeout = 30s;
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "application/json"},
                       {"x-ivra-client", "mobile"},
                       {"User-Agent", userAgent().toUtf8()}};
    request.body = JSONValue(JSONValue::Object {{QStringLiteral("refreshToken"), tokens.refreshToken}}).serialized();

    HTTPReply reply;
    try {
        reply = co_await m_transport->send(std::move(request));
    } catch (...) {
        throw APIError::network();  // a cancellation included
    }
    if (reply.status >= 500)
        throw APIError::network();
    if (reply.status < 200 || reply.status > 299)
        co_return std::nullopt;
    co_return refreshedTokens(reply.body);
}

QCoro::Task<HTTPReply> APIClient::fetch(Call call)
{
    const SessionMark sentIn = sessionMark();
    HTTPReply reply = co_await perform(call);
    // Another host's 401 says nothing about our session.
    if (reply.status == 401 && sameOrigin(call.url))
        reply = co_await afterUnauthorized(call, std::move(reply), sentIn);
    if (reply.status < 200 || reply.status > 299)
        throw APIError::fromReply(reply.body, reply.status);
    co_return reply;
}

QCoro::Task<QByteArray> APIClient::download(QUrl url)
{
    Call call;
    call.method = "GET";
    call.url = std::move(url);
    const HTTPReply reply = co_await fetch(std::move(call));
    co_return reply.body;
}

QCoro::Task<> APIClient::download(QUrl url, QString filePath, Progress progress)
{
    // Unbuffered, so a short write (a full disk, a size limit) shows at once rather than at commit().
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw saveError(file.errorString());
    // A downloaded file is never a program, even where the file it replaces was one.
    constexpr QFile::Permissions executable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (!file.setPermissions(file.permissions() & ~executable)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw saveError(reason);
    }

    std::optional<QString> writeFailure;
    Call call;
    call.method = "GET";
    call.url = std::move(url);
    call.received = std::move(progress);
    call.sink = [&file, &writeFailure](const QByteArray &piece) {
        writeFailure = writeAll(file, piece);
        return !writeFailure;
    };
    try {
        co_await fetch(std::move(call));
    } catch (const APIError &) {
        file.cancelWriting();
        if (writeFailure)
            throw saveError(*writeFailure);
        throw;
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw saveError(file.errorString());
}

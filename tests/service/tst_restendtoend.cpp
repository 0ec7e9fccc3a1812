/*
 * Drives an APIClient over the real URLSessionTransport against a local server and checks sign-in,
 * token refresh, uploads, redirects and failures from the outside. One server is started before
 * the tests and shared by them, so counts it keeps are compared with a value read just before, not
 * with a fixed number. Each test builds its own client or transport, and awaitTask turns the
 * coroutine tasks into blocking calls. The small helpers count callbacks, decode short replies and
 * turn a thrown APIError into a value to compare.
 */
#include <QTemporaryDir>
#include <QTest>

#include "service/APIClient.h"
#include "service/URLSessionTransport.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// As a free coroutine it keeps its parameters in its own frame, where a coroutine lambda would
// reach its captures through a closure that may be gone. The counter is a local of the test, so it
// has to outlive the client's callbacks.
QCoro::Task<> countTokens(int *counter, SessionTokens)
{
    ++*counter;
    co_return;
}

QCoro::Task<> countExpiry(int *counter)
{
    ++*counter;
    co_return;
}

struct AuthStats {
    qint64 refreshes = 0;
    static AuthStats fromJson(const JsonObject &json) { return {json.required<qint64>("refreshes")}; }
};

// This query must not cause a refresh itself: both tests call it after the tokens were expired and
// still expect the requests that follow to add exactly one.
qint64 refreshesOnServer(APIClient &client)
{
    return awaitTask(client.get<AuthStats>("/test/auth-stats", {}, true)).refreshes;
}

struct UploadedFile {
    QString id;
    static UploadedFile fromJson(const JsonObject &json) { return {json.required<QString>("id")}; }
};

// A task that succeeds gives a default-made APIError, so callers compare the result with a
// definite status or with APIError::network(). Exceptions of other types are not caught here.
APIError failure(QCoro::Task<JSONValue> task)
{
    try {
        awaitTask(task);
    } catch (const APIError &error) {
        return error;
    }
    return {};
}

} // namespace

// The client through the real transport against the stand-in server.
class TestRESTEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When this check fails, Qt Test runs none of the test methods, and the server's output is
    // shown as the reason.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }

    void session()
    {
        APIClient client(m_server.apiUrl(), std::make_shared<URLSessionTransport>());
        int changes = 0;
        int expiries = 0;
        client.onTokensChanged([&changes](SessionTokens tokens) { return countTokens(&changes, tokens); });
        client.onSessionExpired([&expiries] { return countExpiry(&expiries); });

        const JSONValue credentials = JSONValue::Object {{"email", "ada@example.com"}, {"password", "demo-pass-1"}};
        const AuthResult signedIn = awaitTask(client.post<AuthResult>("/auth/login", credentials, true));
        QVERIFY(signedIn.tokens);
        // No organization is known yet. Its id follows once the list has been read, and the call
        // that hands it in has to leave these tokens in place.
        client.use(signedIn.tokens, std::nullopt);

        QCOMPARE(awaitTask(client.get<Me>("/me", {}, true)).user.name, "Ada Lovelace");
        const QList<Organization> organizations = awaitTask(client.get<QList<Organization>>("/organizations", {}, true));
        QCOMPARE(organizations.size(), 1);
        client.use(organizations.first().id);
        const auto context = awaitTask(client.get<std::optional<OrganizationContext>>("/organizations/current"));
        QVERIFY(context);
        QCOMPARE(context->organization, organizations.first());
        QVERIFY(context->permissions.contains("messaging.use"));
        QVERIFY(!awaitTask(client.post<SocketTicket>("/auth/socket-ticket", JSONValue::Object {}, true)).ticket.isEmpty());

        // Ten requests meet the expired token together: one refresh serves them all.
        awaitTask(client.post<JSONValue>("/test/expire-access-tokens", JSONValue::Object {}, true));
        const qint64 refreshesBefore = refreshesOnServer(client);
        // A QCoro task starts running as soon as it is called, so the ten requests are under way
        // before the first is awaited. Awaiting them inside the first loop would let one request
        // renew the token alone.
        std::vector<QCoro::Task<Me>> requests;
        for (int i = 0; i < 10; ++i)
            requests.push_back(client.get<Me>("/me", {}, true));
        for (QCoro::Task<Me> &request : requests)
            QCOMPARE(awaitTask(request).user.id, "user-ada");
        QCOMPARE(refreshesOnServer(client), refreshesBefore + 1);
        // The refresh is the one change reported: the two calls of use() above did not raise the
        // count.
        QCOMPARE(changes, 1);
        QVERIFY(client.currentTokens() != signedIn.tokens);

        // The refresh token was rotated. Sent again soon after, as when the reply was lost, it gets the
        // pair the client now holds; a second time it is refused.
        const JSONValue reuse = JSONValue::Object {{"refreshToken", signedIn.tokens->refreshToken}};
        const AuthResult replayed = awaitTask(client.post<AuthResult>("/auth/refresh", reuse, true));
        QVERIFY(replayed.tokens);
        QVERIFY(replayed.tokens == client.currentTokens());
        // This 401 answers a refresh token sent by hand and must not end the client's own session:
        // expiries is still expected to be 1 after the sign-out below.
        const APIError refused = failure(client.post<JSONValue>("/auth/refresh", reuse, true));
        QCOMPARE(refused.status, 401);

        // Signing out ends the session on the server: the next requests find it expired, once.
        awaitTask(client.post<JSONValue>("/auth/logout", JSONValue::Object {}, true));
        QCOMPARE(failure(client.get<JSONValue>("/me", {}, true)).status, 401);
        QCOMPARE(expiries, 1);
        QVERIFY(!client.currentTokens());
        // Losing the tokens is reported through onSessionExpired alone, so the count stays at the
        // 1 from the refresh.
        QCOMPARE(changes, 1);
    }

    // The stand-in refuses an expired token before it reads a byte of the body and closes the
    // connection while the upload still goes on: that is a 401 all the same, so the client
    // refreshes once and the upload goes through.
    void uploadsAfterTheTokenExpired_data()
    {
        QTest::addColumn<bool>("document");
        QTest::newRow("document, from a file") << true;
        QTest::newRow("chat attachment, from memory") << false;
    }
    void uploadsAfterTheTokenExpired()
    {
        QFETCH(bool, document);
        APIClient client(m_server.apiUrl(), std::make_shared<URLSessionTransport>());
        const JSONValue credentials = JSONValue::Object {{"email", "ada@example.com"}, {"password", "demo-pass-1"}};
        client.use(awaitTask(client.post<AuthResult>("/auth/login", credentials, true)).tokens, QStringLiteral("org-demo"));

        // Far more than the socket buffers hold, within both limits.
        QByteArray bytes(8 * 1024 * 1024, '\0');
        // The pattern repeats after 251 bytes, an odd length, so a block of a power of two that is
        // lost or moved changes the content. At i = 36 the value is 252 % 251 = 1.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 % 251);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.bin");
        {
            // The inner block closes the file, which flushes QFile's buffer; the upload below
            // reads the same path and needs the whole 8 MiB there.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // Expired on both sides, as when its time has passed.
        awaitTask(client.post<JSONValue>("/test/expire-access-tokens", JSONValue::Object {}, true));
        const qint64 refreshesBefore = refreshesOnServer(client);
        // A copy of the current pair with its expiry one second in the past. The refresh token in
        // it is unchanged, as the refresh still needs it.
        SessionTokens expired = *client.currentTokens();
        expired.accessTokenExpiresAt = QDateTime::currentDateTimeUtc().addSecs(-1);
        client.use(expired, QStringLiteral("org-demo"));

        const APIClient::Query name {{"name", "big.bin"}};
        const UploadedFile uploaded = document
            ? awaitTask(client.uploadFile<UploadedFile>("/documents/files", path, "application/octet-stream", name, "POST"))
            : awaitTask(client.upload<UploadedFile>("/messaging/conversations/grp-launch/attachments", bytes,
                                                    "application/octet-stream", name, "POST"));
        QCOMPARE(refreshesOnServer(client), refreshesBefore + 1);
        QVERIFY(client.currentTokens()->accessToken != expired.accessToken);
        const QString download = document ? "/api/v1/documents/files/" + uploaded.id + "/download"
                                          : "/api/v1/messaging/attachments/" + uploaded.id;
        // Reading the content back shows whether the second attempt sent the body from its first
        // byte.
        QVERIFY(awaitTask(client.download(client.url(download))) == bytes);
    }

    void redirectsStayWithinTheOrigin()
    {
        APIClient client(m_server.apiUrl(), std::make_shared<URLSessionTransport>());
        // Encoding turns the ':' and '/' of the target into %3A and %2F, so a full URL travels as
        // the single value of "to".
        const auto redirect = [&client](const QString &target) {
            QUrl url = client.url("/api/v1/test/redirect");
            url.setQuery("to=" + QString::fromLatin1(QUrl::toPercentEncoding(target)));
            return url;
        };
        const QByteArray health = awaitTask(client.download(redirect("/api/v1/health")));
        QVERIFY(health.contains("\"ok\""));

        // The port is the same but the host name is another, and an origin is scheme, host and
        // port together.
        const QString elsewhere = QStringLiteral("http://localhost:%1/api/v1/health").arg(m_server.port());
        try {
            awaitTask(client.download(redirect(elsewhere)));
            QFAIL("followed a redirect to another origin");
        } catch (const APIError &error) {
            // A redirect that is not followed surfaces as an error with the redirect's own status.
            QCOMPARE(error.status, 302);
        }
    }

    void transportFailures()
    {
        // Without an APIClient around it the time-out shows as a TransportError; through the
        // client, as below, a failed connection becomes APIError::network().
        URLSessionTransport transport;
        HTTPRequest request;
        request.url = QUrl(m_server.apiUrl().toString() + "/test/hang");
        request.timeout = std::chrono::milliseconds(300);
        QVERIFY_THROWS_EXCEPTION(TransportError, awaitTask(transport.send(request)));

        // Nothing listens on the stopped server's port.
        DevServer stopped;
        // It has to run once so that apiUrl() names a real port, and the client takes that address
        // before the stop.
        QVERIFY(stopped.start());
        APIClient client(stopped.apiUrl(), std::make_shared<URLSessionTransport>());
        stopped.stop();
        QCOMPARE(failure(client.get<JSONValue>("/health")), APIError::network());
    }

    void cleanupTestCase() { m_server.stop(); }

private:
    DevServer m_server;
};

IVRA_TEST(TestRESTEndToEnd)
#include "tst_restendtoend.moc"

/*
 * Drives APIClient against a fake transport and checks what it sends, how it reads replies and how
 * it renews a session after a 401. A Rig joins the two: by default it answers the requests,
 * accepting one access token, and it records the tokens and expiries the client reports. A typical
 * test signs in with the pair "old", starts requests, lets the refresh hand out "new", then counts
 * the recorded requests or inspects them by position. Client calls return coroutine tasks, which
 * the settle helpers run to their end and turn into a value, an error or a cancellation.
 */
#include <QCoroTask>
#include <QCoroTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "service/APIClient.h"
#include "service/Config.h"
#include "support/FakeTransport.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// There is no slash at the end, which decides how relative addresses resolve against it;
// urlForPath shows the effect.
const QUrl apiBase(QStringLiteral("https://api.test/api/v1"));

SessionTokens tokensNamed(const QString &name)
{
    // Fixed UTC times make two pairs of the same name equal, so tests can compare whole pairs. For
    // "new" this gives a-new until 2030-01-01 12:00 and r-new until 2030-01-31 12:00.
    const QDateTime at(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
    return {"a-" + name, at, "r-" + name, at.addDays(30)};
}

QByteArray authResultJson(const std::optional<SessionTokens> &tokens)
{
    QJsonObject data {{"user", QJsonObject {{"id", "u1"}, {"email", "u1@example.com"}, {"name", "U One"}}}};
    // Missing tokens are written as an explicit null. The refresh test uses this form for a reply
    // that names a user but gives no session.
    data.insert("tokens", tokens ? JSON::write(*tokens) : QJsonValue(QJsonValue::Null));
    return JSON::serialize(QJsonObject {{"data", data}});
}

QByteArray unauthorizedBody(const HTTPRequest &request)
{
    // The path goes into the message so that requests for different paths get different 401 texts.
    // A request for /items/0 fails with "Expired /api/v1/items/0", and a test can tell whether it
    // got its own error or that of another request.
    return R"({"error":{"code":"TOKEN_EXPIRED","message":"Expired )" + request.url.path().toUtf8() + R"("}})";
}

QString headerList(const HTTPRequest &request)
{
    QStringList lines;
    for (const auto &[name, value] : request.headers)
        lines << QString::fromUtf8(name + ": " + value);
    // The headers are joined in the order in which the request holds them, so comparing the string
    // checks their order too. The user agent is shortened because its version depends on the app's
    // configuration.
    return lines.join('|').replace(APIClient::userAgent(), "UA");
}

// How a task ended; settle sets one of the three. Cancellation is kept apart from an error so that
// a test can require that no error comes with it.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::optional<APIError> error;
    bool cancelled = false;
};

template <typename T>
Outcome<T> settle(QCoro::Task<T> &task)
{
    Outcome<T> outcome;
    // Exceptions of other types pass through, so an unexpected one fails the test instead of
    // leaving an outcome with nothing set.
    try {
        outcome.value = TestSupport::awaitTask(task);
    } catch (const APIError &error) {
        outcome.error = error;
    } catch (const RequestCancelled &) {
        outcome.cancelled = true;
    }
    return outcome;
}

template <typename T>
Outcome<T> settle(QCoro::Task<T> &&task)
{
    // A named rvalue reference is an lvalue, so this calls the overload above and not itself. A
    // temporary task lives until the end of the caller's full expression, which covers the wait.
    return settle(task);
}

// For tasks without a value, where Outcome cannot serve because std::optional<void> is not
// allowed. A cancellation is not caught here and would fail the test.
std::optional<APIError> failureOf(QCoro::Task<> task)
{
    try {
        TestSupport::awaitTask(task);
    } catch (const APIError &error) {
        return error;
    }
    return std::nullopt;
}

// Both arguments are taken by value so that they live in the coroutine's frame. The shared slot
// therefore stays valid even when a task ends after settleAll has given up and returned.
template <typename T>
QCoro::Task<> settleInto(QCoro::Task<T> task, std::shared_ptr<std::optional<Outcome<T>>> into)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await task;
    } catch (const APIError &error) {
        outcome.error = error;
    } catch (const RequestCancelled &) {
        outcome.cancelled = true;
    }
    into->emplace(std::move(outcome));
}

// The outcome of each task, or none for a task that did not end within `limit` (a hang).
template <typename T>
QList<std::optional<Outcome<T>>> settleAll(std::vector<QCoro::Task<T>> tasks, int limit = 2000)
{
    // A slot has two levels: the optional says whether the task ended, and the Outcome inside it
    // says how.
    QList<std::shared_ptr<std::optional<Outcome<T>>>> slots;
    for (QCoro::Task<T> &task : tasks) {
        slots.append(std::make_shared<std::optional<Outcome<T>>>());
        // The returned task is not awaited. Each coroutine runs up to its first real wait and goes
        // on from the event loop, so all the tasks are in flight together.
        settleInto(std::move(task), slots.last());
    }
    (void)QTest::qWaitFor([&slots] { return std::all_of(slots.cbegin(), slots.cend(), [](const auto &slot) { return slot->has_value(); }); },
                    limit);
    // The result of the wait is dropped, since a slot that is still empty here already tells which
    // task hung.
    QList<std::optional<Outcome<T>>> outcomes;
    for (const auto &slot : slots)
        outcomes.append(*slot);
    return outcomes;
}

// Session callbacks that fail: at once or after a turn of the event loop, with a standard
// exception or with something else.
enum class Failing { none, standardAtOnce, otherAtOnce, standardLater, otherLater };

QCoro::Task<> failLater(Failing how)
{
    // Even a wait of zero goes through the event loop, so the exception comes after the callback
    // has returned its task and reaches only the code that awaits it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (how == Failing::standardLater)
        throw std::runtime_error("handler broke");
    // An int is not a std::exception, so a handler that catches only those would miss it.
    throw 42;
}

// A plain function and not a coroutine, as it has no co_await. Its own throws therefore leave the
// call itself, before there is a task to await. In a coroutine they would be stored in the task,
// and the "at once" cases would no longer differ in that way from the later ones.
QCoro::Task<> failingCallback(Failing how)
{
    if (how == Failing::standardAtOnce)
        throw std::runtime_error("handler broke");
    if (how == Failing::otherAtOnce)
        throw 42;
    return failLater(how);
}

// A client over a fake server that accepts one access token and answers the refresh with
// `refreshReply`; it counts what the client reports to its session.
struct Rig {
    // Declared before the client because members are initialized in this order and the client is
    // built with it. Tests keep using it to change the replies and to read the requests.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient client {apiBase, transport};
    // The default refresh reply hands out this very token, so a refresh succeeds and the retry
    // after it is accepted unless a test changes one of the two.
    QString validToken = "a-new";
    HTTPReply refreshReply = FakeTransport::reply(200, authResultJson(tokensNamed("new")));
    QList<SessionTokens> reported;
    int expiries = 0;

    Rig()
    {
        // The handler and the callbacks keep a pointer to this Rig, so it must not be copied: a
        // copy would still answer from the first one and report to it.
        transport->handler = [this](const HTTPRequest &request) { return answer(request); };
        client.onTokensChanged([this](SessionTokens tokens) { return record(this, tokens); });
        client.onSessionExpired([this] { return expire(&expiries); });
    }
    Rig(const Rig &) = delete;

    HTTPReply answer(const HTTPRequest &request) const
    {
        // Tested before the token, because the refresh request has no Authorization header and
        // would otherwise meet the 401 below.
        if (request.url.path().endsWith("/auth/refresh"))
            return refreshReply;
        if (request.header("Authorization") != "Bearer " + validToken.toUtf8())
            return FakeTransport::reply(401, unauthorizedBody(request));
        // The reply is the path of the request itself, so a test can see that each caller got the
        // answer to its own request.
        return FakeTransport::data(JSON::serialize(request.url.path()));
    }

    // A static coroutine with plain parameters, which are copied into its frame. The lambdas that
    // call it are not coroutines, so nothing depends on their captures once they have returned.
    static QCoro::Task<> record(Rig *rig, SessionTokens tokens)
    {
        rig->reported.append(tokens);
        co_return;
    }
    static QCoro::Task<> expire(int *counter)
    {
        ++*counter;
        co_return;
    }
};

} // namespace

// Each test builds its own client and transport, so no session, reply or list of requests carries
// over from one test or row to the next.
class TestAPIClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void urls_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<QString>("url");
        const QString api = "https://api.test/api/v1";
        QTest::newRow("one slash between") << api << "/me" << QStringList() << api + "/me";
        QTest::newRow("base ending in slash") << api + "/" << "/me" << QStringList() << api + "/me";
        QTest::newRow("sorted, empties dropped") << api << "/x" << QStringList {"b=2", "a=1", "c="} << api + "/x?a=1&b=2";
        // With no value left, the question mark goes as well.
        QTest::newRow("only empty values") << api << "/x" << QStringList {"c=", "d="} << api + "/x";
        // The test cuts this text at the first equals sign only, so the key is q and the value is
        // "a b&c+d=é". The &, + and = inside the value have to be encoded, or a server could read
        // them as separators or as a space.
        QTest::newRow("query encoded") << api << "/x" << QStringList {"q=a b&c+d=é"} << api + "/x?q=a%20b%26c%2Bd%3D%C3%A9";
        QTest::newRow("id segment") << api << "/files/" + APIClient::segment("a/b c?") + "/meta" << QStringList()
                                    << api + "/files/a%2Fb%20c%3F/meta";
        // The percent signs are encoded as well. A plain ".." or "%2E%2E" can be taken as a step
        // to the parent folder, and the request would then go to another path.
        QTest::newRow("dot id") << api << "/files/" + APIClient::segment("..") << QStringList() << api + "/files/%252E%252E";
    }

    void urls()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QStringList, query);
        QFETCH(QString, url);
        auto transport = std::make_shared<FakeTransport>();
        APIClient client(QUrl(base), transport);
        APIClient::Query items;
        for (const QString &item : query)
            items.insert(item.section('=', 0, 0), item.section('=', 1));
        QVERIFY(settle(client.get<JSONValue>(path, items)).value);
        QCOMPARE(transport->requests.at(0).url.toString(QUrl::FullyEncoded), url);
    }

    void headers_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("organization");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QByteArray>("body");  // "-": none
        const QString fixed = "Accept: application/json|x-ivra-client: mobile|User-Agent: UA";
        const QString json = "|Content-Type: application/json";
        const QString bearer = "|Authorization: Bearer a-new";
        const QString org = "|x-ivra-org: org-1";
        // The organization goes out even without a token. The next row shows the reverse, a token
        // without an organization: neither header waits for the other.
        QTest::newRow("get signed out") << "get" << false << true << "GET" << fixed + org << QByteArray("-");
        QTest::newRow("get before organization") << "get" << true << false << "GET" << fixed + bearer << QByteArray("-");
        QTest::newRow("get") << "get" << true << true << "GET" << fixed + bearer + org << QByteArray("-");
        // The flag leaves out the organization header only; the bearer token stays.
        QTest::newRow("get organization-free") << "getFree" << true << true << "GET" << fixed + bearer << QByteArray("-");
        QTest::newRow("post empty object") << "post" << true << true << "POST" << fixed + json + bearer + org << QByteArray("{}");
        QTest::newRow("post organization-free") << "postFree" << true << true << "POST" << fixed + json + bearer << QByteArray("{}");
        QTest::newRow("put") << "put" << true << true << "PUT" << fixed + json + bearer + org << QByteArray(R"({"a":1})");
        QTest::newRow("patch") << "patch" << true << true << "PATCH" << fixed + json + bearer + org << QByteArray(R"({"a":1})");
        QTest::newRow("delete") << "del" << true << true << "DELETE" << fixed + bearer + org << QByteArray("-");
    }

    void headers()
    {
        QFETCH(QString, operation);
        QFETCH(bool, signedIn);
        QFETCH(bool, organization);
        QFETCH(QString, method);
        QFETCH(QString, headers);
        QFETCH(QByteArray, body);
        Rig rig;
        rig.client.use(signedIn ? std::optional(tokensNamed("new")) : std::nullopt,
                       organization ? std::optional<QString>("org-1") : std::nullopt);
        const JSONValue object = JSONValue::Object {};
        const JSONValue one = JSONValue::Object {{"a", 1}};
        std::optional<JSONValue> value;
        if (operation == "get" || operation == "getFree")
            value = settle(rig.client.get<JSONValue>("/x", {}, operation == "getFree")).value;
        else if (operation == "post" || operation == "postFree")
            value = settle(rig.client.post<JSONValue>("/x", object, operation == "postFree")).value;
        else if (operation == "put")
            value = settle(rig.client.put<JSONValue>("/x", one)).value;
        else if (operation == "patch")
            value = settle(rig.client.patch<JSONValue>("/x", one)).value;
        else
            value = settle(rig.client.del<JSONValue>("/x")).value;
        // Signed out, the Rig answers 401 and there is nothing to refresh with, so the call fails.
        // The request is recorded all the same, and its headers can be checked below.
        QCOMPARE(value.has_value(), signedIn);
        const HTTPRequest &request = rig.transport->requests.at(0);
        QCOMPARE(request.method, method.toUtf8());
        QCOMPARE(headerList(request), headers);
        // A request without a body shows as "-", which keeps it apart from one with an empty body.
        QCOMPARE(request.body.value_or("-"), body);
        QCOMPARE(request.timeout, std::chrono::milliseconds(30000));
    }

    void userAgent()
    {
        QCOMPARE(APIClient::userAgent(QJsonObject {}), "IVRAConnect/1.0 (Mac)");
        // A version that is not a string counts as missing: the number 2 gives 1.0 and not 2.
        QCOMPARE(APIClient::userAgent(QJsonObject {{"CFBundleShortVersionString", 2}}), "IVRAConnect/1.0 (Mac)");
        QCOMPARE(APIClient::userAgent(QJsonObject {{"CFBundleShortVersionString", "2.3"}}), "IVRAConnect/2.3 (Mac)");
        QCOMPARE(APIClient::userAgent(), APIClient::userAgent(Config::info()));
        QVERIFY(QRegularExpression(R"(^IVRAConnect/\d+\.\d+(\.\d+)? \(Mac\)$)").match(APIClient::userAgent()).hasMatch());
    }

    void uploads_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("seconds");
        QTest::newRow("empty") << 0 << 30;
        // The limit is inclusive: a million bytes still get the short timeout of 30 seconds, and
        // one byte more gets 300.
        QTest::newRow("1,000,000 bytes") << 1000000 << 30;
        QTest::newRow("1,000,001 bytes") << 1000001 << 300;
    }

    void uploads()
    {
        QFETCH(int, size);
        QFETCH(int, seconds);
        Rig rig;
        rig.client.use(tokensNamed("new"), QStringLiteral("org-1"));
        const QByteArray bytes(size, 'x');
        QVERIFY(settle(rig.client.upload<JSONValue>("/files", bytes, "image/png", {{"name", "a b.png"}}, "PUT")).value);
        const HTTPRequest &request = rig.transport->requests.at(0);
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.url.toString(QUrl::FullyEncoded), "https://api.test/api/v1/files?name=a%20b.png");
        QCOMPARE(request.header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(request.header("x-ivra-org"), QByteArray("org-1"));
        // Stops the test when there is no body, before the next line reads through an empty
        // optional.
        QVERIFY(request.body);
        QCOMPARE(request.body->size(), size);
        QCOMPARE(request.timeout, std::chrono::milliseconds(seconds * 1000));
    }

    void envelopes()
    {
        FakeTransport *transport = nullptr;
        Rig rig;
        rig.client.use(tokensNamed("new"), std::nullopt);
        transport = rig.transport.get();
        // The replies are paired below with the types they are read as, because the type decides
        // too: the same null is a value for an optional or a JSONValue, and an error for a User.
        const QHash<QString, HTTPReply> replies {
            {"/user", FakeTransport::data(R"({"id":"u1","email":"e","name":"n","avatarUrl":null})")},
            {"/null", FakeTransport::data("null")},
            {"/no-data", FakeTransport::reply(200, R"({"meta":null})")},
            {"/no-content", FakeTransport::reply(204, "")},
            {"/page", FakeTransport::reply(200, R"({"data":["a"],"meta":{"hasMore":true,"nextCursor":"c","lastSeq":9007199254740993}})")},
            {"/bare-page", FakeTransport::reply(200, R"({"data":[],"meta":null})")},
            {"/missing", FakeTransport::reply(404, R"({"error":{"code":"NOT_FOUND","message":"Gone."}})")},
            {"/error-in-200", FakeTransport::reply(200, R"({"error":{"code":"X","message":"m"}})")},
        };
        transport->handler = [&replies](const HTTPRequest &request) {
            // The table leaves out the base path, so it is cut from the request first:
            // /api/v1/user looks up /user.
            return replies.value(request.url.path().mid(QStringLiteral("/api/v1").size()));
        };
        // What a reply with status 200 gives when its body does not fit the envelope or the wanted
        // type: the status is kept, while the code and the message are the generic ones.
        const APIError broken200(200, "INTERNAL_ERROR", APIError::genericMessage);

        const auto user = settle(rig.client.get<User>("/user"));
        QCOMPARE(user.value, (User {"u1", "e", "n", std::nullopt}));
        const auto none = settle(rig.client.get<std::optional<User>>("/null"));
        // The outer optional is set because the request succeeded; the inner one is empty because
        // the data was null.
        QVERIFY(none.value && !*none.value);
        QCOMPARE(settle(rig.client.get<User>("/null")).error, broken200);
        QVERIFY(settle(rig.client.get<JSONValue>("/null")).value->isNull());
        // A missing data key is not the same as null data: even a type that allows null fails
        // here.
        QCOMPARE(settle(rig.client.get<std::optional<User>>("/no-data")).error, broken200);
        QCOMPARE(settle(rig.client.get<JSONValue>("/no-content")).error, APIError(204, "INTERNAL_ERROR", APIError::genericMessage));
        QCOMPARE(settle(rig.client.get<User>("/missing")).error, APIError(404, "NOT_FOUND", "Gone."));
        // An error object counts even under status 200, and its own code and message are kept.
        QCOMPARE(settle(rig.client.get<User>("/error-in-200")).error, APIError(200, "X", "m"));

        const auto page = settle(rig.client.page<QStringList>("/page"));
        QCOMPARE(page.value->first, QStringList {"a"});
        // This number is 2 to the power of 53, plus 1, which a double cannot hold. Read through a
        // double it would come back as 9007199254740992, so the comparison shows that the integer
        // survives whole.
        QCOMPARE(page.value->second, (PageMeta {true, "c", 9007199254740993}));
        QCOMPARE(settle(rig.client.page<QStringList>("/bare-page")).value->second, PageMeta {});
    }

    void transportFailures()
    {
        Rig rig;
        rig.transport->handler = [](const HTTPRequest &) -> HTTPReply { throw TransportError("offline"); };
        QCOMPARE(settle(rig.client.get<JSONValue>("/x")).error, APIError::network());
        // Without a reply there is no HTTP status to report, so the error carries 0.
        QCOMPARE(APIError::network().status, 0);

        rig.transport->handler = [](const HTTPRequest &) -> HTTPReply { throw RequestCancelled(); };
        const auto cancelled = settle(rig.client.get<JSONValue>("/x"));
        QVERIFY(cancelled.cancelled);
        QVERIFY(!cancelled.error);

        // JSON has no NaN, so this body cannot be written. The encoder's own exception comes out,
        // which settle does not catch, so the task is awaited directly.
        auto unwritable = rig.client.post<JSONValue>("/x", JSONValue::Array {JSONValue::fromDouble(NAN)});
        QVERIFY_THROWS_EXCEPTION(JSONValue::EncodeError, TestSupport::awaitTask(unwritable));
        // These are the requests of the two cases above; the one that could not be written never
        // reached the transport.
        QCOMPARE(rig.transport->requests.size(), 2);
    }

    void oneRefreshForManyRequests()
    {
        Rig rig;
        rig.client.use(tokensNamed("old"), QStringLiteral("org-1"));
        std::vector<QCoro::Task<JSONValue>> tasks;
        // All ten are started before the first is awaited. They go out with the old token, and
        // their 401s have to share a single refresh.
        for (int i = 0; i < 10; ++i)
            tasks.push_back(rig.client.get<JSONValue>("/items/" + QString::number(i)));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(settle(tasks[i]).value, JSONValue("/api/v1/items/" + QString::number(i)));

        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
        // Ten first tries, one refresh and ten retries. By position these are 0 to 9, then 10,
        // then 11 to 20, which the checks below rely on.
        QCOMPARE(rig.transport->requests.size(), 21);
        QCOMPARE(rig.reported, QList {tokensNamed("new")});
        QCOMPARE(rig.client.currentTokens(), tokensNamed("new"));
        QCOMPARE(rig.expiries, 0);

        const HTTPRequest &refresh = rig.transport->requests.at(10);
        QCOMPARE(refresh.url.toString(), "https://api.test/api/v1/auth/refresh");
        QCOMPARE(refresh.method, QByteArray("POST"));
        // The refresh carries neither the access token nor the organization; what it presents is
        // the refresh token in its body.
        QCOMPARE(headerList(refresh), "Content-Type: application/json|Accept: application/json|x-ivra-client: mobile|User-Agent: UA");
        QCOMPARE(refresh.body, QByteArray(R"({"refreshToken":"r-old"})"));
        const HTTPRequest &retry = rig.transport->requests.at(11);
        QCOMPARE(retry.header("Authorization"), QByteArray("Bearer a-new"));
        QCOMPARE(retry.header("x-ivra-org"), QByteArray("org-1"));
    }

    void lateUnauthorizedRetriesWithoutRefresh()
    {
        Rig rig;
        rig.client.use(tokensNamed("old"), std::nullopt);
        // Only the first try is held. The retry carries a-new, does not match, and goes straight
        // through.
        rig.transport->hold = [](const HTTPRequest &request) {
            return request.url.path().endsWith("/slow") && request.header("Authorization") == "Bearer a-old";
        };
        auto slow = rig.client.get<JSONValue>("/slow");
        // This request does the refresh while /slow still waits for its reply. The 401 released
        // afterwards is about a-old, when the client already holds a-new.
        QVERIFY(settle(rig.client.get<JSONValue>("/fast")).value);
        QCOMPARE(rig.transport->held(), 1);
        rig.transport->release();
        QVERIFY(settle(slow).value);
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
        QCOMPARE(rig.transport->count("/slow"), 2);
        // The same account's refreshed token: retried with it.
        QCOMPARE(rig.transport->requests.last().header("Authorization"), QByteArray("Bearer a-new"));
    }

    void refreshOutcomes_data()
    {
        QTest::addColumn<int>("status");  // -1: no network
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expires");
        const QByteArray refused = R"({"error":{"code":"INVALID_REFRESH_TOKEN","message":"No."}})";
        QTest::newRow("refused 401") << 401 << refused << true;
        QTest::newRow("refused 400") << 400 << refused << true;
        QTest::newRow("redirect") << 302 << QByteArray() << true;
        QTest::newRow("2xx not an envelope") << 200 << QByteArray("<html>") << true;
        QTest::newRow("2xx without tokens") << 200 << authResultJson(std::nullopt) << true;
        // This row and the next say nothing about whether the tokens are still good, so the
        // session has to survive them. The rows above end it, because the server answered and gave
        // no new tokens.
        QTest::newRow("server error") << 503 << QByteArray() << false;
        QTest::newRow("no network") << -1 << QByteArray() << false;
    }

    void refreshOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, expires);
        Rig rig;
        rig.client.use(tokensNamed("old"), QStringLiteral("org-1"));
        rig.refreshReply = FakeTransport::reply(status, body);
        // Status -1 never goes out as a reply: the handler throws for the refresh before the Rig
        // is asked. The other requests still get their 401 from the Rig.
        rig.transport->handler = [&rig, status](const HTTPRequest &request) {
            if (status < 0 && request.url.path().endsWith("/auth/refresh"))
                throw TransportError("offline");
            return rig.answer(request);
        };

        std::vector<QCoro::Task<JSONValue>> tasks;
        for (int i = 0; i < 3; ++i)
            tasks.push_back(rig.client.get<JSONValue>("/items/" + QString::number(i)));
        for (int i = 0; i < 3; ++i) {
            const auto outcome = settle(tasks[i]);
            // Each request fails with its own 401, or with the network error.
            const APIError own = APIError::fromReply(unauthorizedBody(rig.transport->requests.at(i)), 401);
            QCOMPARE(outcome.error, expires ? own : APIError::network());
        }
        // Three first tries and one refresh: without a new token nothing is retried.
        QCOMPARE(rig.transport->requests.size(), 4);
        QCOMPARE(rig.expiries, expires ? 1 : 0);
        QVERIFY(rig.reported.isEmpty());
        // A refused refresh drops the tokens. One that never got a clear answer keeps the old
        // pair, so that a later request can try again.
        QCOMPARE(rig.client.currentTokens(), expires ? std::nullopt : std::optional(tokensNamed("old")));

        // Kept tokens: the next 401 tries a new refresh.
        if (!expires) {
            QCOMPARE(settle(rig.client.get<JSONValue>("/again")).error, APIError::network());
            QCOMPARE(rig.transport->count("/auth/refresh"), 2);
        }
    }

    void noRefresh_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        // On this path and the next a 401 is final even though tokens are there. A caller that
        // wants to go on has to renew the session itself, as renewSessionForAnAuthPath does.
        QTest::newRow("sign-in") << "/auth/login" << true;
        QTest::newRow("socket ticket") << "/auth/socket-ticket" << true;
        QTest::newRow("no tokens") << "/me" << false;
    }

    void noRefresh()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        Rig rig;
        if (signedIn)
            rig.client.use(tokensNamed("old"), std::nullopt);
        const auto outcome = settle(rig.client.post<JSONValue>(path, JSONValue::Object {}, true));
        QCOMPARE(outcome.error->status, 401);
        QCOMPARE(rig.transport->requests.size(), 1);
        QCOMPARE(rig.expiries, 0);
    }

    void withoutSession()
    {
        // Neither the session's token nor its organization goes out, and a 401 is final.
        Rig rig;
        rig.client.use(tokensNamed("old"), "org-1");
        const auto outcome = settle(rig.client.postWithoutSession<JSONValue>("/elsewhere", JSONValue::Object {}));
        QCOMPARE(outcome.error->status, 401);
        QCOMPARE(rig.transport->requests.size(), 1);
        QCOMPARE(rig.transport->requests.at(0).header("Authorization"), QByteArray());
        QCOMPARE(rig.transport->requests.at(0).header("x-ivra-org"), QByteArray());
        QCOMPARE(rig.transport->requests.at(0).header("x-ivra-client"), QByteArray("mobile"));
        // The 401 belongs to a request made outside the session, so it must not cost the session
        // its tokens.
        QCOMPARE(rig.client.currentTokens(), tokensNamed("old"));
        QCOMPARE(rig.expiries, 0);
    }

    void secondUnauthorizedIsFinal()
    {
        Rig rig;
        rig.client.use(tokensNamed("old"), std::nullopt);
        // The refresh will hand out a-new, which this server does not accept either, so the retry
        // meets a second 401.
        rig.validToken = "a-nobody";
        const auto outcome = settle(rig.client.upload<JSONValue>("/files", "abc", "text/plain", {}, "POST"));
        QCOMPARE(outcome.error, APIError::fromReply(unauthorizedBody(rig.transport->requests.at(0)), 401));
        // First try, refresh, retry, and then the end. If the second 401 started another refresh,
        // a server that keeps refusing new tokens would be asked again and again.
        QCOMPARE(rig.transport->requests.size(), 3);
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
        // The retry sends the same bytes with the new token.
        QCOMPARE(rig.transport->requests.at(2).body, QByteArray("abc"));
        QCOMPARE(rig.transport->requests.at(2).header("Authorization"), QByteArray("Bearer a-new"));
        // The refresh itself worked, so its pair stays in place although the retry was refused;
        // the session goes on.
        QCOMPARE(rig.client.currentTokens(), tokensNamed("new"));
    }

    void refreshLeavesAnotherSessionAlone_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused") << true;
        QTest::newRow("refreshed") << false;
    }

    // A refresh that ends after the session switched account reports to the session that
    // started it and leaves the new account's tokens in place.
    void refreshLeavesAnotherSessionAlone()
    {
        QFETCH(bool, refused);
        Rig rig;
        // Only the records of this second Rig are used. It stands for the session of the new
        // account and has to stay empty.
        Rig other;
        rig.client.use(tokensNamed("A"), std::nullopt);
        if (refused)
            rig.refreshReply = FakeTransport::reply(401, "");
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/auth/refresh"); };
        auto request = rig.client.get<JSONValue>("/x");
        // Waits until the refresh itself is held. Switching the account earlier would test a
        // different case, a 401 that arrives after the switch.
        QTRY_COMPARE(rig.transport->held(), 1);

        rig.client.use(tokensNamed("B"), std::nullopt);
        rig.client.onTokensChanged([&other](SessionTokens tokens) { return Rig::record(&other, tokens); });
        rig.client.onSessionExpired([&other] { return Rig::expire(&other.expiries); });
        rig.transport->release();
        // The outcome is left to anotherAccountsUnauthorizedIsCancelled. The wait is needed so
        // that the refresh and its callbacks have finished before the checks.
        settle(request);

        QCOMPARE(rig.client.currentTokens(), tokensNamed("B"));
        QCOMPARE(rig.expiries, refused ? 1 : 0);
        // The new tokens of account A go to the callback that was set when the refresh began,
        // although B is current by then. Reported to the later callback, they would land in B's
        // session.
        QCOMPARE(rig.reported.size(), refused ? 0 : 1);
        QCOMPARE(other.expiries, 0);
        QVERIFY(other.reported.isEmpty());
    }

    void anotherAccountsUnauthorizedIsCancelled_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("refused");
        QTest::newRow("account switched before the 401") << "before" << false;
        QTest::newRow("account switched during the refresh") << "refresh" << false;
        // Not retried anyway: it fails with its own 401, as any request of a refused refresh.
        QTest::newRow("account switched during a refused refresh") << "refresh" << true;
    }

    // A request made for one account is never retried under another account's token: once
    // another account is current, its 401 ends it as cancelled.
    void anotherAccountsUnauthorizedIsCancelled()
    {
        QFETCH(QString, when);
        QFETCH(bool, refused);
        Rig rig;
        rig.validToken = "a-B";  // the server knows account B's token only
        if (refused)
            rig.refreshReply = FakeTransport::reply(401, "");
        rig.client.use(tokensNamed("A"), QStringLiteral("org-1"));
        const QString held = when == "before" ? "/x" : "/auth/refresh";
        rig.transport->hold = [held](const HTTPRequest &request) {
            // Requests with account B's token are not held. A wrong retry would therefore run at
            // once, be accepted by the server, and show up in the checks below.
            return request.url.path().endsWith(held) && request.header("Authorization") != "Bearer a-B";
        };
        auto request = rig.client.get<JSONValue>("/x");
        QTRY_COMPARE(rig.transport->held(), 1);
        // The organization is the same for both accounts, so the client can see the switch by the
        // tokens alone.
        rig.client.use(tokensNamed("B"), QStringLiteral("org-1"));
        rig.transport->release();
        const auto outcome = settle(request);

        QCOMPARE(outcome.cancelled, !refused);
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.error.has_value(), refused);
        QCOMPARE(rig.transport->count("/x"), 1);
        for (const HTTPRequest &sent : std::as_const(rig.transport->requests))
            QVERIFY(sent.header("Authorization") != "Bearer a-B");
        QCOMPARE(rig.client.currentTokens(), tokensNamed("B"));
    }

    // A caller whose /auth/ request met a 401 renews the session through the shared refresh.
    void renewSessionForAnAuthPath()
    {
        Rig rig;
        rig.client.use(tokensNamed("old"), std::nullopt);
        // Taken before the request is sent, so that renewSession can tell whether the session has
        // been renewed since then.
        const APIClient::SessionMark sentIn = rig.client.sessionMark();
        QCOMPARE(settle(rig.client.post<JSONValue>("/auth/socket-ticket", JSONValue::Object {}, true)).error->status, 401);
        QCOMPARE(settle(rig.client.renewSession(sentIn)).value, true);
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
        QCOMPARE(rig.client.currentTokens(), tokensNamed("new"));
        QCOMPARE(rig.reported.size(), 1);
        // Already renewed since: nothing more to refresh.
        QCOMPARE(settle(rig.client.renewSession(sentIn)).value, true);
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);

        // Refused: the session ends as for any request.
        rig.refreshReply = FakeTransport::reply(401, "");
        // This needs a fresh mark. With the earlier one the session counts as renewed already, and
        // no refresh would go out to be refused.
        QCOMPARE(settle(rig.client.renewSession(rig.client.sessionMark())).value, false);
        QCOMPARE(rig.expiries, 1);
        QCOMPARE(rig.client.currentTokens(), std::nullopt);
        // The tokens are gone, so there is nothing to refresh with: the answer is false at once
        // and the count stays at two.
        QCOMPARE(settle(rig.client.renewSession(rig.client.sessionMark())).value, false);
        QCOMPARE(rig.transport->count("/auth/refresh"), 2);
    }

    void theRefreshEndsWhateverTheCallbacksThrow_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("failing");
        // A refresh ends in one of two callbacks, session expired when it is refused and tokens
        // changed when it succeeds. Each gets the same four ways to fail, which makes eight rows.
        for (const bool refused : {false, true}) {
            const char *callback = refused ? "session expired" : "tokens changed";
            QTest::addRow("%s throws a standard exception", callback) << refused << int(Failing::standardAtOnce);
            QTest::addRow("%s throws something else", callback) << refused << int(Failing::otherAtOnce);
            QTest::addRow("%s fails later with a standard exception", callback) << refused << int(Failing::standardLater);
            QTest::addRow("%s fails later with something else", callback) << refused << int(Failing::otherLater);
        }
    }

    void theRefreshEndsWhateverTheCallbacksThrow()
    {
        QFETCH(bool, refused);
        QFETCH(int, failing);
        const Failing how = Failing(failing);
        Rig rig;
        rig.client.use(tokensNamed("old"), std::nullopt);
        if (refused)
            rig.refreshReply = FakeTransport::reply(401, "");
        int calls = 0;
        rig.client.onTokensChanged([&calls, how](SessionTokens) {
            ++calls;
            return failingCallback(how);
        });
        rig.client.onSessionExpired([&calls, how] {
            ++calls;
            return failingCallback(how);
        });

        std::vector<QCoro::Task<JSONValue>> tasks;
        for (int i = 0; i < 3; ++i)
            tasks.push_back(rig.client.get<JSONValue>("/items/" + QString::number(i)));
        // settleAll is used here because a request left waiting gives an empty entry after two
        // seconds, which the check below can report by name.
        const auto outcomes = settleAll(std::move(tasks));
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(outcomes[i], "a request waits for ever");
            if (refused)
                QCOMPARE(outcomes[i]->error->status, 401);
            else
                QCOMPARE(outcomes[i]->value, JSONValue("/api/v1/items/" + QString::number(i)));
        }
        // Both callbacks add to the same counter, so 1 means that a single call was made for all
        // three requests, and that the failed callback was not tried again.
        QCOMPARE(calls, 1);
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
        // What the callback throws does not undo the refresh: the new pair is in use, or after a
        // refusal the old one is gone.
        QCOMPARE(rig.client.currentTokens(), refused ? std::nullopt : std::optional(tokensNamed("new")));

        // The refresh is over: the next 401 starts a new one instead of waiting for the old.
        rig.client.use(tokensNamed("older"), std::nullopt);
        std::vector<QCoro::Task<JSONValue>> later;
        later.push_back(rig.client.get<JSONValue>("/again"));
        const auto again = settleAll(std::move(later));
        QVERIFY2(again[0], "a request waits for ever");
        QCOMPARE(rig.transport->count("/auth/refresh"), 2);
    }

    void downloads()
    {
        Rig rig;
        rig.client.use(tokensNamed("old"), QStringLiteral("org-1"));
        rig.transport->handler = [&rig](const HTTPRequest &request) {
            const QString path = request.url.path();
            if (path.endsWith("/auth/refresh") || request.header("Authorization") != "Bearer a-new")
                return rig.answer(request);
            // The whole path is compared because these files lie outside /api/v1. The body is raw,
            // with no data envelope around it, and has to reach the caller as it is.
            if (path == "/files/page.html")
                return FakeTransport::reply(200, "<html>");
            return FakeTransport::reply(404, "");
        };

        // Same origin: credentials, the JSON Accept header, and the 401 rule.
        QCOMPARE(settle(rig.client.download(rig.client.url("/files/page.html"))).value, QByteArray("<html>"));
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
        const HTTPRequest &first = rig.transport->requests.at(0);
        QCOMPARE(first.url.toString(), "https://api.test/files/page.html");
        QCOMPARE(headerList(first), "Accept: application/json|x-ivra-client: mobile|User-Agent: UA"
                                    "|Authorization: Bearer a-old|x-ivra-org: org-1");
        // The empty body holds no error object to read, so the code and the message are the
        // generic ones and only the status tells what happened.
        QCOMPARE(settle(rig.client.download(rig.client.url("/gone"))).error,
                 APIError(404, "INTERNAL_ERROR", APIError::genericMessage));

        // Another origin gets no credentials, and its 401 starts no refresh.
        rig.client.use(tokensNamed("old"), QStringLiteral("org-1"));
        // An origin is scheme, host and port together, and each of these addresses differs from
        // the API in one of them. The old tokens are in use again, so a refresh started by mistake
        // would raise the count above one.
        for (const char *foreign : {"https://cdn.test/a.png", "https://api.test:8443/a.png", "http://api.test/a.png"}) {
            const int before = int(rig.transport->requests.size());
            QCOMPARE(settle(rig.client.download(QUrl(foreign))).error->status, 401);
            QCOMPARE(rig.transport->requests.size(), before + 1);
            QCOMPARE(headerList(rig.transport->requests.last()), "Accept: application/json|x-ivra-client: mobile|User-Agent: UA");
        }
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
    }

    // The file goes out from the disk, whole, also the second time after a refresh.
    void fileUploadsAreSentAgainAfterARefresh()
    {
        Rig rig;
        rig.client.use(tokensNamed("old"), QStringLiteral("org-1"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        // One byte more than a million, which selects the long timeout checked below.
        QByteArray bytes(1000001, 'x');
        bytes.replace(0, 5, "%PDF-");
        TestSupport::writeText(path, bytes);
        QList<std::pair<qint64, qint64>> progress;

        const auto sent = settle(rig.client.uploadFile<QString>(
            "/documents/files", path, "application/pdf", {{"name", "report.pdf"}, {"visibility", "private"}}, "POST",
            [&progress](qint64 done, qint64 total) { progress.append({done, total}); }));
        QCOMPARE(sent.value, QStringLiteral("/api/v1/documents/files"));
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
        QCOMPARE(rig.transport->count("/documents/files"), 2);
        // The two sendings have to match in everything but the token, so the loop covers the first
        // try and the retry and skips the refresh between them.
        for (const HTTPRequest &request : std::as_const(rig.transport->requests)) {
            if (request.url.path().endsWith("/auth/refresh"))
                continue;
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.url.query(), "name=report.pdf&visibility=private");
            QCOMPARE(request.bodyFile, path);
            QCOMPARE(request.body, std::optional(bytes));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/pdf"));
            QCOMPARE(request.header("x-ivra-org"), QByteArray("org-1"));
            QCOMPARE(request.timeout, std::chrono::milliseconds(300000));
        }
        QCOMPARE(rig.transport->requests.last().header("Authorization"), QByteArray("Bearer a-new"));
        QVERIFY(!progress.isEmpty());
        // Progress ends at the size of one file, although the file was sent twice.
        QCOMPARE(progress.last(), (std::pair<qint64, qint64>(bytes.size(), bytes.size())));
    }

    // An upload whose connection the server closes before its 401 reaches us: with a token whose
    // own expiry has passed, it is sent again once after a refresh. Otherwise, and for a request
    // without a body, the lost reply stays a network failure.
    void anUploadLostToAnExpiredTokenIsSentAgain_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("expired token, upload") << true << true << 1;
        QTest::newRow("current token, upload") << false << true << 0;
        QTest::newRow("expired token, no body") << true << false << 0;
    }
    void anUploadLostToAnExpiredTokenIsSentAgain()
    {
        QFETCH(bool, expired);
        QFETCH(bool, withBody);
        QFETCH(int, refreshes);
        Rig rig;
        SessionTokens old = tokensNamed("old");
        // The expiry is set against the current clock, a minute ago or ten minutes ahead, because
        // the fixed one from tokensNamed fits only one of the two cases. With no 401 to read, this
        // time is what tells a lost reply from an ordinary network failure.
        old.accessTokenExpiresAt = QDateTime::currentDateTimeUtc().addSecs(expired ? -60 : 600);
        rig.client.use(old, QStringLiteral("org-1"));
        rig.transport->handler = [&rig](const HTTPRequest &request) {
            // Requests other than the refresh break off unless they carry the new token, so the
            // client sees a lost connection and no status. The refresh itself is answered as
            // usual.
            if (!request.url.path().endsWith("/auth/refresh") && request.header("Authorization") != "Bearer a-new")
                throw TransportError("the server closed the connection");
            return rig.answer(request);
        };

        const auto sent = withBody ? settle(rig.client.upload<QString>("/messaging/conversations/c1/attachments",
                                                                       QByteArray(2000, 'x'), "text/plain",
                                                                       {{"name", "a.txt"}}, "POST"))
                                   : settle(rig.client.del<QString>("/messaging/attachments/a1"));
        QCOMPARE(rig.transport->count("/auth/refresh"), refreshes);
        if (refreshes == 1) {
            QCOMPARE(sent.value, QStringLiteral("/api/v1/messaging/conversations/c1/attachments"));
            QCOMPARE(rig.transport->requests.last().header("Authorization"), QByteArray("Bearer a-new"));
            QCOMPARE(rig.transport->requests.last().body, std::optional(QByteArray(2000, 'x')));
        } else {
            QCOMPARE(sent.error, APIError::network());
        }
    }

    void anUnreadableFileIsNeverSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("locked");
        QTest::newRow("missing") << "gone.txt" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("no permission") << "secret.txt" << true;
    }

    void anUnreadableFileIsNeverSent()
    {
        QFETCH(QString, name);
        QFETCH(bool, locked);
        // Root can read a file whatever its mode, so the upload would go through and the row would
        // fail.
        if (locked && ::geteuid() == 0)
            QSKIP("permissions do not stop root");
        Rig rig;
        rig.client.use(tokensNamed("new"), std::nullopt);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        TestSupport::writeText(dir.filePath("secret.txt"), "secret");
        // Write permission alone, so that opening the file for reading fails. Only the "no
        // permission" row uses this file.
        QVERIFY(QFile::setPermissions(dir.filePath("secret.txt"), QFile::WriteOwner));

        const auto sent = settle(rig.client.uploadFile<JSONValue>("/documents/files", dir.filePath(name), "text/plain", {}, "POST"));
        // The message gives the name of the file without its folder: for gone.txt it is "Couldn't
        // read gone.txt."
        QCOMPARE(sent.error, APIError::client(QStringLiteral("Couldn't read %1.").arg(name)));
        QVERIFY(rig.transport->requests.isEmpty());
    }

    // The file removed while the first sending met a 401: the retry fails as the file, not as the network.
    void aFileGoneBeforeTheRetryFailsAsItself()
    {
        Rig rig;
        rig.client.use(tokensNamed("old"), std::nullopt);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        TestSupport::writeText(path, "notes");
        rig.transport->handler = [&rig, &path](const HTTPRequest &request) {
            // The file disappears while its first sending is being answered with a 401, so the
            // retry finds nothing to read.
            if (request.bodyFile == path)
                QFile::remove(path);
            return rig.answer(request);
        };
        const auto sent = settle(rig.client.uploadFile<JSONValue>("/documents/files", path, "text/plain", {}, "POST"));
        QCOMPARE(sent.error, APIError::client(QStringLiteral("Couldn't read notes.txt.")));
        // The refresh took place, but the retry stopped at the file and never reached the
        // transport.
        QCOMPARE(rig.transport->count("/documents/files"), 1);
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
    }

    // The body reaches the disk piece by piece; the old file is replaced only by a whole new one.
    void downloadsToAFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("sizeLimit");  // 0: none
        QTest::addColumn<QString>("failure");
        QTest::newRow("written") << 200 << qint64(0) << "";
        QTest::newRow("refused") << 403 << qint64(0) << "Not yours.";
        QTest::newRow("disk full") << 200 << qint64(100000) << "Couldn't save the file (File too large).";
    }

    void downloadsToAFile()
    {
        QFETCH(int, status);
        QFETCH(qint64, sizeLimit);
        QFETCH(QString, failure);
        Rig rig;
        rig.client.use(tokensNamed("old"), std::nullopt);
        // Handed over in pieces of 4096 bytes, the body of 168,890 bytes built below takes 42
        // pieces, enough to see progress move.
        rig.transport->sinkPiece = 4096;
        QByteArray bytes;
        // The numbers 0 to 29999 have 138,890 digits, and with 30,000 spaces they make 168,890
        // bytes, more than the 100,000 allowed in the "disk full" row. No number comes twice, so a
        // lost or swapped piece shows in the comparison.
        for (int i = 0; i < 30000; ++i)
            bytes += QByteArray::number(i) + ' ';
        rig.transport->handler = [&rig, &bytes, status](const HTTPRequest &request) {
            // The download starts with a 401 in each row. That reply has a body of its own, which
            // must end up neither in the file nor in the progress.
            if (request.url.path().endsWith("/auth/refresh") || request.header("Authorization") != "Bearer a-new")
                return rig.answer(request);
            if (status != 200)
                return FakeTransport::reply(status, R"({"error":{"code":"FORBIDDEN","message":"Not yours."}})");
            return FakeTransport::reply(200, bytes);
        };
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.txt"));
        TestSupport::writeText(target, "old contents");
        QList<std::pair<qint64, qint64>> progress;

        std::optional<APIError> error;
        {
            // The limit exists only inside this block. It is gone before the checks, so it touches
            // the download and nothing after it.
            std::optional<FileSizeLimit> limit;
            if (sizeLimit)
                limit.emplace(rlim_t(sizeLimit));
            error = failureOf(rig.client.download(rig.client.url("/api/v1/documents/files/d1/download"), target,
                                                  [&progress](qint64 done, qint64 total) { progress.append({done, total}); }));
        }
        QCOMPARE(rig.transport->count("/auth/refresh"), 1);
        // Only the target is left in the folder, whether the download worked or not: no partly
        // written file stays behind.
        QCOMPARE(TestSupport::entries(dir.path()), QStringList {QStringLiteral("report.txt")});
        if (failure.isEmpty()) {
            QCOMPARE(error, std::nullopt);
            QCOMPARE(TestSupport::contents(target), bytes);
            QVERIFY(progress.size() > 1);
            // Each report has to be higher than the one before, so a piece counted twice or a
            // count that starts over would fail here.
            for (qsizetype i = 1; i < progress.size(); ++i)
                QVERIFY(progress.at(i).first > progress.at(i - 1).first);
            QCOMPARE(progress.last(), (std::pair<qint64, qint64>(bytes.size(), bytes.size())));
        } else {
            QVERIFY(error);
            QCOMPARE(error->message, failure);
            QCOMPARE(TestSupport::contents(target), QByteArray("old contents"));
            if (status != 200)
                QVERIFY(progress.isEmpty());  // an error reply is no progress of the file
        }
    }

    void aDownloadToAPlaceThatCannotBeWrittenSendsNothing()
    {
        Rig rig;
        QTemporaryDir dir;
        // The folder "missing" does not exist. The failure has to come before the request goes
        // out, so that nothing is fetched that could not be stored.
        const auto error = failureOf(rig.client.download(rig.client.url("/f"), dir.filePath("missing/report.txt")));
        QVERIFY(error);
        // The reason in the brackets comes from the system and can differ, so only the start is
        // compared.
        QVERIFY2(error->message.startsWith("Couldn't save the file ("), qPrintable(error->message));
        QVERIFY(rig.transport->requests.isEmpty());
    }

    void urlForPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::newRow("root") << "/" << "https://api.test/";
        QTest::newRow("absolute path") << "/register" << "https://api.test/register";
        // The base ends in v1 without a slash, so v1 counts as the last name in the path and is
        // replaced: "register" lands in /api/ and not in /api/v1/.
        QTest::newRow("relative path") << "register" << "https://api.test/api/register";
        QTest::newRow("full URL") << "https://other.test/a?b=1" << "https://other.test/a?b=1";
        // The bracket is never closed, so the text cannot be parsed, and the result is the base
        // address itself. Empty text gives the same.
        QTest::newRow("not a URL") << "http://[::1" << "https://api.test/api/v1";
        QTest::newRow("empty") << "" << "https://api.test/api/v1";
    }

    void urlForPath()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        const APIClient client(apiBase, std::make_shared<FakeTransport>());
        QCOMPARE(client.url(text).toString(), url);
    }
};

IVRA_TEST(TestAPIClient)
#include "tst_apiclient.moc"

/*
 * Checks how a session connection hands named realtime events to typed handlers, and how it
 * behaves without a link. Most tests push events into a FakeSessionConnection by hand; deliver()
 * gives back how many handlers took the event. A handler stays subscribed only as long as its
 * Subscription object lives, so the tests keep those objects in locals and end them on purpose.
 * The last two tests use RealtimeSessionConnection itself over a FakeTransport, which answers
 * requests in memory and records them.
 */
#include <QSignalSpy>
#include <QTest>

#include "service/APIClient.h"
#include "session/RealtimeSessionConnection.h"
#include "support/FakeSessionConnection.h"
#include "support/FakeTransport.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using Status = SessionConnection::Status;

namespace {

// A complete typing record; the first test removes a field from a copy to get one that does not
// read.
const QJsonObject typingJson {{"conversationId", "c1"}, {"userId", "user-grace"}, {"isTyping", true}};

} // namespace

// The hub of a session's realtime events: typed subscriptions, their ends, status and connects.
class TestSessionConnection : public QObject {
    Q_OBJECT

    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), std::make_shared<FakeTransport>()};

private Q_SLOTS:
    void eachSubscriberReadsItsEvent()
    {
        FakeSessionConnection connection {api};
        QStringList heard;
        // The returned subscription has to be kept: dropping it would end it at once and the
        // handler would hear nothing.
        auto chat = connection.subscribe(RealtimeEvents::typing, [&](const TypingEvent &t) { heard << "chat " + t.userId; });
        auto other = connection.subscribe(RealtimeEvents::typing, [&](const TypingEvent &t) { heard << "other " + t.userId; });
        auto calls = connection.subscribe(RealtimeEvents::callUpdated, [&](const Call &c) { heard << "call " + c.id; });
        auto bell = connection.subscribe(RealtimeEvents::notificationNew, [&] { heard << "bell"; });

        // Two of the four subscriptions are for typing, so the count is 2. The extra item after
        // the record does no harm, and the handlers run in the order they subscribed.
        QCOMPARE(connection.deliver("typing", {typingJson, QStringLiteral("extra")}), 2);
        QCOMPARE(heard, (QStringList {"chat user-grace", "other user-grace"}));
        // Items that do not read as the record reach nobody; a record-free event takes anything.
        heard.clear();
        QJsonObject incomplete = typingJson;
        incomplete.remove("userId");
        // A missing field, a string, a number and no item at all: each must count 0 handlers
        // rather than call one with a half-filled record.
        for (const QJsonArray &items : {QJsonArray {incomplete}, QJsonArray {QStringLiteral("text")}, QJsonArray {7},
                                        QJsonArray {}})
            QCOMPARE(connection.deliver("typing", items), 0);
        // Nobody subscribed to this event, so nothing takes it.
        QCOMPARE(connection.deliver("conversation:created", {typingJson}), 0);
        QCOMPARE(connection.deliver("notification:new", {}), 1);
        QCOMPARE(heard, QStringList {"bell"});
    }

    void aSubscriptionEndsWhenItGoes()
    {
        FakeSessionConnection connection {api};
        QStringList heard;
        // Optional, so that the test can replace the subscription and later destroy it while the
        // connection lives on.
        std::optional<SessionConnection::Subscription> first =
            connection.subscribe(RealtimeEvents::typing, [&](const TypingEvent &) { heard << "first"; });
        // Starts empty and is declared ahead of the handler below, which captures it by reference
        // and ends it.
        SessionConnection::Subscription second;
        // The first one ends the second from inside its handler: the second hears nothing more.
        first = connection.subscribe(RealtimeEvents::typing, [&](const TypingEvent &) {
            heard << "first";
            second.reset();
        });
        second = connection.subscribe(RealtimeEvents::typing, [&](const TypingEvent &) { heard << "second"; });
        // Both are subscribed when delivery begins, but the first handler ends the second before
        // its turn, so only one is counted. A single "first" also shows that the replaced handler
        // is gone.
        QCOMPARE(connection.deliver("typing", {typingJson}), 1);
        QCOMPARE(heard, QStringList {"first"});
        QVERIFY(!second);

        // A moved subscription stays one; its end is the end of the one it moved to.
        SessionConnection::Subscription moved = std::move(*first);
        // Destroys the moved-from object, which must not end the subscription now held by `moved`:
        // the next delivery still counts 1.
        first.reset();
        QCOMPARE(connection.deliver("typing", {typingJson}), 1);
        moved.reset();
        QCOMPARE(connection.deliver("typing", {typingJson}), 0);

        // One that outlives its connection ends quietly.
        auto connection2 = std::make_unique<FakeSessionConnection>(api);
        SessionConnection::Subscription late = connection2->subscribe(RealtimeEvents::notificationNew, [] { });
        connection2.reset();
        // The connection is already destroyed here, so ending the subscription must not reach into
        // it.
        late.reset();
    }

    // The handler destroys the connection while its deliver() is still running, so delivery must
    // not touch the connection's members once a handler has returned without checking that it
    // still exists.
    void aHandlerMayDropTheConnection()
    {
        auto connection = std::make_unique<FakeSessionConnection>(api);
        int heard = 0;
        auto first = connection->subscribe(RealtimeEvents::notificationNew, [&] {
            ++heard;
            connection.reset();
        });
        auto second = connection->subscribe(RealtimeEvents::notificationNew, [&] { ++heard; });
        connection->deliver("notification:new", {});
        QVERIFY(!connection);
        // Whether the second handler still runs after the connection has gone is left open; only
        // the first is certain.
        QVERIFY(heard >= 1);
    }

    void statusAndConnects()
    {
        FakeSessionConnection connection {api};
        QSignalSpy statuses(&connection, &SessionConnection::statusChanged);
        QSignalSpy connects(&connection, &SessionConnection::connected);
        connection.start();
        connection.setStatus(Status::connected);
        connection.setStatus(Status::connected);  // no change: nothing
        connection.setStatus(Status::disconnected);
        connection.setStatus(Status::connected);
        // start() accounts for one change, then connected, disconnected and connected make four;
        // the repeated connected adds none.
        QCOMPARE(statuses.count(), 4);
        QCOMPARE(statuses.last().first().value<Status>(), Status::connected);
        // Each arrival at connected signals, the reconnect included, but the repeated status does
        // not.
        QCOMPARE(connects.count(), 2);
        // Without a source the connection counts as not idle; once one is set, its answer is used.
        QCOMPARE(connection.idle(), false);
        connection.setIdleSource([] { return true; });
        QCOMPARE(connection.idle(), true);
    }

    // No realtime URL: the connection gives the client but has no link, so nothing connects.
    void withoutAUrlThereIsNoLink()
    {
        // A transport of the test's own, so that it can check at the end that no request was made.
        auto transport = std::make_shared<FakeTransport>();
        APIClient client(QUrl(QStringLiteral("https://api.test/api/v1")), transport);
        RealtimeSessionConnection connection(client, QUrl(), QStringLiteral("org-demo"));
        QCOMPARE(&connection.api(), &client);
        QSignalSpy statuses(&connection, &SessionConnection::statusChanged);
        connection.start();
        // A signal without a link is dropped quietly, while the request below has a caller waiting
        // and must throw.
        connection.signal(QStringLiteral("typing"), JSONValue::Object {});
        try {
            TestSupport::awaitTask(connection.request(QStringLiteral("status:query"), JSONValue::Object {}, 1));
            QFAIL("a request without a link succeeded");
        } catch (const APIError &error) {
            QCOMPARE(error, APIError::client(Realtime::notConnectedMessage));
        }
        // Runs the event loop for a moment, so that an attempt queued by start() would have time
        // to show.
        QTest::qWait(10);
        QCOMPARE(connection.status(), Status::disconnected);
        QCOMPARE(statuses.count(), 0);
        QVERIFY(transport->requests.isEmpty());
        connection.stop();
    }

    // The ticket of each attempt: an organization-free POST of an empty object; an expired
    // session is renewed once and the ticket asked for again.
    void ticket()
    {
        auto transport = std::make_shared<FakeTransport>();
        // Hides the member of the same name, as this test needs a transport it can script.
        APIClient api(QUrl(QStringLiteral("https://api.test/api/v1")), transport);
        const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
        // The tokens are good until tomorrow by the clock, so it is the server's 401 that sets off
        // the renewal. An organization is chosen too, which gives the check for a missing
        // organization header its meaning.
        api.use(SessionTokens {"access-1", later, "refresh-1", later.addDays(30)}, QString("org-demo"));
        int tickets = 0;
        transport->handler = [&](const HTTPRequest &request) {
            if (request.url.path().endsWith("/auth/refresh"))
                return FakeTransport::data(
                    R"({"user":{"id":"u1","email":"u1@example.com","name":"U"},"tokens":{"accessToken":"access-2",)"
                    R"("accessTokenExpiresAt":"2099-01-01T00:00:00Z","refreshToken":"refresh-2",)"
                    R"("refreshTokenExpiresAt":"2099-01-01T00:00:00Z"}})");
            // The first ticket request carries access-1 and gets 401; the refresh hands out
            // access-2; the second ticket request gets t-1. Refreshes return earlier and are not
            // counted in `tickets`.
            if (++tickets == 1 && request.header("Authorization") == "Bearer access-1")
                return FakeTransport::reply(401, R"({"error":{"code":"UNAUTHORIZED","message":"Expired"}})");
            return FakeTransport::data(R"({"ticket":"t-1"})");
        };
        QCOMPARE(TestSupport::awaitTask(RealtimeSessionConnection::fetchTicket(&api)), QString("t-1"));
        // The last request is the repeated ticket request, so the checks below see the renewed
        // token.
        const HTTPRequest &request = transport->requests.last();
        QVERIFY(request.url.path().endsWith("/auth/socket-ticket"));
        QCOMPARE(request.body, std::optional<QByteArray>("{}"));
        QVERIFY(request.header("x-ivra-org").isEmpty());
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-2"));
        // Exactly two: the refused request and one repeat.
        QCOMPARE(tickets, 2);
    }
};

IVRA_TEST(TestSessionConnection)
#include "tst_sessionconnection.moc"

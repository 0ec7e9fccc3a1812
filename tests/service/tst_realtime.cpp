/*
 * Runs Realtime over real sockets against a local development server, while most tests move its
 * timers by hand. Harness owns one connection, hands it tickets and records each handler call;
 * startRequest runs a request into a shared outcome that the test polls. ServerHooks works from
 * the other side: it sets acknowledgements, emits events, drops users and lists the sockets and
 * events the server saw. The tests share one server, so init() resets acknowledgements and
 * received events before each of them. What depends on the network is waited for with QTRY macros,
 * while the effect of a hand-moved timer is mostly checked right after the move.
 */
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/CallRecords.h"
#include "service/ChatEvents.h"
#include "service/ChatRecords.h"
#include "service/ControlEvent.h"
#include "service/Realtime.h"
#include "service/URLSessionTransport.h"
#include "service/WakeWatcher.h"
#include "support/DevServer.h"
#include "support/LogCapture.h"
#include "support/ManualTimers.h"
#include "support/ServerHooks.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace std::chrono_literals;
using Status = Realtime::Status;

namespace {

const QString adaId = QStringLiteral("user-ada");
const QString demoOrg = QStringLiteral("org-demo");

// Text that does not parse, or is not an object at its top level, gives an empty object and no
// error, so a typing mistake in a literal shows up later as missing fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

const char *const realtimeMessageJson =
    R"({"id":"m1","conversationId":"c1","seq":7,"sender":{"id":"user-grace","name":"Grace"},"body":"Hi",)"
    R"("deleted":false,"reactions":[],"attachments":[],"createdAt":"2024-05-01T08:30:05.250Z"})";

// What a request ended with.
template <typename T>
struct RequestOutcome {
    // Set last, after either `value` or `error` was filled, so a test waits for this and then
    // looks at the other two.
    bool done = false;
    std::optional<T> value;
    std::optional<APIError> error;
};

// The event, payload and outcome are taken by value because the coroutine goes on after
// startRequest has returned; references to the caller's temporaries would dangle at the first
// suspension. An exception other than APIError is not caught here and would leave `done` false.
template <typename T>
QCoro::Task<> runRequest(Realtime *realtime, QString event, JSONValue payload, std::shared_ptr<RequestOutcome<T>> outcome)
{
    try {
        // The limit is 10 seconds on the connection's timers, which is why the time-out test
        // advances 9999 ms and then 1 ms.
        outcome->value = co_await realtime->request<T>(event, payload, 10.0);
    } catch (const APIError &error) {
        outcome->error = error;
    }
    outcome->done = true;
}

template <typename T>
std::shared_ptr<RequestOutcome<T>> startRequest(Realtime *realtime, const QString &event, const JSONValue &payload)
{
    auto outcome = std::make_shared<RequestOutcome<T>>();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. A request that fails before it suspends is therefore already done when this function
    // returns, which nothingIsSentWhileNotConnected relies on.
    runRequest<T>(realtime, event, payload, outcome);
    return outcome;
}

// The chat store's ticket source: an organization-free POST of an empty object.
QCoro::Task<QString> restTicket(APIClient *client)
{
    const SocketTicket ticket = co_await client->post<SocketTicket>(QStringLiteral("/auth/socket-ticket"),
                                                                    JSONValue::Object {}, true);
    co_return ticket.ticket;
}

} // namespace

// One connection as the chat store would own it, with every handler recorded in `calls`, time
// moved by hand and tickets from the stand-in's test hook.
class Harness : public QObject {
    Q_OBJECT

public:
    explicit Harness(const DevServer &server) : m_server(server)
    {
        Realtime::Handlers handlers;
        handlers.onStatus = [this](Status status) { call(QStringLiteral("status ") + Realtime::statusName(status)); };
        handlers.onConnected = [this] { call(QStringLiteral("connected")); };
        // Each event as "<event> <its items as JSON>".
        handlers.onEvent = [this](const QString &event, const QJsonArray &items) {
            record(event + QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
        };
        // Read through the lambda each time it is asked, as `unit` is below, so a test can change
        // either one after the connection was built.
        handlers.idle = [this] { return idle; };
        Realtime::Environment environment {timers, [this] { return unit; }, &watcher};
        realtime = std::make_unique<Realtime>(server.rootUrl(), demoOrg, [this] { return ticket(); }, handlers, environment);
    }

    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    WakeWatcher watcher;
    double unit = 0.0;  // the back-off factor is 0.5 + unit
    bool idle = false;
    int ticketsAsked = 0;
    int failingTickets = 0;  // this many tickets fail
    bool badTickets = false;
    bool holdTickets = false;  // tickets wait for release()
    int ticketsInFlight = 0;
    QStringList calls;
    QStringList events;
    // Declared after `timers` and `watcher`, so it is destroyed before them; the environment holds
    // a bare pointer to the watcher. It is null once the owner has dropped the connection, so
    // tests that set `dropOn` check it before each use.
    std::unique_ptr<Realtime> realtime;
    // The owner drops the connection from inside the handler call with this text, its nth time.
    QString dropOn;
    int dropOnTime = 1;

    // A ticket still on its way would leave its caller waiting for good: let it end first.
    ~Harness() override
    {
        // Cleared before the signal, so that a ticket asked for from here on does not wait for a
        // release that will not come again.
        holdTickets = false;
        Q_EMIT released();
        if (!QTest::qWaitFor([this] { return ticketsInFlight == 0; }, 10000))
            qWarning("a ticket is still on its way");
    }

    // The switches apply in a fixed order: hold, fail, made-up, then the real request. Holding
    // comes first so that a held ticket can still fail after its release. Failing and made-up
    // tickets that are not held end without suspending, so a test can check the retry timer
    // straight after start() or advance().
    QCoro::Task<QString> ticket()
    {
        ++ticketsAsked;
        ++ticketsInFlight;
        // Lives in the coroutine's frame, so it runs when the ticket ends, by value or by
        // exception, and not at the first suspension. The destructor waits for this count to reach
        // zero because the coroutine still uses the harness and its network manager.
        const auto landed = qScopeGuard([this] { --ticketsInFlight; });
        if (holdTickets)
            co_await qCoro(this, &Harness::released);
        if (failingTickets > 0) {
            --failingTickets;
            throw APIError::network();
        }
        if (badTickets)
            co_return QStringLiteral("made-up");
        QNetworkRequest request(QUrl(m_server.apiUrl().toString() + QStringLiteral("/test/socket-tickets")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject body {{QStringLiteral("userId"), adaId}, {QStringLiteral("organizationId"), demoOrg}};
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QJsonDocument(body).toJson()));
        co_await qCoro(reply.get()).waitForFinished();
        // Missing keys read as undefined and then as an empty string, so a reply of another shape
        // gives an empty ticket, not an APIError.
        co_return QJsonDocument::fromJson(reply->readAll())[QLatin1StringView("data")][QLatin1StringView("ticket")].toString();
    }

    // Starts and waits for the connection.
    bool connectNow()
    {
        realtime->start();
        return QTest::qWaitFor([this] { return realtime->status() == Status::connected; }, 5000);
    }

Q_SIGNALS:
    void released();

private:
    void call(const QString &text)
    {
        // Appended before the comparison, so the count includes the present call. With "status
        // connecting" and a `dropOnTime` of 2, the first attempt passes and the second one
        // destroys the connection while it is still inside its own handler. An empty `dropOn`
        // matches no recorded text.
        calls.append(text);
        if (text == dropOn && calls.count(text) == dropOnTime)
            realtime.reset();
    }
    void record(const QString &text)
    {
        // Stored before call(), which may destroy the connection, so the event is on record even
        // when its own handler drops the owner's pointer.
        events.append(text);
        call(text);
    }

    const DevServer &m_server;
    QNetworkAccessManager m_network;
};

class TestRealtime : public QObject {
    Q_OBJECT

    DevServer m_server;

    ServerHooks hooks() const { return ServerHooks(m_server); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }

    void init()
    {
        // A null acknowledgement leaves the event unanswered, as the "not acknowledged" row below
        // uses it. Without this reset, an answer set by one test would still be given in the next.
        for (const char *event : {"message:send", "conversation:join", "typing", "read"})
            hooks().acknowledge(QString::fromLatin1(event), QJsonValue());
        // Tests compare the number of received events with 0 or 1, which holds only if earlier
        // ones are gone.
        hooks().call("DELETE", QStringLiteral("/test/realtime/received"));
    }

    void connectsWithAFreshTicketAndItsPayload()
    {
        LogCapture log;
        Harness harness(m_server);
        QSignalSpy changes(harness.realtime.get(), &Realtime::statusChanged);
        QCOMPARE(harness.realtime->status(), Status::disconnected);
        harness.realtime->start();
        // A second start() during an attempt must change nothing: one ticket and one "status
        // connecting" are expected below.
        harness.realtime->start();
        // The idle flag is asked when the attempt opens, after the ticket came.
        harness.idle = true;
        QTRY_COMPARE(harness.realtime->status(), Status::connected);
        QCOMPARE(harness.ticketsAsked, 1);
        QCOMPARE(harness.calls, (QStringList {"status connecting", "status connected", "connected"}));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).at(0).value<Status>(), Status::connected);
        QCOMPARE(log.texts(QtInfoMsg), (QStringList {"realtime connecting", "realtime connected"}));

        const QJsonArray sockets = hooks().sockets();
        QCOMPARE(sockets.size(), 1);
        QCOMPARE(sockets[0][QLatin1StringView("organizationId")].toString(), demoOrg);
        QCOMPARE(sockets[0][QLatin1StringView("presence")].toBool(), true);
        QCOMPARE(sockets[0][QLatin1StringView("idle")].toBool(), true);

        harness.realtime->stop();
        QCOMPARE(harness.realtime->status(), Status::disconnected);
        QCOMPARE(harness.calls.last(), QStringLiteral("status disconnected"));
        // The local status changes within stop(), but the server learns of the closed socket
        // later, so this one has to be waited for.
        QTRY_COMPARE(hooks().sockets().size(), 0);
        QVERIFY(harness.timers->pending().isEmpty());
    }

    void worksWithTheRealClockAndSystemWatch()
    {
        // The machine may have no system bus and no network information: that stays quiet.
        LogCapture log("*");
        // Serves as the ticket source only; its own connection is never started. The one under
        // test is built without an environment, so it uses its default timers and watcher.
        Harness tickets(m_server);
        Realtime::Handlers handlers;
        QStringList statuses;
        handlers.onStatus = [&statuses](Status status) { statuses.append(Realtime::statusName(status)); };
        Realtime realtime(m_server.rootUrl(), demoOrg, [&tickets] { return tickets.ticket(); }, handlers);
        realtime.start();
        QTRY_COMPARE(realtime.status(), Status::connected);
        realtime.stop();
        QCOMPARE(statuses, (QStringList {"connecting", "connected", "disconnected"}));
        QCOMPARE(log.texts(QtWarningMsg), QStringList {});
        QCOMPARE(log.texts(QtCriticalMsg), QStringList {});
    }

    void droppedFromItsOwnRetryOnTheRealClock()
    {
        // The retry's timer belongs to the connection's own timers, which end with it.
        Harness tickets(m_server);
        tickets.failingTickets = 1;
        std::unique_ptr<Realtime> realtime;
        int connecting = 0;
        Realtime::Handlers handlers;
        // The first "connecting" comes from start(). Its ticket fails, and after about 500 ms of
        // real time (1 s times 0.5) the retry reports the second, which destroys the connection
        // from inside its own timer's call. That happens before another ticket is asked for, so
        // the count stays at 1.
        handlers.onStatus = [&realtime, &connecting](Status status) {
            if (status == Status::connecting && ++connecting == 2)
                realtime.reset();
        };
        realtime = std::make_unique<Realtime>(m_server.rootUrl(), demoOrg, [&tickets] { return tickets.ticket(); }, handlers,
                                              Realtime::Environment {nullptr, [] { return 0.0; }, &tickets.watcher});
        realtime->start();
        QTRY_VERIFY(!realtime);
        QTest::qWait(100);
        QCOMPARE(tickets.ticketsAsked, 1);
    }

    void ticketsComeFromTheRESTRoute()
    {
        APIClient client(m_server.apiUrl(), std::make_shared<URLSessionTransport>());
        const JSONValue credentials =
            JSONValue::Object {{"email", "grace@example.com"}, {"password", "demo-pass-2"}};
        const AuthResult signedIn = TestSupport::awaitTask(client.post<AuthResult>("/auth/login", credentials, true));
        // The tokens must be in place before start(), because the ticket is requested through this
        // client. The socket's user is checked at the end: it has to be the one signed in here,
        // not the one Harness asks tickets for.
        client.use(signedIn.tokens, demoOrg);

        Harness harness(m_server);
        Realtime realtime(m_server.rootUrl(), demoOrg, [&client] { return restTicket(&client); }, {},
                          Realtime::Environment {harness.timers, [] { return 0.0; }, &harness.watcher});
        realtime.start();
        QTRY_COMPARE(realtime.status(), Status::connected);
        // Tickets are good for one connect: coming back takes a new one.
        QCOMPARE(hooks().disconnectUser(QStringLiteral("user-grace")), 1);
        QTRY_COMPARE(realtime.status(), Status::disconnected);
        // With a random part of 0.0 the first wait is 1 s times 0.5.
        harness.timers->advance(500ms);
        QTRY_COMPARE(realtime.status(), Status::connected);
        const QJsonArray sockets = hooks().sockets();
        QCOMPARE(sockets.size(), 1);
        QCOMPARE(sockets[0][QLatin1StringView("userId")].toString(), QStringLiteral("user-grace"));
    }

    void failedAttemptsBackOff()
    {
        LogCapture log;
        Harness harness(m_server);
        harness.unit = 1.0;
        // One failure is used by start() and one after each of the first five waits. The sixth
        // wait therefore leads to the seventh ticket, which is a real one.
        harness.failingTickets = 6;
        harness.realtime->start();
        // The wait doubles from 1 s up to 15 s, times 1.5 here.
        for (const std::chrono::milliseconds wait : {1500ms, 3000ms, 6000ms, 12000ms, 22500ms, 22500ms}) {
            QCOMPARE(harness.realtime->status(), Status::disconnected);
            QCOMPARE(harness.timers->pending(), QList<std::chrono::milliseconds> {wait});
            const int asked = harness.ticketsAsked;
            // Stopping 1 ms short shows that the retry does not come early; the last millisecond
            // then has to start it at once.
            harness.timers->advance(wait - 1ms);
            QCOMPARE(harness.ticketsAsked, asked);
            harness.timers->advance(1ms);
            QCOMPARE(harness.ticketsAsked, asked + 1);
        }
        QCOMPARE(log.texts(QtWarningMsg).size(), 6);
        QCOMPARE(log.texts(QtWarningMsg).first(),
                 QStringLiteral("realtime ticket failed: Cannot reach the server. Check your connection and try again."));

        // The seventh ticket is good: connected, and the count starts again.
        QTRY_COMPARE(harness.realtime->status(), Status::connected);
        harness.unit = 0.0;
        QCOMPARE(hooks().disconnectUser(adaId), 1);
        QTRY_COMPARE(harness.realtime->status(), Status::disconnected);
        QCOMPARE(harness.timers->pending(), QList<std::chrono::milliseconds> {500ms});
    }

    void aRefusedConnectIsRetried()
    {
        Harness harness(m_server);
        // The ticket is handed over without an error here, so the failure comes from the server
        // refusing the connect. That takes a network round trip, hence the wait for the two
        // statuses. A `unit` of 0.5 makes the factor 1.0, and the retry is due after a plain 1000
        // ms.
        harness.badTickets = true;
        harness.unit = 0.5;
        harness.realtime->start();
        QTRY_COMPARE(harness.calls, (QStringList {"status connecting", "status disconnected"}));
        QCOMPARE(harness.timers->pending(), QList<std::chrono::milliseconds> {1000ms});
        harness.badTickets = false;
        harness.timers->advance(1000ms);
        QTRY_COMPARE(harness.realtime->status(), Status::connected);
        QCOMPARE(harness.ticketsAsked, 2);
    }

    void anUnansweredConnectTimesOut()
    {
        Harness harness(m_server);
        // A server that accepts the socket but never answers it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Realtime::Handlers handlers;
        Realtime realtime(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())), demoOrg,
                          [&harness] { return harness.ticket(); }, handlers,
                          Realtime::Environment {harness.timers, [] { return 0.0; }, &harness.watcher});
        realtime.start();
        // Waiting for the socket shows that the ticket has arrived and the connect is under way
        // before the clock is moved. The attempt is then given 15 s: still connecting at 14999 ms,
        // given up 1 ms later, with the usual first back-off after it.
        QTRY_VERIFY(silent.hasPendingConnections());
        QCOMPARE(realtime.status(), Status::connecting);
        harness.timers->advance(14999ms);
        QCOMPARE(realtime.status(), Status::connecting);
        harness.timers->advance(1ms);
        QCOMPARE(realtime.status(), Status::disconnected);
        QCOMPARE(harness.timers->pending(), QList<std::chrono::milliseconds> {500ms});
    }

    void droppedConnectionsComeBack_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("transport cut") << true;
        QTest::newRow("server disconnect") << false;
    }
    void droppedConnectionsComeBack()
    {
        QFETCH(bool, cut);
        Harness harness(m_server);
        harness.unit = 0.25;
        QVERIFY(harness.connectNow());
        // Two rounds are needed to see the reset: 1 s times 0.75 is 750 ms both times, while a
        // count kept across the connect would make the second wait 1500 ms. Each return takes a
        // new ticket, which gives three in all.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(hooks().disconnectUser(adaId, cut), 1);
            QTRY_COMPARE(harness.realtime->status(), Status::disconnected);
            // attempts was reset by the connect: the shortest wait again.
            QCOMPARE(harness.timers->pending(), QList<std::chrono::milliseconds> {750ms});
            harness.timers->advance(750ms);
            QTRY_COMPARE(harness.realtime->status(), Status::connected);
        }
        QCOMPARE(harness.ticketsAsked, 3);
        QCOMPARE(harness.calls.count(QStringLiteral("connected")), 3);
        QCOMPARE(hooks().sockets().size(), 1);
    }

    void stopEndsEverything()
    {
        Harness harness(m_server);
        QVERIFY(harness.connectNow());
        QCOMPARE(hooks().disconnectUser(adaId), 1);
        QTRY_COMPARE(harness.realtime->status(), Status::disconnected);
        QCOMPARE(harness.timers->pending().size(), 1);
        harness.realtime->stop();
        QVERIFY(harness.timers->pending().isEmpty());
        // Longer than the longest back-off, 15 s times 1.5, so a retry that survived stop() would
        // have fired by now.
        harness.timers->advance(60s);
        QCOMPARE(harness.ticketsAsked, 1);
        QCOMPARE(harness.realtime->status(), Status::disconnected);

        // A wake after stop() changes nothing either.
        Q_EMIT harness.watcher.woke();
        QCOMPARE(harness.ticketsAsked, 1);
    }

    void stopDuringATicketFetchDropsItsResult_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("ticket arrives") << false;
        QTest::newRow("ticket fails") << true;
    }
    void stopDuringATicketFetchDropsItsResult()
    {
        QFETCH(bool, fails);
        LogCapture log;
        Harness harness(m_server);
        harness.holdTickets = true;
        // The failure is thrown only after the release, when stop() has already run. It must then
        // neither log a warning nor plan a retry, just as a ticket that arrives late must not open
        // a socket.
        harness.failingTickets = fails ? 1 : 0;
        harness.realtime->start();
        QCOMPARE(harness.realtime->status(), Status::connecting);
        harness.realtime->stop();
        Q_EMIT harness.released();
        // Something that must not happen cannot be polled for, so the test gives the released
        // ticket real time to finish and then checks that nothing changed.
        QTest::qWait(300);
        QCOMPARE(harness.realtime->status(), Status::disconnected);
        QVERIFY(harness.timers->pending().isEmpty());
        QVERIFY(log.texts(QtWarningMsg).isEmpty());
        QCOMPARE(hooks().sockets().size(), 0);
    }

    void aWakeOrUsableNetworkCutsTheWaitShort_data()
    {
        QTest::addColumn<bool>("wake");
        QTest::newRow("wake") << true;
        QTest::newRow("network") << false;
    }
    void aWakeOrUsableNetworkCutsTheWaitShort()
    {
        QFETCH(bool, wake);
        Harness harness(m_server);
        const auto notice = [&] {
            if (wake)
                Q_EMIT harness.watcher.woke();
            else
                Q_EMIT harness.watcher.networkUsable();
        };
        harness.failingTickets = 5;
        harness.realtime->start();
        // Starting uses the first failure and the three fired timers the next three. The fourth
        // failure waits 8 s times 0.5, which is the 4000 ms below.
        for (int i = 0; i < 3; ++i)
            harness.timers->fireNext();
        QCOMPARE(harness.ticketsAsked, 4);
        QCOMPARE(harness.timers->pending(), QList<std::chrono::milliseconds> {4000ms});

        // At once, and the back-off starts over: this attempt fails too and waits the shortest time.
        notice();
        // Checked without waiting: the notice has to start the attempt from within the signal. It
        // uses up the fifth failure, and the wait falls back to 500 ms where a back-off carried on
        // would give 7500.
        QCOMPARE(harness.ticketsAsked, 5);
        QCOMPARE(harness.timers->pending(), QList<std::chrono::milliseconds> {500ms});
        harness.timers->fireNext();
        QTRY_COMPARE(harness.realtime->status(), Status::connected);
        QCOMPARE(harness.ticketsAsked, 6);

        // While connected (or connecting) a notice changes nothing.
        notice();
        QTest::qWait(100);
        QCOMPARE(harness.ticketsAsked, 6);
        QCOMPARE(harness.realtime->status(), Status::connected);
    }

    // Every event reaches the owner with its items as they came, whatever they hold; reading
    // them is the owner's.
    void incomingEventsReachTheOwnerAsTheyCame()
    {
        Harness harness(m_server);
        QVERIFY(harness.connectNow());
        QCOMPARE(hooks().emitToUser(adaId, QStringLiteral("message:new"), {json(realtimeMessageJson), QStringLiteral("x")}), 1);
        QCOMPARE(hooks().emitToUser(adaId, QStringLiteral("typing"), {7}), 1);
        QCOMPARE(hooks().emitToUser(adaId, QStringLiteral("notification:new"), {}), 1);
        QCOMPARE(hooks().emitToUser(adaId, QStringLiteral("conversation:created"), {true}), 1);
        // QJsonObject keeps its keys sorted, so the expected text is built from the parsed
        // message; the literal itself has its keys in another order.
        const QString message = QString::fromUtf8(QJsonDocument(json(realtimeMessageJson)).toJson(QJsonDocument::Compact));
        QTRY_COMPARE(harness.events, (QStringList {"message:new [" + message + ",\"x\"]", "typing [7]",
                                                   "notification:new []", "conversation:created [true]"}));
        QCOMPARE(harness.realtime->status(), Status::connected);
    }

    void anOwnerMayDropTheConnectionFromAnyHandler_data()
    {
        QTest::addColumn<QString>("dropOn");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("failingTickets");
        QTest::addColumn<int>("tickets");  // asked for before the connection was dropped
        // A drop in the "connecting" handler comes before that attempt asks for its ticket. That
        // is why this row expects none and the retry row below expects just the one from the first
        // attempt.
        QTest::newRow("connecting, at start") << "status connecting" << 1 << 0 << 0;
        QTest::newRow("disconnected, after a failed ticket") << "status disconnected" << 1 << 1 << 1;
        QTest::newRow("connecting, at a retry") << "status connecting" << 2 << 1 << 1;
        QTest::newRow("connected status") << "status connected" << 1 << 0 << 1;
        QTest::newRow("connected") << "connected" << 1 << 0 << 1;
        // The text has to equal what record() builds from the event emitted in the test, a single
        // empty object as compact JSON.
        QTest::newRow("an event") << "message:new [{}]" << 1 << 0 << 1;
        QTest::newRow("disconnected, after a drop") << "status disconnected" << 1 << 0 << 1;
        QTest::newRow("none: dropped while waiting to retry") << "" << 1 << 1 << 1;
    }

    // Nothing of the connection runs once its owner dropped it: no ticket, no timer, no socket.
    void anOwnerMayDropTheConnectionFromAnyHandler()
    {
        QFETCH(QString, dropOn);
        QFETCH(int, time);
        QFETCH(int, failingTickets);
        QFETCH(int, tickets);
        Harness harness(m_server);
        harness.dropOn = dropOn;
        harness.dropOnTime = time;
        harness.failingTickets = failingTickets;
        const auto gone = [&harness] { return !harness.realtime; };

        harness.realtime->start();
        // From here the connection is led through its life one stage at a time: failed ticket and
        // retry, connect, event, server disconnect. Each stage is skipped once the pointer is
        // null, and each wait also ends on that, so one body serves every row.
        if (harness.realtime && failingTickets > 0) {
            QTRY_VERIFY(gone() || !harness.timers->pending().isEmpty());
            // With no handler to drop it, the test destroys the connection itself while the retry
            // timer is pending, and that timer must go with it.
            if (dropOn.isEmpty())
                harness.realtime.reset();
            else if (harness.realtime)
                harness.timers->fireNext();
        }
        if (harness.realtime)
            QTRY_VERIFY(gone() || harness.realtime->status() == Status::connected);
        if (harness.realtime) {
            hooks().emitToUser(adaId, QStringLiteral("message:new"), {QJsonObject {}});
            QTRY_VERIFY(gone() || !harness.events.isEmpty());
        }
        if (harness.realtime) {
            hooks().disconnectUser(adaId);
            QTRY_VERIFY(gone() || harness.realtime->status() == Status::disconnected);
        }
        QVERIFY(gone());
        QCOMPARE(harness.ticketsAsked, tickets);

        QTest::qWait(100);
        QCOMPARE(harness.timers->pending(), QList<std::chrono::milliseconds> {});
        // The timers and the watcher belong to the harness and outlive the connection. Moving the
        // clock and sending a wake shows that nothing left behind still reacts to them.
        harness.timers->advance(60s);
        Q_EMIT harness.watcher.woke();
        QTest::qWait(100);
        QCOMPARE(harness.ticketsAsked, tickets);
        QTRY_COMPARE(hooks().sockets().size(), 0);
    }

    void eventsAfterTheConnectionIsGoneReachNoHandler()
    {
        Harness harness(m_server);
        QVERIFY(harness.connectNow());
        harness.realtime.reset();
        QCOMPARE(hooks().emitToUser(adaId, QStringLiteral("message:new"), {json(realtimeMessageJson)}), 0);
        QTest::qWait(100);
        QVERIFY(harness.events.isEmpty());
    }

    void requestsReadTheirAcknowledgement_data()
    {
        QTest::addColumn<QJsonValue>("ack");
        QTest::addColumn<QString>("messageId");  // the reply, or empty for a failure
        QTest::addColumn<QString>("failure");
        const QString generic = APIError::genericMessage;
        const QString noAnswer = Realtime::noAnswerMessage;
        const QJsonObject message = json(realtimeMessageJson);
        // An acknowledgement is the array of items the server answers with, and its first item is
        // the one read as the reply.
        const auto items = [](const QJsonValue &first) { return QJsonValue(QJsonArray {first}); };
        QTest::newRow("ok with data") << items(QJsonObject {{"ok", true}, {"data", message}}) << "m1" << "";
        // Null data cannot be read as a Message and gives the generic message, while data of the
        // wrong shape further down counts as no answer at all.
        QTest::newRow("ok with null data") << items(QJsonObject {{"ok", true}, {"data", QJsonValue()}}) << "" << generic;
        QTest::newRow("refused with a message")
            << items(json(R"({"ok":false,"error":{"code":"FORBIDDEN","message":"You cannot post here."}})")) << ""
            << "You cannot post here.";
        QTest::newRow("refused, error without message")
            << items(json(R"({"ok":false,"error":{"code":"FORBIDDEN"}})")) << "" << generic;
        QTest::newRow("refused without error") << items(json(R"({"ok":false})")) << "" << generic;
        QTest::newRow("no ok") << items(QJsonObject {{"data", message}}) << "" << noAnswer;
        // The number 1 is not taken for true: without a real boolean the acknowledgement counts as
        // no answer, the same as when `ok` is missing.
        QTest::newRow("ok not a boolean") << items(QJsonObject {{"ok", 1}, {"data", message}}) << "" << noAnswer;
        QTest::newRow("data of the wrong shape") << items(json(R"({"ok":true,"data":{"id":"m1"}})")) << "" << noAnswer;
        QTest::newRow("first item not an object") << items(QStringLiteral("ok")) << "" << noAnswer;
        QTest::newRow("no items") << QJsonValue(QJsonArray {}) << "" << noAnswer;
    }
    void requestsReadTheirAcknowledgement()
    {
        QFETCH(QJsonValue, ack);
        QFETCH(QString, messageId);
        QFETCH(QString, failure);
        Harness harness(m_server);
        QVERIFY(harness.connectNow());
        hooks().acknowledge(QStringLiteral("message:send"), ack);
        const auto outcome = startRequest<Message>(harness.realtime.get(), QStringLiteral("message:send"),
                                                   JSONValue::Object {{QStringLiteral("body"), "Hi"}});
        QTRY_VERIFY(outcome->done);
        if (messageId.isEmpty()) {
            QVERIFY(outcome->error);
            // Status and code are the client's own for every failure. A refusal with the code
            // FORBIDDEN hands on its message text, but not that code.
            QCOMPARE(*outcome->error, APIError(0, QStringLiteral("CLIENT"), failure));
        } else {
            QVERIFY2(!outcome->error, outcome->error ? qPrintable(outcome->error->message) : "");
            QCOMPARE(outcome->value->id, messageId);
            QCOMPARE(outcome->value->sender.name, QStringLiteral("Grace"));
        }
        const QJsonArray received = hooks().received();
        const QJsonArray sent {QJsonObject {{QStringLiteral("body"), QStringLiteral("Hi")}}};
        // The payload travels as the event's one item, so the server must have seen an array
        // holding just this object.
        QCOMPARE(received.last()[QLatin1StringView("items")].toArray(), sent);
    }

    void aNullReplyAnswersWhatCanHoldIt()
    {
        Harness harness(m_server);
        QVERIFY(harness.connectNow());
        hooks().acknowledge(QStringLiteral("conversation:join"), QJsonArray {json(R"({"ok":true,"data":null})")});
        const QString join = QStringLiteral("conversation:join");
        // The same acknowledgement fails a request for a Message, as a row above shows. A
        // JSONValue can hold null itself and an optional can be empty, so both of these succeed.
        const auto value = startRequest<JSONValue>(harness.realtime.get(), join, JSONValue::Object {});
        const auto optional = startRequest<std::optional<JSONValue>>(harness.realtime.get(), join, JSONValue::Object {});
        QTRY_VERIFY(value->done && optional->done);
        QVERIFY(!value->error && !optional->error);
        QVERIFY(value->value->isNull());
        // `value` is an optional around an optional here: the outer one says that a reply came,
        // and the inner one is empty because the reply was null.
        QCOMPARE(*optional->value, std::nullopt);
    }

    void anUnansweredRequestFailsAtItsTimeOut()
    {
        Harness harness(m_server);
        QVERIFY(harness.connectNow());
        const auto outcome = startRequest<Message>(harness.realtime.get(), QStringLiteral("message:send"),
                                                   JSONValue::Object {{QStringLiteral("body"), "Hi"}});
        // The clock may move only once the server has the event; otherwise the test would not show
        // that a request which was really sent ran out of time. No acknowledgement is set, so it
        // stays unanswered.
        QTRY_COMPARE(hooks().received().size() > 0, true);
        harness.timers->advance(9999ms);
        QVERIFY(!outcome->done);
        harness.timers->advance(1ms);
        QVERIFY(outcome->done);
        QCOMPARE(*outcome->error, APIError::client(Realtime::noAnswerMessage));

        // Also when the connection drops while the request waits.
        const auto dropped = startRequest<Message>(harness.realtime.get(), QStringLiteral("message:send"),
                                                   JSONValue::Object {});
        QCOMPARE(hooks().disconnectUser(adaId), 1);
        QTRY_COMPARE(harness.realtime->status(), Status::disconnected);
        // Losing the connection does not end the request early; its own limit does. The 10 s below
        // also cover the 500 ms retry wait, so a new attempt may have begun by then, but the
        // request still fails as unanswered.
        QVERIFY(!dropped->done);
        harness.timers->advance(10s);
        QVERIFY(dropped->done);
        QCOMPARE(*dropped->error, APIError::client(Realtime::noAnswerMessage));
    }

    void aRequestOutlivingItsConnectionStillEnds()
    {
        Harness harness(m_server);
        QVERIFY(harness.connectNow());
        const auto outcome = startRequest<Message>(harness.realtime.get(), QStringLiteral("message:send"),
                                                   JSONValue::Object {});
        harness.realtime.reset();
        // Dropping the connection does not finish the request within the call. It ends once the
        // event loop runs, without the clock being advanced, and so does not wait for its 10 s.
        QVERIFY(!outcome->done);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(*outcome->error, APIError::client(Realtime::noAnswerMessage));
    }

    void nothingIsSentWhileNotConnected()
    {
        LogCapture log;
        Harness harness(m_server);
        // A held ticket keeps the status at connecting for as long as the test needs it.
        harness.holdTickets = true;
        harness.realtime->start();
        QCOMPARE(harness.realtime->status(), Status::connecting);
        const auto outcome = startRequest<Message>(harness.realtime.get(), QStringLiteral("message:send"),
                                                   JSONValue::Object {});
        // No event loop has run since the request started, so it must have failed at once and
        // without waiting for the connect.
        QVERIFY(outcome->done);
        QCOMPARE(*outcome->error, APIError::client(QStringLiteral("Not connected")));
        harness.realtime->signal(QStringLiteral("typing"), JSONValue::Object {});
        QCOMPARE(log.texts(QtDebugMsg), QStringList {"typing not sent: offline"});
        QCOMPARE(hooks().received().size(), 0);
        // Ends the attempt before the harness lets the held ticket go, so that ticket does not
        // open a connection during the teardown.
        harness.realtime->stop();
    }

    void signalsLogOnlyWhatIsNotAccepted_data()
    {
        QTest::addColumn<QJsonValue>("ack");
        QTest::addColumn<QString>("logged");
        QTest::newRow("accepted") << QJsonValue(QJsonArray {json(R"({"ok":true})")}) << "";
        QTest::newRow("refused") << QJsonValue(QJsonArray {json(R"({"ok":false,"error":{"message":"No"}})")})
                                 << R"(read not accepted: {"error":{"message":"No"},"ok":false})";
        QTest::newRow("ok not a boolean") << QJsonValue(QJsonArray {json(R"({"ok":"yes"})")})
                                          << R"(read not accepted: {"ok":"yes"})";
        QTest::newRow("not acknowledged") << QJsonValue() << "read not accepted: no acknowledgement in time";
    }
    void signalsLogOnlyWhatIsNotAccepted()
    {
        QFETCH(QJsonValue, ack);
        QFETCH(QString, logged);
        Harness harness(m_server);
        QVERIFY(harness.connectNow());
        hooks().acknowledge(QStringLiteral("read"), ack);
        // Made after the connect, so the captured warnings come from the signal and what follows
        // it.
        LogCapture log;
        // Only objects travel: an array payload is sent as the empty object.
        harness.realtime->signal(QStringLiteral("read"), JSONValue::Array {1, 2});
        QTRY_COMPARE(hooks().received().size(), 1);
        QCOMPARE(hooks().received()[0][QLatin1StringView("items")].toArray(), QJsonArray {QJsonObject {}});
        // Gives a real acknowledgement time to arrive before the clock is moved; otherwise an
        // accepted signal could be logged as unanswered. The 3 s that follow are what makes the
        // row without an acknowledgement log its warning.
        QTest::qWait(100);
        harness.timers->advance(3s);
        QCOMPARE(log.texts(QtWarningMsg), logged.isEmpty() ? QStringList {} : QStringList {logged});
    }
};

IVRA_TEST(TestRealtime)
#include "tst_realtime.moc"

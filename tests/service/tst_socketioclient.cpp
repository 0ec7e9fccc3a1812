/*
 * Checks a SocketIOClient against two kinds of server: a DevServer, steered and inspected through
 * ServerHooks, and a ScriptedServer that sends frames written by the test itself. A connection
 * goes from the opening handshake through the CONNECT with the auth payload to the connected
 * signal, then carries events and acknowledgements until disconnected gives a reason. Where time
 * matters, ManualTimers replaces the clock, so a test moves it by hand and reads which waits are
 * still pending. One DevServer is shared by most tests, so those that count its sockets rely on
 * earlier clients having left.
 */
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include "service/SocketIOClient.h"
#include "support/DevServer.h"
#include "support/ManualTimers.h"
#include "support/ServerHooks.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;

namespace {

const QString ada = QStringLiteral("user-ada");
const QString demo = QStringLiteral("org-demo");

// The organization has to be the one the ticket was issued for: a ticket for org-demo sent with
// another organization is refused in the first join test.
QJsonObject auth(const QString &ticket, const QString &organizationId = demo)
{
    return {{QStringLiteral("ticket"), ticket}, {QStringLiteral("organizationId"), organizationId},
            {QStringLiteral("presence"), true}, {QStringLiteral("idle"), false}};
}

// A Socket.IO server on loopback that says what the test tells it: it opens with `handshake`,
// accepts the namespace CONNECT, and then sends the frames it is given.
class ScriptedServer : public QObject {
public:
    explicit ScriptedServer(QString handshake) : m_handshake(std::move(handshake))
    {
        // Without a port given, listen() picks a free one, which url() then reports.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            // The latest connection is the one send() writes to. There is none before a client has
            // connected, so tests call send() after the connected signal.
            m_socket = m_server.nextPendingConnection();
            m_socket->setParent(this);  // the caller owns it
            connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
                received.append(text);
                // In these frames 4 marks a message and the 0 after it a namespace CONNECT. The
                // reply with a sid is what completes the join, so a client that sends no CONNECT
                // stays unconnected.
                if (text.startsWith(QStringLiteral("40")))
                    m_socket->sendTextMessage(QStringLiteral(R"(40{"sid":"s1"})"));
            });
            // The server speaks first: the client has to judge the handshake before it sends
            // anything.
            m_socket->sendTextMessage(m_handshake);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    void send(const QString &frame) { m_socket->sendTextMessage(frame); }
    // The client's frames in order of arrival: first its CONNECT, then what it emits. They come in
    // through the event loop, so a test waits for the size before it reads the last one.
    QStringList received;

private:
    QWebSocketServer m_server {QStringLiteral("scripted"), QWebSocketServer::NonSecureMode};
    QWebSocket *m_socket = nullptr;
    QString m_handshake;
};

// The times go in as raw JSON text, so a row can send what a number type could not hold, such as
// 1e300 or a quoted string. An empty argument leaves its member out: handshake("25000", "") has a
// pingInterval and no pingTimeout. The leading 0 marks the opening packet.
QString handshake(const QString &pingInterval, const QString &pingTimeout)
{
    QString members = QStringLiteral(R"("sid":"e1","upgrades":[],"maxPayload":1000000)");
    if (!pingInterval.isEmpty())
        members += QStringLiteral(R"(,"pingInterval":)") + pingInterval;
    if (!pingTimeout.isEmpty())
        members += QStringLiteral(R"(,"pingTimeout":)") + pingTimeout;
    return QStringLiteral("0{") + members + QLatin1Char('}');
}

} // namespace

class TestSocketIOClient : public QObject {
    Q_OBJECT

    DevServer m_server;

    // A client of `timers` that has joined as Ada.
    std::unique_ptr<SocketIOClient> joined(Timers *timers = nullptr)
    {
        // Gives null when the join takes longer than 5 s, which callers check themselves, since
        // QVERIFY returns without a value and does not fit a function that has one. The timers are
        // used through a pointer, so the tests declare them before the client and they outlive it.
        auto client = std::make_unique<SocketIOClient>(timers);
        // The spy is in place before open(), so the signal cannot be missed.
        QSignalSpy connected(client.get(), &SocketIOClient::connected);
        client->open(m_server.rootUrl(), auth(ServerHooks(m_server).ticket(ada, demo)));
        if (!connected.wait(5000))
            return nullptr;
        return client;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }

    // http becomes ws and https becomes wss, and socket.io/ is joined to the base path with one
    // slash, whether or not the base ends in one.
    void endpoint_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("http") << "http://127.0.0.1:8080" << "ws://127.0.0.1:8080/socket.io/?EIO=4&transport=websocket";
        QTest::newRow("https, trailing slash") << "https://rt.example.com/"
                                               << "wss://rt.example.com/socket.io/?EIO=4&transport=websocket";
        QTest::newRow("path kept, query dropped") << "https://example.com/realtime?x=1"
                                                  << "wss://example.com/realtime/socket.io/?EIO=4&transport=websocket";
    }
    void endpoint()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(SocketIOClient::endpoint(QUrl(base)).toString(), expected);
    }

    void joinsWithTheAuthPayloadAndIsRefusedWithoutAGoodTicket()
    {
        const ServerHooks hooks(m_server);
        // Kept in a variable because the same ticket is tried again below, when it has been used
        // up.
        const QString ticket = hooks.ticket(ada, demo);
        SocketIOClient client;
        QSignalSpy connected(&client, &SocketIOClient::connected);
        client.open(m_server.rootUrl(), auth(ticket));
        QVERIFY(connected.wait(5000));
        QVERIFY(client.isConnected());
        QVERIFY(!client.sessionId().isEmpty());
        const QJsonArray sockets = hooks.sockets();
        QCOMPARE(sockets.size(), 1);
        QCOMPARE(sockets[0][QLatin1StringView("userId")].toString(), ada);
        QCOMPARE(sockets[0][QLatin1StringView("presence")].toBool(), true);
        QCOMPARE(sockets[0][QLatin1StringView("rooms")].toArray(), QJsonArray {QStringLiteral("org:org-demo:user:user-ada")});

        struct Attempt {
            QString ticket, organizationId, message;
        };
        // Four tickets that must not work: one already used, one made up, one issued with -1 as
        // its last argument, and one issued for another organization than the payload names. The
        // message is the same for the four, so it does not tell the causes apart.
        const QList<Attempt> refused {{ticket, demo, QStringLiteral("Invalid ticket")},  // spent
                                      {QStringLiteral("made-up"), demo, QStringLiteral("Invalid ticket")},
                                      {hooks.ticket(ada, demo, -1), demo, QStringLiteral("Invalid ticket")},
                                      {hooks.ticket(ada, demo), QStringLiteral("org-other"),
                                       QStringLiteral("Invalid ticket")}};
        for (const Attempt &attempt : refused) {
            SocketIOClient other;
            QSignalSpy error(&other, &SocketIOClient::connectError);
            QSignalSpy gone(&other, &SocketIOClient::disconnected);
            other.open(m_server.rootUrl(), auth(attempt.ticket, attempt.organizationId));
            QVERIFY(error.wait(5000));
            QCOMPARE(error.at(0).at(0).toJsonValue()[QLatin1StringView("message")].toString(), attempt.message);
            QVERIFY(!other.isConnected());
            // A refused join ends in connectError alone. The short wait gives a late disconnected
            // signal time to show up before its absence is checked.
            QTest::qWait(50);
            QCOMPARE(gone.size(), 0);
        }
        // The refused attempts left no socket behind, and the first client was not disturbed by
        // them.
        QCOMPARE(hooks.sockets().size(), 1);

        client.close();
        // The server learns of the close a little later, so the count is polled.
        QTRY_COMPARE(hooks.sockets().size(), 0);
    }

    void receivesEventsWithAllTheirItems()
    {
        const auto client = joined();
        QVERIFY(client);
        QSignalSpy events(client.get(), &SocketIOClient::eventReceived);
        // The items mix an object, a number, null (which is what QJsonValue() makes) and a string,
        // so their order and types are compared. The text has umlauts, quotes that need escaping
        // and an emoji that takes two UTF-16 units.
        const QJsonArray items {QJsonObject {{QStringLiteral("text"), QStringLiteral("Grüße \"quoted\" 🎉")}}, 2,
                                QJsonValue(), QStringLiteral("x")};
        QCOMPARE(ServerHooks(m_server).emitToUser(ada, QStringLiteral("message:new"), items), 1);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).toString(), QStringLiteral("message:new"));
        QCOMPARE(events.at(0).at(1).toJsonArray(), items);

        ServerHooks(m_server).emitToUser(ada, QStringLiteral("notification:new"), {});
        QTRY_COMPARE(events.size(), 2);
        // An event without items arrives with an empty array.
        QCOMPARE(events.at(1).at(1).toJsonArray(), QJsonArray());
    }

    void acknowledgementsArriveOrTimeOut()
    {
        ManualTimers timers;
        auto client = joined(&timers);
        QVERIFY(client);
        const ServerHooks hooks(m_server);
        const QJsonArray reply {QJsonObject {{QStringLiteral("ok"), true}}, QStringLiteral("second")};
        // The reply has to be in place before the event goes out, as the server answers on
        // arrival.
        hooks.acknowledge(QStringLiteral("reaction:toggle"), reply);

        QList<std::optional<QJsonArray>> answers;
        const QJsonObject payload {{QStringLiteral("messageId"), QStringLiteral("m1")}};
        client->emitEvent(QStringLiteral("reaction:toggle"), {payload}, 10s,
                          [&answers](std::optional<QJsonArray> items) { answers.append(items); });
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers[0], std::optional<QJsonArray>(reply));
        // Had the answer left its 10 s time-out running, two waits would be pending here.
        QCOMPARE(timers.pending().size(), 1);  // only the heartbeat watch is left

        const QJsonArray received = hooks.received();
        QCOMPARE(received.last()[QLatin1StringView("items")].toArray(), QJsonArray {payload});

        // Unacknowledged: the time-out answers, also for a client that is gone by then.
        client->emitEvent(QStringLiteral("typing"), {payload}, 3s,
                          [&answers](std::optional<QJsonArray> items) { answers.append(items); });
        // Deleting the client neither answers the open request nor cancels its wait. At 2999 ms
        // there is still one answer; at 3000 ms the second arrives as nullopt. The callback writes
        // to a local of the test, not to the client.
        client.reset();
        timers.advance(2999ms);
        QCOMPARE(answers.size(), 1);
        timers.advance(1ms);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[1], std::nullopt);
    }

    void serverDropsTheConnection_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("reason");
        QTest::newRow("transport cut") << true << "transport close";
        QTest::newRow("server disconnect") << false << "io server disconnect";
    }
    void serverDropsTheConnection()
    {
        QFETCH(bool, cut);
        QFETCH(QString, reason);
        const auto client = joined();
        QVERIFY(client);
        QSignalSpy gone(client.get(), &SocketIOClient::disconnected);
        // The reason has to tell a connection that broke off from one the server ended on purpose.
        QCOMPARE(ServerHooks(m_server).disconnectUser(ada, cut), 1);
        QTRY_COMPARE(gone.size(), 1);
        QCOMPARE(gone.at(0).at(0).toString(), reason);
        QVERIFY(!client->isConnected());
    }

    void aMissedPingEndsTheConnection()
    {
        ManualTimers timers;
        const auto client = joined(&timers);
        QVERIFY(client);
        // The stand-in pings every 25 s and waits 20 s for the pong.
        QCOMPARE(timers.pending(), QList<std::chrono::milliseconds> {45s});
        QSignalSpy gone(client.get(), &SocketIOClient::disconnected);
        timers.advance(44999ms);
        QCOMPARE(gone.size(), 0);
        // The signal comes from within advance(), so it is checked at once, without the event
        // loop. Afterwards no wait may be left, or it would fire for a connection that has ended.
        timers.advance(1ms);
        QCOMPARE(gone.size(), 1);
        QCOMPARE(gone.at(0).at(0).toString(), QStringLiteral("ping timeout"));
        QVERIFY(timers.pending().isEmpty());
    }

    void answersPingsAndStaysConnected()
    {
        // A server that pings every 150 ms and drops a client whose pong is 500 ms late: one that
        // never answered would be gone well within the wait below.
        DevServer fast;
        QVERIFY2(fast.start({QStringLiteral("--ping-interval=150"), QStringLiteral("--ping-timeout=500")}),
                 qPrintable(fast.output()));
        // No manual clock here: the pings are real and the answers have to keep pace with them.
        SocketIOClient client;
        QSignalSpy connected(&client, &SocketIOClient::connected);
        QSignalSpy gone(&client, &SocketIOClient::disconnected);
        client.open(fast.rootUrl(), auth(ServerHooks(fast).ticket(ada, demo)));
        QVERIFY(connected.wait(5000));
        // Time for about 1500 / 150 = 10 pings. A silent client would be dropped after roughly 150
        // + 500 = 650 ms.
        QTest::qWait(1500);
        QCOMPARE(gone.size(), 0);
        QVERIFY(client.isConnected());
        QCOMPARE(ServerHooks(fast).sockets().size(), 1);
    }

    void anOwnerMayDeleteTheClientFromAnyCallback_data()
    {
        QTest::addColumn<QString>("callback");
        QTest::newRow("connected") << "connected";
        QTest::newRow("connect error") << "connectError";
        QTest::newRow("event") << "event";
        QTest::newRow("acknowledgement") << "ack";
        QTest::newRow("disconnected by the server") << "serverDisconnect";
        QTest::newRow("transport cut") << "cut";
    }

    // Deletes the client from inside one of its own callbacks and checks that nothing is left of
    // it: no object, no pending wait, no socket on the server. After calling out, the client must
    // not touch its own members again, since they may be gone.
    void anOwnerMayDeleteTheClientFromAnyCallback()
    {
        QFETCH(QString, callback);
        const ServerHooks hooks(m_server);
        ManualTimers timers;
        // The QPointer turns null once the client is deleted. That makes a second deletion
        // harmless and gives the check at the end something to wait for.
        QPointer<SocketIOClient> client = new SocketIOClient(&timers);
        const auto drop = [&client] { delete client.data(); };
        if (callback == "connected")
            connect(client, &SocketIOClient::connected, client, drop);
        else if (callback == "connectError")
            connect(client, &SocketIOClient::connectError, client, drop);
        else if (callback == "event")
            connect(client, &SocketIOClient::eventReceived, client, drop);
        else
            connect(client, &SocketIOClient::disconnected, client, drop);
        // The callbacks are connected before this call, because in the first two rows the join
        // itself leads to the deletion. Only the connectError row sends a ticket that must fail.
        client->open(m_server.rootUrl(), auth(callback == "connectError" ? QStringLiteral("made-up") : hooks.ticket(ada, demo)));
        if (callback != "connected" && callback != "connectError") {
            // The pointer is tested first, as the client could be deleted while the event loop
            // runs.
            QTRY_VERIFY(client && client->isConnected());
            if (callback == "event") {
                hooks.emitToUser(ada, QStringLiteral("typing"), {QJsonObject {}, 2});
            } else if (callback == "ack") {
                hooks.acknowledge(QStringLiteral("typing"), QJsonArray {QJsonObject {{QStringLiteral("ok"), true}}});
                client->emitEvent(QStringLiteral("typing"), {QJsonObject {}}, 10s, [&client](std::optional<QJsonArray>) {
                    delete client.data();
                });
            } else {
                hooks.disconnectUser(ada, callback == "cut");
            }
        }
        QTRY_VERIFY(!client);
        QTest::qWait(200);  // what the deleted client left to the event loop runs without it
        // Neither the heartbeat watch nor the 10 s wait of the acknowledgement row may outlive the
        // client.
        QCOMPARE(timers.pending(), QList<std::chrono::milliseconds> {});
        QTRY_COMPARE(hooks.sockets().size(), 0);
        // The server goes on to the next row, so the reply prepared for "typing" is overwritten
        // with null.
        hooks.acknowledge(QStringLiteral("typing"), QJsonValue());
    }

    // One hour is still accepted for either time, and one millisecond more for the interval is
    // refused. An accepted pair gives the sum of both as the heartbeat: 3600000 + 3600000 ms =
    // 7200 s.
    void theHandshakeTimesMustFit_data()
    {
        QTest::addColumn<QString>("handshake");
        QTest::addColumn<int>("heartbeat");  // seconds; 0: the handshake is refused
        QTest::newRow("defaults of the server") << handshake("25000", "20000") << 45;
        QTest::newRow("one hour each") << handshake("3600000", "3600000") << 7200;
        QTest::newRow("interval over an hour") << handshake("3600001", "20000") << 0;
        QTest::newRow("negative interval") << handshake("-1", "20000") << 0;
        QTest::newRow("zero time-out") << handshake("25000", "0") << 0;
        QTest::newRow("fraction") << handshake("25000.5", "20000") << 0;
        QTest::newRow("text") << handshake(R"("25000")", "20000") << 0;
        QTest::newRow("beyond any integer") << handshake("1e300", "20000") << 0;
        // Each number fits a signed 64-bit integer, whose limit is about 9.22e18, but their sum of
        // 1.8e19 does not. The limit has to be checked on each value before they are added.
        QTest::newRow("sum beyond 64 bits") << handshake("9000000000000000000", "9000000000000000000") << 0;
        QTest::newRow("no time-out") << handshake("25000", "") << 0;
        QTest::newRow("not an object") << QStringLiteral("0[25000,20000]") << 0;
    }

    void theHandshakeTimesMustFit()
    {
        // From here on the local name hides the handshake() helper, which the rows have already
        // called.
        QFETCH(QString, handshake);
        QFETCH(int, heartbeat);
        ScriptedServer server(handshake);
        ManualTimers timers;
        SocketIOClient client(&timers);
        QSignalSpy connected(&client, &SocketIOClient::connected);
        QSignalSpy gone(&client, &SocketIOClient::disconnected);
        client.open(server.url(), auth(QStringLiteral("t")));
        if (heartbeat > 0) {
            QVERIFY(connected.wait(5000));
            QCOMPARE(timers.pending(), QList<std::chrono::milliseconds> {std::chrono::seconds(heartbeat)});
        } else {
            // A refused handshake ends in disconnected although connected was never emitted, and
            // it leaves no heartbeat running.
            QVERIFY(gone.wait(5000));
            QCOMPARE(gone.at(0).at(0).toString(), QStringLiteral("bad handshake"));
            QCOMPARE(connected.size(), 0);
            QCOMPARE(timers.pending(), QList<std::chrono::milliseconds> {});
            QVERIFY(server.received.isEmpty());  // no CONNECT went out
        }
    }

    // After the 4 of a message comes 2 for an event or 3 for an acknowledgement, then an optional
    // namespace closed by a comma, an optional id in decimal digits and the JSON data. So 430[...]
    // answers the request with id 0.
    void packetIdsMustFit_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("taken");
        QTest::newRow("acknowledgement 0") << R"(430[{"ok":true}])" << true;
        QTest::newRow("namespace and id") << R"(43/,0[{"ok":true}])" << true;
        QTest::newRow("id 2^31") << R"(432147483648[{"ok":true}])" << false;
        // Arithmetic that wraps at 64 bits would read this as 0, the id of the request that is
        // waiting, and take the frame for its answer.
        QTest::newRow("id 2^64, 0 when wrapped") << R"(4318446744073709551616[{"ok":true}])" << false;
        // U+0660 is the Arabic-Indic zero. Qt counts it as a digit with value 0, so a check with
        // QChar::isDigit() alone would let it through.
        QTest::newRow("id of another digit system") << QStringLiteral("43\u0660[{\"ok\":true}]") << false;
        QTest::newRow("no id") << R"(43[{"ok":true}])" << false;
        QTest::newRow("no data") << R"(430)" << false;
        QTest::newRow("event asking for an id 2^64") << R"(4218446744073709551616["typing",{}])" << false;
        QTest::newRow("event asking for an id") << R"(427["typing",{}])" << true;
    }

    void packetIdsMustFit()
    {
        QFETCH(QString, frame);
        QFETCH(bool, taken);
        ScriptedServer server(handshake("25000", "20000"));
        ManualTimers timers;
        SocketIOClient client(&timers);
        QSignalSpy connected(&client, &SocketIOClient::connected);
        QSignalSpy events(&client, &SocketIOClient::eventReceived);
        client.open(server.url(), auth(QStringLiteral("t")));
        QVERIFY(connected.wait(5000));
        int acks = 0;
        // The first request gets id 0, as the frame checked below shows. Only an answer with items
        // is counted, so a time-out would not pass for an acknowledgement.
        client.emitEvent(QStringLiteral("reaction:toggle"), {QJsonObject {}}, 10s,
                         [&acks](std::optional<QJsonArray> items) { acks += items ? 1 : 0; });
        // Two frames are expected: the CONNECT and the event.
        QTRY_COMPARE(server.received.size(), 2);
        QCOMPARE(server.received.last(), QStringLiteral(R"(420["reaction:toggle",{}])"));

        server.send(frame);
        // A frame that does not fit is dropped; the next good one is read as ever.
        server.send(QStringLiteral(R"(42["typing",{}])"));
        // Frames arrive in order, so once the closing good event is here the frame under test has
        // been dealt with and acks can be read without another wait. An accepted event makes two,
        // as with 427[...]; otherwise the closing one stands alone.
        QTRY_COMPARE(events.size(), taken && frame.startsWith("42") ? 2 : 1);
        QCOMPARE(acks, taken && frame.startsWith("43") ? 1 : 0);
        // A dropped acknowledgement must leave the request open: the proper answer to id 0 still
        // reaches it.
        if (frame.startsWith("43") && !taken) {
            server.send(QStringLiteral(R"(430[{"ok":true}])"));
            QTRY_COMPARE(acks, 1);
        }
        QVERIFY(client.isConnected());
    }

    void anUnreachableServerEndsTheAttempt()
    {
        SocketIOClient client;
        QSignalSpy gone(&client, &SocketIOClient::disconnected);
        // Port 1 on loopback is taken to have no listener, so the connection is refused.
        client.open(QUrl(QStringLiteral("http://127.0.0.1:1")), auth(QStringLiteral("t")));
        QVERIFY(gone.wait(5000));
        // An attempt that never got through still ends in one disconnected signal.
        QCOMPARE(gone.size(), 1);
        QVERIFY(!client.isConnected());
    }
};

IVRA_TEST(TestSocketIOClient)
#include "tst_socketioclient.moc"

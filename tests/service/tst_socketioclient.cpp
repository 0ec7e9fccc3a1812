#include <QSignalSpy>
#include <QTest>

#include "service/SocketIOClient.h"
#include "support/DevServer.h"
#include "support/ManualTimers.h"
#include "support/ServerHooks.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;

namespace {

const QString ada = QStringLiteral("user-ada");
const QString demo = QStringLiteral("org-demo");

QJsonObject auth(const QString &ticket, const QString &organizationId = demo)
{
    return {{QStringLiteral("ticket"), ticket}, {QStringLiteral("organizationId"), organizationId},
            {QStringLiteral("presence"), true}, {QStringLiteral("idle"), false}};
}

} // namespace

class TestSocketIOClient : public QObject {
    Q_OBJECT

    DevServer m_server;

    // A client of `timers` that has joined as Ada.
    std::unique_ptr<SocketIOClient> joined(Timers *timers = nullptr)
    {
        auto client = std::make_unique<SocketIOClient>(timers);
        QSignalSpy connected(client.get(), &SocketIOClient::connected);
        client->open(m_server.rootUrl(), auth(ServerHooks(m_server).ticket(ada, demo)));
        if (!connected.wait(5000))
            return nullptr;
        return client;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }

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
            QTest::qWait(50);
            QCOMPARE(gone.size(), 0);
        }
        QCOMPARE(hooks.sockets().size(), 1);

        client.close();
        QTRY_COMPARE(hooks.sockets().size(), 0);
    }

    void receivesEventsWithAllTheirItems()
    {
        const auto client = joined();
        QVERIFY(client);
        QSignalSpy events(client.get(), &SocketIOClient::eventReceived);
        const QJsonArray items {QJsonObject {{QStringLiteral("text"), QStringLiteral("Grüße \"quoted\" 🎉")}}, 2,
                                QJsonValue(), QStringLiteral("x")};
        QCOMPARE(ServerHooks(m_server).emitToUser(ada, QStringLiteral("message:new"), items), 1);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).toString(), QStringLiteral("message:new"));
        QCOMPARE(events.at(0).at(1).toJsonArray(), items);

        ServerHooks(m_server).emitToUser(ada, QStringLiteral("notification:new"), {});
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events.at(1).at(1).toJsonArray(), QJsonArray());
    }

    void acknowledgementsArriveOrTimeOut()
    {
        ManualTimers timers;
        auto client = joined(&timers);
        QVERIFY(client);
        const ServerHooks hooks(m_server);
        const QJsonArray reply {QJsonObject {{QStringLiteral("ok"), true}}, QStringLiteral("second")};
        hooks.acknowledge(QStringLiteral("reaction:toggle"), reply);

        QList<std::optional<QJsonArray>> answers;
        const QJsonObject payload {{QStringLiteral("messageId"), QStringLiteral("m1")}};
        client->emitEvent(QStringLiteral("reaction:toggle"), {payload}, 10s,
                          [&answers](std::optional<QJsonArray> items) { answers.append(items); });
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers[0], std::optional<QJsonArray>(reply));
        QCOMPARE(timers.pending().size(), 1);  // only the heartbeat watch is left

        const QJsonArray received = hooks.received();
        QCOMPARE(received.last()[QLatin1StringView("items")].toArray(), QJsonArray {payload});

        // Unacknowledged: the time-out answers, also for a client that is gone by then.
        client->emitEvent(QStringLiteral("typing"), {payload}, 3s,
                          [&answers](std::optional<QJsonArray> items) { answers.append(items); });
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
        timers.advance(1ms);
        QCOMPARE(gone.size(), 1);
        QCOMPARE(gone.at(0).at(0).toString(), QStringLiteral("ping timeout"));
        QVERIFY(timers.pending().isEmpty());
    }

    void answersPingsAndStaysConnected()
    {
        // A server that pings every 100 ms and drops a client whose pong is 100 ms late.
        DevServer fast;
        QVERIFY2(fast.start({QStringLiteral("--ping-interval=100"), QStringLiteral("--ping-timeout=100")}),
                 qPrintable(fast.output()));
        SocketIOClient client;
        QSignalSpy connected(&client, &SocketIOClient::connected);
        QSignalSpy gone(&client, &SocketIOClient::disconnected);
        client.open(fast.rootUrl(), auth(ServerHooks(fast).ticket(ada, demo)));
        QVERIFY(connected.wait(5000));
        QTest::qWait(1000);
        QCOMPARE(gone.size(), 0);
        QVERIFY(client.isConnected());
        QCOMPARE(ServerHooks(fast).sockets().size(), 1);
    }

    void anUnreachableServerEndsTheAttempt()
    {
        SocketIOClient client;
        QSignalSpy gone(&client, &SocketIOClient::disconnected);
        client.open(QUrl(QStringLiteral("http://127.0.0.1:1")), auth(QStringLiteral("t")));
        QVERIFY(gone.wait(5000));
        QCOMPARE(gone.size(), 1);
        QVERIFY(!client.isConnected());
    }
};

IVRA_TEST(TestSocketIOClient)
#include "tst_socketioclient.moc"

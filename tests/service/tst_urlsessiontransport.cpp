#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "service/APIClient.h"
#include "service/URLSessionTransport.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// A small HTTP/1.1 server on loopback that loses replies on purpose: a request to a path starting
// with "/lost" is read and its connection closed without a word, the first time only for
// "/lost-once". Every request that arrives is recorded with the connection it came on.
class LossyServer : public QObject {
public:
    struct Arrival {
        int connection;
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };

    LossyServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket, ++m_connections);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_server.serverPort())); }
    QList<Arrival> arrivals;

    int count(const QByteArray &path) const
    {
        return int(std::count_if(arrivals.cbegin(), arrivals.cend(), [&path](const Arrival &a) { return a.path == path; }));
    }

private:
    void serve(QTcpSocket *socket, int connection)
    {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection, buffer] {
            buffer->append(socket->readAll());
            while (socket->state() == QAbstractSocket::ConnectedState) {
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                qsizetype length = 0;
                bool close = false;
                for (const QByteArray &line : lines) {
                    const QByteArray lower = line.trimmed().toLower();
                    if (lower.startsWith("content-length:"))
                        length = lower.mid(15).trimmed().toLongLong();
                    close = close || lower == "connection: close";
                }
                if (buffer->size() < end + 4 + length)
                    return;
                const QList<QByteArray> request = lines.first().trimmed().split(' ');
                Arrival arrival {connection, request.value(0), request.value(1).mid(qsizetype(strlen("/api/v1"))),
                                 buffer->mid(end + 4, length)};
                buffer->remove(0, end + 4 + length);
                arrivals.append(arrival);
                if (arrival.path == "/lost" || (arrival.path == "/lost-once" && count("/lost-once") == 1)) {
                    socket->abort();
                    return;
                }
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 13\r\n");
                socket->write(close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n");
                socket->write(R"({"data":null})");
                if (close)
                    socket->disconnectFromHost();
            }
        });
    }

    QTcpServer m_server;
    int m_connections = 0;
};

std::optional<APIError> failureOf(QCoro::Task<JSONValue> task)
{
    try {
        TestSupport::awaitTask(task);
    } catch (const APIError &error) {
        return error;
    }
    return std::nullopt;
}

QCoro::Task<JSONValue> send(APIClient &client, const QByteArray &method, const QString &path)
{
    const JSONValue body = JSONValue::Object {{QStringLiteral("emoji"), QStringLiteral("🎉")}};
    if (method == "GET")
        return client.get<JSONValue>(path);
    if (method == "POST")
        return client.post<JSONValue>(path, body);
    if (method == "PUT")
        return client.put<JSONValue>(path, body);
    if (method == "PATCH")
        return client.patch<JSONValue>(path, body);
    return client.del<JSONValue>(path);
}

} // namespace

// The network layer over a server that loses replies.
class TestURLSessionTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLostReplyIsSentAgainOnlyWhenThatIsHarmless_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("keptAlive");  // a connection that served a request before
        QTest::addColumn<int>("arrivals");
        for (const bool keptAlive : {false, true}) {
            const char *connection = keptAlive ? "kept-alive connection" : "new connection";
            // Reading twice does no harm: the network layer sends again, and the second reply counts.
            QTest::addRow("GET, %s", connection) << QByteArray("GET") << keptAlive << 2;
            QTest::addRow("PUT, %s", connection) << QByteArray("PUT") << keptAlive << 2;
            // A create, a toggle or a delete must never reach the server twice.
            QTest::addRow("POST, %s", connection) << QByteArray("POST") << keptAlive << 1;
            QTest::addRow("PATCH, %s", connection) << QByteArray("PATCH") << keptAlive << 1;
            QTest::addRow("DELETE, %s", connection) << QByteArray("DELETE") << keptAlive << 1;
        }
    }

    void aLostReplyIsSentAgainOnlyWhenThatIsHarmless()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, keptAlive);
        QFETCH(int, arrivals);
        LossyServer server;
        APIClient client(server.url(), std::make_shared<URLSessionTransport>());
        if (keptAlive) {
            QVERIFY(!failureOf(client.get<JSONValue>("/warm")));
            QVERIFY(!failureOf(send(client, method, "/fine")));
        }

        const std::optional<APIError> failure = failureOf(send(client, method, "/lost-once"));
        QCOMPARE(server.count("/lost-once"), arrivals);
        if (arrivals == 1)
            QCOMPARE(failure, APIError::network());
        else
            QCOMPARE(failure, std::nullopt);

        // Lost each time: it fails as no reply, after at most the one harmless repetition.
        QCOMPARE(failureOf(send(client, method, "/lost")), APIError::network());
        QCOMPARE(server.count("/lost"), arrivals);

        const LossyServer::Arrival first = server.arrivals.at(server.arrivals.size() - arrivals);
        QCOMPARE(first.method, method);
        QCOMPARE(first.body, method == "GET" || method == "DELETE" ? QByteArray() : QByteArray(R"({"emoji":"🎉"})"));
        // What must not be repeated never goes out on a connection that served a request before,
        // which the server may be closing just then.
        if (arrivals == 1) {
            for (const LossyServer::Arrival &arrival : std::as_const(server.arrivals))
                if (arrival.path != first.path)
                    QVERIFY(arrival.connection != first.connection);
        }
    }
};

IVRA_TEST(TestURLSessionTransport)
#include "tst_urlsessiontransport.moc"

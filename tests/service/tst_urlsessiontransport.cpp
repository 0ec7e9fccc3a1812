/*
 * Checks how the client and URLSessionTransport handle large bodies and lost replies, with two
 * small HTTP servers that run on the event loop of the test itself. StreamServer hashes uploads as
 * they come and holds back half of a download, which tells streaming from collecting in memory.
 * LossyServer drops connections and records what arrived on which, which tells a repeated request
 * from a single one. Both work only while the test waits for a task, so server state can be read
 * without locks between waits. The look at open files goes through /proc and needs Linux.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include "service/APIClient.h"
#include "service/URLSessionTransport.h"
#include "support/Files.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// A small HTTP/1.1 server on loopback that loses replies on purpose: a request to a path starting
// with "/lost" is read and its connection closed without a word, the first time only for
// "/lost-once". Every request that arrives is recorded with the connection it came on.
class LossyServer : public QObject {
public:
    // Connections are numbered from 1 in the order they were accepted, and the path is kept
    // without its "/api/v1".
    struct Arrival {
        int connection;
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };

    LossyServer()
    {
        // A failed check marks the test as failed and returns from the constructor, so the server
        // then accepts nothing.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket, ++m_connections);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_server.serverPort())); }
    QList<Arrival> arrivals;

    // Compares the whole path, so "/lost" does not count the requests to "/lost-once".
    int count(const QByteArray &path) const
    {
        return int(std::count_if(arrivals.cbegin(), arrivals.cend(), [&path](const Arrival &a) { return a.path == path; }));
    }

private:
    void serve(QTcpSocket *socket, int connection)
    {
        socket->setParent(this);
        // Shared by the copies of the lambda and freed with the connection; it keeps what has come
        // of a request between two reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection, buffer] {
            buffer->append(socket->readAll());
            // One read may hold several requests, or part of one. The loop answers the complete
            // ones and ends when the socket has been aborted or is closing.
            while (socket->state() == QAbstractSocket::ConnectedState) {
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                // Stays 0 for a request without the header, such as a GET, which is then complete
                // at the end of its head.
                qsizetype length = 0;
                bool close = false;
                for (const QByteArray &line : lines) {
                    const QByteArray lower = line.trimmed().toLower();
                    if (lower.startsWith("content-length:"))
                        length = lower.mid(15).trimmed().toLongLong();
                    close = close || lower == "connection: close";
                }
                // The body is not all here yet. Nothing has been taken from the buffer, so the
                // next read starts again from the same head.
                if (buffer->size() < end + 4 + length)
                    return;
                const QList<QByteArray> request = lines.first().trimmed().split(' ');
                Arrival arrival {connection, request.value(0), request.value(1).mid(qsizetype(strlen("/api/v1"))),
                                 buffer->mid(end + 4, length)};
                buffer->remove(0, end + 4 + length);
                arrivals.append(arrival);
                // The request was recorded just before, so a count of 1 means this is the first to
                // "/lost-once". The next one finds 2 and gets a reply.
                if (arrival.path == "/lost" || (arrival.path == "/lost-once" && count("/lost-once") == 1)) {
                    socket->abort();
                    return;
                }
                // The length of 13 is that of the body {"data":null} written below; the two have
                // to change together.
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

// A loopback server that keeps no body: an upload is hashed as it arrives, and the body of a GET
// goes out in two halves with a pause between them that lasts until `goOn` says so (or 10 s).
// Every request comes on a connection of its own.
class StreamServer : public QObject {
public:
    // Works like the constructor above but numbers no connections: each reply closes its own.
    StreamServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_server.serverPort())); }

    // The hash, the announced length and the byte count run on for the life of the server and are
    // not reset, so one server can check one upload.
    QCryptographicHash hash {QCryptographicHash::Sha256};
    qint64 contentLength = -1;
    qint64 bodyBytes = 0;
    // Called with the total received so far, after each piece and before a reply is written, so a
    // test can act in the middle of an upload.
    std::function<void(qint64 bodyBytes)> onBody;
    QByteArray download;
    // Asked every 10 ms during the pause; when it is not set, the second half follows at the first
    // tick.
    std::function<bool()> goOn;
    // Set when the 10 s limit ended the pause, not goOn.
    bool heldTooLong = false;

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        auto head = std::make_shared<QByteArray>();
        auto method = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, head, method] {
            // An empty method means the head is not complete yet. Once it is known, what arrives
            // is body and goes to take() without being kept.
            if (method->isEmpty()) {
                head->append(socket->readAll());
                const qsizetype end = head->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> lines = head->left(end).split('\n');
                *method = lines.first().split(' ').value(0);
                const QByteArray path = lines.first().split(' ').value(1);
                for (const QByteArray &line : lines)
                    if (line.trimmed().toLower().startsWith("content-length:"))
                        contentLength = line.trimmed().mid(15).trimmed().toLongLong();
                if (*method == "GET") {
                    sendDownload(socket, path.endsWith("/missing"));
                    return;
                }
                // The read that completed the head may already hold the start of the body. An
                // empty piece is passed on too, so an upload of length 0 gets its reply.
                take(socket, head->mid(end + 4));
            } else {
                take(socket, socket->readAll());
            }
        });
    }

    void take(QTcpSocket *socket, const QByteArray &piece)
    {
        hash.addData(piece);
        bodyBytes += piece.size();
        if (onBody)
            onBody(bodyBytes);
        // Further pieces are still to come; the reply goes out with the last one.
        if (bodyBytes < contentLength)
            return;
        const QByteArray body = R"({"data":{"size":)" + QByteArray::number(bodyBytes) + "}}";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    void sendDownload(QTcpSocket *socket, bool missing)
    {
        if (missing) {
            const QByteArray body = R"({"error":{"code":"NOT_FOUND","message":"No such file."}})";
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
            return;
        }
        // For the 16 MiB of the download test this is 8 MiB. When the size is odd, the second half
        // is the longer one.
        const qsizetype half = download.size() / 2;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(download.size()) + "\r\n\r\n");
        socket->write(download.left(half));
        // As a child of the socket the timer goes when the connection does, so it cannot write to
        // a deleted socket.
        auto *wait = new QTimer(socket);
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        connect(wait, &QTimer::timeout, socket, [this, socket, wait, started, half] {
            // After the limit the rest is sent anyway. A client that collects the body in memory
            // then fails on heldTooLong and does not hang the test.
            const bool late = started->elapsed() > 10000;
            if (!late && goOn && !goOn())
                return;
            heldTooLong = late;
            wait->stop();
            socket->write(download.mid(half));
            socket->disconnectFromHost();
        });
        wait->start(10);
    }

    QTcpServer m_server;
};

// The bytes of files open in this process whose path lies in `folder`, a file being written
// through a save file included (a file without a name yet shows as "<folder>/#<n> (deleted)").
qint64 openBytesIn(const QString &folder)
{
    qint64 bytes = 0;
    // Each entry is a link named after an open descriptor. QDir::System is needed to list links
    // whose target has no name in the file system any more, like the "(deleted)" ones, which Qt
    // would otherwise leave out.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = fds.filePath(fd);
        // The slash keeps out a neighbour whose name merely begins the same, as /tmp/ab does for
        // /tmp/a.
        if (!QFile::symLinkTarget(path).startsWith(folder + QLatin1Char('/')))
            continue;
        struct stat status {};
        // stat() follows the link to the open file itself, so it works for a file without a name
        // and gives the size written so far. Directories and sockets are skipped.
        if (::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode))
            bytes += status.st_size;
    }
    return bytes;
}

// The seed is fixed, so each run gets the same bytes. The size has to be a multiple of 4, as the
// buffer is filled in whole 32-bit numbers: 32 MiB takes 8388608 of them.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(18);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Unlike an empty error, nullopt says plainly that the task succeeded. Despite the name an error
// reply from the server is returned as well, such as the 404 of the download test.
std::optional<APIError> transportFailureOf(QCoro::Task<JSONValue> task)
{
    try {
        TestSupport::awaitTask(task);
    } catch (const APIError &error) {
        return error;
    }
    return std::nullopt;
}

std::optional<APIError> transportFailureOf(QCoro::Task<> task)
{
    try {
        TestSupport::awaitTask(task);
    } catch (const APIError &error) {
        return error;
    }
    return std::nullopt;
}

// GET and DELETE go without a body, and a method not named here is sent as DELETE. The emoji makes
// the body non-ASCII, so its bytes on the wire show the encoding.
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
    void fileUploadsAreReadAsTheyAreSent_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("POST, sent once") << QByteArray("POST");
        QTest::newRow("PUT") << QByteArray("PUT");
    }

    // The file's end is changed on the disk once the server has the first megabyte: a client that
    // read the file ahead of sending it would send the old end.
    void fileUploadsAreReadAsTheyAreSent()
    {
        QFETCH(QByteArray, method);
        // The client must not have read the last megabyte when the server has the first. That
        // leaves 31 MiB between them, far more than the socket buffers are expected to hold.
        constexpr qsizetype size = 32 * 1024 * 1024;
        constexpr qsizetype tail = 1024 * 1024;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.bin"));
        QByteArray bytes = noise(size);
        TestSupport::writeText(path, bytes);
        // Changes the copy in memory only, after the file was written. It is now what the server
        // should receive: 31 MiB of noise and 1 MiB of 'Z'.
        bytes.replace(size - tail, tail, QByteArray(tail, 'Z'));

        StreamServer server;
        bool changed = false;
        server.onBody = [&](qint64 received) {
            // The file is changed once, at the first call that reports a full megabyte.
            if (changed || received < tail)
                return;
            changed = true;
            QFile file(path);
            // ReadWrite keeps the content, where WriteOnly alone would cut the file to nothing.
            // The file is closed as the lambda returns, so the new end is visible before the next
            // piece is taken.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(size - tail));
            QCOMPARE(file.write(QByteArray(tail, 'Z')), tail);
        };
        APIClient client(server.url(), std::make_shared<URLSessionTransport>());
        QList<std::pair<qint64, qint64>> progress;
        auto upload = client.uploadFile<JSONValue>(
            "/documents/files", path, "application/octet-stream", {{"name", "big.bin"}}, method,
            [&progress](qint64 done, qint64 total) { progress.append({done, total}); });
        QCOMPARE(transportFailureOf(std::move(upload)), std::nullopt);

        QVERIFY(changed);
        QCOMPARE(server.contentLength, size);
        QCOMPARE(server.bodyBytes, size);
        QCOMPARE(server.hash.result(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        QVERIFY(!progress.isEmpty());
        // The last report has to reach the full size, with a total equal to the file's length.
        QCOMPARE(progress.last(), (std::pair<qint64, qint64>(size, size)));
    }

    // The server holds back the second half until the first is on the disk: a client that kept
    // the body in memory until the end would never get there.
    void downloadsReachTheDiskAsTheyArrive()
    {
        constexpr qsizetype size = 16 * 1024 * 1024;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("big.bin"));
        // An older file is in place, so the download has to replace it, not just create one.
        TestSupport::writeText(target, "old");
        StreamServer server;
        server.download = noise(size);
        // The links under /proc show resolved paths, while the temporary folder may be reached
        // through a symbolic link. Without this the prefix would not match and no open file would
        // be found.
        const QString folder = QDir(dir.path()).canonicalPath();
        // Asks for 4 of the 8 MiB sent so far, which leaves room for what is still in buffers on
        // the way. It can see the client's files because client and server share this process.
        server.goOn = [&folder] { return openBytesIn(folder) >= 4 * 1024 * 1024; };
        APIClient client(server.url(), std::make_shared<URLSessionTransport>());
        QList<std::pair<qint64, qint64>> progress;

        QCOMPARE(transportFailureOf(client.download(client.url("/api/v1/documents/files/d1/download"), target,
                                           [&progress](qint64 done, qint64 total) { progress.append({done, total}); })),
                 std::nullopt);
        QVERIFY(!server.heldTooLong);
        QVERIFY(TestSupport::contents(target) == server.download);
        // More than two reports show that progress was told along the way, not just at the start
        // and the end.
        QVERIFY(progress.size() > 2);
        for (const auto &[done, total] : std::as_const(progress))
            QCOMPARE(total, size);
        QCOMPARE(progress.last().first, size);

        // An error reply keeps its message, and the file stays as it was.
        const std::optional<APIError> missing = transportFailureOf(client.download(client.url("/missing"), target));
        QCOMPARE(missing, APIError(404, "NOT_FOUND", "No such file."));
        QVERIFY(TestSupport::contents(target) == server.download);
        // The failed download leaves no partly written file beside the target.
        QCOMPARE(TestSupport::entries(dir.path()), QStringList {QStringLiteral("big.bin")});
    }

    // The number is how often the server should see the request: 2 where it is sent again, 1 where
    // it must not be.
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
        // Two answered requests, the second with the method under test, leave a connection the
        // server has kept open. The lost request then has the chance to go out on it.
        if (keptAlive) {
            QVERIFY(!transportFailureOf(client.get<JSONValue>("/warm")));
            QVERIFY(!transportFailureOf(send(client, method, "/fine")));
        }

        const std::optional<APIError> failure = transportFailureOf(send(client, method, "/lost-once"));
        QCOMPARE(server.count("/lost-once"), arrivals);
        // One arrival means nobody got an answer, so the caller sees a network error. With two,
        // the second was answered and the loss stays hidden.
        if (arrivals == 1)
            QCOMPARE(failure, APIError::network());
        else
            QCOMPARE(failure, std::nullopt);

        // Lost each time: it fails as no reply, after at most the one harmless repetition.
        QCOMPARE(transportFailureOf(send(client, method, "/lost")), APIError::network());
        QCOMPARE(server.count("/lost"), arrivals);

        // The requests to "/lost" came last, so this is the first of them. For a GET with a kept
        // connection there are six arrivals: warm, fine, lost-once twice and lost twice; 6 - 2 = 4
        // is the first "/lost".
        const LossyServer::Arrival first = server.arrivals.at(server.arrivals.size() - arrivals);
        QCOMPARE(first.method, method);
        QCOMPARE(first.body, method == "GET" || method == "DELETE" ? QByteArray() : QByteArray(R"({"emoji":"🎉"})"));
        // What must not be repeated never goes out on a connection that served a request before,
        // which the server may be closing just then.
        if (arrivals == 1) {
            // Compares the lost request with those to the other paths, "/lost-once" included: none
            // of them may have used its connection.
            for (const LossyServer::Arrival &arrival : std::as_const(server.arrivals))
                if (arrival.path != first.path)
                    QVERIFY(arrival.connection != first.connection);
        }
    }
};

IVRA_TEST(TestURLSessionTransport)
#include "tst_urlsessiontransport.moc"

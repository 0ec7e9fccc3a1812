/*
 * Checks that the development server used by other tests starts, answers and goes away again. One
 * test runs it in this process and stops it in the regular way. The other starts it through a
 * separate launcher program, ends that launcher in three ways and expects the server to end with
 * it. The helpers watch the server from outside, by process state and by port, and the former
 * relies on the Linux /proc file system.
 */
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>
#include <csignal>

#include "support/DevServer.h"
#include "support/TestMain.h"

namespace {

// True once the process is gone or only waits to be reaped.
bool processEnded(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    // The leading newline ties the match to the start of the State line. Z is a process that has
    // ended but has not been reaped, X a dead one.
    const QByteArray text = status.readAll();
    return text.contains("\nState:\tZ") || text.contains("\nState:\tX");
}

// Only an active refusal counts. A timeout after two seconds or another socket error gives false,
// as it does not prove that the port is closed.
bool portRefuses(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return !socket.waitForConnected(2000) && socket.error() == QAbstractSocket::ConnectionRefusedError;
}

} // namespace

class TestDevServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsAnswersAndStops()
    {
        DevServer server;
        QVERIFY2(server.start(), qPrintable(server.output()));
        QVERIFY(server.port() > 0);

        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(server.apiUrl().toString() + QStringLiteral("/health"))));
        // Keeps the event loop running while it waits; without that the reply could not make
        // progress.
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(body.value(QStringLiteral("data")).toObject().value(QStringLiteral("status")).toString(),
                 QStringLiteral("ok"));
        delete reply;

        server.stop();
        // The address is asked for again after stop(), so it must still hold the old port for the
        // refusal to mean anything.
        QNetworkReply *after = network.get(QNetworkRequest(QUrl(server.apiUrl().toString() + QStringLiteral("/health"))));
        QTRY_VERIFY(after->isFinished());
        QCOMPARE(after->error(), QNetworkReply::ConnectionRefusedError);
        delete after;
    }

    void serverEndsWithItsLauncher_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("abort") << QStringLiteral("abort");
        QTest::newRow("exit without stopping") << QStringLiteral("exit");
        QTest::newRow("killed") << QStringLiteral("wait");
    }

    void serverEndsWithItsLauncher()
    {
        QFETCH(QString, how);
        QProcess launcher;
        // The launcher's errors go straight to the test's own error output, which leaves standard
        // output for the one line read below.
        launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher.start(QStringLiteral(IVRA_DEVSERVER_LAUNCHER), {how});
        QVERIFY(launcher.waitForStarted(10000));
        // Also stops waiting when the launcher has ended early. The line is then empty, splits
        // into a single part, and the size check fails instead of the full 30 seconds passing.
        QTRY_VERIFY_WITH_TIMEOUT(launcher.canReadLine() || launcher.state() == QProcess::NotRunning, 30000);
        const QList<QByteArray> started = launcher.readLine().trimmed().split(' ');
        QCOMPARE(started.size(), 2);
        const int port = started.at(0).toInt();
        const qint64 pid = started.at(1).toLongLong();
        // Text that is no number converts to 0. That must not reach kill(), where 0 or a negative
        // number addresses process groups.
        QVERIFY(port > 0 && pid > 0);
        QVERIFY(!processEnded(pid));
        // A failing check returns from the function at once, so this guard ends a server that is
        // still running on any way out.
        const auto leftover = qScopeGuard([pid] {
            if (!processEnded(pid))
                ::kill(pid_t(pid), SIGKILL);
        });

        // The port must accept connections now, or the refusal at the end would prove nothing.
        QVERIFY(!portRefuses(port));

        // SIGKILL cannot be caught, so the launcher gets no chance to clean up. In the other two
        // cases a newline on its standard input tells it to go on and end in the way named by its
        // argument.
        if (how == QLatin1String("wait"))
            ::kill(pid_t(launcher.processId()), SIGKILL);
        else
            launcher.write("\n");
        QVERIFY(launcher.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(pid), 10000);
        QVERIFY(portRefuses(port));
    }
};

IVRA_TEST(TestDevServer)
#include "tst_devserver.moc"

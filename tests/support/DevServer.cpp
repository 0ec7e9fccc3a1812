#include "support/DevServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include "support/ChildProcess.h"

DevServer::~DevServer()
{
    stop();
}

bool DevServer::start(const QStringList &extraArgs)
{
    m_process.setWorkingDirectory(QStringLiteral(IVRA_DEVSERVER_DIR));
    // Merging puts error output into output() too, which the launcher prints when a start fails.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The server also stops when the pipe on its standard input closes.
    TestSupport::endWithThisProcess(m_process);
    m_process.start(QStringLiteral(IVRA_NODE),
                    QStringList{QStringLiteral("src/main.js"), QStringLiteral("0"), QStringLiteral("--test-hooks"),
                                QStringLiteral("--exit-with-stdin")}
                        + extraArgs);
    if (!m_process.waitForStarted(10000))
        return false;

    static const QRegularExpression listening(QStringLiteral("listening on (\\d+)"));
    // Generous: a loaded machine (a parallel test run, a sanitizer build) starts node slowly.
    QDeadlineTimer deadline(60000);
    // The pattern is matched against all output so far, since the line may arrive in pieces. A
    // timeout or an ended process breaks the loop with the port still 0.
    while (m_port == 0 && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        m_output += QString::fromUtf8(m_process.readAll());
        if (const auto match = listening.match(m_output); match.hasMatch())
            m_port = match.captured(1).toInt();
    }
    if (m_port == 0)
        return false;

    // The port is open once the line is printed; one health request proves the routes answer.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(apiUrl().toString() + QStringLiteral("/health"))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the wait; isFinished() below then tells a reply from a timeout.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool healthy = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return healthy;
}

void DevServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Allows five seconds for a normal exit before killing.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    m_output += QString::fromUtf8(m_process.readAll());
}

QUrl DevServer::rootUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl DevServer::apiUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_port));
}

// SingleInstance: the lock, the local socket and the one request it carries.
#include "shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The line break ends the request, and the receiver waits for it before it reads.
const QByteArray activateRequest = QByteArrayLiteral("activate\n");

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_name(name)
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::~SingleInstance()
{
    // Closing the descriptor gives up the lock. The lock file stays on disk, since only the lock
    // on it counts, not its presence.
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SingleInstance::socketPath() const
{
    return m_folder + QLatin1Char('/') + m_name + QLatin1String(".socket");
}

// Call it once, early in the launch. On false this object holds neither lock nor server, and the
// caller is expected to end.
bool SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    const QByteArray lockPath = QFile::encodeName(m_folder + QLatin1Char('/') + m_name + QLatin1String(".lock"));
    // O_CLOEXEC keeps the descriptor out of programs started from here; a child that inherited it
    // would hold the lock after this process had ended.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        qWarning("single instance: cannot open %s", lockPath.constData());
    } else if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        askRunningInstance();
        return false;
    }
    m_lock = lock;

    // A socket left behind by a crashed instance is ours to replace now that we hold the lock.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    // The access option takes effect when the socket is created, so it must be set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        qWarning("single instance: cannot listen on %s: %s", qPrintable(socketPath()),
                 qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A request may arrive in pieces; an incomplete line stays buffered until the next
                // readyRead.
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == activateRequest)
                    Q_EMIT activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunningInstance() const
{
    // The running instance may still be starting up and not yet listening.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(500)) {
            socket.write(activateRequest);
            const bool sent = socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            // The first connection settles the result, even when the write does not finish in
            // time; there is no second try.
            return sent;
        }
        QThread::msleep(100);
    }
    qWarning("single instance: the running instance does not answer on %s", qPrintable(socketPath()));
    return false;
}

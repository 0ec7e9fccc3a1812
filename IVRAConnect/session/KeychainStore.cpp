#include "session/KeychainStore.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QMutex>
#include <QThread>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// What a job came to, taken on the keychain thread as it ends.
struct Outcome {
    int error = QKeychain::NoError;
    QByteArray data;
};

QMutex threadGuard;
QThread *runningThread = nullptr;  // under threadGuard

void stopKeychainThread();

// The thread every job runs on. QtKeychain queues its jobs on an object that the first job makes
// in its own thread, so all of them must run on one thread. It stops with the application and
// starts again for the next one.
QThread *keychainThread()
{
    const QMutexLocker lock(&threadGuard);
    if (!runningThread) {
        runningThread = new QThread;
        runningThread->setObjectName(QStringLiteral("keychain"));
    }
    if (!runningThread->isRunning()) {
        runningThread->start();
        qAddPostRoutine(stopKeychainThread);
    }
    return runningThread;
}

// One job on the keychain thread, whose end is taken in the thread that made the call.
class KeychainCall {
    struct State {
        bool done = false;
        bool resuming = false;  // inside the relay's call, resuming the caller
        Outcome outcome;
        std::coroutine_handle<> waiter;
    };

public:
    explicit KeychainCall(QKeychain::Job *job)
    {
        auto carried = std::make_shared<Outcome>();
        QObject::connect(
            job, &QKeychain::Job::finished, job,
            [carried](QKeychain::Job *ended) {
                carried->error = ended->error();
                if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(ended))
                    carried->data = read->binaryData();
            },
            Qt::DirectConnection);
        QObject::connect(
            job, &QKeychain::Job::finished, m_relay,
            [state = m_state, carried] {
                state->outcome = std::move(*carried);
                state->done = true;
                if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, {})) {
                    state->resuming = true;
                    waiter.resume();
                    state->resuming = false;
                }
            },
            Qt::QueuedConnection);
        job->setInsecureFallback(false);
        job->moveToThread(keychainThread());
        QMetaObject::invokeMethod(job, [job] { job->start(); }, Qt::QueuedConnection);
    }

    ~KeychainCall()
    {
        // The caller may end inside the relay's own call, which must not see its object go.
        if (m_state->resuming)
            m_relay->deleteLater();
        else
            delete m_relay;
    }

    KeychainCall(const KeychainCall &) = delete;
    KeychainCall &operator=(const KeychainCall &) = delete;

    // Waits for the job's end. Trivially destructible, as GCC 12 may destroy a co_await operand twice.
    struct Ended {
        State *state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        Outcome await_resume() const { return state->outcome; }
    };
    Ended ended() const { return Ended {m_state.get()}; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
    QObject *m_relay = new QObject;  // in the calling thread
};

// A read started ahead of its caller, taken by the next read of the same item in the same thread.
struct ReadAhead {
    QString key;
    QThread *thread = nullptr;
    std::unique_ptr<KeychainCall> call;
};

QMutex readAheadGuard;
ReadAhead pendingRead;  // under readAheadGuard

QString itemKey(const QString &service, const QString &account)
{
    return service + QChar(0) + account;
}

std::unique_ptr<KeychainCall> takeReadAhead(const QString &key)
{
    const QMutexLocker lock(&readAheadGuard);
    if (pendingRead.key != key || pendingRead.thread != QThread::currentThread())
        return nullptr;
    std::unique_ptr<KeychainCall> call = std::move(pendingRead.call);
    pendingRead = {};
    return call;
}

void stopKeychainThread()
{
    {
        const QMutexLocker lock(&readAheadGuard);
        if (pendingRead.thread == QThread::currentThread())
            pendingRead = {};
    }
    QThread *thread = nullptr;
    {
        const QMutexLocker lock(&threadGuard);
        thread = runningThread;
    }
    if (thread) {
        thread->quit();
        thread->wait();
    }
}

QKeychain::ReadPasswordJob *readJob(const QString &service, const QString &account)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    return job;
}

} // namespace

const char *KeychainStore::name(Status status)
{
    switch (status) {
    case Status::success: return "success";
    case Status::itemNotFound: return "item not found";
    case Status::userCanceled: return "user cancelled";
    case Status::authFailed: return "access denied";
    case Status::notAvailable: return "no keyring service";
    case Status::interactionNotAllowed: return "keyring refused";
    case Status::unimplemented: return "not implemented";
    }
    return "unknown";
}

QString KeychainStore::reason(Status status)
{
    switch (status) {
    case Status::userCanceled: return QStringLiteral("unlocking the keyring was cancelled");
    case Status::authFailed: return QStringLiteral("the keyring refused access");
    case Status::notAvailable: return QStringLiteral("no keyring service is running");
    case Status::interactionNotAllowed: return QStringLiteral("the keyring is locked or not responding");
    case Status::unimplemented: return QStringLiteral("the keyring can't store it");
    case Status::success:
    case Status::itemNotFound: break;
    }
    return QStringLiteral("the keyring failed");
}

KeychainStore::Status SecretServiceKeychain::status(int keychainError)
{
    switch (keychainError) {
    case QKeychain::NoError:
        return Status::success;
    case QKeychain::EntryNotFound:
        return Status::itemNotFound;
    case QKeychain::AccessDeniedByUser:
        return Status::userCanceled;
    case QKeychain::AccessDenied:
        return Status::authFailed;
    case QKeychain::NoBackendAvailable:
        return Status::notAvailable;
    case QKeychain::NotImplemented:
        return Status::unimplemented;
    default:
        // Anything else (a locked collection, a D-Bus failure) is the keychain refusing to help.
        return Status::interactionNotAllowed;
    }
}

void SecretServiceKeychain::readAhead(const QString &service, const QString &account)
{
    auto call = std::make_unique<KeychainCall>(readJob(service, account));
    const QMutexLocker lock(&readAheadGuard);
    pendingRead = ReadAhead {itemKey(service, account), QThread::currentThread(), std::move(call)};
}

QCoro::Task<KeychainStore::ReadResult> SecretServiceKeychain::read(QString service, QString account)
{
    std::unique_ptr<KeychainCall> call = takeReadAhead(itemKey(service, account));
    if (!call)
        call = std::make_unique<KeychainCall>(readJob(service, account));
    const Outcome outcome = co_await call->ended();
    const Status result = status(outcome.error);
    if (result == Status::success)
        co_return ReadResult::found(outcome.data);
    if (result != Status::itemNotFound)
        qWarning("keychain read failed: %s", name(result));
    co_return ReadResult {result, {}};
}

QCoro::Task<KeychainStore::Status> SecretServiceKeychain::write(QString service, QString account, QString,
                                                                QByteArray data)
{
    // A read made ahead of this write no longer tells what is stored.
    takeReadAhead(itemKey(service, account));
    // QtKeychain labels the item itself; it has no way to give one.
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    KeychainCall call(job);
    const Status result = status((co_await call.ended()).error);
    if (result != Status::success)
        qWarning("keychain write failed: %s", name(result));
    co_return result;
}

QCoro::Task<> MemoryKeychain::turn()
{
    if (silent)
        co_await Held {this};
    else if (deferred)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

KeychainStore::Status MemoryKeychain::failure(Call call, Status always) const
{
    if (failing)
        if (const Status status = failing(call); status != Status::success)
            return status;
    return always;
}

void MemoryKeychain::answer()
{
    // Only the calls waiting now: calls made while they answer are held in turn.
    std::deque<std::coroutine_handle<>> held = std::exchange(m_held, {});
    for (const std::coroutine_handle<> call : held)
        call.resume();
}

QCoro::Task<KeychainStore::ReadResult> MemoryKeychain::read(QString service, QString account)
{
    co_await turn();
    ++reads;
    if (const Status status = failure(Call::read, failReads); status != Status::success)
        co_return ReadResult {status, {}};
    const std::optional<Item> found = item(service, account);
    co_return found ? ReadResult::found(found->data) : ReadResult();
}

QCoro::Task<KeychainStore::Status> MemoryKeychain::write(QString service, QString account, QString label,
                                                         QByteArray data)
{
    co_await turn();
    if (const Status status = failure(Call::write, failWrites); status != Status::success)
        co_return status;
    ++writes;
    // As a keychain does: the label is given when the item is made, the data replaced after.
    const QString key = itemKey(service, account);
    auto it = m_items.find(key);
    if (it == m_items.end())
        m_items.insert(key, {label, data});
    else
        it->data = data;
    co_return Status::success;
}

std::optional<MemoryKeychain::Item> MemoryKeychain::item(const QString &service, const QString &account) const
{
    const auto it = m_items.constFind(itemKey(service, account));
    return it == m_items.cend() ? std::nullopt : std::optional<Item>(*it);
}

void MemoryKeychain::setItem(const QString &service, const QString &account, Item item)
{
    m_items.insert(itemKey(service, account), std::move(item));
}

#include "session/KeychainStore.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QLibrary>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// Deleted later: the coroutine resumes inside the job's finished signal.
template <typename Job>
std::shared_ptr<Job> makeJob(const QString &service, const QString &account)
{
    std::shared_ptr<Job> job(new Job(service), [](Job *finished) { finished->deleteLater(); });
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

QString memoryKey(const QString &service, const QString &account)
{
    return service + QChar(0) + account;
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

std::jthread SecretServiceKeychain::preload()
{
    return std::jthread([] {
        // The name and version QtKeychain opens it by, so that its own load finds this one.
        QLibrary library(QStringLiteral("secret-1"), 0);
        if (!library.load())
            qInfo("keychain library not loaded ahead: %s", qUtf8Printable(library.errorString()));
    });
}

QCoro::Task<KeychainStore::ReadResult> SecretServiceKeychain::read(QString service, QString account)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    const Status result = status(job->error());
    if (result == Status::success)
        co_return ReadResult::found(job->binaryData());
    if (result != Status::itemNotFound)
        qWarning("keychain read failed: %s", name(result));
    co_return ReadResult {result, {}};
}

QCoro::Task<KeychainStore::Status> SecretServiceKeychain::write(QString service, QString account, QString,
                                                                QByteArray data)
{
    // QtKeychain labels the item itself; it has no way to give one.
    auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setBinaryData(data);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    const Status result = status(job->error());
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
    const QString key = memoryKey(service, account);
    auto it = m_items.find(key);
    if (it == m_items.end())
        m_items.insert(key, {label, data});
    else
        it->data = data;
    co_return Status::success;
}

std::optional<MemoryKeychain::Item> MemoryKeychain::item(const QString &service, const QString &account) const
{
    const auto it = m_items.constFind(memoryKey(service, account));
    return it == m_items.cend() ? std::nullopt : std::optional<Item>(*it);
}

void MemoryKeychain::setItem(const QString &service, const QString &account, Item item)
{
    m_items.insert(memoryKey(service, account), std::move(item));
}

#include "session/AccountVault.h"

#include <QDebug>

#include "session/KeychainStore.h"

const QString AccountVault::account = QStringLiteral("accounts");
const QString AccountVault::label = QStringLiteral("IVRA Connect");

std::optional<StoredAccount> VaultState::active() const
{
    if (!activeUserId)
        return std::nullopt;
    for (const StoredAccount &stored : accounts)
        if (stored.user.id == *activeUserId)
            return stored;
    return std::nullopt;
}

StoredAccount *VaultState::account(const QString &userId)
{
    for (StoredAccount &stored : accounts)
        if (stored.user.id == userId)
            return &stored;
    return nullptr;
}

namespace {

// A failed read or write in words; without a keyring service neither can ever work, which is
// what the person needs to hear.
APIError keychainFailure(const QString &failed, KeychainStore::Status status)
{
    if (status == KeychainStore::Status::notAvailable)
        return APIError::client(QStringLiteral("No keyring service is running, so IVRA Connect can't keep you signed in."));
    return APIError::client(failed + QStringLiteral(": ") + KeychainStore::reason(status) + QLatin1Char('.'));
}

APIError readFailure(KeychainStore::Status status)
{
    return keychainFailure(QStringLiteral("Couldn't read your sign-in"), status);
}

APIError writeFailure(KeychainStore::Status status)
{
    return keychainFailure(QStringLiteral("Couldn't save your sign-in"), status);
}

VaultState decoded(const KeychainStore::ReadResult &result)
{
    if (!result.isFound())
        return VaultState();
    try {
        return JSON::decode<VaultState>(result.data);
    } catch (const DecodeError &) {
        // Unreadable content counts as nothing stored; the next save replaces it.
        return VaultState();
    }
}

} // namespace

// One load, save or update: what it came to, and whether its caller still waits for it.
struct AccountVault::Call {
    Change outcome;
    bool writing = false;  // past the read: the state in `outcome` is the one being written
    bool settled = false;  // the caller has its outcome; a later answer of the keychain is dropped
    std::coroutine_handle<> waiter;

    // Waits until settled. Trivially destructible, as GCC 12 may destroy a co_await operand twice.
    struct Settled {
        Call *call;
        bool await_ready() const noexcept { return call->settled; }
        void await_suspend(std::coroutine_handle<> handle) { call->waiter = handle; }
        void await_resume() const noexcept { }
    };

    void settle(Change change)
    {
        if (settled)
            return;
        settled = true;
        outcome = std::move(change);
        if (const std::coroutine_handle<> resumed = std::exchange(waiter, {}))
            resumed.resume();
    }
};

AccountVault::AccountVault(QString service, std::shared_ptr<KeychainStore> keychain, std::shared_ptr<Timers> timers)
    : m_core(std::make_shared<Core>(std::move(service), std::move(keychain))),
      m_timers(timers ? std::move(timers) : std::make_shared<SystemTimers>())
{
}

QCoro::Task<VaultState> AccountVault::load()
{
    Change result = co_await perform(Mode::load, {}, {});
    if (result.failure)
        throw *result.failure;
    co_return std::move(result.state);
}

QCoro::Task<> AccountVault::save(VaultState state)
{
    const Change result = co_await perform(Mode::save, std::move(state), {});
    if (result.failure)
        throw *result.failure;
}

QCoro::Task<AccountVault::Change> AccountVault::update(std::function<void(VaultState &)> change)
{
    co_return co_await perform(Mode::update, {}, std::move(change));
}

QCoro::Task<AccountVault::Change> AccountVault::perform(Mode mode, VaultState state,
                                                       std::function<void(VaultState &)> change)
{
    auto call = std::make_shared<Call>();
    run(m_core, call, mode, std::move(state), std::move(change));
    if (!call->settled) {
        // Held here: the vault may be gone by the time the keychain answers.
        const std::shared_ptr<Timers> timers = m_timers;
        const Timers::Id timer = timers->after(answerTime, [call] {
            const QString unanswered = QStringLiteral(": the keychain did not answer.");
            Change given;
            if (call->writing) {
                given.state = call->outcome.state;
                given.failure = APIError::client(QStringLiteral("Couldn't save your sign-in") + unanswered);
            } else {
                given.loaded = false;
                given.failure = APIError::client(QStringLiteral("Couldn't read your sign-in") + unanswered);
            }
            call->settle(std::move(given));
        });
        co_await Call::Settled {call.get()};
        timers->cancel(timer);
    }
    co_return std::move(call->outcome);
}

QCoro::Task<> AccountVault::run(std::shared_ptr<Core> core, std::shared_ptr<Call> call, Mode mode, VaultState state,
                                std::function<void(VaultState &)> change)
{
    const AsyncMutex::Guard guard = co_await core->lock.lock();
    // Given up while an earlier call hung: the keychain is not asked at all.
    if (call->settled)
        co_return;
    if (mode != Mode::save) {
        const KeychainStore::ReadResult result = co_await core->keychain->read(core->service, account);
        // An answer after the caller gave up changes and writes nothing.
        if (call->settled)
            co_return;
        if (result.failed()) {
            call->settle({VaultState(), false, readFailure(result.status)});
            co_return;
        }
        state = decoded(result);
        if (mode == Mode::load) {
            call->settle({std::move(state), true, std::nullopt});
            co_return;
        }
        // The caller still waits, so whatever the change refers to is alive.
        change(state);
        // A change that leaves the stored item as it was is not written again.
        if (result.isFound() && JSON::encode(state) == result.data) {
            call->settle({std::move(state), true, std::nullopt});
            co_return;
        }
    }
    call->writing = true;
    call->outcome.state = state;
    const KeychainStore::Status status = co_await core->keychain->write(core->service, account, label, JSON::encode(state));
    call->settle({std::move(state), true, status == KeychainStore::Status::success ? std::nullopt
                                                                                  : std::optional(writeFailure(status))});
}

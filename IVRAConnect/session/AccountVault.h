// The accounts stored on this computer: every account that signed in, with its tokens and the
// organization last chosen for it, and which one is active. AccountVault keeps them as JSON in
// one keychain item, the only session state that survives a restart.
#pragma once

#include <QCoroTask>
#include <QList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "service/APIError.h"
#include "service/AccountRecords.h"
#include "service/Timers.h"
#include "session/AsyncMutex.h"

class KeychainStore;

struct StoredAccount {
    User user;
    SessionTokens tokens;
    std::optional<QString> organizationId;  // none until an organization was chosen

    static constexpr auto fields = JSON::fields(JSON::required("user", &StoredAccount::user),
                                                JSON::required("tokens", &StoredAccount::tokens),
                                                JSON::optional("organizationId", &StoredAccount::organizationId));
    friend bool operator==(const StoredAccount &, const StoredAccount &) = default;
};

struct VaultState {
    std::optional<QString> activeUserId;
    QList<StoredAccount> accounts;  // the most recent sign-in first

    // The first stored account of the active user; none when there is no such account.
    std::optional<StoredAccount> active() const;
    // The first stored account of `userId`, or null.
    StoredAccount *account(const QString &userId);

    static constexpr auto fields = JSON::fields(JSON::optional("activeUserId", &VaultState::activeUserId),
                                                JSON::required("accounts", &VaultState::accounts));
    friend bool operator==(const VaultState &, const VaultState &) = default;
};

class AccountVault {
public:
    static const QString account;  // "accounts"
    static const QString label;    // "IVRA Connect"
    // How long a keychain call may go unanswered before it counts as failed, the wait behind an
    // earlier call that hangs included. A keychain prompt still open by then is answered too late.
    static constexpr std::chrono::seconds answerTime {5};

    AccountVault(QString service, std::shared_ptr<KeychainStore> keychain, std::shared_ptr<Timers> timers = {});
    AccountVault(const AccountVault &) = delete;
    AccountVault &operator=(const AccountVault &) = delete;

    QString service() const { return m_core->service; }

    // The stored state; the empty state when there is no item or its content is not of this
    // shape. Throws APIError when the keychain cannot be read or does not answer: that is not
    // "nothing stored".
    QCoro::Task<VaultState> load();
    // Writes the state; throws APIError "Couldn't save your sign-in: <reason>." when the keychain
    // refuses it (or, without a keyring service, says that none runs), and the item keeps its
    // previous content.
    QCoro::Task<> save(VaultState state);

    struct Change {
        VaultState state;                 // the state as changed, written or not
        bool loaded = true;               // false: it could not be read, so nothing was changed or written
        std::optional<APIError> failure;  // why it was not read or not written
    };
    // Load, change and save as one step: no other load or save of this vault comes in between,
    // so a change saved meanwhile (refreshed tokens) is never overwritten by an older copy. A
    // state that could not be read is never changed or written.
    QCoro::Task<Change> update(std::function<void(VaultState &)> change);

    // Held by each load and save, and across each update.
    AsyncMutex &lock() { return m_core->lock; }

private:
    enum class Mode { load, save, update };
    struct Core {
        QString service;
        std::shared_ptr<KeychainStore> keychain;
        AsyncMutex lock;
    };
    struct Call;

    QCoro::Task<Change> perform(Mode mode, VaultState state, std::function<void(VaultState &)> change);
    // The keychain work of one call; it may outlive the call (and the vault) when the keychain
    // answers after the caller has given up.
    static QCoro::Task<> run(std::shared_ptr<Core> core, std::shared_ptr<Call> call, Mode mode, VaultState state,
                             std::function<void(VaultState &)> change);

    const std::shared_ptr<Core> m_core;
    const std::shared_ptr<Timers> m_timers;
};

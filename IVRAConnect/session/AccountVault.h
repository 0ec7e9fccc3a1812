// The accounts stored on this computer: every account that signed in, with its tokens and the
// organization last chosen for it, and which one is active. AccountVault keeps them as JSON in
// one keychain item, the only session state that survives a restart.
#pragma once

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "service/APIError.h"
#include "service/AccountRecords.h"
#include "session/AsyncMutex.h"

class KeychainStore;

struct StoredAccount {
    User user;
    SessionTokens tokens;
    std::optional<QString> organizationId;  // none until an organization was chosen

    static StoredAccount fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const StoredAccount &, const StoredAccount &) = default;
};

struct VaultState {
    std::optional<QString> activeUserId;
    QList<StoredAccount> accounts;  // the most recent sign-in first

    // The first stored account of the active user; none when there is no such account.
    std::optional<StoredAccount> active() const;
    // The first stored account of `userId`, or null.
    StoredAccount *account(const QString &userId);

    static VaultState fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const VaultState &, const VaultState &) = default;
};

class AccountVault {
public:
    static const QString account;  // "accounts"
    static const QString label;    // "IVRA Connect"

    AccountVault(QString service, std::shared_ptr<KeychainStore> keychain);
    AccountVault(const AccountVault &) = delete;
    AccountVault &operator=(const AccountVault &) = delete;

    QString service() const { return m_service; }

    // The stored state; the empty state when the item is missing, unreadable or not of this shape.
    QCoro::Task<VaultState> load();
    // Writes the state; throws APIError "Couldn't save your sign-in (<status>)." when the keychain
    // refuses it, and the item keeps its previous content.
    QCoro::Task<> save(VaultState state);

    struct Change {
        VaultState state;               // the state as changed, written or not
        std::optional<APIError> failure;  // why it was not written
    };
    // Load, change and save as one step: no other load or save of this vault comes in between,
    // so a change saved meanwhile (refreshed tokens) is never overwritten by an older copy.
    QCoro::Task<Change> update(std::function<void(VaultState &)> change);

    // Held by each load and save, and across each update.
    AsyncMutex &lock() { return m_lock; }

private:
    QCoro::Task<VaultState> read();
    QCoro::Task<std::optional<APIError>> write(const VaultState &state);

    const QString m_service;
    const std::shared_ptr<KeychainStore> m_keychain;
    AsyncMutex m_lock;
};

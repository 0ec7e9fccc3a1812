#include "session/AccountVault.h"

#include <QDebug>

#include "session/KeychainStore.h"

const QString AccountVault::account = QStringLiteral("accounts");
const QString AccountVault::label = QStringLiteral("IVRA Connect");

StoredAccount StoredAccount::fromJson(const JsonObject &json)
{
    return {json.required<User>("user"), json.required<SessionTokens>("tokens"),
            json.optional<QString>("organizationId")};
}

QJsonObject StoredAccount::toJson() const
{
    return JsonWriter().set("user", user).set("tokens", tokens).set("organizationId", organizationId).object();
}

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

VaultState VaultState::fromJson(const JsonObject &json)
{
    return {json.optional<QString>("activeUserId"), json.required<QList<StoredAccount>>("accounts")};
}

QJsonObject VaultState::toJson() const
{
    return JsonWriter().set("activeUserId", activeUserId).set("accounts", accounts).object();
}

AccountVault::AccountVault(QString service, std::shared_ptr<KeychainStore> keychain)
    : m_service(std::move(service)), m_keychain(std::move(keychain))
{
}

QCoro::Task<VaultState> AccountVault::load()
{
    AsyncMutex::Guard guard = co_await m_lock.lock();
    co_return co_await read();
}

QCoro::Task<> AccountVault::save(VaultState state)
{
    AsyncMutex::Guard guard = co_await m_lock.lock();
    const std::optional<APIError> failure = co_await write(state);
    if (failure)
        throw *failure;
}

QCoro::Task<AccountVault::Change> AccountVault::update(std::function<void(VaultState &)> change)
{
    AsyncMutex::Guard guard = co_await m_lock.lock();
    Change result;
    result.state = co_await read();
    change(result.state);
    result.failure = co_await write(result.state);
    co_return result;
}

QCoro::Task<VaultState> AccountVault::read()
{
    const std::optional<QByteArray> data = co_await m_keychain->read(m_service, account);
    if (!data)
        co_return VaultState();
    try {
        co_return JSON::decode<VaultState>(*data);
    } catch (const DecodeError &) {
        // Unreadable content counts as nothing stored; the next save replaces it.
        co_return VaultState();
    }
}

QCoro::Task<std::optional<APIError>> AccountVault::write(const VaultState &state)
{
    const QByteArray data = JSON::encode(state);
    const int status = co_await m_keychain->write(m_service, account, label, data);
    if (status == KeychainStore::success)
        co_return std::nullopt;
    co_return APIError::client(QStringLiteral("Couldn't save your sign-in (%1).").arg(status));
}

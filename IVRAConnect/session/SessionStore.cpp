#include "session/SessionStore.h"

#include <QDebug>

#include "service/APIClient.h"

SessionStore::SessionStore(APIClient *api, AccountVault *vault, QObject *parent)
    : QObject(parent), m_api(api), m_vault(vault)
{
}

SessionStore::~SessionStore() = default;

bool SessionStore::isUsable(const Organization &organization)
{
    return !organization.status || *organization.status == QLatin1StringView("active");
}

void SessionStore::setAddingAccount(bool adding)
{
    if (m_addingAccount == adding)
        return;
    m_addingAccount = adding;
    Q_EMIT addingAccountChanged();
}

QCoro::Task<> SessionStore::restore()
{
    const VaultState state = co_await m_vault->load();
    std::optional<StoredAccount> candidate = state.active();
    if (!candidate && !state.accounts.isEmpty())
        candidate = state.accounts.first();
    if (!candidate) {
        ++m_generation;
        setPhase(Phase::signedOut);
        co_return;
    }
    co_await activate(*candidate);
}

QCoro::Task<> SessionStore::reload()
{
    const VaultState state = co_await m_vault->load();
    const std::optional<StoredAccount> active = state.active();
    if (!active) {
        ++m_generation;
        setPhase(Phase::signedOut);
        co_return;
    }
    co_await activate(*active);
}

QCoro::Task<> SessionStore::selectOrganization(QString organizationId)
{
    if (!m_user)
        co_return;
    const QString userId = m_user->id;
    std::function<void(VaultState &)> choose = [&](VaultState &state) {
        if (StoredAccount *stored = state.account(userId))
            stored->organizationId = organizationId;
    };
    ignoreFailure(co_await m_vault->update(std::move(choose)));
    co_await reload();
}

QCoro::Task<> SessionStore::signIn(QString email, QString password)
{
    const JSONValue body = JSONValue::Object {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    // Without the current account's session: adding an account must not show the server who
    // else is signed in here.
    const AuthResult result = co_await m_api->postWithoutSession<AuthResult>(QStringLiteral("/auth/login"), body);
    if (!result.tokens)
        throw APIError::client(QStringLiteral("The server did not return a session."));

    StoredAccount account {result.user, *result.tokens, std::nullopt};
    std::function<void(VaultState &)> store = [&](VaultState &state) {
        // Signing in again keeps the organization chosen before and moves the account first.
        if (const StoredAccount *earlier = state.account(account.user.id))
            account.organizationId = earlier->organizationId;
        state.accounts.removeIf([&](const StoredAccount &stored) { return stored.user.id == account.user.id; });
        state.accounts.prepend(account);
        state.activeUserId = account.user.id;
    };
    const AccountVault::Change change = co_await m_vault->update(std::move(store));
    if (change.failure)
        throw *change.failure;

    setAddingAccount(false);
    co_await activate(account);
}

QCoro::Task<> SessionStore::signOut()
{
    try {
        co_await m_api->post<JSONValue>(QStringLiteral("/auth/logout"), JSONValue::Object {}, true);
    } catch (...) {
        // Signing out never fails: the account is forgotten here whatever the server says.
    }
    co_await forgetActive();
}

QCoro::Task<> SessionStore::switchAccount(QString userId)
{
    VaultState state = co_await m_vault->load();
    const StoredAccount *target = state.account(userId);
    if (!target)
        co_return;
    const StoredAccount account = *target;
    std::function<void(VaultState &)> makeActive = [&](VaultState &stored) { stored.activeUserId = userId; };
    ignoreFailure(co_await m_vault->update(std::move(makeActive)));
    co_await activate(account);
}

QCoro::Task<> SessionStore::activate(StoredAccount account)
{
    const quint64 generation = ++m_generation;
    const QString userId = account.user.id;

    m_api->use(account.tokens, std::nullopt);
    AccountVault *vault = m_vault;
    m_api->onTokensChanged([vault, userId](SessionTokens tokens) { return saveRefreshedTokens(vault, userId, tokens); });
    QPointer<SessionStore> self(this);
    m_api->onSessionExpired([self, userId] { return reportExpiry(self, userId); });

    setUser(account.user);
    setContext(std::nullopt);
    setPhase(Phase::restoring);
    co_await refreshAccountList();
    if (generation != m_generation)
        co_return;

    Me me;
    QList<Organization> organizations;
    try {
        me = co_await m_api->get<Me>(QStringLiteral("/me"), {}, true);
        organizations = co_await m_api->get<QList<Organization>>(QStringLiteral("/organizations"), {}, true);
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const APIError &error) {
        activationFailed(generation, userId, error.status, error.message);
        co_return;
    } catch (const std::exception &error) {
        activationFailed(generation, userId, 0, QString::fromUtf8(error.what()));
        co_return;
    }
    if (!current(generation, userId))
        co_return;

    setOrganizations(organizations);
    VaultState state;
    if (me.user.id == userId) {
        setUser(me.user);
        std::function<void(VaultState &)> renew = [&](VaultState &stored) {
            if (StoredAccount *entry = stored.account(userId))
                entry->user = me.user;
        };
        const AccountVault::Change change = co_await m_vault->update(std::move(renew));
        ignoreFailure(change);
        state = change.state;
    } else {
        state = co_await m_vault->load();
    }
    if (!current(generation, userId))
        co_return;
    showAccounts(state);

    // The stored organization while it is usable; else the only usable one; else ask.
    const std::optional<StoredAccount> active = state.active();
    const std::optional<QString> storedId = active ? active->organizationId : std::nullopt;
    QList<Organization> usable;
    for (const Organization &organization : organizations)
        if (isUsable(organization))
            usable.append(organization);
    std::optional<QString> chosen;
    for (const Organization &organization : usable)
        if (storedId && organization.id == *storedId) {
            chosen = organization.id;
            break;
        }
    if (!chosen && usable.size() == 1)
        chosen = usable.first().id;
    if (!chosen) {
        setContext(std::nullopt);
        setPhase(Phase::choosingOrganization);
        co_return;
    }

    m_api->use(chosen);
    if (storedId != chosen) {
        std::function<void(VaultState &)> remember = [&](VaultState &stored) {
            if (StoredAccount *entry = stored.account(userId))
                entry->organizationId = chosen;
        };
        ignoreFailure(co_await m_vault->update(std::move(remember)));
        if (!current(generation, userId))
            co_return;
    }

    std::optional<OrganizationContext> context;
    try {
        context = co_await m_api->get<std::optional<OrganizationContext>>(QStringLiteral("/organizations/current"));
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const APIError &error) {
        activationFailed(generation, userId, error.status, error.message);
        co_return;
    } catch (const std::exception &error) {
        activationFailed(generation, userId, 0, QString::fromUtf8(error.what()));
        co_return;
    }
    if (!current(generation, userId))
        co_return;
    setContext(context);
    setPhase(Phase::ready);
}

bool SessionStore::current(quint64 generation, const QString &userId) const
{
    return generation == m_generation && m_user && m_user->id == userId;
}

void SessionStore::activationFailed(quint64 generation, const QString &userId, int status, const QString &message)
{
    // A 401 that dropped the tokens is an expired session: its handling decides what follows.
    // Any other failure, a 401 after a refresh that succeeded included, is shown.
    if (status == 401 && !m_api->currentTokens())
        return;
    if (!current(generation, userId))
        return;
    setPhase(Phase::unavailableWith(message));
}

QCoro::Task<> SessionStore::refreshAccountList()
{
    const VaultState state = co_await m_vault->load();
    showAccounts(state);
}

void SessionStore::showAccounts(const VaultState &state)
{
    QList<User> users;
    for (const StoredAccount &stored : state.accounts)
        if (state.activeUserId && stored.user.id == *state.activeUserId)
            users.append(stored.user);
    for (const StoredAccount &stored : state.accounts)
        if (!state.activeUserId || stored.user.id != *state.activeUserId)
            users.append(stored.user);
    setAccounts(users);
}

QCoro::Task<> SessionStore::sessionExpired(QString userId)
{
    bool forget = m_user && m_user->id == userId;
    if (!m_user || m_user->id != userId) {
        // An expiry of an account that is no longer current leaves that account stored.
        const VaultState state = co_await m_vault->load();
        forget = !m_user && state.activeUserId == userId;
    }
    if (!forget)
        co_return;
    const std::optional<StoredAccount> next = co_await forgetCurrent();
    // Not awaited: the client's refresh that reported the expiry is still running, and a 401
    // met while the next account is activated would wait for it.
    goOnWith(next);
}

QCoro::Task<> SessionStore::forgetActive()
{
    const std::optional<StoredAccount> next = co_await forgetCurrent();
    co_await goOnWith(next);
}

QCoro::Task<std::optional<StoredAccount>> SessionStore::forgetCurrent()
{
    const std::optional<QString> userId = m_user ? std::optional<QString>(m_user->id) : std::nullopt;
    // The user goes first, before any wait: running activations stop, and a repeated expiry
    // report finds nobody left to forget.
    ++m_generation;
    setUser(std::nullopt);
    setContext(std::nullopt);
    std::function<void(VaultState &)> forget = [&](VaultState &state) {
        const std::optional<QString> forgotten = userId ? userId : state.activeUserId;
        if (forgotten)
            state.accounts.removeIf([&](const StoredAccount &stored) { return stored.user.id == *forgotten; });
        state.activeUserId = state.accounts.isEmpty() ? std::nullopt
                                                      : std::optional<QString>(state.accounts.first().user.id);
    };
    const AccountVault::Change change = co_await m_vault->update(std::move(forget));
    ignoreFailure(change);
    co_return change.state.active();
}

QCoro::Task<> SessionStore::goOnWith(std::optional<StoredAccount> next)
{
    if (next) {
        co_await activate(*next);
        co_return;
    }
    ++m_generation;
    m_api->use(std::nullopt, std::nullopt);
    setAccounts({});
    setPhase(Phase::signedOut);
}

void SessionStore::ignoreFailure(const AccountVault::Change &change)
{
    if (change.failure)
        qWarning("stored accounts not saved: %s", qUtf8Printable(change.failure->message));
}

QCoro::Task<> SessionStore::saveRefreshedTokens(AccountVault *vault, QString userId, SessionTokens tokens)
{
    std::function<void(VaultState &)> replace = [&](VaultState &state) {
        if (StoredAccount *stored = state.account(userId))
            stored->tokens = tokens;
    };
    ignoreFailure(co_await vault->update(std::move(replace)));
}

QCoro::Task<> SessionStore::reportExpiry(QPointer<SessionStore> store, QString userId)
{
    if (store)
        co_await store->sessionExpired(userId);
}

void SessionStore::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SessionStore::setUser(const std::optional<User> &user)
{
    if (m_user == user)
        return;
    m_user = user;
    Q_EMIT userChanged();
}

void SessionStore::setOrganizations(const QList<Organization> &organizations)
{
    if (m_organizations == organizations)
        return;
    m_organizations = organizations;
    Q_EMIT organizationsChanged();
}

void SessionStore::setContext(const std::optional<OrganizationContext> &context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

void SessionStore::setAccounts(const QList<User> &accounts)
{
    if (m_accounts == accounts)
        return;
    m_accounts = accounts;
    Q_EMIT accountsChanged();
}

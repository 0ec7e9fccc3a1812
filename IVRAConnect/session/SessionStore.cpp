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

void SessionStore::setSigningOut(bool signingOut)
{
    if (m_signingOut == signingOut)
        return;
    m_signingOut = signingOut;
    Q_EMIT signingOutChanged();
}

QCoro::Task<> SessionStore::restore()
{
    co_await start(true);
}

QCoro::Task<> SessionStore::reload()
{
    co_await start(false);
}

QCoro::Task<> SessionStore::start(bool anyAccount)
{
    const QPointer<SessionStore> self(this);
    const quint64 generation = m_generation;
    VaultState state;
    try {
        state = co_await m_vault->load();
    } catch (const APIError &error) {
        // Not "nothing stored": signing out would hide the stored accounts. Try again reads anew.
        if (self && generation == m_generation) {
            ++m_generation;
            setPhase(Phase::unavailableWith(error.message));
        }
        co_return;
    }
    // Another activation or a forgetting has begun while the keychain answered: it decides.
    if (!self || generation != m_generation)
        co_return;
    std::optional<StoredAccount> candidate = state.active();
    if (!candidate && anyAccount && !state.accounts.isEmpty())
        candidate = state.accounts.first();
    if (!candidate) {
        ++m_generation;
        setPhase(Phase::signedOut);
        co_return;
    }
    StoredAccount account = *candidate;
    std::optional<VaultState> stored = std::move(state);
    co_await activate(std::move(account), std::move(stored));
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
    const QPointer<SessionStore> self(this);
    ignoreFailure(co_await m_vault->update(std::move(choose)));
    if (self)
        co_await reload();
}

QCoro::Task<> SessionStore::signIn(QString email, QString password)
{
    const JSONValue body = JSONValue::Object {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    // Without the current account's session: adding an account must not show the server who
    // else is signed in here.
    const QPointer<SessionStore> self(this);
    const AuthResult result = co_await m_api->postWithoutSession<AuthResult>(QStringLiteral("/auth/login"), body);
    if (!self)
        co_return;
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
    if (!self)
        co_return;

    setAddingAccount(false);
    std::optional<VaultState> stored = change.state;
    co_await activate(account, std::move(stored));
}

QCoro::Task<> SessionStore::signOut()
{
    if (m_signingOut)
        co_return;
    setSigningOut(true);
    const QPointer<SessionStore> self(this);
    // The account to forget is the one current now: by the time the server has answered, an
    // expiry or a switch may have made another one current, and that one stays.
    std::optional<QString> userId;
    if (m_user)
        userId = m_user->id;
    else if (const std::optional<VaultState> state = co_await loadState())
        userId = state->activeUserId;
    if (!self)
        co_return;
    try {
        co_await m_api->post<JSONValue>(QStringLiteral("/auth/logout"), JSONValue::Object {}, true);
    } catch (const std::exception &error) {
        // Signing out never fails: the account is forgotten here whatever the server says.
        qInfo("the server did not confirm the sign-out: %s", error.what());
    }
    if (!self)
        co_return;
    const Forgotten forgotten = co_await forget(userId);
    if (!self)
        co_return;
    setSigningOut(false);
    co_await goOn(forgotten);
}

QCoro::Task<> SessionStore::switchAccount(QString userId)
{
    const QPointer<SessionStore> self(this);
    std::optional<VaultState> state = co_await loadState();
    const StoredAccount *target = state ? state->account(userId) : nullptr;
    if (!self || !target)
        co_return;
    const StoredAccount account = *target;
    std::function<void(VaultState &)> makeActive = [&](VaultState &stored) { stored.activeUserId = userId; };
    ignoreFailure(co_await m_vault->update(std::move(makeActive)));
    if (self)
        co_await activate(account);
}

QCoro::Task<> SessionStore::activate(StoredAccount account, std::optional<VaultState> stored)
{
    const quint64 generation = ++m_generation;
    const QString userId = account.user.id;
    begin(account);
    const QPointer<SessionStore> self(this);

    // The account list and the two organization-free requests go out together; their answers
    // are taken in this order, so the state changes in it as well.
    std::optional<QCoro::Task<>> listing;
    if (stored)
        showAccounts(*stored);
    else
        listing = refreshAccountList();
    QCoro::Task<Me> me = m_api->get<Me>(QStringLiteral("/me"), {}, true);
    QCoro::Task<QList<Organization>> organizations =
        m_api->get<QList<Organization>>(QStringLiteral("/organizations"), {}, true);
    // The stored organization is most often the one chosen: its context is asked for with them.
    std::optional<QCoro::Task<std::optional<OrganizationContext>>> early;
    if (account.organizationId) {
        m_api->use(account.organizationId);
        early = m_api->get<std::optional<OrganizationContext>>(QStringLiteral("/organizations/current"));
    }
    if (listing)
        co_await std::move(*listing);
    if (!self || generation != m_generation)
        co_return;
    const std::optional<Me> found = co_await answer(std::move(me), generation, userId);
    if (!found || !self)
        co_return;
    const std::optional<QList<Organization>> listed = co_await answer(std::move(organizations), generation, userId);
    if (!listed || !self || !current(generation, userId))
        co_return;

    setOrganizations(*listed);
    co_await settle(std::move(account), found->user, *listed, std::move(stored), std::move(early), generation);
}

void SessionStore::begin(const StoredAccount &account)
{
    const QString userId = account.user.id;
    m_api->use(account.tokens, std::nullopt);
    AccountVault *vault = m_vault;
    m_api->onTokensChanged([vault, userId](SessionTokens tokens) { return saveRefreshedTokens(vault, userId, tokens); });
    QPointer<SessionStore> self(this);
    m_api->onSessionExpired([self, userId] { return reportExpiry(self, userId); });

    setUser(account.user);
    setContext(std::nullopt);
    setPhase(Phase::restoring);
}

QCoro::Task<> SessionStore::settle(StoredAccount account, User user, QList<Organization> organizations,
                                   std::optional<VaultState> stored,
                                   std::optional<QCoro::Task<std::optional<OrganizationContext>>> early,
                                   quint64 generation)
{
    const QString userId = account.user.id;
    const QPointer<SessionStore> self(this);
    const std::optional<VaultState> state = co_await renew(user, userId, std::move(stored));
    if (!self || !current(generation, userId))
        co_return;
    if (state)
        showAccounts(*state);

    // The stored organization while it is usable; else the only usable one; else ask. When the
    // keychain cannot be read now, the account as it was read before stands in for it.
    const std::optional<StoredAccount> active = state ? state->active() : std::optional(account);
    const std::optional<QString> storedId = active ? active->organizationId : std::nullopt;
    const std::optional<QString> chosen = choose(organizations, storedId);
    if (!chosen) {
        // Until one is chosen, requests go without an organization.
        m_api->use(std::nullopt);
        setContext(std::nullopt);
        setPhase(Phase::choosingOrganization);
        co_return;
    }
    // Another organization's context, asked for early, is dropped at once.
    if (account.organizationId != chosen)
        early.reset();
    co_await enter(*chosen, storedId, std::move(early), generation, userId);
}

QCoro::Task<std::optional<VaultState>> SessionStore::renew(User user, QString userId, std::optional<VaultState> known)
{
    // A user of another id leaves the vault alone; the state is then read for the list.
    if (user.id != userId)
        co_return co_await loadState();
    setUser(user);
    // The state read for this activation already holds this user: there is nothing to write.
    if (known) {
        if (const StoredAccount *entry = known->account(userId); entry && entry->user == user)
            co_return known;
    }
    std::function<void(VaultState &)> renewing = [&](VaultState &stored) {
        if (StoredAccount *entry = stored.account(userId))
            entry->user = user;
    };
    const AccountVault::Change change = co_await m_vault->update(std::move(renewing));
    ignoreFailure(change);
    co_return change.loaded ? std::optional(change.state) : std::nullopt;
}

std::optional<QString> SessionStore::choose(const QList<Organization> &organizations,
                                            const std::optional<QString> &storedId)
{
    QList<Organization> usable;
    for (const Organization &organization : organizations)
        if (isUsable(organization))
            usable.append(organization);
    for (const Organization &organization : usable)
        if (storedId && organization.id == *storedId)
            return organization.id;
    if (usable.size() == 1)
        return usable.first().id;
    return std::nullopt;
}

QCoro::Task<> SessionStore::enter(QString chosen, std::optional<QString> storedId,
                                  std::optional<QCoro::Task<std::optional<OrganizationContext>>> early,
                                  quint64 generation, QString userId)
{
    const QPointer<SessionStore> self(this);
    m_api->use(chosen);
    if (storedId != chosen) {
        std::function<void(VaultState &)> remember = [&](VaultState &stored) {
            if (StoredAccount *entry = stored.account(userId))
                entry->organizationId = chosen;
        };
        ignoreFailure(co_await m_vault->update(std::move(remember)));
        if (!self || !current(generation, userId))
            co_return;
    }
    QCoro::Task<std::optional<OrganizationContext>> request =
        early ? std::move(*early)
              : m_api->get<std::optional<OrganizationContext>>(QStringLiteral("/organizations/current"));
    const auto context = co_await answer(std::move(request), generation, userId);
    if (!context || !self || !current(generation, userId))
        co_return;
    setContext(*context);
    setPhase(Phase::ready);
}

template <typename T>
QCoro::Task<std::optional<T>> SessionStore::answer(QCoro::Task<T> request, quint64 generation, QString userId)
{
    const QPointer<SessionStore> self(this);
    int status = 0;
    QString message;
    try {
        co_return co_await std::move(request);
    } catch (const RequestCancelled &) {
        // Nothing is left to wait for: the session must not stay restoring.
        message = APIError::network().message;
    } catch (const APIError &error) {
        status = error.status;
        message = error.message;
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    }
    if (self)
        activationFailed(generation, userId, status, message);
    co_return std::nullopt;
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

QCoro::Task<std::optional<VaultState>> SessionStore::loadState()
{
    try {
        co_return co_await m_vault->load();
    } catch (const APIError &error) {
        qWarning("stored accounts not read: %s", qUtf8Printable(error.message));
        co_return std::nullopt;
    }
}

QCoro::Task<> SessionStore::refreshAccountList()
{
    // A keychain that cannot be read leaves the list as it was rather than empty.
    const QPointer<SessionStore> self(this);
    const std::optional<VaultState> state = co_await loadState();
    if (self && state)
        showAccounts(*state);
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
    const QPointer<SessionStore> self(this);
    bool expired = m_user && m_user->id == userId;
    if (!m_user) {
        const std::optional<VaultState> state = co_await loadState();
        if (!self)
            co_return;
        expired = state && (m_user ? m_user->id == userId : state->activeUserId == userId);
    }
    // An expiry of an account that is no longer current leaves that account stored.
    if (!expired)
        co_return;
    const Forgotten forgotten = co_await forget(userId);
    if (!self)
        co_return;
    // Not awaited: the client's refresh that reported the expiry is still running, and a 401
    // met while the next account is activated would wait for it.
    goOn(forgotten);
}

QCoro::Task<SessionStore::Forgotten> SessionStore::forget(std::optional<QString> userId)
{
    Forgotten forgotten;
    const bool userless = !m_user;
    forgotten.ended = userless ? !userId : userId && m_user->id == *userId;
    if (forgotten.ended) {
        // Running activations stop, and the user goes before any wait.
        forgotten.generation = ++m_generation;
        setUser(std::nullopt);
        setContext(std::nullopt);
    }
    std::function<void(VaultState &)> drop = [&](VaultState &state) {
        // With nobody current, the vault's active account is the session's.
        if (userless && userId && state.activeUserId == userId)
            forgotten.ended = true;
        if (userId)
            state.accounts.removeIf([&](const StoredAccount &stored) { return stored.user.id == *userId; });
        if (forgotten.ended)
            state.activeUserId = state.accounts.isEmpty() ? std::nullopt
                                                          : std::optional<QString>(state.accounts.first().user.id);
    };
    const QPointer<SessionStore> self(this);
    const AccountVault::Change change = co_await m_vault->update(std::move(drop));
    ignoreFailure(change);
    if (!self)
        co_return Forgotten();
    if (!forgotten.ended) {
        // Another account is current: it stays so, and only the list loses this one.
        if (change.loaded)
            showAccounts(change.state);
        co_return forgotten;
    }
    if (!forgotten.generation)
        forgotten.generation = ++m_generation;
    // A keychain that cannot be read names no next account: the session signs out, and the
    // stored accounts stay as they are.
    if (change.loaded)
        forgotten.next = change.state.active();
    co_return forgotten;
}

QCoro::Task<> SessionStore::goOn(Forgotten forgotten)
{
    if (!forgotten.ended || forgotten.generation != m_generation)
        co_return;
    if (forgotten.next) {
        co_await activate(*forgotten.next);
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

QUrl SessionStore::url(const QString &pathOrURL) const
{
    return m_api->url(pathOrURL);
}

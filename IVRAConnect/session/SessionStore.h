// SessionStore: the session of the application. It knows which stored account is active and which
// organization the user works in, configures the shared REST client (tokens, organization, the
// refresh and expiry callbacks), and publishes the phase that decides what the main window shows.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

#include "service/AccountRecords.h"
#include "session/AccountVault.h"

class APIClient;

class SessionStore : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum Kind { unavailable, restoring, signedOut, choosingOrganization, ready };

        Kind kind = restoring;
        QString message;  // unavailable only: the reason to show (may be empty)

        Phase(Kind kind = restoring) : kind(kind) { }
        static Phase unavailableWith(QString message)
        {
            Phase phase(unavailable);
            phase.message = std::move(message);
            return phase;
        }
        friend bool operator==(const Phase &, const Phase &) = default;
    };

    // Keeps both; starts nothing.
    SessionStore(APIClient *api, AccountVault *vault, QObject *parent = nullptr);
    ~SessionStore() override;

    Phase phase() const { return m_phase; }
    // The user of the account being activated or active.
    const std::optional<User> &user() const { return m_user; }
    // The active user's organizations, in the server's order.
    const QList<Organization> &organizations() const { return m_organizations; }
    // The chosen organization with the user's membership and permissions; only when ready.
    const std::optional<OrganizationContext> &context() const { return m_context; }
    // The users of every stored account, the active one first.
    const QList<User> &accounts() const { return m_accounts; }
    // While true the sign-in form is shown to add an account, though a session is ready.
    bool addingAccount() const { return m_addingAccount; }
    void setAddingAccount(bool adding);

    // The one REST client of the application, the same for the store's whole life.
    APIClient *api() const { return m_api; }
    AccountVault *vault() const { return m_vault; }

    // An organization can be worked in when its status is absent or exactly "active".
    static bool isUsable(const Organization &organization);

    // At start-up: activates the stored active account, else the first one, else signs out.
    QCoro::Task<> restore();
    // Activates the stored active account, else signs out ("Try again", a new organization).
    QCoro::Task<> reload();
    // Remembers the organization for the current user's account and reloads; nothing without a user.
    QCoro::Task<> selectOrganization(QString organizationId);
    // Signs in, stores the account first and active, and activates it. Throws APIError (the
    // server's answer, no session in the reply, a keychain that refuses the account); nothing
    // changes then.
    QCoro::Task<> signIn(QString email, QString password);
    // Tells the server (whatever it answers) and forgets the active account; the next stored
    // account is activated, else the session is signed out. Never fails.
    QCoro::Task<> signOut();
    // Activates another stored account; an id that is not stored does nothing.
    QCoro::Task<> switchAccount(QString userId);

Q_SIGNALS:
    void phaseChanged();
    void userChanged();
    void organizationsChanged();
    void contextChanged();
    void accountsChanged();
    void addingAccountChanged();

private:
    QCoro::Task<> activate(StoredAccount account);
    // Whether activation `generation` of `userId` still stands after an await.
    bool current(quint64 generation, const QString &userId) const;
    // A request of the activation failed.
    void activationFailed(quint64 generation, const QString &userId, int status, const QString &message);
    QCoro::Task<> refreshAccountList();
    void showAccounts(const VaultState &state);

    QCoro::Task<> sessionExpired(QString userId);
    QCoro::Task<> forgetActive();
    // Drops the current user and its stored account; gives the account that is active now.
    QCoro::Task<std::optional<StoredAccount>> forgetCurrent();
    // Activates `next`, or signs out when there is none.
    QCoro::Task<> goOnWith(std::optional<StoredAccount> next);
    // A vault write that failed is logged and otherwise ignored.
    static void ignoreFailure(const AccountVault::Change &change);

    // The client's callbacks: they outlive no one they touch.
    static QCoro::Task<> saveRefreshedTokens(AccountVault *vault, QString userId, SessionTokens tokens);
    static QCoro::Task<> reportExpiry(QPointer<SessionStore> store, QString userId);

    void setPhase(const Phase &phase);
    void setUser(const std::optional<User> &user);
    void setOrganizations(const QList<Organization> &organizations);
    void setContext(const std::optional<OrganizationContext> &context);
    void setAccounts(const QList<User> &accounts);

    APIClient *const m_api;
    AccountVault *const m_vault;
    Phase m_phase;
    std::optional<User> m_user;
    QList<Organization> m_organizations;
    std::optional<OrganizationContext> m_context;
    QList<User> m_accounts;
    bool m_addingAccount = false;
    // Counts activations and forgettings: a routine that finds another number has been overtaken.
    quint64 m_generation = 0;
};

// SessionStore: the session of the application. It knows which stored account is active and which
// organization the user works in, configures the shared REST client (tokens, organization, the
// refresh and expiry callbacks), and publishes the phase that decides what the main window shows.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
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
    // True while a sign-out runs, from the press until its account is forgotten; the buttons
    // that sign out are busy meanwhile, and a second sign-out does nothing.
    bool signingOut() const { return m_signingOut; }

    // The one REST client of the application, the same for the store's whole life.
    APIClient *api() const { return m_api; }
    AccountVault *vault() const { return m_vault; }
    // A path or URL text on the server (the website's "/", an avatar) as a whole URL.
    QUrl url(const QString &pathOrURL) const;

    // An organization can be worked in when its status is absent or exactly "active".
    static bool isUsable(const Organization &organization);

    // At start-up: activates the stored active account, else the first one, else signs out. A
    // keychain that cannot be read gives the unavailable phase, so that it can be tried again.
    QCoro::Task<> restore();
    // Activates the stored active account, else signs out ("Try again", a new organization).
    QCoro::Task<> reload();
    // Remembers the organization for the current user's account and reloads; nothing without a user.
    QCoro::Task<> selectOrganization(QString organizationId);
    // Signs in, stores the account first and active, and activates it. Throws APIError (the
    // server's answer, no session in the reply, a keychain that refuses the account); nothing
    // changes then.
    QCoro::Task<> signIn(QString email, QString password);
    // Tells the server (whatever it answers) and forgets the account that is current at the call,
    // and no other; when it is still current, the next stored account is activated, else the
    // session is signed out. Does nothing while another sign-out runs. Never fails.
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
    void signingOutChanged();

private:
    // What forgetting an account came to.
    struct Forgotten {
        bool ended = false;                // it was the current account: the session ended with it
        std::optional<StoredAccount> next;  // the account that is active now
        quint64 generation = 0;            // the session's generation once it ended
    };

    // restore() (`anyAccount`) and reload().
    QCoro::Task<> start(bool anyAccount);
    // `stored`: the vault as just read or written, shown as the account list without reading it
    // again; without it the list is read along with the requests.
    QCoro::Task<> activate(StoredAccount account, std::optional<VaultState> stored = std::nullopt);
    // Puts the account's tokens into the client and shows it restoring.
    void begin(const StoredAccount &account);
    // After "/me" and "/organizations": the renewed user, the organization and its context.
    // `stored` as for activate(); `early`: the context of the account's stored organization, asked
    // for with "/me" before that organization is known to be chosen.
    QCoro::Task<> settle(StoredAccount account, User user, QList<Organization> organizations,
                         std::optional<VaultState> stored,
                         std::optional<QCoro::Task<std::optional<OrganizationContext>>> early, quint64 generation);
    // Stores the user "/me" gave when it is the account's own; the vault's state, when it could be
    // read. A `known` state that holds that user already is neither read nor written again.
    QCoro::Task<std::optional<VaultState>> renew(User user, QString userId, std::optional<VaultState> known);
    // The usable organization whose id is stored, else the only usable one, else none.
    static std::optional<QString> choose(const QList<Organization> &organizations, const std::optional<QString> &storedId);
    // Works in `chosen`: remembers it unless stored, and asks for its context (`early` when it
    // was asked for already).
    QCoro::Task<> enter(QString chosen, std::optional<QString> storedId,
                        std::optional<QCoro::Task<std::optional<OrganizationContext>>> early, quint64 generation,
                        QString userId);
    // The answer to a request of activation `generation`; none when it failed, which is reported.
    template <typename T>
    QCoro::Task<std::optional<T>> answer(QCoro::Task<T> request, quint64 generation, QString userId);
    // Whether activation `generation` of `userId` still stands after an await.
    bool current(quint64 generation, const QString &userId) const;
    // A request of the activation failed.
    void activationFailed(quint64 generation, const QString &userId, int status, const QString &message);
    // The stored state, or none when the keychain could not give it (logged).
    QCoro::Task<std::optional<VaultState>> loadState();
    QCoro::Task<> refreshAccountList();
    void showAccounts(const VaultState &state);

    QCoro::Task<> sessionExpired(QString userId);
    // Forgets the stored account of `userId`. When it is the current one (with nobody current:
    // the vault's active one, or no id at all) the session ends, its user going before any wait,
    // so that a repeated report or a racing sign-out finds nobody of it left.
    QCoro::Task<Forgotten> forget(std::optional<QString> userId);
    // After a forgetting that ended the session: activates the next account, or signs out;
    // nothing when another activation has begun meanwhile.
    QCoro::Task<> goOn(Forgotten forgotten);
    void setSigningOut(bool signingOut);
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
    bool m_signingOut = false;
    // Counts activations and forgettings: a routine that finds another number has been overtaken.
    quint64 m_generation = 0;
};

// VaultStore: one signed-in user's password vault while the vault screen shows it. It knows
// whether the user has a vault, keeps the vault profile, holds the RSA private key and the
// decrypted items only while the vault is open, and locks itself: on request, after more than
// ten minutes without input to the application, when the screen locks, when the application
// quits and when the screen closes it. Key derivation and RSA key work run off the GUI thread;
// every change on the server is followed by a full reload. Nothing secret is ever logged.
#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "service/JSONValue.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultRecords.h"
#include "vault/VaultSecret.h"

class APIClient;
class Timers;
class VaultScreenLock;

class VaultStore : public QObject {
    Q_OBJECT

public:
    enum class Phase {
        loading,  // the profile has not been read yet, or reading it failed
        setup,    // the server holds no vault profile for the user
        locked,   // a profile exists and the private key is not open
        open,     // the private key is open; the items are loaded, or being loaded
    };
    Q_ENUM(Phase)

    // A pending share that this user can finish now, with the opened item it is for.
    struct ReadyShare {
        VaultPending pending;
        OpenVaultItem item;
        friend bool operator==(const ReadyShare &, const ReadyShare &) = default;
    };

    static constexpr qint64 setupIterations = 600000;
    static constexpr std::chrono::seconds idleLimit {600};  // more than this without input locks
    static constexpr std::chrono::seconds idleCheckInterval {15};
    static constexpr std::chrono::seconds clipboardLife {30};

    // Where time, key strength and screen locks come from; tests replace them.
    struct Options {
        Timers *timers = nullptr;  // the idle check and the clipboard clearing; none: real time
        std::function<std::chrono::milliseconds()> clock;  // a monotonic clock; none: the steady clock
        qint64 iterations = setupIterations;  // the PBKDF2 rounds of a new vault
        // Where screen locks are heard; none: the user's session and system buses, and the login
        // session of XDG_SESSION_ID.
        std::optional<QDBusConnection> sessionBus;
        std::optional<QDBusConnection> systemBus;
        std::optional<QString> loginSession;
    };

    // Starts in the loading phase, watching input, the screen lock and the application's end.
    VaultStore(APIClient &api, QString me, QObject *parent = nullptr);
    VaultStore(APIClient &api, QString me, Options options, QObject *parent = nullptr);
    ~VaultStore() override;

    // The signed-in user's id.
    const QString &me() const { return m_me; }

    Phase phase() const { return m_phase; }
    const std::optional<VaultCrypto::Profile> &profile() const { return m_profile; }
    // The opened items in the server's order; none while loading or locked, empty after set-up.
    const std::optional<QList<OpenVaultItem>> &items() const { return m_items; }
    // The items that failed to open, in the server's order.
    const QList<VaultItemDTO> &broken() const { return m_broken; }
    // The pending shares that can be finished now, in the server's order of the shares.
    const QList<ReadyShare> &ready() const { return m_ready; }
    // The text of the last failed start or reload; the store never clears it.
    const std::optional<QString> &problem() const { return m_problem; }
    // An information line that the screens set and clear; the store never writes it.
    const std::optional<QString> &notice() const { return m_notice; }
    void setNotice(const std::optional<QString> &notice);

    // ---- Lifecycle ----

    // Reads the profile and leaves the loading phase; a failure goes to `problem`. Never fails.
    QCoro::Task<> start();
    // Creates the user's key pair and vault profile, and opens the empty vault. Throws
    // VaultCrypto::Failure from key creation and APIError from the request; the store stays as it
    // was.
    QCoro::Task<> setup(QString password);
    // Opens the private key with the master password, then loads the items. Throws
    // VaultCrypto::Failure(wrongPassword) for a wrong password, (badKey) for a damaged profile;
    // nothing is sent before the key opens. Without a profile it does nothing.
    QCoro::Task<> unlock(QString password);
    // Forgets the private key and everything decrypted; the open phase becomes locked.
    void lock();
    // Seals the same private key under a new master password and sends it with the old password's
    // verifier. Throws VaultCrypto::Failure(wrongPassword) before any request when the old password
    // is wrong, APIError when the request fails; the vault stays as it was.
    QCoro::Task<> changePassword(QString oldPassword, QString newPassword);
    // Locks and ends all watching: nothing locks the store by itself afterwards.
    void close();

    // ---- Items ----

    // Reads and opens the items and pending shares; a failed request goes to `problem`, an item
    // that does not open to `broken`. Without an open key it does nothing. Never fails.
    QCoro::Task<> load();
    // The distinct non-empty folders of the opened items, in plain text order.
    QStringList folders() const;
    // The opened items in `folder` (all for an empty one) whose name, username or website holds
    // the query in any case, sorted by name as the locale sorts.
    QList<OpenVaultItem> visible(const QString &query, const QString &folder) const;
    // Seals a new item for the user, sends it and reloads. Without a profile it does nothing.
    QCoro::Task<> create(VaultSecret secret);
    // Seals the new content under the item's own key and sends it with the version it was opened
    // at, then reloads. When someone changed the item meanwhile (409) it reloads and throws an
    // APIError "CLIENT" asking to save again.
    QCoro::Task<> save(OpenVaultItem item, VaultSecret secret);
    // Deletes an item (its owner) and reloads.
    QCoro::Task<> remove(QString id);
    // Drops the user's own key of an item someone shared, and reloads.
    QCoro::Task<> leave(QString id);
    // Tells the server, in the background, that a secret of the item was shown or copied;
    // failures are dropped.
    void revealed(const QString &id, const QString &what);
    // Puts the text on the clipboard and clears it 30 s later unless it changed meanwhile.
    void copy(const QString &text);

    // ---- Sharing ----

    // Wraps each ready item's key for its recipient and sends the shares one after another, then
    // reloads; the number of shares sent. The first failure is thrown at once, without a reload.
    QCoro::Task<int> finishSharing();
    // Seals the item again under a new key wrapped only for `keeping` (the owner among them) and
    // returns the new access list. Nothing is reloaded: the caller does that.
    QCoro::Task<QList<VaultAccess>> rekey(OpenVaultItem item, QList<VaultCrypto::Recipient> keeping);

    // ---- One item's sharing, as its owner sees it (each a single request) ----

    // Who can open the item.
    QCoro::Task<QList<VaultAccess>> access(const QString &itemId) const;
    // The published vault keys of the organization's members.
    QCoro::Task<QList<VaultMemberKey>> memberKeys() const;
    // The item's activity, newest first; with `before` (an entry's id) the page after it.
    QCoro::Task<QList<VaultActivity>> activity(const QString &itemId, const QString &before = {}) const;
    // The colleagues the item may be offered to, with their public key when they have a vault.
    QCoro::Task<QList<VaultPersonDTO>> people() const;
    // The item's shares that wait for their recipient's vault.
    QCoro::Task<QList<VaultPending>> itemPending(const QString &itemId) const;
    // Wraps the item's key for the colleague's public key (Failure(badKey) for a key that is not
    // RSA of at least 2,048 bits) and shares it at the item's version; the item's new access list.
    QCoro::Task<std::optional<QList<VaultAccess>>> shareItem(const OpenVaultItem &item, const QString &userId,
                                                             const QString &publicKey,
                                                             const QString &permission) const;
    // Asks a colleague without a vault to set one up; the item's pending shares.
    QCoro::Task<QList<VaultPending>> askToShare(const QString &itemId, const QString &userId,
                                                const QString &permission) const;
    // Withdraws a waiting share.
    QCoro::Task<JSONValue> cancelPending(const QString &pendingId) const;

Q_SIGNALS:
    void phaseChanged();
    void profileChanged();
    void itemsChanged();
    void brokenChanged();
    void readyChanged();
    void problemChanged();
    void noticeChanged();

protected:
    // Counts key presses, left and right clicks and wheel turns anywhere in the application.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Opened;

    void watch();
    void scheduleIdleCheck();
    void checkIdle();
    void touch();
    std::chrono::milliseconds now() const;

    void setPhase(Phase phase);
    void setProfile(const std::optional<VaultCrypto::Profile> &profile);
    void setProblem(const std::exception &failure);
    // Drops the private key and the decrypted lists, announcing what changed.
    void forget();
    void publish(Opened opened, const QList<VaultPending> &shares);

    APIClient &m_api;
    const QString m_me;
    Phase m_phase = Phase::loading;
    std::optional<VaultCrypto::Profile> m_profile;
    std::optional<QList<OpenVaultItem>> m_items;
    QList<VaultItemDTO> m_broken;
    QList<ReadyShare> m_ready;
    std::optional<QString> m_problem;
    std::optional<QString> m_notice;
    VaultCrypto::PrivateKey m_privateKey;

    Options m_options;
    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers = nullptr;
    std::chrono::milliseconds m_lastActive {0};
    quint64 m_idleTimer = 0;
    bool m_watching = false;
    std::unique_ptr<VaultScreenLock> m_screenLock;
    QMetaObject::Connection m_quitting;
    // Counts locks, so that a set-up or unlock that a lock overtook does not open the vault.
    quint64 m_locks = 0;
    // Counts loads, so that only the newest one publishes.
    quint64 m_loads = 0;
};

// VaultItemAccess: who can open one of the owner's vault items, and the owner's changes to it:
// the access list, the shares waiting for a colleague's vault, the colleagues who can still be
// offered the item, and the item's activity log read a page at a time. Sharing wraps the item key
// for each ticked colleague (or asks those without a vault to set one up); removing someone
// re-encrypts the item for everyone else. Every request goes through the store's client.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "vault/VaultRecords.h"

class VaultStore;

class VaultItemAccess : public QObject {
    Q_OBJECT

public:
    // How many activity entries the server sends at most in one page.
    static constexpr qsizetype activityPage = 100;

    // `store` outlives the object. Nothing is read until load().
    VaultItemAccess(VaultStore &store, OpenVaultItem item, QObject *parent = nullptr);

    // The item as last opened by the store (it follows the store's reloads).
    const OpenVaultItem &item() const { return m_item; }
    // Who can open the item; none until the access list has been read.
    const std::optional<QList<VaultAccess>> &access() const { return m_access; }
    // The organization members' published keys; used when removing someone.
    const QList<VaultMemberKey> &members() const { return m_members; }
    // The colleagues the service offers for sharing, in its order.
    const QList<VaultPersonDTO> &people() const { return m_people; }
    // This item's shares that wait for the recipient's vault.
    const QList<VaultPending> &pending() const { return m_pending; }
    // The activity log, newest first, and whether an older page may exist.
    const QList<VaultActivity> &activity() const { return m_activity; }
    bool more() const { return m_more; }
    // The colleagues ticked for the next share, and the permission it grants ("view" or "edit").
    const QSet<QString> &picked() const { return m_picked; }
    const QString &permission() const { return m_permission; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<QString> &note() const { return m_note; }
    // True while a share runs.
    bool busy() const { return m_busy; }

    // The people who have no access entry and no pending share of this item, in the served order.
    QList<VaultPersonDTO> offered() const;
    // "Share", or "Share with <n> people" from two picked on.
    QString shareTitle() const;
    bool canShare() const { return !m_picked.isEmpty() && !m_busy; }

    void setPicked(const QString &userId, bool on);
    void setPermission(const QString &permission);

    // Reads the access list, the member keys, the first activity page, the people and the pending
    // shares, in that order, storing each as it arrives. The first failure stops it and becomes
    // `problem`; what was stored before stays. Never fails.
    QCoro::Task<> load();
    // Appends the activity page older than the last entry held; a failure is dropped.
    QCoro::Task<> older();
    // Shares with every picked colleague in the order of `people`, then reloads the vault and
    // the panel. The first failure stops it, shows the stale rule's text and reloads the panel.
    QCoro::Task<> share();
    // Re-encrypts the item for everyone on the access list but `entry`, then reloads.
    QCoro::Task<> remove(VaultAccess entry);
    // Withdraws a share that waits for its recipient's vault, then reloads.
    QCoro::Task<> cancel(VaultPending share);

    // The text for a failed share or removal. A conflict (409) means the item changed on the
    // server: the vault reloads in the background and the user is asked to try again.
    QString stale(const std::exception &failure);

    // The texts of the panel's rows.
    static QString accessText(const QString &permission);     // "Owner", "Can edit", "Can view"
    static QString pendingPermissionText(const QString &permission);  // "can edit", "can view"
    static QString pendingStatus(const VaultPending &share);
    // "Shared with A." and/or "B, C have been asked to set up a vault; …", joined by a space.
    static QString shareNote(const QStringList &shared, const QStringList &asked);
    // A date and time as the panel writes them: abbreviated date, short time, local zone.
    static QString when(const QDateTime &at);

    static const QString loadFailedText;
    static const QString staleText;

Q_SIGNALS:
    // access, members, people or pending changed.
    void listsChanged();
    // activity or more changed.
    void activityChanged();
    // picked, permission or busy changed.
    void choiceChanged();
    // problem or note changed.
    void messagesChanged();

private:
    void adoptStoreItem();
    void setProblem(const std::optional<QString> &problem);
    void setNote(const std::optional<QString> &note);
    void setBusy(bool busy);
    void setActivityPage(const QList<VaultActivity> &page, bool append);
    QString describe(const std::exception &failure) const;

    VaultStore &m_store;
    OpenVaultItem m_item;
    std::optional<QList<VaultAccess>> m_access;
    QList<VaultMemberKey> m_members;
    QList<VaultPersonDTO> m_people;
    QList<VaultPending> m_pending;
    QList<VaultActivity> m_activity;
    bool m_more = false;
    QSet<QString> m_picked;
    QString m_permission = QStringLiteral("view");
    std::optional<QString> m_problem;
    std::optional<QString> m_note;
    bool m_busy = false;
};

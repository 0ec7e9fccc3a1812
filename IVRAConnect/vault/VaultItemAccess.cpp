// VaultItemAccess: the requests of the sharing panel, in the order the panel relies on, and the
// texts of its rows and outcomes.
#include "vault/VaultItemAccess.h"

#include <QPointer>
#include <algorithm>

#include "service/APIError.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultStore.h"
#include "viewkit/Format.h"

// Shown when load() fails with something other than an APIError, which brings its own message.
const QString VaultItemAccess::loadFailedText = QStringLiteral("Access to this item could not be loaded.");
const QString VaultItemAccess::staleText =
    QStringLiteral("Someone changed this item a moment ago, so it has been reloaded. Try again.");

// Each co_await below stands in a statement of its own, with its request built beforehand, and
// every one is followed by a check that the object still exists.

VaultItemAccess::VaultItemAccess(VaultStore &store, OpenVaultItem item, QObject *parent)
    : QObject(parent), m_store(store), m_item(std::move(item))
{
    // After a removal the store holds the item under a new key and version; shares made later
    // must wrap that key and send that version.
    connect(&m_store, &VaultStore::itemsChanged, this, &VaultItemAccess::adoptStoreItem);
}

// Connected to itemsChanged: replaces m_item with the store's copy that has the same id. Only the
// item is swapped here; the lists and messages change through load() and the owner's actions.
void VaultItemAccess::adoptStoreItem()
{
    // With no opened items in the store there is nothing to match, so the copy already held stays
    // in use.
    if (!m_store.items())
        return;
    for (const OpenVaultItem &opened : *m_store.items())
        if (opened.id() == m_item.id()) {
            // An id that is not found never gets here, so m_item then keeps its last opened state.
            m_item = opened;
            return;
        }
}

// Gathers the ids that are already served in a set, then filters m_people against it. With people
// A, B and C, an access entry for A and a pending share for C, only B is offered.
QList<VaultPersonDTO> VaultItemAccess::offered() const
{
    QSet<QString> taken;
    // An access list that has not been read yet counts as empty, so until it arrives nobody is
    // left out on its account.
    for (const VaultAccess &entry : m_access.value_or(QList<VaultAccess>()))
        taken.insert(entry.userId);
    for (const VaultPending &share : m_pending)
        taken.insert(share.recipient.id);
    QList<VaultPersonDTO> people;
    for (const VaultPersonDTO &person : m_people)
        if (!taken.contains(person.userId))
            people.append(person);
    return people;
}

QString VaultItemAccess::shareTitle() const
{
    // One pick reads the same as none; three picks give "Share with 3 people".
    if (m_picked.size() < 2)
        return QStringLiteral("Share");
    return QStringLiteral("Share with %1 people").arg(m_picked.size());
}

void VaultItemAccess::setPicked(const QString &userId, bool on)
{
    // True both when a ticked person is ticked again and when an unticked one is unticked, so
    // choiceChanged goes out only for a real change.
    if (m_picked.contains(userId) == on)
        return;
    if (on)
        m_picked.insert(userId);
    else
        m_picked.remove(userId);
    Q_EMIT choiceChanged();
}

void VaultItemAccess::setPermission(const QString &permission)
{
    if (m_permission == permission)
        return;
    m_permission = permission;
    Q_EMIT choiceChanged();
}

// Signals only when the text differs. That lets share() set its failure again after the reload
// without a second signal if the text is still there.
void VaultItemAccess::setProblem(const std::optional<QString> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    Q_EMIT messagesChanged();
}

void VaultItemAccess::setNote(const std::optional<QString> &note)
{
    if (m_note == note)
        return;
    m_note = note;
    Q_EMIT messagesChanged();
}

void VaultItemAccess::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT choiceChanged();
}

// A first page replaces the log; an older one goes at the end, which keeps the list newest first.
void VaultItemAccess::setActivityPage(const QList<VaultActivity> &page, bool append)
{
    if (append)
        m_activity.append(page);
    else
        m_activity = page;
    // Only a full page hints at more. A page of 37 clears the flag, while a log of exactly 100
    // entries leaves it set until older() fetches an empty page.
    m_more = page.size() == activityPage;
    Q_EMIT activityChanged();
}

// Each answer is signalled before the next request goes out, so the panel fills step by step and a
// late failure costs only the steps after it.
QCoro::Task<> VaultItemAccess::load()
{
    // The object can be destroyed while a request waits. This guard lives in the coroutine and
    // turns null then, so it is tested before a member is touched.
    const QPointer<VaultItemAccess> self(this);
    const QString id = m_item.id();
    try {
        QList<VaultAccess> access = co_await m_store.access(id);
        if (!self)
            co_return;
        m_access = std::move(access);
        Q_EMIT listsChanged();

        QList<VaultMemberKey> members = co_await m_store.memberKeys();
        if (!self)
            co_return;
        m_members = std::move(members);
        Q_EMIT listsChanged();

        QList<VaultActivity> page = co_await m_store.activity(id);
        if (!self)
            co_return;
        // Drops the older pages appended so far; paging starts again from the newest entries.
        setActivityPage(page, false);

        QList<VaultPersonDTO> people = co_await m_store.people();
        if (!self)
            co_return;
        m_people = std::move(people);
        Q_EMIT listsChanged();

        QList<VaultPending> pending = co_await m_store.itemPending(id);
        if (!self)
            co_return;
        m_pending = std::move(pending);
        Q_EMIT listsChanged();
        // Cleared only after all five requests have succeeded, so an earlier problem stays
        // readable while the reload runs.
        setProblem(std::nullopt);
    } catch (const RequestCancelled &) {
        // A cancelled request is not reported, and the problem shown stays as it was.
        co_return;
    } catch (const APIError &failure) {
        if (self)
            setProblem(failure.message);
    } catch (const std::exception &) {
        if (self)
            setProblem(loadFailedText);
    }
}

QCoro::Task<> VaultItemAccess::older()
{
    // The last entry's id is the starting point of the next page, so an empty log has nothing to
    // ask from.
    if (m_activity.isEmpty())
        co_return;
    const QPointer<VaultItemAccess> self(this);
    // A copy, because the list may be replaced during the request; it is compared with the list's
    // end afterwards.
    const QString before = m_activity.last().id;
    QList<VaultActivity> page;
    try {
        const QString id = m_item.id();
        page = co_await m_store.activity(id, before);
    } catch (const std::exception &) {
        // The log and m_more are untouched, so the same page can be asked for again.
        co_return;
    }
    // A reload or another page that arrived meanwhile makes this one land in the wrong place.
    if (!self || m_activity.isEmpty() || m_activity.last().id != before)
        co_return;
    setActivityPage(page, true);
}

QCoro::Task<> VaultItemAccess::share()
{
    if (m_busy)
        co_return;
    const QPointer<VaultItemAccess> self(this);
    setBusy(true);
    setProblem(std::nullopt);
    setNote(std::nullopt);
    // adoptStoreItem() may replace m_item while a request waits. With this copy, each share of the
    // run works on the same item state.
    const OpenVaultItem item = m_item;
    // load() may replace m_people during a request, so the loop walks a copy. Walking the people
    // instead of m_picked also gives a fixed order, which a QSet does not have.
    const QList<VaultPersonDTO> people = m_people;
    QStringList shared;
    QStringList asked;
    std::optional<QString> failed;
    try {
        for (const VaultPersonDTO &person : people) {
            if (!m_picked.contains(person.userId))
                continue;
            // With a published key the item can be shared at once; without one, the colleague can
            // only be asked to set up a vault.
            if (person.publicKey) {
                std::optional<QList<VaultAccess>> access =
                    co_await m_store.shareItem(item, person.userId, *person.publicKey, m_permission);
                if (!self)
                    co_return;
                // Stored after each share, so the panel shows the new row before the next request
                // starts.
                m_access = std::move(access);
                Q_EMIT listsChanged();
                shared.append(person.name);
            } else {
                const QString itemId = item.id();
                co_await m_store.askToShare(itemId, person.userId, m_permission);
                if (!self)
                    co_return;
                asked.append(person.name);
            }
        }
    } catch (const RequestCancelled &) {
        // Without this, canShare() would stay false after a cancelled share.
        if (self)
            setBusy(false);
        co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        failed = stale(failure);
    }

    if (failed) {
        // Set before the reload as well, so the text is readable while the requests run.
        setProblem(failed);
        co_await load();
        if (!self)
            co_return;
        // The reload may have cleared it; the share's failure is what the owner needs to see.
        setProblem(failed);
        setBusy(false);
        co_return;
    }
    // Reached only when no share failed; after a failure the ticks stay.
    m_picked.clear();
    Q_EMIT choiceChanged();
    setNote(shareNote(shared, asked));
    // The vault is reloaded before the panel, and both while still busy, so canShare() stays false
    // until the lists are current.
    co_await m_store.load();
    if (!self)
        co_return;
    co_await load();
    if (!self)
        co_return;
    setBusy(false);
}

// Builds the list of those who keep access, has the store re-encrypt the item for them, and takes
// the access list it returns. With A, B and C on the list, removing B passes on A and C with their
// keys.
QCoro::Task<> VaultItemAccess::remove(VaultAccess entry)
{
    const QPointer<VaultItemAccess> self(this);
    setProblem(std::nullopt);
    QList<VaultCrypto::Recipient> keeping;
    for (const VaultAccess &kept : m_access.value_or(QList<VaultAccess>())) {
        if (kept.userId == entry.userId)
            continue;
        const auto member = std::find_if(m_members.cbegin(), m_members.cend(),
                                         [&kept](const VaultMemberKey &key) { return key.userId == kept.userId; });
        // Leaving this person out of the recipients would cost them their access, so the removal
        // stops before a request is made.
        if (member == m_members.cend()) {
            setProblem(QStringLiteral("The vault key for ") + kept.name
                       + QStringLiteral(" could not be found. Reload and try again."));
            co_return;
        }
        keeping.append({kept.userId, member->publicKey});
    }
    OpenVaultItem item = m_item;
    QList<VaultAccess> access;
    std::optional<QString> failed;
    try {
        access = co_await m_store.rekey(std::move(item), std::move(keeping));
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        failed = stale(failure);
    }
    if (!self)
        co_return;
    if (failed) {
        setProblem(failed);
        co_return;
    }
    // The rekey's own answer updates the rows at once, ahead of the reloads below.
    m_access = std::move(access);
    Q_EMIT listsChanged();
    setNote(QStringLiteral("Removed ") + entry.name + QStringLiteral(". The item was re-encrypted with a new key."));
    // When this reload signals itemsChanged, adoptStoreItem() picks up the item's new state for
    // later shares.
    co_await m_store.load();
    if (!self)
        co_return;
    co_await load();
}

QCoro::Task<> VaultItemAccess::cancel(VaultPending share)
{
    const QPointer<VaultItemAccess> self(this);
    try {
        co_await m_store.cancelPending(share.id);
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const APIError &failure) {
        if (self)
            setProblem(failure.message);
        co_return;
    } catch (const std::exception &) {
        if (self)
            setProblem(std::nullopt);
        co_return;
    }
    if (!self)
        co_return;
    // The withdrawn share leaves m_pending through this reload; the list is not edited here.
    co_await load();
}

QString VaultItemAccess::stale(const std::exception &failure)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing,
    // so one test sorts the failures.
    const auto *api = dynamic_cast<const APIError *>(&failure);
    if (api && api->status == 409) {
        // Not awaited: the owner reads the text while the vault catches up.
        QCoro::Task<> reloading = m_store.load();
        // A QCoro task keeps running after its handle is dropped, so returning does not stop the
        // reload.
        Q_UNUSED(reloading);
        return staleText;
    }
    if (api)
        return api->message;
    return describe(failure);
}

// Gives failures of the encryption fixed sentences of their own; other exceptions show their
// what() text.
QString VaultItemAccess::describe(const std::exception &failure) const
{
    if (const auto *crypto = dynamic_cast<const VaultCrypto::Failure *>(&failure)) {
        switch (crypto->kind) {
        case VaultCrypto::Failure::Kind::badKey:
            return QStringLiteral("A vault key could not be used: it is damaged or not strong enough.");
        case VaultCrypto::Failure::Kind::random:
            return QStringLiteral("No secure random numbers could be drawn.");
        // Both kinds get the same sentence, because here they come up while sharing or
        // re-encrypting, not while unlocking.
        case VaultCrypto::Failure::Kind::cannotOpen:
        case VaultCrypto::Failure::Kind::wrongPassword:
            return QStringLiteral("The item could not be encrypted.");
        }
    }
    if (dynamic_cast<const VaultCrypto::CryptoError *>(&failure))
        return QStringLiteral("The item could not be encrypted.");
    return QString::fromUtf8(failure.what());
}

// A value other than "owner" or "edit" reads as "Can view", the least of the three.
QString VaultItemAccess::accessText(const QString &permission)
{
    if (permission == u"owner")
        return QStringLiteral("Owner");
    if (permission == u"edit")
        return QStringLiteral("Can edit");
    return QStringLiteral("Can view");
}

QString VaultItemAccess::pendingPermissionText(const QString &permission)
{
    return permission == u"edit" ? QStringLiteral("can edit") : QStringLiteral("can view");
}

QString VaultItemAccess::pendingStatus(const VaultPending &share)
{
    // Once the recipient has a key, the owner can finish the share, so the row says that instead
    // of the permission and the date.
    if (share.publicKey)
        return QStringLiteral("(ready: finish sharing at the top of your vault)");
    return u'(' + pendingPermissionText(share.permission) + QStringLiteral(", asked ") + when(share.createdAt) + u')';
}

// Shared with A and B and asked C gives "Shared with A, B. C has been asked to set up a vault; …".
// Two empty lists give an empty string.
QString VaultItemAccess::shareNote(const QStringList &shared, const QStringList &asked)
{
    QStringList sentences;
    if (!shared.isEmpty())
        sentences.append(QStringLiteral("Shared with ") + shared.join(QStringLiteral(", ")) + u'.');
    if (!asked.isEmpty())
        sentences.append(asked.join(QStringLiteral(", ")) + u' '
                         + (asked.size() == 1 ? QStringLiteral("has") : QStringLiteral("have"))
                         + QStringLiteral(" been asked to set up a vault; finish sharing from the top of your vault "
                                          "once they do."));
    return sentences.join(u' ');
}

QString VaultItemAccess::when(const QDateTime &at)
{
    return Format::skeleton(at.toLocalTime(), "yMMMdjmm");
}

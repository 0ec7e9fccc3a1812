// The item half of VaultStore: loading and opening the items and pending shares, the folder list
// and the filtered list, creating, saving, deleting and leaving items, reveal reports, copying,
// finishing pending shares and re-keying.
#include "vault/VaultStore.h"

#include <QPointer>
#include <algorithm>

#include "service/APIClient.h"
#include "service/Endpoint.h"
#include "service/VaultRequests.h"
#include "vault/VaultClipboard.h"
#include "vault/VaultWork.h"

// What the background work hands back to the GUI thread. Each record lands in exactly one of the
// two lists.
struct VaultStore::Opened {
    QList<OpenVaultItem> items;
    QList<VaultItemDTO> broken;
};

namespace {

// An unwrapped item key of any other length, in bytes, is refused before it is used for
// decryption.
constexpr qsizetype openedKeySize = 32;

const QString staleSaveMessage = QStringLiteral(
    "Someone changed this item while you were editing, so your changes were not saved. Save again to replace their "
    "version with yours, or cancel to see theirs.");

// One record opened with the private key: its item key unwrapped, its content decrypted and read.
// Throws whatever step fails.
OpenVaultItem openItem(const VaultCrypto::PrivateKey &key, const VaultItemDTO &record)
{
    // Two layers are opened: the RSA private key gives the item key, and the item key gives the
    // content. Text that is not valid Base64 in one of the three fields counts as badKey, like a
    // key of the wrong length.
    const auto wrapped = VaultCrypto::fromBase64(record.wrappedKey);
    const auto ciphertext = VaultCrypto::fromBase64(record.ciphertext);
    const auto iv = VaultCrypto::fromBase64(record.iv);
    if (!wrapped || !ciphertext || !iv)
        throw VaultCrypto::Failure(VaultCrypto::Failure::Kind::badKey);
    const QByteArray rawKey = key.decrypt(*wrapped);
    if (rawKey.size() != openedKeySize)
        throw VaultCrypto::Failure(VaultCrypto::Failure::Kind::badKey);
    QByteArray plain = VaultCrypto::aesOpen(*ciphertext, rawKey, *iv);
    VaultSecret secret = VaultSecret::fromJson(plain);
    plain.fill('\0');
    // The raw item key stays with the opened item, so saving and sharing need no further RSA
    // decryption. The record stays too, for its id, version and permission.
    return OpenVaultItem {record, std::move(secret), rawKey};
}

// A report that fails is not sent again; the log tells of it.
QCoro::Task<> report(APIClient &api, Endpoint endpoint)
{
    // Nobody awaits this task, so failures have to end here. It uses the API client and not the
    // store, and can therefore finish after the store is gone.
    try {
        co_await call<JSONValue>(api, std::move(endpoint));
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        qWarning("vault: an access report was not sent: %s", error.what());
    }
}

} // namespace

// As in the lifecycle, each co_await stands in a statement of its own with its request made
// beforehand (see VaultStore.cpp).

QCoro::Task<> VaultStore::load()
{
    if (m_privateKey.isNull())
        co_return;
    const QPointer<VaultStore> self(this);
    // Taken before the first request, so a load started later makes this one stale at once,
    // whichever finishes first.
    const quint64 run = ++m_loads;
    // The worker gets its own copy of the key, because a lock may clear the member while records
    // are being opened.
    const VaultCrypto::PrivateKey key = m_privateKey;
    QList<VaultItemDTO> records;
    QList<VaultPending> shares;
    try {
        Endpoint itemsRequest = VaultRequests::items();
        // Items and shares are fetched one after the other and published together. If either
        // request fails, the lists already shown stay as they were.
        records = co_await call<QList<VaultItemDTO>>(m_api, std::move(itemsRequest));
        if (!self)
            co_return;
        Endpoint pendingRequest = VaultRequests::pending();
        shares = co_await call<QList<VaultPending>>(m_api, std::move(pendingRequest));
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const std::exception &failure) {
        if (self)
            setProblem(failure);
        co_return;
    }
    if (!self)
        co_return;
    auto work = VaultWork::start([key, records] {
        Opened result;
        for (const VaultItemDTO &record : records) {
            try {
                // Each record has its own try, so one damaged item goes to the broken list and the
                // others still open. Both lists keep the server's order.
                result.items.append(openItem(key, record));
            } catch (...) {
                result.broken.append(record);
            }
        }
        return result;
    });
    // The load number also covers a lock followed by a new unlock: the key is present again, but
    // that unlock's own load raised the count, say from 4 to 5, and run 4 is dropped.
    auto outcome = co_await work;
    // Locked while the requests ran, or overtaken by a newer load: nothing is published.
    if (!self || m_privateKey.isNull() || run != m_loads)
        co_return;
    publish(VaultWork::take(std::move(outcome)), shares);
}

void VaultStore::publish(Opened opened, const QList<VaultPending> &shares)
{
    // Shares are matched before the items are moved into the member, because the search runs over
    // opened.items. A share is ready when its recipient has a public key and this user owns the
    // item. An item that failed to open is not found, as there is no raw key to wrap.
    QList<ReadyShare> ready;
    for (const VaultPending &share : shares) {
        if (!share.publicKey)
            continue;
        const auto item = std::find_if(opened.items.cbegin(), opened.items.cend(), [&share](const OpenVaultItem &open) {
            return open.dto.id == share.itemId && open.dto.permission == u"owner";
        });
        if (item != opened.items.cend())
            ready.append(ReadyShare {share, *item});
    }
    // itemsChanged is sent after every load, even with equal content; the other two signals come
    // only when their list differs.
    m_items = std::move(opened.items);
    Q_EMIT itemsChanged();
    if (m_broken != opened.broken) {
        m_broken = std::move(opened.broken);
        Q_EMIT brokenChanged();
    }
    if (m_ready != ready) {
        m_ready = std::move(ready);
        Q_EMIT readyChanged();
    }
}

QStringList VaultStore::folders() const
{
    QStringList names;
    if (!m_items)
        return names;
    for (const OpenVaultItem &item : *m_items)
        if (!item.secret.folder.isEmpty())
            names.append(item.secret.folder);
    // Plain code-unit order, capitals first; not the locale's collation.
    std::sort(names.begin(), names.end());
    // Removes only neighbouring duplicates, so it depends on the sort: Work, Home, Work becomes
    // Home, Work, Work and then Home, Work.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The folder must match exactly, capitals included, while the query ignores case: "MAIL" finds
// "Webmail". The result is a copy that lock() does not empty, so whoever keeps it must drop it.
QList<OpenVaultItem> VaultStore::visible(const QString &query, const QString &folder) const
{
    QList<OpenVaultItem> kept;
    if (!m_items)
        return kept;
    const QString needle = query.toLower();
    for (const OpenVaultItem &item : *m_items) {
        if (!folder.isEmpty() && item.secret.folder != folder)
            continue;
        if (!needle.isEmpty() && !item.secret.name.toLower().contains(needle)
            && !item.secret.username.toLower().contains(needle) && !item.secret.url.toLower().contains(needle))
            continue;
        kept.append(item);
    }
    // A stable sort keeps items of the same name in the server's order, so rows do not swap places
    // between calls.
    std::stable_sort(kept.begin(), kept.end(), [](const OpenVaultItem &a, const OpenVaultItem &b) {
        return QString::localeAwareCompare(a.secret.name, b.secret.name) < 0;
    });
    return kept;
}

QCoro::Task<> VaultStore::create(VaultSecret secret)
{
    if (!m_profile)
        co_return;
    const QPointer<VaultStore> self(this);
    // The user is the only recipient, so the key list has one entry, which first() takes below.
    // Sealing needs just the public key, not an open vault.
    VaultCrypto::EncryptedItem encrypted = VaultCrypto::encryptItem(secret.json(), {{m_me, m_profile->publicKey}});
    // The next load opens the item from the server's record; the new key is not kept.
    encrypted.rawKey.fill('\0');
    Endpoint request = VaultRequests::create(encrypted.sealed.ciphertext, encrypted.sealed.iv,
                                             encrypted.keys.first().wrappedKey);
    // The returned list is not used: load() reads the items again along with the pending shares.
    co_await call<QList<VaultItemDTO>>(m_api, std::move(request));
    if (!self)
        throw RequestCancelled();
    co_await load();
}

QCoro::Task<> VaultStore::save(OpenVaultItem item, VaultSecret secret)
{
    const QPointer<VaultStore> self(this);
    // The item key is reused so that the other users' wrapped keys stay valid. Each save therefore
    // needs a fresh IV, as one key and IV pair must not seal two different contents.
    const QByteArray iv = VaultCrypto::random(12);
    const QByteArray sealed = VaultCrypto::aesSeal(secret.json(), item.rawKey, iv);
    // The version is the one this copy was opened at, which lets the server notice a change made
    // since then and answer 409.
    Endpoint request = VaultRequests::save(item.id(), VaultCrypto::base64(sealed), VaultCrypto::base64(iv), item.dto.version);
    bool stale = false;
    try {
        co_await call<QList<VaultItemDTO>>(m_api, std::move(request));
    } catch (const APIError &error) {
        // Any other failure goes to the caller without a reload.
        if (error.status != 409)
            throw;
        // Only noted here, because C++ does not allow co_await inside a catch handler.
        stale = true;
    }
    if (!self)
        throw RequestCancelled();
    // Runs before the conflict is thrown, so the other person's version is normally in the list
    // when the message appears. Saving again works only with the reloaded item, since the old copy
    // still carries the old version.
    co_await load();
    if (stale)
        throw APIError(0, QStringLiteral("CLIENT"), staleSaveMessage);
}

// A failed request throws before load(), so the list stays as it was.
QCoro::Task<> VaultStore::remove(QString id)
{
    const QPointer<VaultStore> self(this);
    Endpoint request = VaultRequests::remove(id);
    co_await call<QList<VaultItemDTO>>(m_api, std::move(request));
    if (!self)
        throw RequestCancelled();
    co_await load();
}

// Takes the same steps as remove, with the same rule: no reload unless the request succeeded.
QCoro::Task<> VaultStore::leave(QString id)
{
    const QPointer<VaultStore> self(this);
    Endpoint request = VaultRequests::leave(id);
    co_await call<QList<VaultItemDTO>>(m_api, std::move(request));
    if (!self)
        throw RequestCancelled();
    co_await load();
}

void VaultStore::revealed(const QString &id, const QString &what)
{
    // The returned task is dropped on purpose. A QCoro task starts at once and runs on without its
    // handle, and the endpoint was passed by value.
    report(m_api, VaultRequests::revealed(id, what));
}

void VaultStore::copy(const QString &text)
{
    // Passes the timers from the options and not m_timers: the store's own timers end with it,
    // while the clearing may fall due later.
    VaultClipboard::put(text, clipboardLife, m_options.timers);
}

QCoro::Task<int> VaultStore::finishSharing()
{
    const QPointer<VaultStore> self(this);
    // A copy, because a load or a lock between two requests can replace m_ready. With nothing
    // ready the loop is skipped, the items are reloaded and the result is 0.
    const QList<ReadyShare> run = m_ready;
    for (const ReadyShare &entry : run) {
        const QString wrapped = VaultCrypto::wrap(entry.item.rawKey, entry.pending.publicKey.value_or(QString()));
        Endpoint request = VaultRequests::share(entry.item.id(), entry.pending.recipient.id, wrapped,
                                                entry.pending.permission, entry.item.dto.version);
        // Shares sent before a failure stay sent: if the second of three fails, the first is done,
        // and m_ready still lists it until the next load.
        co_await call<QList<VaultAccess>>(m_api, std::move(request));
        if (!self)
            throw RequestCancelled();
    }
    co_await load();
    co_return int(run.size());
}

QCoro::Task<QList<VaultAccess>> VaultStore::rekey(OpenVaultItem item, QList<VaultCrypto::Recipient> keeping)
{
    // Encrypts the opened content under a fresh key. Someone left out of the recipients may still
    // hold the old key, but it does not open the new content.
    VaultCrypto::EncryptedItem encrypted = VaultCrypto::encryptItem(item.secret.json(), keeping);
    // The next load opens the item with the owner's newly wrapped key.
    encrypted.rawKey.fill('\0');
    QList<VaultRequests::WrappedKey> keys;
    for (const VaultCrypto::WrappedKey &key : encrypted.keys)
        keys.append({key.userId, key.wrappedKey});
    Endpoint request = VaultRequests::rekey(item.id(), encrypted.sealed.ciphertext, encrypted.sealed.iv,
                                            item.dto.version, keys);
    // The store is not touched after this await, so no check for its survival is needed.
    QList<VaultAccess> access = co_await call<QList<VaultAccess>>(m_api, std::move(request));
    co_return access;
}

// Not a coroutine itself: it hands on the task of call(). The request is built before it returns,
// so the reference parameters need not outlive the call. The functions below work the same way.
QCoro::Task<QList<VaultAccess>> VaultStore::access(const QString &itemId) const
{
    return call<QList<VaultAccess>>(m_api, VaultRequests::access(itemId));
}

QCoro::Task<QList<VaultMemberKey>> VaultStore::memberKeys() const
{
    return call<QList<VaultMemberKey>>(m_api, VaultRequests::keys());
}

QCoro::Task<QList<VaultActivity>> VaultStore::activity(const QString &itemId, const QString &before) const
{
    return call<QList<VaultActivity>>(m_api, VaultRequests::activity(itemId, before));
}

QCoro::Task<QList<VaultPersonDTO>> VaultStore::people() const
{
    return call<QList<VaultPersonDTO>>(m_api, VaultRequests::people());
}

QCoro::Task<QList<VaultPending>> VaultStore::itemPending(const QString &itemId) const
{
    return call<QList<VaultPending>>(m_api, VaultRequests::itemPending(itemId));
}

QCoro::Task<std::optional<QList<VaultAccess>>> VaultStore::shareItem(const OpenVaultItem &item, const QString &userId,
                                                                     const QString &publicKey,
                                                                     const QString &permission) const
{
    // Wrapping happens during the call, so an unusable public key throws right here and not when
    // the task is awaited, and no request is made.
    const QString wrapped = VaultCrypto::wrap(item.rawKey, publicKey);
    return call<std::optional<QList<VaultAccess>>>(
        m_api, VaultRequests::share(item.id(), userId, wrapped, permission, item.dto.version));
}

// No key is wrapped, as the colleague has none yet. Once a load finds the share with a public key,
// finishSharing can complete it.
QCoro::Task<QList<VaultPending>> VaultStore::askToShare(const QString &itemId, const QString &userId,
                                                        const QString &permission) const
{
    return call<QList<VaultPending>>(m_api, VaultRequests::askToShare(itemId, userId, permission));
}

// Leaves the store's own lists alone: a withdrawn share that was ready stays in m_ready until the
// next load.
QCoro::Task<JSONValue> VaultStore::cancelPending(const QString &pendingId) const
{
    return call<JSONValue>(m_api, VaultRequests::cancelPending(pendingId));
}

// A vault store over a fake server, hand-moved time and no D-Bus, with real keys made once per
// process: the user's key pair (its profile sealed under `rigPassword` with few rounds) and a
// stranger's, and builders for the item records the fake server lists.
#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "service/APIClient.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/Wait.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultStore.h"

namespace VaultTests {

// Runs a real VaultStore against an in-memory server, so that tests drive it without network, bus
// or waiting. StoreRig points its transport at FakeVault::answer, which reads the server's fields
// at the moment of each request; a test can therefore change them between calls. open() supplies
// the profile of userKeys(), starts the store and then unlocks it with the password those keys
// were made with. Records from itemJson() wrap their key for a public key the caller picks, which
// decides whose private key can open them.
inline const QString rigPassword = QStringLiteral("correct horse battery staple");
inline const QString rigUser = QStringLiteral("user-ada");

struct RigKeys {
    VaultCrypto::SetupKeys keys;
    VaultCrypto::PrivateKey privateKey;

    // Filled by position, so the order here must follow the members of VaultCrypto::Profile. The
    // plain private key is left out; only its encrypted form goes to the server.
    VaultCrypto::Profile profile() const
    {
        return {keys.salt, keys.iterations, keys.publicKey, keys.encryptedPrivateKey, keys.privateKeyIv};
    }
};

// Made once: RSA-3072 key generation is slow.
inline const RigKeys &userKeys()
{
    // A function-local static is made on the first call and then shared by every test in the
    // process, so callers get it const.
    static const RigKeys made = [] {
        const VaultCrypto::NewKeys keys = VaultCrypto::createKeys(rigPassword, 1000);
        return RigKeys {keys.keys, keys.privateKey};
    }();
    return made;
}

// A key pair unrelated to the user's. An item wrapped for this public key cannot be opened with
// the private key of userKeys().
inline const RigKeys &strangerKeys()
{
    static const RigKeys made = [] {
        const VaultCrypto::NewKeys keys = VaultCrypto::createKeys(QStringLiteral("another password"), 1000);
        return RigKeys {keys.keys, keys.privateKey};
    }();
    return made;
}

inline QJsonObject profileJson(const VaultCrypto::Profile &profile)
{
    return JSON::write(profile).toObject();
}

// An item record holding the secret, sealed under a new key wrapped for `publicKey`.
inline QJsonObject itemJson(const QString &id, const VaultSecret &secret, const QString &publicKey,
                            const QString &permission = QStringLiteral("owner"), qint64 version = 1)
{
    // The single recipient is entered as rigUser even when publicKey belongs to someone else, so
    // keys.first() is the wrapped key for whichever public key was passed.
    const VaultCrypto::EncryptedItem sealed = VaultCrypto::encryptItem(secret.json(), {{rigUser, publicKey}});
    return QJsonObject {{"id", id}, {"ciphertext", sealed.sealed.ciphertext}, {"iv", sealed.sealed.iv},
                        {"wrappedKey", sealed.keys.first().wrappedKey}, {"permission", permission},
                        {"owner", QJsonObject {{"id", rigUser}, {"name", "Ada Lovelace"}}}, {"sharedWith", 0},
                        {"version", version}, {"updatedAt", "2026-03-01T09:00:00Z"}};
}

inline VaultSecret secretNamed(const QString &name, const QString &folder = {}, const QString &username = {})
{
    VaultSecret secret;
    secret.name = name;
    secret.folder = folder;
    secret.username = username;
    // The password follows from the name, "Mail" giving "pw-Mail", so secrets with different names
    // also differ in their passwords.
    secret.password = QStringLiteral("pw-") + name;
    return secret;
}

inline QJsonObject pendingJson(const QString &id, const QString &itemId, const std::optional<QString> &publicKey,
                               const QString &recipient = QStringLiteral("user-grace"))
{
    QJsonObject share {{"id", id}, {"itemId", itemId}, {"recipient", QJsonObject {{"id", recipient}, {"name", recipient}}},
                       {"permission", "view"}, {"createdAt", "2026-03-01T09:00:00Z"}};
    // Without a key the field is left out altogether, not sent as null.
    if (publicKey)
        share.insert("publicKey", *publicKey);
    return share;
}

// The vault endpoints as a fake server: the profile, the items and pending shares it lists, and
// every other request answered with `other`'s reply, else an empty list.
struct FakeVault {
    // While unset, "/vault/me" answers null instead of a profile.
    std::optional<QJsonObject> profile;
    QJsonArray items;
    QJsonArray pending;
    // Asked before the built-in routes, so it can replace them as well as add new ones; returning
    // nullopt hands the request on to them.
    std::function<std::optional<HTTPReply>(const HTTPRequest &)> other;

    static HTTPReply reply(const QJsonValue &data)
    {
        return FakeTransport::data(JSON::serialize(data));
    }
    static HTTPReply refusal(int status, const QString &message)
    {
        const QJsonObject error {{"code", "E"}, {"message", message}, {"details", QJsonArray()}};
        return FakeTransport::reply(status, JSON::serialize(QJsonObject {{"error", error}}));
    }

    HTTPReply answer(const HTTPRequest &request)
    {
        if (other)
            if (std::optional<HTTPReply> given = other(request))
                return *given;
        const QString path = request.url.path().remove(QStringLiteral("/api/v1"));
        if (request.method == "GET" && path == u"/vault/me")
            return reply(profile ? QJsonValue(*profile) : QJsonValue(QJsonValue::Null));
        if (request.method == "GET" && path == u"/vault/items")
            return reply(items);
        if (request.method == "GET" && path == u"/vault/pending")
            return reply(pending);
        // An unknown route succeeds with an empty list, so a test that cares about stray requests
        // has to look at the transport's record of them.
        return reply(QJsonArray());
    }
};

// The store is declared last because it is built on the members above it. Copying is ruled out
// since the handler and the clock capture this rig's address.
struct StoreRig {
    FakeVault server;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    std::unique_ptr<VaultStore> store;

    explicit StoreRig(VaultStore::Options options = {})
    {
        transport->handler = [this](const HTTPRequest &request) { return server.answer(request); };
        // Timers, clock and iterations replace whatever the caller passed; the two buses are
        // replaced only when the caller left them unset.
        options.timers = &timers;
        options.clock = [this] { return timers.now(); };
        options.iterations = 1000;
        // Naming a connection does not open it, so this one is simply not connected and no real
        // bus is reached.
        if (!options.sessionBus)
            options.sessionBus = QDBusConnection(QStringLiteral("vault-test-no-bus"));
        if (!options.systemBus)
            options.systemBus = QDBusConnection(QStringLiteral("vault-test-no-bus"));
        store = std::make_unique<VaultStore>(api, rigUser, std::move(options));
    }
    ~StoreRig()
    {
        // The handler captures this rig, so it is dropped before the teardown. The store then goes
        // while the transport, API client and timers still exist, with the transport settled on
        // both sides of it.
        transport->handler = {};
        transport->settle();
        store.reset();
        transport->settle();
    }
    StoreRig(const StoreRig &) = delete;
    StoreRig &operator=(const StoreRig &) = delete;

    VaultStore &operator*() const { return *store; }
    VaultStore *operator->() const { return store.get(); }

    // Started with the user's profile and unlocked with the right password.
    void open()
    {
        // Overwrites any profile a test has set; a test that needs another one must call start()
        // and unlock() itself. awaitTask rethrows, so a failure of either step leaves open() as an
        // exception.
        server.profile = profileJson(userKeys().profile());
        TestSupport::awaitTask(store->start());
        TestSupport::awaitTask(store->unlock(rigPassword));
    }
    QList<HTTPRequest> requestsTo(const QByteArray &method, const QString &suffix) const
    {
        QList<HTTPRequest> found;
        // Compares the end of the encoded path without its query, so "/pending" finds both
        // "/vault/pending" and "/vault/items/vit-mail/pending".
        for (const HTTPRequest &request : transport->requests)
            if (request.method == method && request.url.path(QUrl::FullyEncoded).endsWith(suffix))
                found.append(request);
        return found;
    }
};

inline QJsonObject bodyOf(const HTTPRequest &request)
{
    // A request without a body, or with one that is not a JSON object, gives an empty object.
    return QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
}

inline QStringList namesOf(const QList<OpenVaultItem> &items)
{
    QStringList names;
    for (const OpenVaultItem &item : items)
        names.append(item.secret.name);
    return names;
}

} // namespace VaultTests

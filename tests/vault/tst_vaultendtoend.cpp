// The vault store against the stand-in server, with the real 600,000 rounds: Grace's seeded vault
// opened with its demo master password, its pending share finished once Ada has a vault; setting a vault up,
// locking, unlocking with the right and a wrong password, changing the master password; items
// added, edited, deleted, and two stores of one user meeting a conflict; an item shared with a
// colleague who has no vault yet, finished once they set one up, and taken back by re-keying.
#include <QTest>

#include "service/APIClient.h"
#include "support/DevServer.h"
#include "support/SignedInClients.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "vault/VaultStore.h"

using TestSupport::awaitTask;
using Phase = VaultStore::Phase;

namespace {

std::optional<VaultCrypto::Failure::Kind> unlockFailure(VaultStore &store, const QString &password)
{
    try {
        awaitTask(store.unlock(password));
    } catch (const VaultCrypto::Failure &failure) {
        return failure.kind;
    }
    return std::nullopt;
}

VaultSecret vaultSecret(const QString &name, const QString &password)
{
    VaultSecret secret;
    secret.name = name;
    secret.username = name.toLower() + QStringLiteral("@example.com");
    secret.password = password;
    return secret;
}

const OpenVaultItem *itemNamed(const VaultStore &store, const QString &name)
{
    for (const OpenVaultItem &item : store.items().value())
        if (item.secret.name == name)
            return &item;
    return nullptr;
}

} // namespace

class TestVaultEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;
    SignedInClients m_clients {m_server};

    // Signed in to IVRA Demo as <who>@example.com.
    APIClient &client(const QString &who) { return m_clients.of(who); }

    std::unique_ptr<VaultStore> storeOf(const QString &who)
    {
        VaultStore::Options options;
        options.sessionBus = QDBusConnection(QStringLiteral("vault-test-no-bus"));
        options.systemBus = QDBusConnection(QStringLiteral("vault-test-no-bus"));
        auto store = std::make_unique<VaultStore>(client(who), QStringLiteral("user-") + who, std::move(options));
        awaitTask(store->start());
        return store;
    }

    // A store of a user who sets a vault up now.
    std::unique_ptr<VaultStore> newVault(const QString &who)
    {
        auto store = storeOf(who);
        [&] { QCOMPARE(store->phase(), Phase::setup); }();
        awaitTask(store->setup(who + QStringLiteral(" master password")));
        return store;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase()
    {
        m_clients.clear();
        m_server.stop();
    }

    void theSeededVaultOpensAndItsShareIsFinished()
    {
        VaultSecret wifi;
        wifi.name = QStringLiteral("Team Wi-Fi");
        wifi.username = QStringLiteral("guest");
        wifi.password = QStringLiteral("Lighthouse-Tea-42");
        wifi.url = QStringLiteral("https://wifi.example.com");
        wifi.notes = QStringLiteral("For visitors. The code is on the card by the coffee machine.");
        wifi.folder = QStringLiteral("Office");

        auto grace = storeOf("grace");
        QCOMPARE(grace->phase(), Phase::locked);
        QCOMPARE(grace->profile()->iterations, 600000);
        QCOMPARE(unlockFailure(*grace, "grace-vault-dem0"), VaultCrypto::Failure::Kind::wrongPassword);
        QCOMPARE(grace->phase(), Phase::locked);
        awaitTask(grace->unlock("grace-vault-demo"));
        QCOMPARE(grace->phase(), Phase::open);
        QVERIFY(grace->broken().isEmpty());
        QCOMPARE(grace->items()->size(), 1);
        const OpenVaultItem item = grace->items()->first();
        QCOMPARE(item.secret, wifi);
        // The sealed text is the client's own JSON form of the secret, byte for byte.
        QCOMPARE(VaultCrypto::aesOpen(*VaultCrypto::fromBase64(item.dto.ciphertext), item.rawKey,
                                      *VaultCrypto::fromBase64(item.dto.iv)),
                 wifi.json());
        QCOMPARE(item.dto.permission, QString("owner"));
        // The share for Ada waits until she has a vault.
        QVERIFY(grace->ready().isEmpty());

        auto ada = newVault("ada");
        QCOMPARE(ada->items(), QList<OpenVaultItem>());
        awaitTask(grace->load());
        QCOMPARE(grace->ready().size(), 1);
        QCOMPARE(grace->ready().first().pending.recipient.name, QString("Ada Lovelace"));
        QCOMPARE(awaitTask(grace->finishSharing()), 1);
        QVERIFY(grace->ready().isEmpty());

        awaitTask(ada->load());
        QCOMPARE(ada->items()->size(), 1);
        QCOMPARE(ada->items()->first().secret, wifi);
        QCOMPARE(ada->items()->first().dto.permission, QString("view"));
        QCOMPARE(ada->items()->first().dto.owner.name, QString("Grace Hopper"));
    }

    void setUpLockUnlockAndChangeThePassword()
    {
        auto store = storeOf("felix");
        QCOMPARE(store->phase(), Phase::setup);
        awaitTask(store->setup("first master password"));
        QCOMPARE(store->phase(), Phase::open);
        QCOMPARE(store->items(), QList<OpenVaultItem>());
        QCOMPARE(store->profile()->iterations, 600000);

        store->lock();
        QCOMPARE(store->phase(), Phase::locked);
        QCOMPARE(unlockFailure(*store, "second master password"), VaultCrypto::Failure::Kind::wrongPassword);
        QCOMPARE(store->phase(), Phase::locked);
        awaitTask(store->unlock("first master password"));
        QCOMPARE(store->phase(), Phase::open);
        QCOMPARE(store->items(), QList<OpenVaultItem>());

        awaitTask(store->changePassword("first master password", "second master password"));
        QCOMPARE(store->phase(), Phase::open);
        store->lock();
        QCOMPARE(unlockFailure(*store, "first master password"), VaultCrypto::Failure::Kind::wrongPassword);
        awaitTask(store->unlock("second master password"));
        QCOMPARE(store->phase(), Phase::open);

        // The server keeps the new seal: a new store opens with the new password only.
        auto again = storeOf("felix");
        QCOMPARE(again->phase(), Phase::locked);
        QCOMPARE(*again->profile(), *store->profile());
        QCOMPARE(unlockFailure(*again, "first master password"), VaultCrypto::Failure::Kind::wrongPassword);
        awaitTask(again->unlock("second master password"));
        QCOMPARE(again->phase(), Phase::open);
    }

    void itemsAndAConflict()
    {
        auto first = newVault("alan");
        awaitTask(first->create(vaultSecret("Bank", "b4nk")));
        awaitTask(first->create(vaultSecret("Mail", "m41l")));
        QCOMPARE(first->items()->size(), 2);
        QVERIFY(first->broken().isEmpty());

        VaultSecret mail = itemNamed(*first, "Mail")->secret;
        mail.notes = QStringLiteral("Second factor on the phone");
        awaitTask(first->save(*itemNamed(*first, "Mail"), mail));
        QCOMPARE(itemNamed(*first, "Mail")->secret, mail);
        QCOMPARE(itemNamed(*first, "Mail")->dto.version, 2);
        awaitTask(first->remove(itemNamed(*first, "Bank")->id()));
        QCOMPARE(first->items()->size(), 1);

        // A second store of the same user still holds version 2 when the first saves again.
        auto second = storeOf("alan");
        awaitTask(second->unlock("alan master password"));
        const OpenVaultItem stale = *itemNamed(*second, "Mail");
        VaultSecret mine = mail;
        mine.password = QStringLiteral("from the first");
        awaitTask(first->save(*itemNamed(*first, "Mail"), mine));
        VaultSecret theirs = mail;
        theirs.password = QStringLiteral("from the second");
        try {
            awaitTask(second->save(stale, theirs));
            QFAIL("a stale save went through");
        } catch (const APIError &error) {
            QCOMPARE(error.code, QString("CLIENT"));
        }
        // Reloaded: the first store's version is shown, and saving again replaces it.
        QCOMPARE(itemNamed(*second, "Mail")->secret, mine);
        QCOMPARE(itemNamed(*second, "Mail")->dto.version, 3);
        awaitTask(second->save(*itemNamed(*second, "Mail"), theirs));
        awaitTask(first->load());
        QCOMPARE(itemNamed(*first, "Mail")->secret, theirs);
    }

    void sharingWithAColleagueAndTakingItBack()
    {
        auto mira = newVault("mira");
        awaitTask(mira->create(vaultSecret("Team wifi", "w1f1-pass")));
        const QString itemId = mira->items()->first().id();

        // Theo has no vault yet: the share waits, and nothing is ready to finish.
        const auto people = awaitTask(mira->people());
        const auto theo = std::find_if(people.cbegin(), people.cend(), [](const VaultPersonDTO &p) { return p.userId == "user-theo"; });
        QVERIFY(theo != people.cend() && !theo->publicKey);
        awaitTask(mira->askToShare(itemId, "user-theo", "view"));
        awaitTask(mira->load());
        QVERIFY(mira->ready().isEmpty());

        auto theoStore = newVault("theo");
        QCOMPARE(theoStore->items(), QList<OpenVaultItem>());
        awaitTask(mira->load());
        QCOMPARE(mira->ready().size(), 1);
        QCOMPARE(awaitTask(mira->finishSharing()), 1);
        QVERIFY(mira->ready().isEmpty());
        QCOMPARE(mira->items()->first().dto.sharedWith, 1);

        awaitTask(theoStore->load());
        QCOMPARE(theoStore->items()->size(), 1);
        const OpenVaultItem theosCopy = theoStore->items()->first();
        QCOMPARE(theosCopy.secret, vaultSecret("Team wifi", "w1f1-pass"));
        QCOMPARE(theosCopy.dto.permission, QString("view"));
        QCOMPARE(theosCopy.dto.owner.name, QString("Mira Holt"));

        // Nia, who has a vault, gets the key at once.
        auto nia = newVault("nia");
        const auto keys = awaitTask(mira->memberKeys());
        const auto niaKey = std::find_if(keys.cbegin(), keys.cend(), [](const VaultMemberKey &k) { return k.userId == "user-nia"; });
        QVERIFY(niaKey != keys.cend());
        const OpenVaultItem owned = mira->items()->first();
        awaitTask(mira->shareItem(owned, "user-nia", niaKey->publicKey, "edit"));
        awaitTask(mira->load());

        // Taking it back from Theo: everyone else keeps it under a new key.
        const auto access = awaitTask(mira->access(itemId));
        const auto members = awaitTask(mira->memberKeys());
        QList<VaultCrypto::Recipient> keeping;
        for (const VaultAccess &entry : access) {
            if (entry.userId == "user-theo")
                continue;
            const auto member = std::find_if(members.cbegin(), members.cend(),
                                             [&entry](const VaultMemberKey &k) { return k.userId == entry.userId; });
            QVERIFY(member != members.cend());
            keeping.append({entry.userId, member->publicKey});
        }
        QCOMPARE(keeping.size(), 2);
        const OpenVaultItem before = mira->items()->first();
        const QList<VaultAccess> after = awaitTask(mira->rekey(before, keeping));
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.first().permission, QString("owner"));
        // A re-key of the item as it was opened before is stale now.
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(mira->rekey(before, keeping)));
        awaitTask(mira->load());
        const OpenVaultItem rekeyed = mira->items()->first();
        QVERIFY(rekeyed.rawKey != before.rawKey);
        QCOMPARE(rekeyed.secret, before.secret);
        QCOMPARE(rekeyed.dto.sharedWith, 1);

        awaitTask(theoStore->load());
        QCOMPARE(theoStore->items(), QList<OpenVaultItem>());
        QVERIFY(theoStore->broken().isEmpty());
        // The key Theo may still hold does not open the new content.
        QVERIFY_THROWS_EXCEPTION(VaultCrypto::CryptoError,
                                 VaultCrypto::aesOpen(*VaultCrypto::fromBase64(rekeyed.dto.ciphertext), theosCopy.rawKey,
                                                      *VaultCrypto::fromBase64(rekeyed.dto.iv)));
        awaitTask(nia->load());
        QCOMPARE(nia->items()->size(), 1);
        QCOMPARE(nia->items()->first().secret, before.secret);
        QCOMPARE(nia->items()->first().rawKey, rekeyed.rawKey);
        QCOMPARE(nia->items()->first().dto.permission, QString("edit"));
    }
};

IVRA_TEST(TestVaultEndToEnd)
#include "tst_vaultendtoend.moc"

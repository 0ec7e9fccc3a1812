/*
 * Checks AccountVault against an in-memory keychain: the JSON it stores, what it reads back, and
 * what callers get when the keychain refuses, stays silent or holds unreadable data. Tests
 * typically save a state, turn on a fault in the keychain they share with the vault, then check
 * both the result and what is still stored. A failed load or save throws APIError, while a failed
 * update returns a Change carrying the failure. Timeouts are reached by advancing ManualTimers, so
 * no test waits in real time.
 */
#include <QJsonDocument>
#include <QTest>

#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// Both the vault and the direct keychain lookups use this name, so the tests inspect the very item
// the vault writes.
const QString service = "com.example.vault-test";

// The same arguments always build an equal record, so a test can call this again for its expected
// value. The 250 milliseconds in the expiry reveal any loss of precision in storage.
StoredAccount storedAccount(const QString &id, std::optional<QString> organizationId = std::nullopt)
{
    const QDateTime at(QDate(2030, 1, 1), QTime(12, 0, 0, 250), Qt::UTC);
    return {User {id, id + "@example.com", "User " + id, std::nullopt}, SessionTokens {"a-" + id, at, "r-" + id, at.addDays(30)},
            std::move(organizationId)};
}

// Data that does not parse gives an empty object, so a bad item fails the comparisons that follow.
QJsonObject storedJson(const QByteArray &data)
{
    return QJsonDocument::fromJson(data).object();
}

// The name is taken by value because a coroutine may resume after the caller's argument is gone;
// its own copy lives in the coroutine frame. The vault is only pointed to and must outlive the
// task.
QCoro::Task<> renameFirst(AccountVault *vault, QString name)
{
    std::function<void(VaultState &)> rename = [name](VaultState &state) { state.accounts.first().user.name = name; };
    const AccountVault::Change change = co_await vault->update(std::move(rename));
    Q_UNUSED(change);
}

// Changes only the access token of the account with this id, so it touches a different part of the
// state than renameFirst and a lost change by either can be seen.
QCoro::Task<> replaceTokens(AccountVault *vault, QString id, QString accessToken)
{
    std::function<void(VaultState &)> replace = [id, accessToken](VaultState &state) {
        state.account(id)->tokens.accessToken = accessToken;
    };
    co_await vault->update(std::move(replace));
}

// QCoro tasks start running when they are created, so both are already under way when they arrive
// here. Awaiting them in turn only waits for the two to finish; it does not run them one after the
// other.
QCoro::Task<> both(QCoro::Task<> first, QCoro::Task<> second)
{
    co_await first;
    co_await second;
}

} // namespace

// The stored accounts: their JSON in the keychain item, reading what is there, and saving.
class TestAccountVault : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip()
    {
        auto keychain = std::make_shared<MemoryKeychain>();
        AccountVault vault(service, keychain);
        // The active account is the second one, so an active() that merely took the first would
        // fail. Only u2 has an organization, which covers the key both present and left out.
        const VaultState state {"u2", {storedAccount("u1"), storedAccount("u2", "org-1")}};
        awaitTask(vault.save(state));

        const std::optional<MemoryKeychain::Item> item = keychain->item(service, "accounts");
        QVERIFY(item);
        QCOMPARE(item->label, "IVRA Connect");
        const QJsonObject json = storedJson(item->data);
        // QJsonObject returns its keys sorted, so this checks which keys exist, not the order in
        // which they were written.
        QCOMPARE(json.keys(), QStringList({"accounts", "activeUserId"}));
        const QJsonArray accounts = json["accounts"].toArray();
        // No organization yet: the key is left out rather than written as null.
        QCOMPARE(accounts[0].toObject().keys(), QStringList({"tokens", "user"}));
        QCOMPARE(accounts[1].toObject()["organizationId"].toString(), "org-1");
        // Expiry times are stored as UTC text with milliseconds.
        QCOMPARE(accounts[0].toObject()["tokens"].toObject()["accessTokenExpiresAt"].toString(),
                 "2030-01-01T12:00:00.250Z");

        const VaultState loaded = awaitTask(vault.load());
        QCOMPARE(loaded, state);
        QCOMPARE(loaded.active(), storedAccount("u2", "org-1"));
    }

    // A launch renews the stored user with the same record: the keychain is not written again.
    void anUpdateThatChangesNothingIsNotWritten()
    {
        auto keychain = std::make_shared<MemoryKeychain>();
        AccountVault vault(service, keychain);
        const VaultState state {"u1", {storedAccount("u1", "org-1")}};
        awaitTask(vault.save(state));
        // The baseline for the counts below: the first save is one write.
        QCOMPARE(keychain->writes, 1);

        // Assigns the very name storedAccount gives u1. The callback does run, but the state
        // afterwards equals the one loaded, and that equality is what spares the write.
        std::function<void(VaultState &)> same = [](VaultState &stored) { stored.account("u1")->user.name = "User u1"; };
        const AccountVault::Change unchanged = awaitTask(vault.update(std::move(same)));
        QVERIFY(unchanged.loaded);
        QVERIFY(!unchanged.failure);
        QCOMPARE(unchanged.state, state);
        QCOMPARE(keychain->writes, 1);

        std::function<void(VaultState &)> rename = [](VaultState &stored) { stored.account("u1")->user.name = "Ada"; };
        const AccountVault::Change changed = awaitTask(vault.update(std::move(rename)));
        QVERIFY(!changed.failure);
        QCOMPARE(keychain->writes, 2);
        // value(0) gives a default account if the list is empty, so a lost list fails the
        // comparison instead of reading out of range.
        QCOMPARE(awaitTask(vault.load()).accounts.value(0).user.name, "Ada");
    }

    void active_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("active");
        // The account is encoded by the real encoder and spliced into handwritten JSON, so the
        // rows differ only in the active id.
        const QByteArray account = JSON::encode(storedAccount("u1"));
        QTest::newRow("named") << R"({"activeUserId":"u1","accounts":[)" + account + "]}" << "u1";
        QTest::newRow("no active id") << R"({"accounts":[)" + account + "]}" << "";
        QTest::newRow("null active id") << R"({"activeUserId":null,"accounts":[)" + account + "]}" << "";
        // An id that matches no account leaves nobody active, but the account itself must still be
        // decoded.
        QTest::newRow("names no account") << R"({"activeUserId":"u9","accounts":[)" + account + "]}" << "";
    }
    void active()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, active);
        const VaultState state = JSON::decode<VaultState>(json);
        QCOMPARE(state.accounts.size(), 1);
        // With no active account this compares a null string with the row's empty one, which Qt
        // treats as equal.
        QCOMPARE(state.active() ? state.active()->user.id : QString(), active);
    }

    void unreadableItem_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The rows fail at different depths: bytes that are no JSON, valid JSON without an account
        // list, and an account lacking its tokens. All must load as an empty state rather than
        // throw.
        QTest::newRow("not JSON") << QByteArray("\x01\x02garbage");
        QTest::newRow("another shape") << QByteArray(R"({"active":"u1"})");
        QTest::newRow("an account without tokens")
            << QByteArray(R"({"accounts":[{"user":{"id":"u1","email":"e","name":"n"}}]})");
    }
    void unreadableItem()
    {
        QFETCH(QByteArray, data);
        auto keychain = std::make_shared<MemoryKeychain>();
        // Puts the item in place without the vault, under a label the vault would not choose, so
        // that a kept label can be told from a fresh one.
        keychain->setItem(service, "accounts", {"Old label", data});
        AccountVault vault(service, keychain);
        QCOMPARE(awaitTask(vault.load()), VaultState());

        // The next save replaces the data in place; the item keeps its label.
        const VaultState state {"u1", {storedAccount("u1")}};
        awaitTask(vault.save(state));
        QCOMPARE(keychain->item(service, "accounts")->label, "Old label");
        QCOMPARE(awaitTask(vault.load()), state);
    }

    // Signing everyone out leaves an item with an empty account list. The active id, being unset,
    // is left out.
    void emptyStateIsWrittenNotDeleted()
    {
        auto keychain = std::make_shared<MemoryKeychain>();
        AccountVault vault(service, keychain);
        awaitTask(vault.save({"u1", {storedAccount("u1")}}));
        awaitTask(vault.save(VaultState()));
        QCOMPARE(storedJson(keychain->item(service, "accounts")->data), QJsonObject({{"accounts", QJsonArray()}}));
    }

    void refusedSave()
    {
        auto keychain = std::make_shared<MemoryKeychain>();
        AccountVault vault(service, keychain);
        const VaultState before {"u1", {storedAccount("u1")}};
        awaitTask(vault.save(before));
        // Only writes fail from here on. Reads still work, which lets the later loads prove that
        // the stored state is the earlier one.
        keychain->failWrites = KeychainStore::Status::interactionNotAllowed;

        try {
            // awaitTask rethrows what the coroutine threw, so the error can be caught here. If
            // nothing is thrown, QFAIL ends the test.
            awaitTask(vault.save({"u2", {storedAccount("u2")}}));
            QFAIL("the save did not fail");
        } catch (const APIError &error) {
            QCOMPARE(error, APIError(0, "CLIENT", "Couldn't save your sign-in: the keyring is locked or not responding."));
        }
        QCOMPARE(awaitTask(vault.load()), before);

        // An update reports the failure with the state it could not write.
        std::function<void(VaultState &)> clear = [](VaultState &state) { state.accounts.clear(); };
        const AccountVault::Change change = awaitTask(vault.update(std::move(clear)));
        QVERIFY(change.failure);
        // The change holds the cleared list although the keychain still has u1, so a caller can go
        // on with the new state while knowing it was not stored.
        QCOMPARE(change.state.accounts.size(), 0);
        QCOMPARE(awaitTask(vault.load()), before);
    }

    // Each keychain status has its own message, so the user can tell a locked keyring from a
    // cancelled prompt, a refusal or a missing service.
    void failedReadIsNotNothingStored_data()
    {
        using Status = KeychainStore::Status;
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked collection")
            << Status::interactionNotAllowed << "Couldn't read your sign-in: the keyring is locked or not responding.";
        QTest::newRow("unlock cancelled")
            << Status::userCanceled << "Couldn't read your sign-in: unlocking the keyring was cancelled.";
        QTest::newRow("access denied") << Status::authFailed << "Couldn't read your sign-in: the keyring refused access.";
        QTest::newRow("no keychain service")
            << Status::notAvailable << "No keyring service is running, so IVRA Connect can't keep you signed in.";
    }
    void failedReadIsNotNothingStored()
    {
        QFETCH(KeychainStore::Status, status);
        QFETCH(QString, message);
        auto keychain = std::make_shared<MemoryKeychain>();
        AccountVault vault(service, keychain);
        awaitTask(vault.save({"u1", {storedAccount("u1"), storedAccount("u2")}}));
        const QByteArray before = keychain->item(service, "accounts")->data;
        // Set after the save, and for reads only. A write would still succeed, so an unchanged
        // write count below means the update chose not to write.
        keychain->failReads = status;

        try {
            awaitTask(vault.load());
            QFAIL("the load did not fail");
        } catch (const APIError &error) {
            QCOMPARE(error, APIError(0, "CLIENT", message));
        }
        // An update neither changes nor writes what it could not read: no partial list replaces
        // the stored one.
        bool changed = false;
        // Would drop u1 if it ran. Run on an empty state after a failed read, such a callback
        // could lead to the stored accounts being overwritten.
        std::function<void(VaultState &)> forget = [&changed](VaultState &state) {
            changed = true;
            state.accounts.removeFirst();
        };
        const AccountVault::Change change = awaitTask(vault.update(std::move(forget)));
        QVERIFY(!change.loaded);
        QVERIFY(!changed);
        QCOMPARE(change.failure->message, message);
        QCOMPARE(keychain->writes, 1);
        QCOMPARE(keychain->item(service, "accounts")->data, before);

        // No item at all is still nothing stored.
        AccountVault other("com.example.other", keychain);
        // Reads work again, and this service name has no item, so the empty state now truly means
        // that nothing is stored.
        keychain->failReads = KeychainStore::Status::success;
        QCOMPARE(awaitTask(other.load()), VaultState());
    }

    // Follows two calls on a manual clock: the load starts at 0 s and gives up at 5 s, the update
    // starts at 2 s and gives up at 7 s. Late answers must then release the vault without applying
    // abandoned work.
    void unansweredKeychain()
    {
        auto keychain = std::make_shared<MemoryKeychain>();
        auto timers = std::make_shared<ManualTimers>();
        AccountVault vault(service, keychain, timers);
        const VaultState before {"u1", {storedAccount("u1")}};
        awaitTask(vault.save(before));
        keychain->silent = true;

        // The task runs up to its first wait as soon as it is called, so its five-second timer is
        // already pending on the next line.
        QCoro::Task<VaultState> load = vault.load();
        QCOMPARE(timers->pending(), QList<std::chrono::milliseconds> {std::chrono::seconds(5)});
        // A second call waits behind the one that hangs, and gives up on its own time.
        timers->advance(std::chrono::seconds(2));
        bool changed = false;
        std::function<void(VaultState &)> clear = [&changed](VaultState &state) {
            changed = true;
            state.accounts.clear();
        };
        QCoro::Task<AccountVault::Change> update = vault.update(std::move(clear));
        // Still one open request, the load's: the update is waiting for its turn and has not
        // reached the keychain.
        QCOMPARE(keychain->unanswered(), 1);
        // Brings the clock to 4.999 s, one millisecond short of the load's limit, to pin the exact
        // moment it gives up.
        timers->advance(std::chrono::milliseconds(2999));
        QVERIFY(!load.isReady());
        timers->advance(std::chrono::milliseconds(1));
        QVERIFY(load.isReady());
        try {
            awaitTask(load);
            QFAIL("the load did not fail");
        } catch (const APIError &error) {
            QCOMPARE(error.message, "Couldn't read your sign-in: the keychain did not answer.");
        }
        // The clock is now at 7 s, five seconds after the update began. Its time in the queue
        // counts toward its limit.
        timers->advance(std::chrono::seconds(2));
        QVERIFY(update.isReady());
        const AccountVault::Change change = awaitTask(update);
        QVERIFY(!change.loaded);
        QCOMPARE(change.failure->message, "Couldn't read your sign-in: the keychain did not answer.");

        // The late answer changes and writes nothing, and the update that gave up never asks.
        keychain->silent = false;
        keychain->answer();
        // Lets the event loop run, so that whatever the late answer wakes has finished before the
        // checks.
        QTest::qWait(0);
        QVERIFY(!changed);
        // The single read belongs to the load that timed out; a second would mean the abandoned
        // update had gone ahead.
        QCOMPARE(keychain->reads, 1);
        QCOMPARE(keychain->writes, 1);
        QVERIFY(!vault.lock().isLocked());
        QCOMPARE(awaitTask(vault.load()), before);

        // A write that hangs fails the same way.
        keychain->silent = true;
        QCoro::Task<> save = vault.save(VaultState());
        timers->advance(std::chrono::seconds(5));
        QVERIFY(save.isReady());
        try {
            awaitTask(save);
            QFAIL("the save did not fail");
        } catch (const APIError &error) {
            QCOMPARE(error.message, "Couldn't save your sign-in: the keychain did not answer.");
        }
        QVERIFY(timers->pending().isEmpty());
        // The timeout ends the caller's wait, not the write. The lock stays held because the write
        // may still land, and a call let in now could overlap it.
        QVERIFY(vault.lock().isLocked());
        // Its late answer frees the vault for the next call.
        keychain->silent = false;
        keychain->answer();
        QTest::qWait(0);
        QVERIFY(!vault.lock().isLocked());
        QCOMPARE(keychain->unanswered(), 0);
    }

    // The plain numbers are QtKeychain error codes. The catch-all code 7 counts as
    // interactionNotAllowed, the status whose message says the keyring is locked or not
    // responding.
    void statusOfQtKeychainErrors()
    {
        // 0 NoError, 1 EntryNotFound, 3 AccessDeniedByUser, 5 NoBackendAvailable, 7 OtherError
        using Status = KeychainStore::Status;
        QCOMPARE(SecretServiceKeychain::status(0), Status::success);
        QCOMPARE(SecretServiceKeychain::status(1), Status::itemNotFound);
        QCOMPARE(SecretServiceKeychain::status(3), Status::userCanceled);
        QCOMPARE(SecretServiceKeychain::status(5), Status::notAvailable);
        QCOMPARE(SecretServiceKeychain::status(7), Status::interactionNotAllowed);
    }

    void updatesDoNotOverlap()
    {
        // Two read-change-writes started together: each sees the other's result, none is lost,
        // as when a token refresh is saved while a sign-in rewrites the list.
        auto keychain = std::make_shared<MemoryKeychain>();
        AccountVault vault(service, keychain);
        awaitTask(vault.save({"u1", {storedAccount("u1"), storedAccount("u2")}}));

        // Without the lock both could read the original list, and whichever saved last would put
        // back the old name or the old token.
        awaitTask(both(renameFirst(&vault, "Renamed"), replaceTokens(&vault, "u2", "a-fresh")));

        const VaultState after = awaitTask(vault.load());
        QCOMPARE(after.accounts[0].user.name, "Renamed");
        QCOMPARE(after.accounts[1].tokens.accessToken, "a-fresh");
        // A lock left held here would block later calls, so the queue must be empty and released
        // once both are done.
        QVERIFY(!vault.lock().isLocked());
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file rather than a header.
IVRA_TEST(TestAccountVault)
#include "tst_accountvault.moc"

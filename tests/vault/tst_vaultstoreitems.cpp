// The vault store's items over a fake server: opening a load (items that do not open go to the
// broken list), the ready shares, folders and the visible list, a failed reload, creating, saving
// with its version (and the conflict path), deleting, reveal reports, finishing pending shares and
// re-keying, each checked in what goes over the wire.
#include <QSignalSpy>
#include <QTest>

#include "support/TestMain.h"
#include "VaultRig.h"

using TestSupport::awaitTask;
using VaultTests::StoreRig;

namespace {

// The public half of the key pair whose private half the tests use to unwrap what was sealed for
// the user. An item wrapped for this key is one the rig's store can open.
QString userKey()
{
    return VaultTests::userKeys().keys.publicKey;
}

// The public half of a second key pair, with two uses: an item wrapped for it lands on the broken
// list, and a pending share or a re-key takes it as another person's key.
QString strangerKey()
{
    return VaultTests::strangerKeys().keys.publicKey;
}

// The opened content of a sealed body: the key unwrapped with `key`, the content read.
VaultSecret openedBody(const QJsonObject &body, const QByteArray &rawKey)
{
    // The caller supplies the raw key because a save's body carries no wrapped key at all. Both
    // decoded fields are dereferenced unchecked, so the body must hold valid base64 in
    // "ciphertext" and "iv".
    const QByteArray plain = VaultCrypto::aesOpen(*VaultCrypto::fromBase64(body["ciphertext"].toString()), rawKey,
                                                  *VaultCrypto::fromBase64(body["iv"].toString()));
    return VaultSecret::fromJson(plain);
}

QByteArray unwrapped(const QString &wrappedKey, const VaultCrypto::PrivateKey &key)
{
    return key.decrypt(*VaultCrypto::fromBase64(wrappedKey));
}

// Keeps the order of the records, so a comparison with its result checks the order as well as the
// members.
QStringList idsOf(const QList<VaultItemDTO> &records)
{
    QStringList ids;
    for (const VaultItemDTO &record : records)
        ids.append(record.id);
    return ids;
}

// Answers the requests that match `method` and a path ending in `suffix` with `reply`.
std::function<std::optional<HTTPReply>(const HTTPRequest &)> answering(const QByteArray &method, const QString &suffix,
                                                                        HTTPReply reply)
{
    // Captures by value, because the handler is kept in the fake server and runs long after this
    // call has returned.
    return [=](const HTTPRequest &request) -> std::optional<HTTPReply> {
        // The fully encoded path keeps an escaped slash as %2F, so an id such as "a/b" can be
        // matched as "a%2Fb". Matching the end also keeps "/vault/items" from catching
        // "/vault/items/vit-1".
        if (request.method == method && request.url.path(QUrl::FullyEncoded).endsWith(suffix))
            return reply;
        // No answer here means the handler leaves the request to the fake server's ordinary reply.
        return std::nullopt;
    };
}

} // namespace

// Each test builds its own rig, so no server state carries over. The usual order is to fill the
// server's lists, open the rig, then set the `other` handler to override single replies. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestVaultStoreItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QtTest runs this slot first and skips the tests if it fails, so a missing key shows up
        // here and not as a puzzling failure later.
        QVERIFY(!userKey().isEmpty());
        QVERIFY(!strangerKey().isEmpty());
    }

    // Items that do not open are set aside; the others keep the server's order.
    void aLoadOpensWhatItCan()
    {
        StoreRig rig;
        QJsonObject tampered = VaultTests::itemJson("vit-tampered", VaultTests::secretNamed("Tampered"), userKey());
        QByteArray bytes = *VaultCrypto::fromBase64(tampered["ciphertext"].toString());
        // Flipping one bit leaves valid base64 of the same length, with its nonce and wrapped key
        // untouched, so decoding succeeds and the item has to fail at a later step.
        bytes[0] = char(bytes[0] ^ 1);
        tampered["ciphertext"] = VaultCrypto::base64(bytes);
        // Valid JSON, properly encrypted for the user, but an array: the decryption works and only
        // reading it as a secret can fail. Ciphertext, nonce and wrapped key must be copied over
        // together, since they belong to one encryption.
        const VaultCrypto::EncryptedItem array = VaultCrypto::encryptItem("[1,2]", {{VaultTests::rigUser, userKey()}});
        QJsonObject notAnObject = VaultTests::itemJson("vit-array", VaultTests::secretNamed("Array"), userKey());
        notAnObject["ciphertext"] = array.sealed.ciphertext;
        notAnObject["iv"] = array.sealed.iv;
        notAnObject["wrappedKey"] = array.keys.first().wrappedKey;
        QJsonObject undecodable = VaultTests::itemJson("vit-base64", VaultTests::secretNamed("Base64"), userKey());
        undecodable["iv"] = "not base64";

        // Good and bad items are interleaved, so both lists below show that the server's order
        // survives the split. Zoo before Bank also shows that items() is not sorted by name.
        rig.server.items = {VaultTests::itemJson("vit-zoo", VaultTests::secretNamed("Zoo"), userKey()),
                            VaultTests::itemJson("vit-other", VaultTests::secretNamed("Other"), strangerKey()), tampered,
                            VaultTests::itemJson("vit-bank", VaultTests::secretNamed("Bank", "Work"), userKey()),
                            notAnObject, undecodable};
        // Created before the rig opens, so it sees the first load. One signal covers the whole
        // load, not one per item.
        QSignalSpy items(rig.store.get(), &VaultStore::itemsChanged);
        rig.open();
        QCOMPARE(items.size(), 1);
        QCOMPARE(VaultTests::namesOf(rig->items().value()), (QStringList {"Zoo", "Bank"}));
        QCOMPARE(idsOf(rig->broken()), (QStringList {"vit-other", "vit-tampered", "vit-array", "vit-base64"}));
        QCOMPARE(rig->items()->at(1).secret, VaultTests::secretNamed("Bank", "Work"));
        QCOMPARE(rig->items()->at(1).rawKey.size(), 32);
        // Items that do not open are reported through broken() alone; they do not count as a
        // failed load.
        QVERIFY(!rig->problem());
    }

    void foldersAndTheVisibleList()
    {
        StoreRig rig;
        // The two Mail items share a name and have folders that differ only in case, so the
        // username is what tells them apart in the results.
        VaultSecret mailOne = VaultTests::secretNamed("Mail", "Work", "first@example.com");
        VaultSecret mailTwo = VaultTests::secretNamed("Mail", "work", "second@example.com");
        VaultSecret alpha = VaultTests::secretNamed("Alpha", "Work");
        alpha.url = QStringLiteral("https://alpha.example.com");
        alpha.notes = QStringLiteral("hidden words");
        rig.server.items = {VaultTests::itemJson("i1", VaultTests::secretNamed("Zoo"), userKey()),
                            VaultTests::itemJson("i2", mailOne, userKey()), VaultTests::itemJson("i3", alpha, userKey()),
                            VaultTests::itemJson("i4", mailTwo, userKey())};
        // Before the first load both calls give empty lists, so a view may ask for them at any
        // time.
        QCOMPARE(rig->folders(), QStringList());
        QCOMPARE(rig->visible("", ""), QList<OpenVaultItem>());
        rig.open();

        // Folders are compared exactly: the two "Work" items give one entry, "work" stays
        // separate, and Zoo, which was given no folder, adds none.
        QCOMPARE(rig->folders(), (QStringList {"Work", "work"}));
        const auto usernames = [](const QList<OpenVaultItem> &items) {
            QStringList names;
            for (const OpenVaultItem &item : items)
                names.append(item.secret.name + '/' + item.secret.username);
            return names;
        };
        // The server sent Zoo, Mail, Alpha, Mail; the visible list is ordered by name instead.
        QCOMPARE(usernames(rig->visible("", "")),
                 (QStringList {"Alpha/", "Mail/first@example.com", "Mail/second@example.com", "Zoo/"}));
        // The folder filter is exact too, so the Mail item in "work" is left out.
        QCOMPARE(VaultTests::namesOf(rig->visible("", "Work")), (QStringList {"Alpha", "Mail"}));
        // The query ignores case and may match inside the username or, in the next check, the URL.
        QCOMPARE(usernames(rig->visible("SECOND", "")), QStringList {"Mail/second@example.com"});
        QCOMPARE(VaultTests::namesOf(rig->visible("ALPHA.EXAMPLE", "")), QStringList {"Alpha"});
        // Query and folder must both match: "zo" finds Zoo, but Zoo is not in "Work".
        QCOMPARE(VaultTests::namesOf(rig->visible("zo", "Work")), QStringList());
        // The password, the notes and the folder are not searched; the query is not trimmed.
        QCOMPARE(rig->visible("pw-", ""), QList<OpenVaultItem>());
        QCOMPARE(rig->visible("hidden", ""), QList<OpenVaultItem>());
        QCOMPARE(rig->visible("work", ""), QList<OpenVaultItem>());
        QCOMPARE(rig->visible(" zoo", ""), QList<OpenVaultItem>());
    }

    // A share is ready once its recipient has a key, for an item this user owns and opened.
    void readySharesNeedAKeyAndAnOwnedItem()
    {
        StoreRig rig;
        // Nothing is altered in this one; it is wrapped for the stranger's key, so the user cannot
        // open it.
        QJsonObject tampered = VaultTests::itemJson("broken", VaultTests::secretNamed("Broken"), strangerKey());
        rig.server.items = {VaultTests::itemJson("mine", VaultTests::secretNamed("Mine"), userKey()),
                            VaultTests::itemJson("theirs", VaultTests::secretNamed("Theirs"), userKey(), "edit"), tampered};
        // Four of the six must drop out: p-nokey has no recipient key, p-theirs is for an item
        // held with "edit" and not "owner", p-broken is for an item that did not open, and p-gone
        // names an item that is not in the list. The two left keep the server's order.
        rig.server.pending = {VaultTests::pendingJson("p-nokey", "mine", std::nullopt),
                              VaultTests::pendingJson("p-mine", "mine", strangerKey()),
                              VaultTests::pendingJson("p-theirs", "theirs", strangerKey()),
                              VaultTests::pendingJson("p-broken", "broken", strangerKey()),
                              VaultTests::pendingJson("p-gone", "gone", strangerKey()),
                              VaultTests::pendingJson("p-mine-2", "mine", strangerKey(), "user-alan")};
        rig.open();
        QCOMPARE(rig->ready().size(), 2);
        QCOMPARE(rig->ready()[0].pending.id, QString("p-mine"));
        QCOMPARE(rig->ready()[1].pending.id, QString("p-mine-2"));
        // A ready share carries the whole opened item, so its raw key and version are at hand when
        // the share is finished.
        QCOMPARE(rig->ready()[0].item, rig->items()->first());
    }

    // A failed reload keeps what was shown and says why.
    void aFailedReloadKeepsTheLists_data()
    {
        QTest::addColumn<QString>("failing");
        // Each row fails one of the two requests a load makes, while the other is answered
        // normally.
        QTest::newRow("items") << "/vault/items";
        QTest::newRow("pending shares") << "/vault/pending";
    }
    void aFailedReloadKeepsTheLists()
    {
        QFETCH(QString, failing);
        StoreRig rig;
        rig.server.items = {VaultTests::itemJson("i1", VaultTests::secretNamed("Bank"), userKey())};
        rig.open();
        // Emptying the server makes a wrongly applied reload visible. In the "pending shares" row
        // the items request succeeds with an empty list, yet Bank must stay: new items are not
        // shown when the other half of the load fails.
        rig.server.items = {};
        rig.server.other = answering("GET", failing, VaultTests::FakeVault::refusal(503, "Try later."));
        // load() finishes normally even when the server refuses; the reason is found in problem(),
        // not in an exception.
        awaitTask(rig->load());
        QCOMPARE(rig->problem(), std::optional<QString>("Try later."));
        QCOMPARE(VaultTests::namesOf(rig->items().value()), QStringList {"Bank"});
        // A later success does not clear the problem.
        rig.server.other = {};
        awaitTask(rig->load());
        // The new, empty list has been taken in, so a problem can stand beside lists that are up
        // to date.
        QCOMPARE(rig->items()->size(), 0);
        QCOMPARE(rig->problem(), std::optional<QString>("Try later."));
    }

    void aNewItemIsSealedForTheUser()
    {
        StoreRig rig;
        rig.open();
        // Taken after opening, so the first load is left out of the later differences. The count
        // covers both the POST and the GET to this path.
        const int listed = rig.transport->count("/vault/items");
        VaultSecret secret = VaultTests::secretNamed("Bank");
        // A field the vault has no member for must survive sealing and opening along with the
        // rest.
        secret.extra.insert("custom", JSONValue(qint64(7)));
        awaitTask(rig->create(secret));
        const QList<HTTPRequest> posts = rig.requestsTo("POST", "/vault/items");
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = VaultTests::bodyOf(posts.first());
        // QJsonObject gives its keys in sorted order, so this is an exact check that nothing else,
        // such as a name in plain text, is sent.
        QCOMPARE(body.keys(), (QStringList {"ciphertext", "iv", "wrappedKey"}));
        const QByteArray rawKey = unwrapped(body["wrappedKey"].toString(), VaultTests::userKeys().privateKey);
        QCOMPARE(openedBody(body, rawKey), secret);
        QCOMPARE(rig.transport->count("/vault/items"), listed + 2);  // the post, then the reload

        // A refused post is thrown, and nothing is reloaded.
        rig.server.other = answering("POST", "/vault/items", VaultTests::FakeVault::refusal(400, "Too large."));
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(rig->create(secret)));
        // One more than before: the refused post itself, with no reload after it.
        QCOMPARE(rig.transport->count("/vault/items"), listed + 3);
    }

    // A save seals under the item's own key with a fresh nonce and sends the version it opened.
    void savingGoesByVersion()
    {
        StoreRig rig;
        rig.server.items = {VaultTests::itemJson("vit-1", VaultTests::secretNamed("Bank"), userKey(), "owner", 4)};
        rig.open();
        // A copy, which keeps version 4 and the old nonce however often the store reloads. The
        // conflict below depends on that.
        const OpenVaultItem item = rig->items()->first();
        VaultSecret changed = item.secret;
        changed.password = QStringLiteral("n3w");
        awaitTask(rig->save(item, changed));
        QList<HTTPRequest> puts = rig.requestsTo("PUT", "/vault/items/vit-1");
        QCOMPARE(puts.size(), 1);
        QJsonObject body = VaultTests::bodyOf(puts.first());
        // No wrapped key is sent, because the item's key does not change and the people who hold
        // it can go on using theirs.
        QCOMPARE(body.keys(), (QStringList {"ciphertext", "iv", "version"}));
        QCOMPARE(body["version"].toInteger(), 4);
        QVERIFY(body["iv"].toString() != item.dto.iv);
        QCOMPARE(openedBody(body, item.rawKey), changed);

        // Somebody saved first: the store reloads, then says so; the reloaded item saves with the
        // server's newer version.
        rig.server.items = {VaultTests::itemJson("vit-1", VaultTests::secretNamed("Theirs"), userKey(), "owner", 5)};
        // The handler refuses every PUT to this item whatever version it carries, so it has to be
        // removed before the second attempt.
        rig.server.other = answering("PUT", "/vault/items/vit-1", VaultTests::FakeVault::refusal(409, "Changed."));
        const int listed = rig.transport->count("/vault/items");
        try {
            awaitTask(rig->save(item, changed));
            QFAIL("a stale save went through");
        } catch (const APIError &error) {
            // The store replaces the server's 409 with an error of its own, marked by status 0 and
            // the code CLIENT, so a caller cannot recognise a conflict by its HTTP status.
            QCOMPARE(error.status, 0);
            QCOMPARE(error.code, QString("CLIENT"));
            QCOMPARE(error.message, QString("Someone changed this item while you were editing, so your changes were not "
                                            "saved. Save again to replace their version with yours, or cancel to see "
                                            "theirs."));
            QVERIFY(error.fieldErrors.isEmpty());
        }
        // Only the reload is counted here, since the PUT goes to the longer path of the single
        // item.
        QCOMPARE(rig.transport->count("/vault/items"), listed + 1);
        QCOMPARE(VaultTests::namesOf(rig->items().value()), QStringList {"Theirs"});
        rig.server.other = {};
        // Saving from the reloaded item sends version 5 and puts the user's edit in place of
        // "Theirs", as the message promised.
        awaitTask(rig->save(rig->items()->first(), changed));
        puts = rig.requestsTo("PUT", "/vault/items/vit-1");
        QCOMPARE(VaultTests::bodyOf(puts.last())["version"].toInteger(), 5);

        // Any other refusal is thrown as it is, without a reload.
        rig.server.other = answering("PUT", "/vault/items/vit-1", VaultTests::FakeVault::refusal(403, "View only."));
        // A load also asks for the pending shares, so an unchanged count here shows that no reload
        // took place.
        const int before = rig.transport->count("/vault/pending");
        try {
            awaitTask(rig->save(rig->items()->first(), changed));
            QFAIL("a refused save went through");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 403);
            QCOMPARE(error.message, QString("View only."));
        }
        QCOMPARE(rig.transport->count("/vault/pending"), before);
    }

    void deletingAndLeavingReload_data()
    {
        QTest::addColumn<bool>("leaving");
        QTest::newRow("delete") << false;
        QTest::newRow("leave") << true;
    }
    void deletingAndLeavingReload()
    {
        QFETCH(bool, leaving);
        StoreRig rig;
        // The slash in the id must be escaped as %2F, or it would split the id into two path
        // segments and address something else.
        rig.server.items = {VaultTests::itemJson("a/b", VaultTests::secretNamed("Bank"), userKey())};
        rig.open();
        const QString path = leaving ? "/vault/items/a%2Fb/my-key" : "/vault/items/a%2Fb";
        // Each call starts a new task, so the same action can be run once against the refusal and
        // once against the normal server.
        const auto run = [&rig, leaving] { return leaving ? rig->leave("a/b") : rig->remove("a/b"); };
        rig.server.other = answering("DELETE", path, VaultTests::FakeVault::refusal(403, "Not yours."));
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(run()));
        QCOMPARE(rig->items()->size(), 1);
        rig.server.other = {};
        rig.server.items = {};
        awaitTask(run());
        // The refused request and the accepted one.
        QCOMPARE(rig.requestsTo("DELETE", path).size(), 2);
        QCOMPARE(rig->items()->size(), 0);
    }

    void revealReportsAreFireAndForget()
    {
        StoreRig rig;
        rig.open();
        rig.server.other = answering("POST", "/revealed", VaultTests::FakeVault::refusal(500, "Down."));
        QSignalSpy problems(rig.store.get(), &VaultStore::problemChanged);
        rig->revealed(QStringLiteral("vit-1"), QStringLiteral("copied password"));
        // revealed() gives back nothing to wait on, so the test polls until the request shows up.
        QTRY_COMPARE(rig.requestsTo("POST", "/vault/items/vit-1/revealed").size(), 1);
        QCOMPARE(VaultTests::bodyOf(rig.requestsTo("POST", "/revealed").first()), (QJsonObject {{"what", "copied password"}}));
        // The checks for silence come after this, because before the refusal has been handled they
        // would pass whatever the store did with it.
        rig.transport->settle();
        QCOMPARE(problems.size(), 0);
        QVERIFY(!rig->problem());
    }

    void finishingNothingOnlyReloads()
    {
        StoreRig rig;
        rig.open();
        const int listed = rig.transport->count("/vault/items");
        // The result is the number of shares finished. With none ready the store still reloads
        // once, but sends no share.
        QCOMPARE(awaitTask(rig->finishSharing()), 0);
        QCOMPARE(rig.transport->count("/vault/items"), listed + 1);
        QVERIFY(rig.requestsTo("POST", "/shares").isEmpty());
    }

    // Shares go one by one; the first failure stops the run, unreloaded.
    void finishingPendingShares()
    {
        StoreRig rig;
        // The versions differ, so the requests below show that each share carries the version of
        // its own item.
        rig.server.items = {VaultTests::itemJson("one", VaultTests::secretNamed("One"), userKey(), "owner", 3),
                            VaultTests::itemJson("two", VaultTests::secretNamed("Two"), userKey(), "owner", 8)};
        rig.server.pending = {VaultTests::pendingJson("p1", "one", strangerKey(), "user-grace"),
                              VaultTests::pendingJson("p2", "one", strangerKey(), "user-alan"),
                              VaultTests::pendingJson("p3", "two", strangerKey(), "user-grace")};
        rig.open();
        QCOMPARE(rig->ready().size(), 3);
        int shared = 0;
        rig.server.other = [&shared](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (!request.url.path().endsWith("/shares"))
                return std::nullopt;
            // Refuses only the second share request: p1 is accepted, p2 gets the 409 and p3 is
            // never sent.
            return ++shared == 2 ? VaultTests::FakeVault::refusal(409, "Changed.") : VaultTests::FakeVault::reply(QJsonArray());
        };
        const int listed = rig.transport->count("/vault/items");
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(rig->finishSharing()));
        QCOMPARE(rig.requestsTo("POST", "/shares").size(), 2);
        QCOMPARE(rig.transport->count("/vault/items"), listed);
        // Without a reload the ready list still holds p1, although the server accepted it, so the
        // next run sends it again.
        QCOMPARE(rig->ready().size(), 3);

        // Moves the counter past 2, so the next three requests count as 11, 12 and 13 and all are
        // accepted.
        shared = 10;
        // Changes only what the next reload will read. The store still holds its three ready
        // shares, sends them, and finds the empty list when it reloads afterwards.
        rig.server.pending = {};
        QCOMPARE(awaitTask(rig->finishSharing()), 3);
        const QList<HTTPRequest> posts = rig.requestsTo("POST", "/shares");
        // Two from the stopped run and three from this one; mid(2) below skips the first two.
        QCOMPARE(posts.size(), 5);
        QStringList sent;
        for (const HTTPRequest &request : posts.mid(2)) {
            const QJsonObject body = VaultTests::bodyOf(request);
            QCOMPARE(body.keys(), (QStringList {"permission", "userId", "version", "wrappedKey"}));
            // In a path ending in "/one/shares" the second section from the end is the item's id.
            sent.append(request.url.path().section('/', -2, -2) + ':' + body["userId"].toString() + ':'
                        + QString::number(body["version"].toInteger()) + ':' + body["permission"].toString());
        }
        // Both shares of "one" go out with version 3: the store sends the version it loaded and
        // does not raise it between shares.
        QCOMPARE(sent, (QStringList {"one:user-grace:3:view", "one:user-alan:3:view", "two:user-grace:8:view"}));
        // The recipient's own key opens the item's key.
        QCOMPARE(unwrapped(VaultTests::bodyOf(posts[4])["wrappedKey"].toString(), VaultTests::strangerKeys().privateKey),
                 rig->items()->at(1).rawKey);
        QVERIFY(rig->ready().isEmpty());
    }

    // Re-keying seals the content anew under a new key wrapped for each kept person, in order.
    void rekeyingSealsUnderANewKey()
    {
        StoreRig rig;
        rig.server.items = {VaultTests::itemJson("vit-1", VaultTests::secretNamed("Bank"), userKey(), "owner", 6)};
        rig.open();
        const OpenVaultItem item = rig->items()->first();
        // The reply names one person although three are kept below, so the result can only have
        // come from the reply and not from the request.
        const QJsonArray access {QJsonObject {{"userId", "user-ada"}, {"name", "Ada"}, {"permission", "owner"}}};
        rig.server.other = answering("POST", "/rekey", VaultTests::FakeVault::reply(access));
        const int listed = rig.transport->count("/vault/items");
        const QList<VaultAccess> result = awaitTask(rig->rekey(
            item, {{"user-grace", strangerKey()}, {"user-ada", userKey()}, {"user-alan", strangerKey()}}));
        QCOMPARE(result, (QList<VaultAccess> {{"user-ada", "Ada", "owner"}}));
        // Re-keying does not reload, so the store goes on showing the item with its old key and
        // version until the next load.
        QCOMPARE(rig.transport->count("/vault/items"), listed);
        QCOMPARE(rig->items()->first(), item);

        const QJsonObject body = VaultTests::bodyOf(rig.requestsTo("POST", "/vault/items/vit-1/rekey").first());
        QCOMPARE(body.keys(), (QStringList {"ciphertext", "iv", "keys", "version"}));
        QCOMPARE(body["version"].toInteger(), 6);
        QStringList order;
        for (const QJsonValue &key : body["keys"].toArray())
            order.append(key["userId"].toString());
        // The order is the caller's, neither sorted nor with the user first, and the indexes used
        // below rely on it.
        QCOMPARE(order, (QStringList {"user-grace", "user-ada", "user-alan"}));
        const QByteArray newKey = unwrapped(body["keys"][1]["wrappedKey"].toString(), VaultTests::userKeys().privateKey);
        QCOMPARE(newKey.size(), 32);
        // A new key, and with it a new ciphertext and nonce, means the old raw key does not open
        // what is now stored.
        QVERIFY(newKey != item.rawKey);
        QVERIFY(body["ciphertext"].toString() != item.dto.ciphertext);
        QVERIFY(body["iv"].toString() != item.dto.iv);
        QCOMPARE(openedBody(body, newKey), item.secret);
        // Entry 0 is for user-grace: unwrapping it with the other private key must give the same
        // new key as the user's entry.
        QCOMPARE(unwrapped(body["keys"][0]["wrappedKey"].toString(), VaultTests::strangerKeys().privateKey), newKey);

        // An unusable key of a kept person fails before anything is sent.
        try {
            // The usable key comes first and the bad one second, so this also shows that every key
            // is wrapped before the request goes out.
            awaitTask(rig->rekey(item, {{"user-ada", userKey()}, {"user-grace", "bm90IGEga2V5"}}));
            QFAIL("a bad key was used");
        } catch (const VaultCrypto::Failure &failure) {
            QCOMPARE(failure.kind, VaultCrypto::Failure::Kind::badKey);
        }
        // Still just the request from the successful re-keying above.
        QCOMPARE(rig.requestsTo("POST", "/rekey").size(), 1);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included here, after the
// class; without it the Q_OBJECT parts would have no definitions to link.
IVRA_TEST(TestVaultStoreItems)
#include "tst_vaultstoreitems.moc"

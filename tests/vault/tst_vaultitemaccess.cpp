// The sharing state of one owned item over a fake server: loading in order and keeping what was
// read when a later request fails, activity paging, sharing in the order of the colleagues with
// its note, removing someone by re-keying, cancelling a waiting share, the text of a conflict,
// and an object destroyed while its request is out.
#include <QTest>
#include <QUrlQuery>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "SharingRig.h"
#include "support/TestMain.h"

using TestSupport::awaitTask;
using VaultTests::SharingRig;

namespace {

QString colleagueKey()
{
    return VaultTests::strangerKeys().keys.publicKey;
}

QStringList accessNames(const VaultItemAccess &model)
{
    QStringList names;
    for (const VaultAccess &entry : model.access().value_or(QList<VaultAccess>()))
        names.append(entry.name);
    return names;
}

QStringList offeredNames(const VaultItemAccess &model)
{
    QStringList names;
    for (const VaultPersonDTO &person : model.offered())
        names.append(person.name);
    return names;
}

// Grace has a vault; Alan and Barbara have none.
void seedColleagues(VaultTests::SharingServer &server)
{
    server.people = {VaultTests::personJson("user-grace", "Grace", colleagueKey()),
                     VaultTests::personJson("user-alan", "Alan", std::nullopt),
                     VaultTests::personJson("user-barbara", "Barbara", std::nullopt)};
}

} // namespace

class TestVaultItemAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(!colleagueKey().isEmpty()); }

    // The five lists are read one after another, and colleagues who already have the item or
    // are waiting for it are not offered.
    void loadsInOrderAndOffersTheRest()
    {
        SharingRig rig;
        rig.sharing.access.append(VaultTests::accessJson("user-grace", "Grace", "edit"));
        rig.sharing.pending = {VaultTests::pendingJson("vps-1", VaultTests::sharedItemId, std::nullopt, "user-alan")};
        seedColleagues(rig.sharing);
        auto model = rig.model();
        const qsizetype from = rig.transport().requests.size();
        awaitTask(model->load());
        const QString item = QStringLiteral("/vault/items/") + VaultTests::sharedItemId;
        QCOMPARE(rig.trail(from), (QStringList {"GET " + item + "/access", "GET /vault/keys", "GET " + item + "/activity",
                                                "GET /vault/people", "GET " + item + "/pending"}));
        QCOMPARE(accessNames(*model), (QStringList {"Ada Lovelace", "Grace"}));
        QCOMPARE(offeredNames(*model), QStringList {"Barbara"});
        QVERIFY(!model->problem());
    }

    // The first failing request ends the load; what came before it is kept, and so are the older
    // values of the lists after it.
    void aFailedLoadKeepsWhatItHad()
    {
        SharingRig rig;
        seedColleagues(rig.sharing);
        rig.sharing.activity = [](const QString &) { return VaultTests::activityJson(3); };
        rig.sharing.pending = {VaultTests::pendingJson("vps-1", VaultTests::sharedItemId, std::nullopt, "user-alan")};
        auto model = rig.model();
        awaitTask(model->load());

        rig.sharing.access.append(VaultTests::accessJson("user-grace", "Grace", "view"));
        rig.sharing.people = {};
        rig.sharing.pending = {};
        rig.sharing.activity = [](const QString &) { return QJsonArray(); };
        rig.sharing.failing.insert("GET /vault/keys", VaultTests::FakeVault::refusal(500, "The keys are out of reach."));
        awaitTask(model->load());
        QCOMPARE(accessNames(*model), (QStringList {"Ada Lovelace", "Grace"}));
        QCOMPARE(model->problem(), std::optional<QString>("The keys are out of reach."));
        QCOMPARE(model->activity().size(), 3);
        QCOMPARE(model->people().size(), 3);
        QCOMPARE(model->pending().size(), 1);

        // A load that gets through clears the problem again.
        rig.sharing.failing.clear();
        awaitTask(model->load());
        QVERIFY(!model->problem());
        QVERIFY(model->pending().isEmpty());
    }

    void pagesTheActivityLog_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("more");
        QTest::newRow("a full page") << 100 << true;
        QTest::newRow("one short of a page") << 99 << false;
    }
    // A full page may have an older one after it; the older page is asked for after the last entry
    // shown, and an empty one ends the paging.
    void pagesTheActivityLog()
    {
        QFETCH(int, first);
        QFETCH(bool, more);
        SharingRig rig;
        rig.sharing.activity = [first](const QString &before) {
            if (before.isEmpty())
                return VaultTests::activityJson(first);
            return before == u"act-99" ? VaultTests::activityJson(100, "older") : QJsonArray();
        };
        auto model = rig.model();
        awaitTask(model->load());
        QCOMPARE(model->activity().size(), first);
        QCOMPARE(model->more(), more);

        awaitTask(model->older());
        const QList<HTTPRequest> pages = rig.sent("GET", "/activity");
        QCOMPARE(pages.size(), 2);
        QVERIFY(!pages.first().url.hasQuery());
        QCOMPARE(QUrlQuery(pages.last().url).queryItemValue("before"), model->activity().at(first - 1).id);
        if (more) {
            QCOMPARE(model->activity().size(), 200);
            QCOMPARE(model->activity().last().id, QStringLiteral("older-99"));
            QVERIFY(model->more());
            rig.sharing.activity = [](const QString &) { return QJsonArray(); };
            awaitTask(model->older());
            QCOMPARE(QUrlQuery(rig.sent("GET", "/activity").last().url).queryItemValue("before"), "older-99");
        }
        QCOMPARE(model->activity().size(), more ? 200 : 99);
        QVERIFY(!model->more());

        // A failing page changes nothing.
        rig.sharing.failing.insert("GET /activity", VaultTests::FakeVault::refusal(500, "No."));
        awaitTask(model->older());
        QCOMPARE(model->activity().size(), more ? 200 : 99);
        QVERIFY(!model->problem());
    }

    void shareButton_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nobody") << QStringList() << "Share" << false;
        QTest::newRow("one") << QStringList {"user-grace"} << "Share" << true;
        QTest::newRow("two") << QStringList {"user-grace", "user-alan"} << "Share with 2 people" << true;
        QTest::newRow("three") << QStringList {"user-grace", "user-alan", "user-barbara"} << "Share with 3 people"
                               << true;
    }
    // The title counts the picked people from two on; the button waits while a share runs.
    void shareButton()
    {
        QFETCH(QStringList, picked);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        SharingRig rig;
        seedColleagues(rig.sharing);
        auto model = rig.model();
        awaitTask(model->load());
        for (const QString &userId : picked)
            model->setPicked(userId, true);
        QCOMPARE(model->shareTitle(), title);
        QCOMPARE(model->canShare(), enabled);
        if (!enabled)
            return;

        rig.transport().hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        QCoro::Task<> sharing = model->share();
        QTRY_COMPARE(rig.transport().held(), 1);
        QVERIFY(model->busy());
        QVERIFY(!model->canShare());
        rig.transport().hold = {};
        rig.transport().release();
        awaitTask(sharing);
        QVERIFY(!model->busy());
        QVERIFY(model->picked().isEmpty());
        QVERIFY(!model->canShare());
    }

    void sharesInTheOrderOfPeople_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<QString>("note");
        const QString item = QStringLiteral("POST /vault/items/") + VaultTests::sharedItemId;
        QTest::newRow("a key holder and two without")
            << QStringList {"user-barbara", "user-grace", "user-alan"}
            << QStringList {item + "/shares", item + "/pending", item + "/pending"}
            << "Shared with Grace. Alan, Barbara have been asked to set up a vault; finish sharing from the top of "
               "your vault once they do.";
        QTest::newRow("one without") << QStringList {"user-alan"} << QStringList {item + "/pending"}
                                     << "Alan has been asked to set up a vault; finish sharing from the top of your "
                                        "vault once they do.";
        QTest::newRow("a key holder") << QStringList {"user-grace"} << QStringList {item + "/shares"}
                                      << "Shared with Grace.";
    }
    // The picked colleagues are visited in the order the service lists them: a key holder gets
    // the item key wrapped for their key, the others a request to set up a vault. Then the vault
    // and the panel reload.
    void sharesInTheOrderOfPeople()
    {
        QFETCH(QStringList, picked);
        QFETCH(QStringList, posts);
        QFETCH(QString, note);
        SharingRig rig;
        seedColleagues(rig.sharing);
        rig.sharing.shareReply = QJsonArray {VaultTests::accessJson(VaultTests::rigUser, "Ada Lovelace", "owner"),
                                             VaultTests::accessJson("user-grace", "Grace", "edit")};
        auto model = rig.model();
        awaitTask(model->load());
        for (const QString &userId : picked)
            model->setPicked(userId, true);
        model->setPermission("edit");
        const qsizetype from = rig.transport().requests.size();
        awaitTask(model->share());

        QStringList trail = rig.trail(from);
        QCOMPARE(trail.mid(0, posts.size()), posts);
        // The vault reloads, then the panel.
        QCOMPARE(trail.mid(posts.size(), 3),
                 (QStringList {"GET /vault/items", "GET /vault/pending",
                               "GET /vault/items/" + VaultTests::sharedItemId + "/access"}));
        QCOMPARE(model->note(), std::optional<QString>(note));
        QVERIFY(!model->problem());

        for (const HTTPRequest &request : rig.sent("POST", "/pending"))
            QCOMPARE(VaultTests::bodyOf(request)["permission"].toString(), "edit");
        const QList<HTTPRequest> shares = rig.sent("POST", "/shares");
        if (shares.isEmpty())
            return;
        const QJsonObject body = VaultTests::bodyOf(shares.first());
        QCOMPARE(body["userId"].toString(), "user-grace");
        QCOMPARE(body["permission"].toString(), "edit");
        QCOMPARE(body["version"].toInteger(), 4);
        const QByteArray wrapped = *VaultCrypto::fromBase64(body["wrappedKey"].toString());
        QCOMPARE(VaultTests::strangerKeys().privateKey.decrypt(wrapped), rig.item().rawKey);
    }

    void theStaleRule_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("vaultReloads");
        QTest::newRow("conflict") << 409 << VaultItemAccess::staleText << true;
        QTest::newRow("refused") << 403 << "Only the owner of this item can do this." << false;
    }
    // A failed share stops at that person, reloads the panel and still shows its text; a conflict
    // also has the vault reload in the background.
    void theStaleRule()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(bool, vaultReloads);
        SharingRig rig;
        seedColleagues(rig.sharing);
        auto model = rig.model();
        awaitTask(model->load());
        model->setPicked("user-grace", true);
        model->setPicked("user-alan", true);
        rig.sharing.failing.insert("POST /shares",
                                   VaultTests::FakeVault::refusal(status, "Only the owner of this item can do this."));
        const int vaultLoads = rig.transport().count("/vault/items");
        const int panelLoads = rig.transport().count("/access");
        awaitTask(model->share());
        QCOMPARE(model->problem(), std::optional<QString>(shown));
        QVERIFY(!model->busy());
        QCOMPARE(rig.sent("POST", "/pending").size(), 0);  // Alan comes after Grace
        QCOMPARE(rig.transport().count("/access"), panelLoads + 1);
        QCOMPARE(model->picked().size(), 2);
        QVERIFY(!model->note());
        QTRY_COMPARE(rig.transport().inFlight(), 0);
        QCOMPARE(rig.transport().count("/vault/items") > vaultLoads, vaultReloads);
    }

    // A colleague's key that is too weak to protect the item is refused before anything is sent.
    void aWeakKeyIsNotUsed()
    {
        SharingRig rig;
        const VaultCrypto::PrivateKey weak(EVP_RSA_gen(1024));
        unsigned char *buffer = nullptr;
        const int size = i2d_PUBKEY(weak.handle(), &buffer);
        const QString weakKey = VaultCrypto::base64(QByteArray(reinterpret_cast<const char *>(buffer), size));
        OPENSSL_free(buffer);
        rig.sharing.people = {VaultTests::personJson("user-eve", "Eve", weakKey)};
        auto model = rig.model();
        awaitTask(model->load());
        model->setPicked("user-eve", true);
        awaitTask(model->share());
        QCOMPARE(rig.sent("POST", "/shares").size(), 0);
        QCOMPARE(model->problem(),
                 std::optional<QString>("A vault key could not be used: it is damaged or not strong enough."));
    }

    // Everyone but the removed person keeps the item under a new key; a kept person whose key is
    // not among the members' stops it before anything is sent.
    void removesByReKeying_data()
    {
        QTest::addColumn<bool>("graceHasKey");
        QTest::newRow("the only other person") << true;
        QTest::newRow("a kept person's key is missing") << false;
    }
    void removesByReKeying()
    {
        QFETCH(bool, graceHasKey);
        SharingRig rig;
        rig.sharing.access.append(VaultTests::accessJson("user-grace", "Grace", "edit"));
        rig.sharing.access.append(VaultTests::accessJson("user-alan", "Alan", "view"));
        rig.sharing.members = {VaultTests::memberJson(VaultTests::rigUser, "Ada Lovelace", VaultTests::userKeys().keys.publicKey),
                               VaultTests::memberJson("user-alan", "Alan", colleagueKey())};
        if (graceHasKey)
            rig.sharing.members.append(VaultTests::memberJson("user-grace", "Grace", colleagueKey()));
        rig.sharing.rekeyReply = {VaultTests::accessJson(VaultTests::rigUser, "Ada Lovelace", "owner"),
                                  VaultTests::accessJson("user-grace", "Grace", "edit")};
        auto model = rig.model();
        awaitTask(model->load());
        const std::optional<QList<VaultAccess>> before = model->access();
        const VaultAccess alan = model->access()->at(2);
        const int vaultLoads = rig.transport().count("/vault/items");
        awaitTask(model->remove(alan));

        const QList<HTTPRequest> rekeys = rig.sent("POST", "/rekey");
        if (!graceHasKey) {
            QCOMPARE(rekeys.size(), 0);
            QCOMPARE(model->problem(),
                     std::optional<QString>("The vault key for Grace could not be found. Reload and try again."));
            QCOMPARE(model->access(), before);
            return;
        }
        QCOMPARE(rekeys.size(), 1);
        QStringList kept;
        for (const QJsonValue &key : VaultTests::bodyOf(rekeys.first())["keys"].toArray())
            kept.append(key["userId"].toString());
        QCOMPARE(kept, (QStringList {VaultTests::rigUser, "user-grace"}));
        QCOMPARE(model->note(), std::optional<QString>("Removed Alan. The item was re-encrypted with a new key."));
        QVERIFY(rig.transport().count("/vault/items") > vaultLoads);
        QVERIFY(!model->problem());
    }

    // Removing the only person besides the owner keeps the owner's key alone; a conflict shows
    // the stale text and keeps the list.
    void removingTheOnlyOtherPerson()
    {
        SharingRig rig;
        rig.sharing.access.append(VaultTests::accessJson("user-grace", "Grace", "view"));
        rig.sharing.members = {VaultTests::memberJson(VaultTests::rigUser, "Ada Lovelace", VaultTests::userKeys().keys.publicKey)};
        rig.sharing.failing.insert("POST /rekey", VaultTests::FakeVault::refusal(409, "Changed."));
        auto model = rig.model();
        awaitTask(model->load());
        awaitTask(model->remove(model->access()->at(1)));
        const QList<HTTPRequest> rekeys = rig.sent("POST", "/rekey");
        QCOMPARE(rekeys.size(), 1);
        const QJsonArray keys = VaultTests::bodyOf(rekeys.first())["keys"].toArray();
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.first()["userId"].toString(), VaultTests::rigUser);
        QCOMPARE(model->problem(), std::optional<QString>(VaultItemAccess::staleText));
        QCOMPARE(accessNames(*model), (QStringList {"Ada Lovelace", "Grace"}));
        QVERIFY(!model->note());
    }

    // Cancelling a waiting share sends its id as one path segment and reloads; a refusal shows
    // the service's words.
    void cancelsAWaitingShare()
    {
        SharingRig rig;
        rig.sharing.pending = {VaultTests::pendingJson("vps/1", VaultTests::sharedItemId, std::nullopt, "user-alan")};
        auto model = rig.model();
        awaitTask(model->load());
        const int panelLoads = rig.transport().count("/access");
        awaitTask(model->cancel(model->pending().first()));
        QCOMPARE(rig.sent("DELETE", "/vault/pending/vps%2F1").size(), 1);
        QCOMPARE(rig.transport().count("/access"), panelLoads + 1);

        rig.sharing.failing.insert("DELETE /vault/pending/vps/1", VaultTests::FakeVault::refusal(404, "Gone."));
        awaitTask(model->cancel(model->pending().first()));
        QCOMPARE(model->problem(), std::optional<QString>("Gone."));
        QCOMPARE(rig.transport().count("/access"), panelLoads + 1);
    }

    // The object may go while its requests are out; nothing touches it afterwards.
    void goingAwayWhileARequestIsOut()
    {
        SharingRig rig;
        seedColleagues(rig.sharing);
        auto model = rig.model();
        awaitTask(model->load());
        model->setPicked("user-grace", true);
        rig.transport().hold = [](const HTTPRequest &) { return true; };
        QCoro::Task<> sharing = model->share();
        QCoro::Task<> loading = model->load();
        QTRY_COMPARE(rig.transport().held(), 2);
        model.reset();
        rig.transport().hold = {};
        rig.transport().release();
        awaitTask(sharing);
        awaitTask(loading);
        QTRY_COMPARE(rig.transport().inFlight(), 0);
    }
};

IVRA_TEST(TestVaultItemAccess)
#include "tst_vaultitemaccess.moc"

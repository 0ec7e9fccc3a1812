/*
 * Drives SessionStore from stored accounts to a phase and checks what the server, the keychain and
 * the API client saw on the way. A test builds its own SessionRig, so no state passes from one to
 * the next, adds users to the fake server, puts accounts in the keychain, then awaits the store
 * and compares its phase as text. To look at a moment in between, it holds replies in the
 * transport or silences the keychain and lets them go later. Failures, holds and baseline counts
 * have to be in place before the call they are meant for.
 */
#include <QTest>

#include "support/SessionRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// "o1" is an organization without status, "o2:active" one with a status.
QList<Organization> organizations(const QStringList &entries)
{
    QList<Organization> list;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(':');
        // The part after the colon is passed on as it stands, so capitals survive: "o1:Active"
        // gives the status "Active", which the store must tell apart from "active".
        list << FakeServer::organization(parts[0], parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt);
    }
    return list;
}

// An APIError is swallowed so that awaiting the task ends normally even when the request is
// refused; the callers check the store, the tokens and the keychain afterwards. Any other
// exception still reaches the test.
QCoro::Task<> fetchMe(APIClient *api)
{
    try {
        co_await api->get<Me>("/me", {}, true);
    } catch (const APIError &) {
    }
}

} // namespace

// Restoring at start-up, the choice of organization, and what a failed activation shows.
class TestSessionStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsRestoringAndDoesNothing()
    {
        SessionRig rig;
        QCOMPARE(describe(rig.store.phase()), "restoring");
        QVERIFY(!rig.store.user());
        QVERIFY(!rig.store.addingAccount());
        // One turn of the event loop gives work queued by the constructor its chance to run.
        // Without it the two zero counts below would also pass for a store that starts by itself a
        // moment later.
        QTest::qWait(0);
        QCOMPARE(rig.transport->requests.size(), 0);
        QCOMPARE(rig.keychain->reads, 0);
    }

    // The rows fix the rule. An organization is usable with no status or with exactly "active". A
    // stored one that is usable wins; otherwise a single usable one is taken, and with none or
    // several the user has to choose. For "o1", "o2:pending" and stored "o2", the stored one drops
    // out, o1 is the only one left, and the phase is ready with o1.
    void chooseOrganization_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("the only one, none stored") << QStringList {"o1"} << "" << "ready" << "o1";
        QTest::newRow("two, none stored") << QStringList {"o1", "o2:active"} << "" << "choosingOrganization" << "";
        QTest::newRow("the stored one of two") << QStringList {"o1", "o2:active"} << "o2" << "ready" << "o2";
        QTest::newRow("stored one no longer usable") << QStringList {"o1", "o2:pending"} << "o2" << "ready" << "o1";
        QTest::newRow("stored one gone, two left") << QStringList {"o1", "o2"} << "o9" << "choosingOrganization" << "";
        QTest::newRow("capital Active is not usable") << QStringList {"o1:Active", "o2:active"} << "" << "ready" << "o2";
        QTest::newRow("none usable") << QStringList {"o1:Active"} << "" << "choosingOrganization" << "";
        QTest::newRow("none at all") << QStringList {} << "" << "choosingOrganization" << "";
    }
    void chooseOrganization()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, storedId);
        QFETCH(QString, phase);
        QFETCH(QString, chosen);
        SessionRig rig;
        rig.server.addUser("u1", organizations(listed));
        // An empty storedId becomes no value at all rather than an empty id, because an account
        // that never chose and one with a chosen id take different paths: only the second asks for
        // a context early.
        rig.setStored({"u1", {rig.account("u1", storedId.isEmpty() ? std::nullopt : std::optional<QString>(storedId))}});

        awaitTask(rig.store.restore());

        QCOMPARE(describe(rig.store.phase()), phase);
        QCOMPARE(rig.store.user(), rig.server.person("u1"));
        QCOMPARE(rig.store.organizations(), organizations(listed));
        QCOMPARE(ids(rig.store.accounts()), QStringList {"u1"});
        // The stored organization's context is asked for at once; another one's once it is chosen.
        QList<QByteArray> asked;
        for (const HTTPRequest &request : rig.requestsTo("/organizations/current"))
            asked << request.header("x-ivra-org");
        // Builds the expected requests in order. With stored "o2" and chosen "o1" it is o2, then
        // o1; with stored and chosen both "o2" it is a single o2, as the early answer is used;
        // with stored "o9" and nothing chosen it is just o9.
        QList<QByteArray> expected;
        if (!storedId.isEmpty())
            expected << storedId.toUtf8();
        if (!chosen.isEmpty() && chosen != storedId)
            expected << chosen.toUtf8();
        QCOMPARE(asked, expected);
        if (chosen.isEmpty()) {
            QVERIFY(!rig.store.context());
            // When the user still has to choose, the stored id is left alone: in the row with "o9"
            // the keychain holds "o9" afterwards, although the server no longer lists it.
            QCOMPARE(rig.stored().accounts.first().organizationId.value_or(""), storedId);
        } else {
            QCOMPARE(rig.store.context()->organization.id, chosen);
            QCOMPARE(rig.stored().accounts.first().organizationId, chosen);
        }
        // The session endpoints go without an organization.
        for (const char *path : {"/me", "/organizations"}) {
            QCOMPARE(rig.requestsTo(path).size(), 1);
            QCOMPARE(rig.requestsTo(path).first().header("x-ivra-org"), QByteArray());
            QVERIFY(rig.requestsTo(path).first().header("Authorization").startsWith("Bearer a"));
        }
    }

    void restoreReadsTheStoredAccountsOnce_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("writes");
        // The read that finds the account; the user "/me" gives is the stored one.
        QTest::newRow("same user") << false << 1 << 0;
        // Then the update that stores the renewed user.
        QTest::newRow("renamed user") << true << 2 << 1;
    }
    void restoreReadsTheStoredAccountsOnce()
    {
        QFETCH(bool, renamed);
        QFETCH(int, reads);
        QFETCH(int, writes);
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1"}));
        rig.setStored({"u1", {rig.account("u1", QString("o1"))}});
        if (renamed)
            rig.server.users["u1"].name = "Renamed";
        // The counts are compared as differences, so keychain calls made by the setup do not
        // matter. The checks through rig.stored() come before the comparison, which therefore also
        // relies on that look not being counted as a read.
        const int readsBefore = rig.keychain->reads;
        const int writesBefore = rig.keychain->writes;

        awaitTask(rig.store.restore());

        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(ids(rig.store.accounts()), QStringList {"u1"});
        QCOMPARE(rig.store.user(), rig.server.users.value("u1"));
        QCOMPARE(rig.stored().accounts.first().user, rig.server.users.value("u1"));
        QCOMPARE(rig.keychain->reads - readsBefore, reads);
        QCOMPARE(rig.keychain->writes - writesBefore, writes);
    }

    // Each item is tried with restore() and with reload(), which differ when the active id is
    // missing or matches no account: restore() falls back to the first account, reload() ends
    // signed out. With "u1,u2,!u9" the first gives u1 and the second nobody.
    void whichAccount_data()
    {
        QTest::addColumn<QByteArray>("item");  // "" for no item; "u1,u2" accounts; "*u2" marks the active one
        QTest::addColumn<QString>("restored");
        QTest::addColumn<QString>("reloaded");
        QTest::newRow("no item") << QByteArray() << "" << "";
        QTest::newRow("unreadable item") << QByteArray("not json") << "" << "";
        QTest::newRow("no accounts") << QByteArray("[]") << "" << "";
        QTest::newRow("active second") << QByteArray("u1,*u2") << "u2" << "u2";
        QTest::newRow("no active id") << QByteArray("u1,u2") << "u1" << "";
        QTest::newRow("active id of no account") << QByteArray("u1,u2,!u9") << "u1" << "";
    }
    void whichAccount()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, restored);
        QFETCH(QString, reloaded);
        // The rig is built anew for each pass, since the first call changes the store, the
        // keychain and the list of requests that the second pass has to find untouched.
        for (const bool reload : {false, true}) {
            SessionRig rig;
            rig.server.addUser("u1", organizations({"o1"}));
            rig.server.addUser("u2", organizations({"o1"}));
            if (item == "not json") {
                // The bytes go straight into the keychain, past the encoding of a VaultState,
                // because setStored() takes a state and could not produce an item that fails to
                // parse.
                rig.keychain->setItem(SessionRig::service, AccountVault::account, {AccountVault::label, item});
            } else if (!item.isEmpty()) {
                VaultState state;
                // "!" sets the active id without adding an account, "*" does both, and "[]" adds
                // nothing, so a state with an empty account list gets stored. "u1,*u2" becomes the
                // accounts u1 and u2 with u2 active.
                for (QString id : QString::fromUtf8(item).split(',', Qt::SkipEmptyParts)) {
                    if (id.startsWith('!')) {
                        state.activeUserId = id.mid(1);
                        continue;
                    }
                    // The assignment runs from right to left: the star is cut from id first, then
                    // the bare id is copied to activeUserId. The line after it thus appends "u2"
                    // and not "*u2".
                    if (id.startsWith('*'))
                        state.activeUserId = id = id.mid(1);
                    if (id != "[]")
                        state.accounts << rig.account(id);
                }
                rig.setStored(state);
            }

            awaitTask(reload ? rig.store.reload() : rig.store.restore());

            const QString expected = reload ? reloaded : restored;
            if (expected.isEmpty()) {
                QCOMPARE(describe(rig.store.phase()), "signedOut");
                // With nobody to activate, the store has to settle from the keychain alone; a
                // request here would go out without an account behind it.
                QCOMPARE(rig.transport->requests.size(), 0);
            } else {
                QCOMPARE(describe(rig.store.phase()), "ready");
                QCOMPARE(rig.store.user()->id, expected);
            }
        }
    }

    // The requests wait for nothing but the stored accounts: the stored organization's context
    // goes out with the organization-free ones; saving a renewed user holds none of them up.
    void activationOverlapsItsWaits()
    {
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1", "o2"}));
        rig.setStored({"u1", {rig.account("u1", "o2")}});
        rig.server.users["u1"].name = "Renamed";
        // Holding every reply shows which requests go out without waiting for one another. If one
        // of the three depended on another's answer, the number held would stay below three and
        // the next check would time out.
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        QCoro::Task<> restoring = rig.store.restore();
        QTRY_COMPARE(rig.transport->held(), 3);
        for (const char *path : {"/me", "/organizations"}) {
            QCOMPARE(rig.requestsTo(path).size(), 1);
            QCOMPARE(rig.requestsTo(path).first().header("x-ivra-org"), QByteArray());
        }
        QCOMPARE(rig.requestsTo("/organizations/current").size(), 1);
        QCOMPARE(rig.requestsTo("/organizations/current").first().header("x-ivra-org"), "o2");

        // The keychain has to fall silent before the replies are released. The new name then makes
        // the store turn to the keychain, and that call hangs, which freezes the activation at the
        // point to be looked at.
        rig.keychain->silent = true;
        rig.transport->hold = {};
        rig.transport->release();
        QTRY_COMPARE(rig.keychain->unanswered(), 1);
        QCOMPARE(rig.store.user(), rig.server.users.value("u1"));
        // The new user shows at once, but the phase and the context wait for the keychain's
        // answer, even though the context has already arrived from the server.
        QCOMPARE(describe(rig.store.phase()), "restoring");
        QVERIFY(!rig.store.context());

        // Silence is lifted before the waiting call is answered, so that the keychain calls which
        // follow, such as storing the user and organization, get their answers too and the
        // activation can finish.
        rig.keychain->silent = false;
        rig.keychain->answer();
        awaitTask(restoring);
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.store.context()->organization.id, "o2");
        // Still one request: the context fetched early is used for the final state and not asked
        // for again.
        QCOMPARE(rig.requestsTo("/organizations/current").size(), 1);
        QCOMPARE(rig.stored().accounts.first().organizationId, "o2");
        QCOMPARE(rig.stored().accounts.first().user.name, "Renamed");
    }

    // The stored organization's context, asked for early, is dropped while still on its way when
    // that organization is gone; its late answer changes nothing.
    void anEarlyContextOfAGoneOrganizationIsDropped()
    {
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1", "o2"}));
        rig.setStored({"u1", {rig.account("u1", "o9")}});
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/current"); };
        // Only the path ending in "/current" is held, so "/organizations" is answered and shows
        // that o9 is gone. That this await returns at all, with the context still held, proves
        // that the store does not wait for an answer it no longer needs.
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "choosingOrganization");
        QCOMPARE(rig.transport->held(), 1);

        rig.transport->hold = {};
        rig.transport->release();
        QTRY_COMPARE(rig.transport->held(), 0);
        // The held count drops when the reply is let go, which may be before the code waiting for
        // it has run. One more turn of the event loop lets a late reaction show itself.
        QTest::qWait(0);
        QCOMPARE(describe(rig.store.phase()), "choosingOrganization");
        QVERIFY(!rig.store.context());
        QCOMPARE(rig.requestsTo("/organizations/current").size(), 1);
    }

    // Being ready does not imply having a context: the server may answer with none, and that
    // counts as success. Code that uses context() has to check it even in the ready phase.
    void nullContextIsReady()
    {
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1"}));
        rig.server.nullContext = true;
        rig.setStored({"u1", {rig.account("u1")}});
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "ready");
        QVERIFY(!rig.store.context());
    }

    void failedActivation_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");  // 0: the server cannot be reached
        QTest::addColumn<QString>("phase");
        QTest::newRow("organizations unreachable") << "/organizations" << 0
                                                   << "unavailable: " + APIError::network().message;
        QTest::newRow("me answers 500") << "/me" << 500 << "unavailable: Server trouble.";
        QTest::newRow("current answers 403") << "/organizations/current" << 403 << "unavailable: Server trouble.";
        // The refresh succeeds and the retry meets 401 again: no expiry is reported, so the
        // failure is shown rather than left waiting in restoring.
        QTest::newRow("me answers 401 after a good refresh") << "/me" << 401 << "unavailable: Server trouble.";
    }
    void failedActivation()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, phase);
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1"}));
        rig.setStored({"u1", {rig.account("u1")}});
        // The path is compared whole, so "/organizations" leaves "/organizations/current" alone.
        // Other requests get no override and reach the normal fake server; in the 401 row this
        // lets "/auth/refresh" succeed while "/me" is refused before and after it.
        rig.server.override = [path, status](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.url.path() != "/api/v1" + path)
                return std::nullopt;
            if (status == 0)
                throw TransportError("unreachable");
            return FakeServer::failure(status, "TROUBLE", "Server trouble.");
        };

        awaitTask(rig.store.restore());

        QCOMPARE(describe(rig.store.phase()), phase);
        // The user is known even when "/me" fails, since the stored account carries a user record.
        // A failed activation also keeps the account stored, so it can be tried again without
        // signing in.
        QCOMPARE(rig.store.user()->id, "u1");
        QVERIFY(!rig.store.context());
        QCOMPARE(rig.storedIds(), QStringList {"u1"});
        // Only a 401 may lead to a refresh, and to just one: the second 401, met by the retry,
        // must not start another round.
        QCOMPARE(rig.requestsTo("/auth/refresh").size(), status == 401 ? 1 : 0);
    }

    void tokensRefreshedMeanwhile()
    {
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1"}));
        rig.setStored({"u1", {rig.account("u1")}});
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "ready");

        // The access token runs out; the client refreshes, and the keychain gets the new pair.
        rig.server.accessTokens.clear();
        QList<QSignalSpy *> spies;
        // The loop over a braced list compiles because the six signals share one type, a member
        // function without arguments. A signal with another signature would need a spy of its own.
        // The spies are made after restore(), so they count nothing of the start-up.
        for (auto signal : {&SessionStore::phaseChanged, &SessionStore::userChanged, &SessionStore::organizationsChanged,
                            &SessionStore::contextChanged, &SessionStore::accountsChanged,
                            &SessionStore::addingAccountChanged})
            spies << new QSignalSpy(&rig.store, signal);
        awaitTask(fetchMe(&rig.api));

        QCOMPARE(rig.requestsTo("/auth/refresh").size(), 1);
        // Keychain and client must hold the same pair after a refresh; with the old pair stored,
        // the next start would begin with tokens the client has already replaced. The signals stay
        // silent because nothing the user sees has changed.
        QCOMPARE(rig.stored().accounts.first().tokens, *rig.api.currentTokens());
        QVERIFY(rig.server.accessTokens.contains(rig.stored().accounts.first().tokens.accessToken));
        QCOMPARE(rig.stored().accounts.first().organizationId, "o1");
        for (QSignalSpy *spy : spies)
            QCOMPARE(spy->count(), 0);
        qDeleteAll(spies);
    }

    void newestActivationWins()
    {
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1"}));
        rig.server.addUser("u2", organizations({"o2"}));
        const StoredAccount first = rig.account("u1");
        rig.setStored({"u1", {first, rig.account("u2")}});
        // u1's replies wait until u2 is ready.
        rig.transport->hold = [first](const HTTPRequest &request) {
            return request.header("Authorization") == "Bearer " + first.tokens.accessToken.toUtf8();
        };

        QCoro::Task<> restoring = rig.store.restore();
        // u1's "/me" and "/organizations".
        QTRY_COMPARE(rig.transport->held(), 2);
        // No organization is stored for u1, hence no early context and only two held requests. The
        // switch has to finish while those are still waiting, so a newer activation may not queue
        // behind an older one.
        awaitTask(rig.store.switchAccount("u2"));
        QCOMPARE(describe(rig.store.phase()), "ready");
        rig.transport->hold = {};
        rig.transport->release();
        // The overtaken task must still come to an end after its replies arrive; it may only leave
        // no trace. The checks that follow would catch u1's user, organizations, context or tokens
        // written over those of u2.
        awaitTask(restoring);

        QCOMPARE(rig.store.user()->id, "u2");
        QCOMPARE(rig.store.organizations(), organizations({"o2"}));
        QCOMPARE(rig.store.context()->organization.id, "o2");
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.api.currentTokens()->accessToken, rig.stored().accounts[1].tokens.accessToken);
        // The overtaken activation stored nothing for u1.
        QVERIFY(!rig.stored().accounts[0].organizationId);
    }

    void restoreThatCannotRead_data()
    {
        using Status = KeychainStore::Status;
        QTest::addColumn<Status>("status");  // success: the keychain does not answer
        QTest::addColumn<QString>("message");
        QTest::newRow("locked collection")
            << Status::interactionNotAllowed << "Couldn't read your sign-in: the keyring is locked or not responding.";
        QTest::newRow("unlock cancelled")
            << Status::userCanceled << "Couldn't read your sign-in: unlocking the keyring was cancelled.";
        QTest::newRow("no keyring service")
            << Status::notAvailable << "No keyring service is running, so IVRA Connect can't keep you signed in.";
        QTest::newRow("no answer") << Status::success << "Couldn't read your sign-in: the keychain did not answer.";
    }
    void restoreThatCannotRead()
    {
        QFETCH(KeychainStore::Status, status);
        QFETCH(QString, message);
        const bool unanswered = status == KeychainStore::Status::success;
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1"}));
        rig.setStored({"u1", {rig.account("u1", "o1")}});
        const QByteArray before = rig.storedData();
        // In the last row the status is success, so reads are not refused; silence alone keeps the
        // answer away. In the other rows the keychain answers at once with an error.
        rig.keychain->failReads = status;
        rig.keychain->silent = unanswered;

        QCoro::Task<> restoring = rig.store.restore();
        if (unanswered) {
            QTest::qWait(0);
            QCOMPARE(describe(rig.store.phase()), "restoring");
            // The rig's timers are moved forward by hand, so the time limit passes without real
            // waiting. The task has to be finished right after the step, with no further turn of
            // the event loop.
            rig.timers->advance(AccountVault::answerTime);
            QVERIFY(restoring.isReady());
        }
        awaitTask(restoring);

        // Not signed out: the accounts are still there, to be tried again.
        QCOMPARE(describe(rig.store.phase()), "unavailable: " + message);
        QCOMPARE(rig.transport->requests.size(), 0);
        if (unanswered) {
            // The answer that comes too late changes nothing.
            rig.keychain->silent = false;
            rig.keychain->answer();
            QTest::qWait(0);
            QCOMPARE(describe(rig.store.phase()), "unavailable: " + message);
            QCOMPARE(rig.transport->requests.size(), 0);
        }
        // A failed read must not lead to a write: the store does not know what the item holds and
        // would replace the accounts with an incomplete list. The raw bytes are compared to show
        // that nothing was touched.
        QCOMPARE(rig.keychain->writes, 0);
        QCOMPARE(rig.storedData(), before);

        rig.keychain->failReads = KeychainStore::Status::success;
        // Once the keychain answers again, reload() is enough to get from unavailable to ready in
        // the same store, with no new sign-in.
        awaitTask(rig.store.reload());
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.store.user()->id, "u1");
    }

    void failedReadsNeverWrite()
    {
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1"}));
        rig.server.addUser("u2", organizations({"o1"}));
        rig.setStored({"u1", {rig.account("u1", "o1"), rig.account("u2", "o1")}});
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "ready");
        const QByteArray before = rig.storedData();
        // Restoring happens while reads still work, and the count is taken after it. From here on,
        // storing anything would need a read first, so the count has to stay the same until the
        // end.
        const int writes = rig.keychain->writes;
        rig.keychain->failReads = KeychainStore::Status::interactionNotAllowed;

        // Refreshed tokens cannot be stored without the accounts they belong to.
        rig.server.accessTokens.clear();
        awaitTask(fetchMe(&rig.api));
        QCOMPARE(rig.requestsTo("/auth/refresh").size(), 1);
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(ids(rig.store.accounts()), QStringList({"u1", "u2"}));

        try {
            // Signing in has to merge the new account into the stored list, which cannot be read,
            // so it fails with the keychain's message and u1 remains the current user.
            awaitTask(rig.store.signIn("u2@example.com", "secret u2"));
            QFAIL("the sign-in did not fail");
        } catch (const APIError &error) {
            QCOMPARE(error.message, "Couldn't read your sign-in: the keyring is locked or not responding.");
        }
        QCOMPARE(rig.store.user()->id, "u1");

        // Signing out ends the session even so; the stored accounts stay as they were.
        awaitTask(rig.store.signOut());
        // u2 is still stored but is not activated next, as the list that names it cannot be read.
        // The phase is signedOut and the client has dropped its tokens.
        QCOMPARE(describe(rig.store.phase()), "signedOut");
        QVERIFY(!rig.api.currentTokens());
        QCOMPARE(rig.keychain->writes, writes);
        QCOMPARE(rig.storedData(), before);
    }

    void phasesNeverStick_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("phase");
        const QString unreachable = "unavailable: " + APIError::network().message;
        QTest::newRow("/me cancelled") << "cancel /me" << unreachable;
        QTest::newRow("/organizations cancelled") << "cancel /organizations" << unreachable;
        QTest::newRow("/organizations/current cancelled") << "cancel /organizations/current" << unreachable;
        QTest::newRow("first read fails")
            << "read 1" << "unavailable: Couldn't read your sign-in: the keyring is locked or not responding.";
        // Reads and writes inside the activation: it goes on with what it holds.
        QTest::newRow("account list read fails") << "read 2" << "ready";
        QTest::newRow("user record read fails") << "read 3" << "ready";
        QTest::newRow("user record write fails") << "write 1" << "ready";
        QTest::newRow("organization write fails") << "write 2" << "ready";
        QTest::newRow("sign-out write fails") << "sign-out, write 1" << "signedOut";
        QTest::newRow("sign-out read fails") << "sign-out, read 1" << "signedOut";
        // A superseded activation: its late reply changes nothing.
        QTest::newRow("signed out while /me waits") << "sign-out while /me waits" << "signedOut";
    }
    void phasesNeverStick()
    {
        QFETCH(QString, failure);
        QFETCH(QString, phase);
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1"}));
        rig.setStored({"u1", {rig.account("u1")}});
        // The sign-out rows restore first with a working keychain and then lose their prefix, so
        // "sign-out, write 1" becomes "write 1". The counters below start after that, and the
        // number refers to the sign-out's own calls.
        const bool signOut = failure.startsWith("sign-out, ");
        if (signOut) {
            awaitTask(rig.store.restore());
            QCOMPARE(describe(rig.store.phase()), "ready");
            failure.remove("sign-out, ");
        }
        int reads = 0;
        int writes = 0;
        // The first word picks the kind of failure, the second its target: "cancel /me" throws for
        // that path, "read 2" refuses the second read. "sign-out while /me waits" starts with
        // neither "read", "write" nor "cancel", so nothing fails there and only the timing is
        // tested.
        const QStringList words = failure.split(' ');
        rig.keychain->failing = [&](MemoryKeychain::Call call) {
            const int number = call == MemoryKeychain::Call::read ? ++reads : ++writes;
            const QString kind = call == MemoryKeychain::Call::read ? "read" : "write";
            return words[0] == kind && words[1].toInt() == number ? KeychainStore::Status::interactionNotAllowed
                                                                  : KeychainStore::Status::success;
        };
        if (words[0] == "cancel")
            rig.server.override = [path = words[1]](const HTTPRequest &request) -> std::optional<HTTPReply> {
                if (request.url.path() == "/api/v1" + path)
                    throw RequestCancelled();
                return std::nullopt;
            };

        if (signOut) {
            awaitTask(rig.store.signOut());
        } else if (failure == "sign-out while /me waits") {
            rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/me"); };
            QCoro::Task<> restoring = rig.store.restore();
            QTRY_COMPARE(rig.transport->held(), 1);
            // The sign-out has to complete while the older restore still waits for "/me". Awaiting
            // the restore afterwards shows that it ends too, and the phase check below that it has
            // not brought u1 back.
            awaitTask(rig.store.signOut());
            rig.transport->hold = {};
            rig.transport->release();
            awaitTask(restoring);
        } else {
            awaitTask(rig.store.restore());
        }

        QCOMPARE(describe(rig.store.phase()), phase);
        // The busy flag must be down again in every row, including those where the sign-out itself
        // met a keychain error; otherwise the store would claim to be signing out for good.
        QVERIFY(!rig.store.signingOut());
        if (phase == "ready")
            QCOMPARE(rig.store.context()->organization.id, "o1");
        if (phase == "signedOut")
            QVERIFY(!rig.api.currentTokens());
    }

    void selectOrganization()
    {
        SessionRig rig;
        rig.server.addUser("u1", organizations({"o1", "o2"}));
        rig.setStored({"u1", {rig.account("u1")}});

        // Nobody signed in: nothing happens.
        awaitTask(rig.store.selectOrganization("o2"));
        QCOMPARE(rig.keychain->reads, 0);
        QCOMPARE(describe(rig.store.phase()), "restoring");

        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "choosingOrganization");
        // The spy starts after the restore, so it counts only the selection: choosingOrganization
        // to restoring, then restoring to ready.
        QSignalSpy phases(&rig.store, &SessionStore::phaseChanged);
        awaitTask(rig.store.selectOrganization("o2"));
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(phases.count(), 2);  // through restoring
        QCOMPARE(rig.store.context()->organization.id, "o2");
        QCOMPARE(rig.stored().accounts.first().organizationId, "o2");
        QCOMPARE(rig.requestsTo("/organizations/current").last().header("x-ivra-org"), "o2");
    }
};

// The Q_OBJECT class is defined in this .cpp, so the .moc include has to stay below it to bring in
// the meta-object code; without it the test would not link.
IVRA_TEST(TestSessionStore)
#include "tst_sessionstore.moc"

/*
 * Checks how accounts enter, change places in and leave the session: by sign-in, switching,
 * sign-out or an expired token. Each test sets up a SessionRig, acts on the store or sends a
 * request through the API client, and then compares three places that have to agree: the store,
 * the stored accounts and the client's tokens. Races are staged by holding one reply in the
 * transport, acting in the meantime and then releasing it. An expiry is staged by taking both
 * tokens of an account from the fake server, since a refresh token that still works would only
 * renew the session.
 */
#include <QTest>

#include "support/SessionRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// Turns a thrown APIError into a value, so a test can check its status, code and message; no value
// means that the task succeeded. The task is taken by value and so lives until it has finished.
// Other exceptions pass through.
std::optional<APIError> failureOf(QCoro::Task<> task)
{
    try {
        awaitTask(task);
    } catch (const APIError &error) {
        return error;
    }
    return std::nullopt;
}

// Two people: u1 in two organizations (so a kept choice shows), u2 in one.
void addPeople(SessionRig &rig)
{
    // Without a stored choice, u1 ends in choosingOrganization and u2, with a single organization,
    // goes straight to ready with o3. The tests pick the person by the phase they need.
    rig.server.addUser("u1", {FakeServer::organization("o1"), FakeServer::organization("o2")});
    rig.server.addUser("u2", {FakeServer::organization("o3")});
}

// The refusal is swallowed, because an expiry is judged by what the store does about it and not by
// the error the request ends with.
QCoro::Task<> signinFetchMe(APIClient *api)
{
    try {
        co_await api->get<Me>("/me", {}, true);
    } catch (const APIError &) {
    }
}

} // namespace

// Signing in, adding and switching accounts, signing out, and the end of an expired session.
class TestSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInFromSignedOut()
    {
        SessionRig rig;
        addPeople(rig);
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "signedOut");

        awaitTask(rig.store.signIn("u2@example.com", "secret u2"));

        const HTTPRequest login = rig.requestsTo("/auth/login").first();
        QCOMPARE(login.method, "POST");
        QCOMPARE(QJsonDocument::fromJson(*login.body).object(),
                 QJsonObject({{"email", "u2@example.com"}, {"password", "secret u2"}}));
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.store.user()->id, "u2");
        QCOMPARE(rig.store.context()->organization.id, "o3");
        QCOMPARE(rig.stored().activeUserId, "u2");
        QCOMPARE(rig.storedIds(), QStringList {"u2"});
        QCOMPARE(rig.stored().accounts.first().organizationId, "o3");
        // The tokens in use and the stored ones must be the same pair, because the next start has
        // nothing but the stored ones to go on.
        QCOMPARE(rig.stored().accounts.first().tokens, *rig.api.currentTokens());
    }

    void addAccountWhileReady()
    {
        SessionRig rig;
        addPeople(rig);
        rig.setStored({"u2", {rig.account("u2")}});
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "ready");

        rig.store.setAddingAccount(true);
        // The flag is raised before the spy exists, so the single change counted below is the
        // sign-in lowering it.
        QSignalSpy adding(&rig.store, &SessionStore::addingAccountChanged);
        awaitTask(rig.store.signIn("u1@example.com", "secret u1"));

        // The sign-in of the new account carries nothing of the current one.
        const HTTPRequest login = rig.requestsTo("/auth/login").first();
        QCOMPARE(login.header("Authorization"), QByteArray());
        QCOMPARE(login.header("x-ivra-org"), QByteArray());
        QVERIFY(!rig.store.addingAccount());
        QCOMPARE(adding.count(), 1);
        // An account that signs in goes to the front of the stored list, before u2, which was
        // there first. It also becomes the active one, and with two organizations and no stored
        // choice it has to ask.
        QCOMPARE(rig.storedIds(), QStringList({"u1", "u2"}));
        QCOMPARE(rig.stored().activeUserId, "u1");
        QCOMPARE(ids(rig.store.accounts()), QStringList({"u1", "u2"}));
        QCOMPARE(rig.store.user()->id, "u1");
        QCOMPARE(describe(rig.store.phase()), "choosingOrganization");
    }

    void signInAgainKeepsTheOrganization()
    {
        SessionRig rig;
        addPeople(rig);
        const StoredAccount old = rig.account("u1", "o2");
        rig.setStored({"u2", {rig.account("u2"), old}});

        // No restore comes first, so the sign-in itself has to read the stored accounts and find
        // the old record of u1. It replaces that record instead of adding a second one: the new
        // tokens are taken, the organization o2 is carried over, and u1 moves to the front.
        awaitTask(rig.store.signIn("u1@example.com", "secret u1"));

        QCOMPARE(rig.storedIds(), QStringList({"u1", "u2"}));
        const StoredAccount renewed = rig.stored().accounts.first();
        QCOMPARE(renewed.organizationId, "o2");
        QVERIFY(renewed.tokens != old.tokens);
        // The kept choice is taken without asking.
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.store.context()->organization.id, "o2");
    }

    // A status of 0 marks a failure raised on the client's side, which also carries the code
    // "CLIENT"; the wrong password keeps the server's 401. In the two keychain rows the server
    // accepts the password, but the session cannot be saved.
    void failedSignIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("withoutTokens");
        using Keychain = KeychainStore::Status;
        QTest::addColumn<Keychain>("keychainStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password")
            << "nope" << false << Keychain::success << 401 << "The email or password is incorrect.";
        QTest::newRow("no session in the reply")
            << "secret u1" << true << Keychain::success << 0 << "The server did not return a session.";
        QTest::newRow("keychain refuses") << "secret u1" << false << Keychain::interactionNotAllowed << 0
                                          << "Couldn't save your sign-in: the keyring is locked or not responding.";
        QTest::newRow("no keyring service") << "secret u1" << false << Keychain::notAvailable << 0
                                            << "No keyring service is running, so IVRA Connect can't keep you signed in.";
    }
    void failedSignIn()
    {
        QFETCH(QString, password);
        QFETCH(bool, withoutTokens);
        QFETCH(KeychainStore::Status, keychainStatus);
        QFETCH(int, status);
        QFETCH(QString, message);
        SessionRig rig;
        addPeople(rig);
        rig.setStored({"u2", {rig.account("u2")}});
        awaitTask(rig.store.restore());
        rig.store.setAddingAccount(true);
        // The baseline is taken after the restore, which stores the organization chosen for u2.
        // Writes are made to fail only later, so that the setup itself can still save.
        const QByteArray before = rig.storedData();
        const SessionTokens tokens = *rig.api.currentTokens();
        rig.server.loginWithoutTokens = withoutTokens;
        rig.keychain->failWrites = keychainStatus;

        const std::optional<APIError> failure = failureOf(rig.store.signIn("u1@example.com", password));

        QVERIFY(failure);
        QCOMPARE(failure->status, status);
        QCOMPARE(failure->message, message);
        if (status == 0)
            QCOMPARE(failure->code, "CLIENT");
        // A sign-in that fails at any of these steps must leave the current session whole: the
        // stored bytes, the user, the phase and the client's tokens are those of u2 from before.
        // Switching tokens ahead of a successful save would break this.
        QCOMPARE(rig.storedData(), before);
        QCOMPARE(rig.store.user()->id, "u2");
        QCOMPARE(describe(rig.store.phase()), "ready");
        // The flag stays up so that the user is still adding an account and can try again; only a
        // successful sign-in lowers it.
        QVERIFY(rig.store.addingAccount());
        QCOMPARE(*rig.api.currentTokens(), tokens);
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("logoutFails");
        QTest::newRow("server answers") << false;
        QTest::newRow("server unreachable") << true;
    }
    void signOut()
    {
        QFETCH(bool, logoutFails);
        SessionRig rig;
        addPeople(rig);
        // A copy is kept because the stored list is empty by the end, and the logout request still
        // has to be compared with the token that was valid when it was sent.
        const StoredAccount account = rig.account("u2");
        rig.setStored({"u2", {account}});
        awaitTask(rig.store.restore());
        if (logoutFails)
            rig.server.override = [](const HTTPRequest &request) -> std::optional<HTTPReply> {
                if (request.url.path().endsWith("/auth/logout"))
                    throw TransportError("unreachable");
                return std::nullopt;
            };

        // The await returns normally in both rows: an unreachable server may not keep the user
        // signed in on this device, so the local session ends whatever becomes of the logout
        // request.
        awaitTask(rig.store.signOut());

        const HTTPRequest logout = rig.requestsTo("/auth/logout").first();
        QCOMPARE(*logout.body, "{}");
        QCOMPARE(logout.header("Authorization"), "Bearer " + account.tokens.accessToken.toUtf8());
        QCOMPARE(logout.header("x-ivra-org"), QByteArray());
        QCOMPARE(describe(rig.store.phase()), "signedOut");
        QVERIFY(!rig.store.user());
        QVERIFY(!rig.store.context());
        QVERIFY(rig.store.accounts().isEmpty());
        QVERIFY(!rig.api.currentTokens());
        // The item stays, with no accounts and no active id.
        QCOMPARE(QJsonDocument::fromJson(rig.storedData()).object(), QJsonObject({{"accounts", QJsonArray()}}));

        // A request sent afterwards shows that the client has really let go of the token and does
        // not attach the old one.
        awaitTask(signinFetchMe(&rig.api));
        QCOMPARE(rig.transport->requests.last().header("Authorization"), QByteArray());
    }

    void signOutActivatesTheNext()
    {
        SessionRig rig;
        addPeople(rig);
        rig.setStored({"u2", {rig.account("u2"), rig.account("u1", "o1")}});
        awaitTask(rig.store.restore());

        QStringList phases;
        connect(&rig.store, &SessionStore::phaseChanged, this, [&] { phases << describe(rig.store.phase()); });
        awaitTask(rig.store.signOut());

        // The store goes through restoring straight to the next account, with no signedOut in
        // between, so the sign-in page does not flash up. u1 has o1 stored and therefore needs no
        // choice.
        QCOMPARE(phases, QStringList({"restoring", "ready"}));
        QCOMPARE(rig.store.user()->id, "u1");
        QCOMPARE(rig.store.context()->organization.id, "o1");
        QCOMPARE(rig.storedIds(), QStringList {"u1"});
        QCOMPARE(rig.stored().activeUserId, "u1");
        QCOMPARE(ids(rig.store.accounts()), QStringList {"u1"});
    }

    void signOutForgetsOnlyItsAccount_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("current");
        QTest::newRow("pressed twice") << "sign out" << "u2";
        QTest::newRow("the session expires") << "expiry" << "u2";
        QTest::newRow("another account chosen") << "switch to u3" << "u3";
    }
    // A sign-out belongs to the account it was started for. While its logout request waits, the
    // current account may change, and removing whichever one is current at the end would take away
    // u2 or u3. In each row only u1 may be missing afterwards.
    void signOutForgetsOnlyItsAccount()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, current);
        SessionRig rig;
        addPeople(rig);
        rig.server.addUser("u3", {FakeServer::organization("o3")});
        const StoredAccount first = rig.account("u1", "o1");
        rig.setStored({"u1", {first, rig.account("u2"), rig.account("u3")}});
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "ready");

        // The server takes its time to end u1's session.
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/auth/logout"); };
        QSignalSpy busy(&rig.store, &SessionStore::signingOutChanged);
        QCoro::Task<> signingOut = rig.store.signOut();
        QTRY_COMPARE(rig.transport->held(), 1);
        QVERIFY(rig.store.signingOut());
        // The second sign-out exists in one row only, hence the optional. It keeps the task alive
        // until the reply is released, and it is awaited at the end to show that the second press
        // does not hang.
        std::optional<QCoro::Task<>> again;
        if (meanwhile == "sign out") {
            again = rig.store.signOut();
            QTest::qWait(0);
            // The count stays at one because the second press sends no logout of its own while the
            // first is under way.
            QCOMPARE(rig.transport->held(), 1);
        } else if (meanwhile == "expiry") {
            // With both tokens gone, "/me" is refused and so is the refresh, which ends u1's
            // session while its sign-out is still waiting. The store then moves on to u2 before
            // the logout reply arrives.
            rig.server.accessTokens.remove(first.tokens.accessToken);
            rig.server.refreshTokens.remove(first.tokens.refreshToken);
            awaitTask(signinFetchMe(&rig.api));
            // The request may return before the next account is ready, as its activation runs on
            // its own; the check has to wait for the phase.
            QTRY_COMPARE(describe(rig.store.phase()), "ready");
            QCOMPARE(rig.store.user()->id, "u2");
        } else {
            awaitTask(rig.store.switchAccount("u3"));
        }
        rig.transport->hold = {};
        rig.transport->release();
        awaitTask(signingOut);
        if (again)
            awaitTask(*again);
        QTest::qWait(0);

        QCOMPARE(rig.requestsTo("/auth/logout").size(), 1);
        QCOMPARE(rig.storedIds(), QStringList({"u2", "u3"}));
        QCOMPARE(rig.stored().activeUserId, current);
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.store.user()->id, current);
        // The store lists the current account first, while the keychain keeps its order: after the
        // switch to u3 the store shows u3, u2 and the keychain still u2, u3.
        QCOMPARE(ids(rig.store.accounts()).first(), current);
        QCOMPARE(ids(rig.store.accounts()).size(), 2);
        QVERIFY(!rig.store.signingOut());
        // Two changes, up and down, even when the button is pressed twice. A third would mean that
        // the second press or the expiry had touched the flag again.
        QCOMPARE(busy.count(), 2);
    }

    void switchAccount()
    {
        SessionRig rig;
        addPeople(rig);
        rig.setStored({"u1", {rig.account("u1", "o1"), rig.account("u2")}});
        awaitTask(rig.store.restore());
        QCOMPARE(ids(rig.store.accounts()), QStringList({"u1", "u2"}));

        // Not stored: nothing at all.
        const qsizetype sent = rig.transport->requests.size();
        const QByteArray before = rig.storedData();
        // An unknown id must be turned down before anything changes, so the request count, the
        // stored bytes and the user are compared with their values from before the call.
        awaitTask(rig.store.switchAccount("u9"));
        QCOMPARE(rig.transport->requests.size(), sent);
        QCOMPARE(rig.storedData(), before);
        QCOMPARE(rig.store.user()->id, "u1");

        awaitTask(rig.store.switchAccount("u2"));
        QCOMPARE(rig.store.user()->id, "u2");
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.store.organizations().first().id, "o3");
        QCOMPARE(rig.stored().activeUserId, "u2");
        QCOMPARE(rig.storedIds(), QStringList({"u1", "u2"}));  // switching never reorders
        QCOMPARE(ids(rig.store.accounts()), QStringList({"u2", "u1"}));
    }

    void expiryForgetsTheAccount_data()
    {
        QTest::addColumn<bool>("another");
        QTest::addColumn<bool>("anotherExpired");
        QTest::newRow("only account") << false << false;
        QTest::newRow("another stored") << true << false;
        // The next account's access token has run out too: its own refresh must not wait for
        // the one that ended the first session.
        QTest::newRow("another stored, its token expired") << true << true;
    }
    // The two requests start before either is awaited, so both meet the refused token. They have
    // to share one refresh, and the account may be removed only once.
    void expiryForgetsTheAccount()
    {
        QFETCH(bool, another);
        QFETCH(bool, anotherExpired);
        SessionRig rig;
        addPeople(rig);
        VaultState state {"u1", {rig.account("u1", "o1")}};
        if (another)
            state.accounts << rig.account("u2");
        rig.setStored(state);
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "ready");

        // Every token of u1 is refused from now on; several requests meet it at once.
        const SessionTokens dead = state.accounts.first().tokens;
        rig.server.accessTokens.remove(dead.accessToken);
        rig.server.refreshTokens.remove(dead.refreshToken);
        if (anotherExpired)
            rig.server.accessTokens.remove(state.accounts.last().tokens.accessToken);
        QCoro::Task<> first = signinFetchMe(&rig.api);
        QCoro::Task<> second = signinFetchMe(&rig.api);
        awaitTask(first);
        awaitTask(second);

        if (!another) {
            QCOMPARE(rig.requestsTo("/auth/refresh").size(), 1);
            QCOMPARE(describe(rig.store.phase()), "signedOut");
            QVERIFY(!rig.api.currentTokens());
            QCOMPARE(rig.storedIds(), QStringList());
            QVERIFY(!rig.stored().activeUserId);
            return;
        }
        QTRY_COMPARE(describe(rig.store.phase()), "ready");
        // One refused refresh for u1, plus one for u2 if its token has run out as well. If the
        // second waited for the first, which is itself ending the session, neither would finish
        // and the phase check above would time out.
        QCOMPARE(rig.requestsTo("/auth/refresh").size(), anotherExpired ? 2 : 1);
        QCOMPARE(rig.store.user()->id, "u2");
        QCOMPARE(rig.storedIds(), QStringList {"u2"});
        QCOMPARE(rig.stored().activeUserId, "u2");
        QCOMPARE(ids(rig.store.accounts()), QStringList {"u2"});
        // In the row where u2 had to refresh, this compares the renewed pair, so it also shows
        // that the new tokens reached the keychain during the change of accounts.
        QCOMPARE(rig.stored().accounts.first().tokens, *rig.api.currentTokens());
    }

    void expiryOfAnAccountNoLongerCurrent()
    {
        SessionRig rig;
        addPeople(rig);
        const StoredAccount first = rig.account("u1", "o1");
        rig.setStored({"u1", {first, rig.account("u2")}});
        awaitTask(rig.store.restore());

        // u1's refresh is refused, but only after the user has switched to u2.
        rig.server.accessTokens.remove(first.tokens.accessToken);
        rig.server.refreshTokens.remove(first.tokens.refreshToken);
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/auth/refresh"); };
        QCoro::Task<> stale = signinFetchMe(&rig.api);
        QTRY_COMPARE(rig.transport->held(), 1);
        // The switch has to finish while u1's refresh is still on its way; the new session may not
        // wait for the old one's tokens.
        awaitTask(rig.store.switchAccount("u2"));
        rig.transport->hold = {};
        rig.transport->release();
        awaitTask(stale);
        // A reaction to the late refusal might be queued, so the event loop gets one more turn
        // before the checks.
        QTest::qWait(0);

        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.store.user()->id, "u2");
        // The refusal concerns tokens the client no longer uses, so it must neither end u2's
        // session nor remove an account. Both stay stored, and in the same order.
        QCOMPARE(rig.storedIds(), QStringList({"u1", "u2"}));
        QCOMPARE(rig.stored().activeUserId, "u2");
    }
};

IVRA_TEST(TestSignIn)
#include "tst_signin.moc"

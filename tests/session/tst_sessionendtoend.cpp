#include <QTest>

#include "service/APIClient.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/SessionStore.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// One run of the program: its own client and store over the keychain that outlives it.
struct Run {
    APIClient api;
    AccountVault vault;
    SessionStore store {&api, &vault};

    Run(const QUrl &apiUrl, std::shared_ptr<KeychainStore> keychain)
        : api(apiUrl, std::make_shared<URLSessionTransport>()), vault("com.example.end-to-end", std::move(keychain))
    {
    }
};

QCoro::Task<int> statusOfMe(APIClient *api)
{
    try {
        co_await api->get<Me>("/me", {}, true);
        co_return 200;
    } catch (const APIError &error) {
        co_return error.status;
    }
}

} // namespace

// The session against the stand-in server: sign in, start again from the stored accounts,
// choose an organization, sign out.
class TestSessionEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }

    void signInRestartChooseSignOut()
    {
        auto keychain = std::make_shared<MemoryKeychain>();
        {
            Run first(m_server.apiUrl(), keychain);
            awaitTask(first.store.restore());
            QCOMPARE(first.store.phase().kind, SessionStore::Phase::signedOut);
            awaitTask(first.store.signIn("katherine@example.com", "demo-pass-4"));
            QCOMPARE(first.store.phase().kind, SessionStore::Phase::choosingOrganization);
            QCOMPARE(first.store.user()->name, "Katherine Johnson");
            QCOMPARE(first.store.organizations().size(), 3);
        }

        // Started again: the stored account comes back, and the choice is still open.
        {
            Run second(m_server.apiUrl(), keychain);
            awaitTask(second.store.restore());
            QCOMPARE(second.store.phase().kind, SessionStore::Phase::choosingOrganization);
            QCOMPARE(second.store.user()->id, "user-katherine");
            awaitTask(second.store.selectOrganization("org-orbit"));
            QCOMPARE(second.store.phase().kind, SessionStore::Phase::ready);
            QCOMPARE(second.store.context()->organization.name, "Orbit Design");
            QCOMPARE(second.store.context()->membership.kind, "member");
            QVERIFY(second.store.context()->permissions.contains("messaging.use"));
        }

        // Once more: straight into the chosen organization; then out.
        Run third(m_server.apiUrl(), keychain);
        awaitTask(third.store.restore());
        QCOMPARE(third.store.phase().kind, SessionStore::Phase::ready);
        QCOMPARE(third.store.context()->organization.id, "org-orbit");
        const SessionTokens tokens = *third.api.currentTokens();

        awaitTask(third.store.signOut());
        QCOMPARE(third.store.phase().kind, SessionStore::Phase::signedOut);
        QVERIFY(third.store.accounts().isEmpty());
        QCOMPARE(awaitTask(third.vault.load()), VaultState());
        // The server ended that session too.
        third.api.use(tokens, std::nullopt);
        QCOMPARE(awaitTask(statusOfMe(&third.api)), 401);
    }
};

IVRA_TEST(TestSessionEndToEnd)
#include "tst_sessionendtoend.moc"

/*
 * Runs the search model against a local DevServer over a real HTTP transport, a signed-in session
 * and a realtime connection. The set-up order matters: the server gives the URLs, signing in gives
 * the user, and the store needs both that user and the connection. Chats are matched locally and
 * can be read at once, while people and messages are read after loading() has gone false. Results
 * that are opened end as conversation ids in ServerNavigation::went, which the checks read.
 */
#include <QTest>

#include "chat/ChatStore.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/RealtimeSessionConnection.h"
#include "session/SessionStore.h"
#include "settings/SearchModel.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// Opens conversations the way the application model does, through the store.
class ServerNavigation final : public SearchNavigation {
public:
    explicit ServerNavigation(ChatStore *store) : m_store(store) { }

    void go(const QString &conversationId) override { went << conversationId; }
    // The id is taken by value, so the coroutine frame keeps its own copy across the co_await.
    QCoro::Task<> openDirect(QString userId) override
    {
        // go() runs once the store has replied, which can be after the caller's open() returned,
        // so the test polls went for a person.
        const Conversation conversation = co_await m_store->openDirect(userId);
        go(conversation.id);
    }

    QStringList went;

private:
    ChatStore *m_store;
};

} // namespace

// Global search against the stand-in server, signed in as Ada.
class TestSearchEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsAndOpensOnTheServer()
    {
        DevServer server;
        QVERIFY(server.start());
        auto transport = std::make_shared<URLSessionTransport>();
        APIClient api(server.apiUrl(), transport);
        AccountVault vault(QStringLiteral("com.example.search"), std::make_shared<MemoryKeychain>());
        SessionStore session(&api, &vault);
        awaitTask(session.signIn(QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1")));
        RealtimeSessionConnection connection(api, server.rootUrl(), QStringLiteral("org-demo"));
        // user() is dereferenced here, so the sign-in above must have finished.
        ChatStore store(connection, *session.user(), QStringLiteral("org-demo"));
        store.start();
        connection.start();
        // Local matches come from this list, so no query is set before it has loaded.
        QTRY_VERIFY(store.conversations().has_value());
        ServerNavigation navigation(&store);
        SearchModel search;
        search.attach(&store, &navigation);

        // "launch" names a group of Ada's and is written in its messages.
        search.setQuery(QStringLiteral(" Launch "));
        QCOMPARE(search.chats().size(), 1);
        QCOMPARE(search.chats().first().id, "grp-launch");
        QVERIFY(search.loading());
        QTRY_VERIFY(!search.loading());
        QVERIFY(!search.error());
        QVERIFY(!search.messages().isEmpty());
        for (const Message &message : search.messages())
            QVERIFY(message.body.contains(QStringLiteral("launch"), Qt::CaseInsensitive));

        // People of the directory; opening one goes to the direct conversation with them.
        search.setQuery(QStringLiteral("grace"));
        QTRY_VERIFY(!search.loading());
        QCOMPARE(search.people().size(), 1);
        QCOMPARE(search.people().first().userId, "user-grace");
        QCOMPARE(search.people().first().kind, "staff");
        search.open(search.people().first());
        QTRY_COMPARE(navigation.went, QStringList {"dm-ada-grace"});
        QVERIFY(!search.isOpen());

        // A message result opens its conversation.
        search.setQuery(QStringLiteral("milestones"));
        QTRY_VERIFY(!search.loading());
        QVERIFY(!search.messages().isEmpty());
        // Picks the message by its place among all the results, since Return opens the selected
        // one and people or chats may stand before it.
        search.setSelected(int(search.results().indexOf(SearchModel::Result(search.messages().first()))));
        search.handle(SearchField::Command::enter);
        QCOMPARE(navigation.went.last(), "grp-launch");

        store.stop();
        // Gives the transport up to five seconds to finish its requests before it and the server
        // are destroyed.
        QVERIFY(QTest::qWaitFor([&transport] { return transport->running() == 0; }, 5000));
    }
};

IVRA_TEST(TestSearchEndToEnd)
#include "tst_searchendtoend.moc"

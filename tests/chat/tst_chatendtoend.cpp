#include <QTest>

#include "chat/ChatStore.h"
#include "session/RealtimeSessionConnection.h"
#include "service/URLSessionTransport.h"
#include "support/DevServer.h"
#include "support/LogCapture.h"
#include "support/ServerHooks.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

const QString direct = QStringLiteral("dm-ada-grace");

// One signed-in user of the demo organization with a chat store over the real connection.
struct ChatMember {
    ChatMember(const DevServer &server, const QString &email, const QString &password)
        : transport(std::make_shared<URLSessionTransport>()), api(server.apiUrl(), transport)
    {
        const JSONValue credentials = JSONValue::Object {{"email", email}, {"password", password}};
        const AuthResult signedIn = awaitTask(api.post<AuthResult>("/auth/login", credentials, true));
        api.use(signedIn.tokens, QStringLiteral("org-demo"));
        connection = std::make_unique<RealtimeSessionConnection>(api, server.rootUrl(), QStringLiteral("org-demo"));
        store = std::make_unique<ChatStore>(*connection, signedIn.user, QStringLiteral("org-demo"));
        QObject::connect(store.get(), &ChatStore::noticed, [this](const ChatNotice &notice) { notices.append(notice); });
        QObject::connect(store.get(), &ChatStore::totalUnreadChanged, [this](qint64 total) { totals.append(total); });
    }
    // Whatever the live events set off (a reload after a reconnect) ends before the client goes.
    ~ChatMember()
    {
        store->stop();
        connection->stop();
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, 5000))
            qWarning("requests still running as the test ends");
    }

    // A copy: the store replaces its list with every change.
    std::optional<Conversation> conversation(const QString &id) const
    {
        if (const std::optional<QList<Conversation>> &list = store->conversations())
            for (const Conversation &c : *list)
                if (c.id == id)
                    return c;
        return std::nullopt;
    }

    // The store and then the session's connection, as the session starts them.
    void start()
    {
        store->start();
        connection->start();
    }

    std::shared_ptr<URLSessionTransport> transport;
    APIClient api;
    std::unique_ptr<RealtimeSessionConnection> connection;
    std::unique_ptr<ChatStore> store;
    QList<ChatNotice> notices;
    QList<qint64> totals;
};

} // namespace

// Two chat stores signed in as two users against the stand-in server.
class TestChatEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }

    void aMessageTravelsAndIsRead()
    {
        ChatMember ada(m_server, "ada@example.com", "demo-pass-1");
        ChatMember grace(m_server, "grace@example.com", "demo-pass-2");
        ada.start();
        grace.start();
        QTRY_COMPARE_WITH_TIMEOUT(ada.store->status(), Realtime::Status::connected, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(grace.store->status(), Realtime::Status::connected, 5000);
        QTRY_VERIFY(ada.conversation(direct));
        QTRY_COMPARE(ada.store->bellCount(), qint64(3));
        const qint64 unreadBefore = ada.conversation(direct)->unreadCount;
        QVERIFY(unreadBefore > 0);

        // Both show the conversation: the newest page, the details, the room.
        awaitTask(ada.store->openConversation(direct));
        awaitTask(grace.store->openConversation(direct));
        QCOMPARE(ada.store->messages(direct).size(), 50);
        QCOMPARE(ada.store->hasOlder().value(direct), true);
        QCOMPARE(ada.store->details().value(direct).members->size(), 2);
        QTRY_COMPARE(ada.store->presence().value("user-grace"), PresenceState::online);
        awaitTask(ada.store->loadOlder(direct));
        QCOMPARE(ada.store->messages(direct).size(), 100);

        // Grace writes; Ada gets the message, the activity, the unread count and a notice.
        ada.store->setAppActive(false);
        awaitTask(grace.store->send(direct, "Tea at four?"));
        const Message sent = grace.store->messages(direct).last();
        QVERIFY(!sent.pending);
        QCOMPARE(sent.body, QString("Tea at four?"));
        QTRY_COMPARE(ada.store->messages(direct).last().id, sent.id);
        QTRY_COMPARE(ada.conversation(direct)->unreadCount, unreadBefore + 1);
        QCOMPARE(ada.conversation(direct)->lastSeq, sent.seq);
        QCOMPARE(ada.store->conversations()->first().id, direct);
        QCOMPARE(ada.store->totalUnread(), ada.totals.last());
        QCOMPARE(ada.notices.size(), 1);
        QCOMPARE(ada.notices[0], (ChatNotice {direct, "Grace Hopper", std::nullopt, "Tea at four?"}));
        // Her own activity raises nothing for Grace.
        QVERIFY(grace.notices.isEmpty());
        QCOMPARE(grace.conversation(direct)->unreadCount, qint64(0));

        // Ada reads it; Grace sees how far Ada has read.
        ada.store->setAppActive(true);
        ada.store->markRead(direct, sent.seq);
        QCOMPARE(ada.conversation(direct)->unreadCount, qint64(0));
        QTRY_COMPARE(grace.store->memberReads().value(direct).value("user-ada").lastReadSeq, sent.seq);
        QTRY_COMPARE(ada.conversation(direct)->lastReadSeq, sent.seq);

        // Typing and a reaction come across too.
        ada.store->setTyping(direct, true);
        QTRY_COMPARE(grace.store->typing().value(direct), QStringList {"user-ada"});
        awaitTask(ada.store->react(sent, "🎉"));
        QTRY_COMPARE(grace.store->messages(direct).last().reactions.size(), 1);
        QCOMPARE(grace.store->messages(direct).last().reactions[0].userIds, QStringList {"user-ada"});
    }

    void aReconnectRenewsAnExpiredToken()
    {
        ChatMember ada(m_server, "ada@example.com", "demo-pass-1");
        ada.start();
        QTRY_COMPARE_WITH_TIMEOUT(ada.store->status(), Realtime::Status::connected, 5000);
        const ServerHooks hooks(m_server);
        const auto refreshes = [&hooks] {
            return hooks.call("GET", "/test/auth-stats").toObject().value("refreshes").toInteger();
        };
        const qint64 before = refreshes();
        const std::optional<SessionTokens> expired = ada.api.currentTokens();

        // The next ticket meets an expired access token: it renews it itself, once, and the
        // attempt goes through.
        LogCapture log;
        hooks.call("POST", "/test/expire-access-tokens");
        QCOMPARE(hooks.disconnectUser("user-ada"), 1);
        QTRY_COMPARE(ada.store->status(), Realtime::Status::disconnected);
        QTRY_COMPARE_WITH_TIMEOUT(ada.store->status(), Realtime::Status::connected, 5000);
        QCOMPARE(log.texts(QtWarningMsg).filter(QStringLiteral("realtime ticket failed")), QStringList {});
        QCOMPARE(refreshes(), before + 1);
        QVERIFY(ada.api.currentTokens() != expired);
    }

    // The connection drops again and again while Grace posts and Ada sends over REST: after the
    // last reconnect Ada's open list holds every message from its first on, each once.
    void dropsLoseAndDoubleNothing()
    {
        const QString group = QStringLiteral("grp-launch");
        ChatMember ada(m_server, "ada@example.com", "demo-pass-1");
        ChatMember grace(m_server, "grace@example.com", "demo-pass-2");  // not started: she posts over REST
        ada.start();
        QTRY_COMPARE_WITH_TIMEOUT(ada.store->status(), Realtime::Status::connected, 5000);
        awaitTask(ada.store->openConversation(group));
        const ServerHooks hooks(m_server);
        int posted = 0;
        const auto gracePosts = [&](int count) {
            for (int i = 0; i < count; ++i)
                awaitTask(grace.store->send(group, QStringLiteral("Grace %1").arg(++posted)));
        };

        for (int round = 0; round < 4; ++round) {
            gracePosts(2);
            QCOMPARE(hooks.disconnectUser("user-ada"), 1);
            QTRY_COMPARE(ada.store->status(), Realtime::Status::disconnected);
            gracePosts(5);
            awaitTask(ada.store->send(group, QStringLiteral("Ada %1").arg(round)));
            gracePosts(3);
            awaitTask(ada.store->send(group, QStringLiteral("Ada %1 again").arg(round)));
            QTRY_COMPARE_WITH_TIMEOUT(ada.store->status(), Realtime::Status::connected, 5000);
            gracePosts(2);
        }
        QTest::qWait(3000);

        const qint64 lastSeq = awaitTask(grace.api.get<Conversation>("/messaging/conversations/" + group)).lastSeq;
        const QList<Message> held = ada.store->messages(group);
        QVERIFY(!held.isEmpty());
        QSet<qint64> seqs;
        QSet<QString> ids;
        int doubled = 0;
        for (const Message &message : held) {
            QVERIFY2(!message.pending, qPrintable(message.body));
            doubled += seqs.contains(message.seq) || ids.contains(message.id) ? 1 : 0;
            seqs.insert(message.seq);
            ids.insert(message.id);
        }
        int lost = 0;
        for (qint64 seq = held.first().seq; seq <= lastSeq; ++seq)
            lost += seqs.contains(seq) ? 0 : 1;
        const qint64 expected = lastSeq - held.first().seq + 1;
        QVERIFY2(lost == 0 && doubled == 0,
                 qPrintable(QStringLiteral("%1 of %2 lost, %3 doubled").arg(lost).arg(expected).arg(doubled)));
        QVERIFY(!ada.store->catchUpProblem(group));
    }

    void sendingOverRestWhenNotConnected()
    {
        ChatMember ada(m_server, "ada@example.com", "demo-pass-1");
        ada.start();
        QTRY_VERIFY(ada.conversation("grp-launch"));
        ada.connection->stop();  // no connection: REST from here on
        awaitTask(ada.store->send("grp-launch", "Over REST"));
        const Message sent = ada.store->messages("grp-launch").last();
        QVERIFY(!sent.pending && !sent.failed);
        QVERIFY(sent.seq > 0);
        awaitTask(ada.store->edit(sent, "Edited over REST"));
        QCOMPARE(ada.store->messages("grp-launch").last().body, QString("Edited over REST"));
        awaitTask(ada.store->remove(sent));
        QVERIFY(ada.store->messages("grp-launch").last().deleted);
        try {
            awaitTask(ada.store->openConversation("dm-grace-alan"));
            QFAIL("a conversation of others opened");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 403);
        }
    }
};

IVRA_TEST(TestChatEndToEnd)
#include "tst_chatendtoend.moc"

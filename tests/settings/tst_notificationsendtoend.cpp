/*
 * Drives the notifications panel over HTTP against a server started by the test, with a signed-in
 * session. One account goes through paging, the unread filter, opening an item and marking
 * everything read, and each stage builds on the read state left by the one before. The bell count
 * in the chat store is checked along the way, so the list and the bell have to agree.
 */
#include <QAbstractButton>
#include <QTest>

#include "chat/ChatStore.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/RealtimeSessionConnection.h"
#include "session/SessionStore.h"
#include "settings/NotificationsPanel.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

// The panel against the stand-in server, signed in as Ada, whose seeded list runs over two pages;
// three are unread: a mention, an event and Grace's wish to share a vault item.
class TestNotificationsEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesFiltersAndMarksRead()
    {
        DevServer server;
        QVERIFY(server.start());
        auto transport = std::make_shared<URLSessionTransport>();
        APIClient api(server.apiUrl(), transport);
        AccountVault vault(QStringLiteral("com.example.notifications"), std::make_shared<MemoryKeychain>());
        SessionStore session(&api, &vault);
        // Sign-in must finish first, because the chat store below dereferences the session's user.
        awaitTask(session.signIn(QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1")));
        RealtimeSessionConnection connection(api, QUrl(), QStringLiteral("org-demo"));
        ChatStore store(connection, *session.user(), QStringLiteral("org-demo"));
        store.refreshBell();
        QTRY_COMPARE(store.bellCount(), qint64(3));

        QStringList followed;
        int closes = 0;
        NotificationsHost host;
        host.chat = &store;
        host.follow = [&followed](const QString &link) {
            followed << link;
            return true;
        };
        auto *panel = new NotificationsPanel(host, [&closes] { ++closes; });
        panel->show();
        const auto settle = [panel] { QTRY_VERIFY_WITH_TIMEOUT(!panel->loading() && !panel->loadingMore(), 10000); };
        settle();
        QCOMPARE(panel->items().size(), 20);
        QCOMPARE(panel->items().first().id, QStringLiteral("ntf-2"));
        panel->loadMore();
        settle();
        // The second page adds seven items to the first twenty, and the empty cursor says that
        // nothing follows.
        QCOMPARE(panel->items().size(), 27);
        QCOMPARE(panel->cursor(), std::nullopt);

        panel->setUnreadOnly(true);
        settle();
        QCOMPARE(panel->items().size(), 3);
        const NotificationItem mention = panel->items()[1];
        QCOMPARE(mention.id, QStringLiteral("ntf-1"));
        panel->open(mention);
        QTRY_COMPARE(store.bellCount(), qint64(2));
        QCOMPARE(followed, QStringList {"/messages/grp-launch/grp-launch-m3"});
        // The follow callback returned true, so the panel asks to be closed once. The callback
        // here only counts, which leaves the panel usable for the next steps.
        QCOMPARE(closes, 1);

        panel->markAllRead();
        QTRY_COMPARE(store.bellCount(), qint64(0));
        QVERIFY(!panel->findChild<QAbstractButton *>(QStringLiteral("markAllRead"))->isEnabled());
        // Items marked read stay listed until the next load, so the filter is switched off and on
        // again to fetch the unread list anew.
        panel->setUnreadOnly(false);
        panel->setUnreadOnly(true);
        settle();
        QCOMPARE(panel->content(), NotificationsPanel::Content::empty);

        // The panel goes before the store it points to, and running requests get time to end
        // before the locals they use are destroyed.
        delete panel;
        QVERIFY(QTest::qWaitFor([&transport] { return transport->running() == 0; }, 5000));
    }
};

IVRA_TEST(TestNotificationsEndToEnd)
#include "tst_notificationsendtoend.moc"

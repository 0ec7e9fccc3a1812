#include <QApplication>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "AppModelFixture.h"
#include "session/AppSettings.h"
#include "shell/IVRAConnectApp.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

const QString noticeUser = QStringLiteral("u1");
const QString noticeOrg = QStringLiteral("o1");

Message listed(const QString &id, qint64 seq, bool pending = false)
{
    Message m;
    m.id = id;
    m.seq = seq;
    m.pending = pending;
    return m;
}

CallStoreInterface::Ringing ringing(const QString &id, const QString &kind, bool group)
{
    Call call;
    call.id = id;
    call.kind = kind;
    return CallStoreInterface::Ringing {call, "Launch plan", std::nullopt, "Grace Hopper", group};
}

} // namespace

// A signed-in model whose notifications, badge and chat store are fakes.
struct NoticesSignedIn {
    NoticesSignedIn()
    {
        fixture.storeAccounts({storedAccount(noticeUser, noticeOrg)});
        model = fixture.make();
        ready = fixture.waitForPhase(SessionStore::Phase::ready);
        chat = fixture.lastChat.lock();
        calls = fixture.lastCalls.lock();
    }
    FakeNotifications &notifications() { return *fixture.notifications; }

    Fixture fixture;
    AppModel *model = nullptr;
    bool ready = false;
    std::shared_ptr<FakeChatStore> chat;
    std::shared_ptr<FakeCallStore> calls;
};

class TestAppNotices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chatNoticesBecomeNotifications()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        QCOMPARE(s.notifications().authorizations, 1);
        s.chat->notify(ChatNotice {"c1", "#general", QString("Grace Hopper"), "Morning"});
        s.chat->notify(ChatNotice {"c1", "#general", std::nullopt, "Again"});
        QCOMPARE(s.notifications().added.size(), 2);
        const NotificationRequest first = s.notifications().added[0];
        QCOMPARE(first.title, QString("#general"));
        QCOMPARE(first.subtitle, std::optional<QString>("Grace Hopper"));
        QCOMPARE(first.body, QString("Morning"));
        QCOMPARE(first.thread, QString("c1"));
        QCOMPARE(first.conversationId, std::optional<QString>("c1"));
        QCOMPARE(first.callId, std::nullopt);
        QVERIFY(first.sound);
        QCOMPARE(s.notifications().reported, (QList<bool> {true, true}));
        // Each has its own identifier; both share the conversation's thread.
        const NotificationRequest second = s.notifications().added[1];
        QVERIFY(first.identifier != second.identifier);
        QCOMPARE(QUuid(first.identifier).isNull(), false);
        QCOMPARE(second.subtitle, std::nullopt);

        s.model->settings()->setNotificationSounds(false);
        s.chat->notify(ChatNotice {"c2", "Ada", std::nullopt, "Psst"});
        QVERIFY(!s.notifications().added.last().sound);
        s.model->settings()->setMessageNotifications(false);
        s.chat->notify(ChatNotice {"c2", "Ada", std::nullopt, "Not shown"});
        QCOMPARE(s.notifications().added.size(), 3);
    }

    void clickingANoticeOpensItsConversation()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        int opened = 0;
        s.model->openMainWindow = [&opened] { ++opened; };
        s.notifications().respond(NotificationResponse {QString("c7"), std::nullopt, "default"});
        QCOMPARE(opened, 1);
        QCOMPARE(s.model->place(), (Place {Section::chat, QString("c7")}));
    }

    void badgeLabels_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("label");  // empty: none
        QTest::newRow("0") << qint64(0) << true << "";
        QTest::newRow("1") << qint64(1) << true << "1";
        QTest::newRow("99") << qint64(99) << true << "99";
        QTest::newRow("100") << qint64(100) << true << "99+";
        QTest::newRow("250") << qint64(250) << true << "99+";
        QTest::newRow("setting off") << qint64(5) << false << "";
    }
    void badgeLabels()
    {
        QFETCH(qint64, total);
        QFETCH(bool, shown);
        QFETCH(QString, label);
        QCOMPARE(AppModel::badgeLabel(total, shown), label.isEmpty() ? std::nullopt : std::optional<QString>(label));
    }

    void theBadgeFollowsTheUnreadTotal()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        QSignalSpy changed(s.model, &AppModel::badgeChanged);
        s.notifications().badges.clear();
        s.chat->unread = 3;
        s.chat->unreadChanged(3);
        s.chat->unreadChanged(3);  // the same label again: nothing more
        QCOMPARE(s.model->badgeLabel(), std::optional<QString>("3"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(s.notifications().badges, (QList<std::pair<std::optional<QString>, qint64>> {{QString("3"), 3}}));

        s.model->settings()->setShowBadge(false);
        QCOMPARE(s.model->badgeLabel(), std::nullopt);
        s.model->settings()->setShowBadge(true);
        QCOMPARE(s.model->badgeLabel(), std::optional<QString>("3"));

        // Signing out clears it.
        TestSupport::awaitTask(s.model->session()->signOut());
        QCOMPARE(s.model->badgeLabel(), std::nullopt);
        QCOMPARE(s.notifications().badges.last().first, std::nullopt);
    }

    void callNotifications_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("group video") << "video" << true << "Grace Hopper in Launch plan" << "Incoming video call";
        QTest::newRow("direct audio") << "audio" << false << "Grace Hopper" << "Incoming voice call";
        QTest::newRow("any other kind") << "Video" << false << "Grace Hopper" << "Incoming voice call";
    }
    void callNotifications()
    {
        QFETCH(QString, kind);
        QFETCH(bool, group);
        QFETCH(QString, title);
        QFETCH(QString, body);
        NoticesSignedIn s;
        QVERIFY(s.ready);
        QSignalSpy alerts(s.model, &AppModel::alertRequested);
        s.model->postCallNotification(ringing("call-1", kind, group));
        QCOMPARE(alerts.size(), 1);
        const NotificationRequest request = s.notifications().added.last();
        QCOMPARE(request.identifier, QString("call"));
        QCOMPARE(request.category, QString("call"));
        QCOMPARE(request.title, title);
        QCOMPARE(request.body, body);
        QCOMPARE(request.callId, std::optional<QString>("call-1"));
        QCOMPARE(s.notifications().reported.last(), false);
        QVERIFY(s.model->attentionRequested());
        s.model->withdrawCallNotification();
        QVERIFY(!s.model->attentionRequested());
        QCOMPARE(s.notifications().removed.last(), QString("call"));
    }

    void answeringOnlyTheCallThatRings()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        int callWindows = 0;
        int mainWindows = 0;
        s.model->openCallWindow = [&] { ++callWindows; };
        s.model->openMainWindow = [&] { ++mainWindows; };
        s.calls->rings = ringing("call-2", "video", true);
        journal().clear();

        // A notice of an earlier call answers nothing.
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-1"), "answer"});
        QVERIFY(journal().isEmpty());
        QCOMPARE(callWindows, 0);
        QCOMPARE(mainWindows, 1);

        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-2"), "answer"});
        QCOMPARE(journal(), QStringList {"calls.join call-2 Launch plan camera"});
        QCOMPARE(callWindows, 1);
        s.calls->rings = ringing("call-3", "audio", false);
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-3"), "answer"});
        QCOMPARE(journal().last(), QString("calls.join call-3 Launch plan no camera"));

        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-9"), "decline"});
        QCOMPARE(journal().last(), QString("calls.decline call-9"));
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-3"), "default"});
        QCOMPARE(mainWindows, 2);
    }

    void endingTheChatWithdrawsTheCallNotice()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        s.model->postCallNotification(ringing("call-1", "audio", false));
        s.notifications().removed.clear();
        TestSupport::awaitTask(s.model->session()->signOut());
        QVERIFY(s.notifications().removed.contains("call"));
        QVERIFY(!s.model->attentionRequested());
        // A late answer finds no call store: the main window only.
        int mainWindows = 0;
        s.model->openMainWindow = [&] { ++mainWindows; };
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-1"), "answer"});
        QCOMPARE(mainWindows, 1);
    }

    void theTrayIconCarriesTheBadge()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        QApplication::setQuitOnLastWindowClosed(false);
        {
            IVRAConnectApp app(s.model);
            app.launch();
            const QImage plain = app.statusItem()->icon().pixmap(64, 64).toImage();
            s.chat->unread = 7;
            s.chat->unreadChanged(7);
            const QImage badged = app.statusItem()->icon().pixmap(64, 64).toImage();
            QVERIFY(plain != badged);
            const QColor corner = badged.pixelColor(badged.width() - 8, 8);
            QVERIFY2(corner.red() > 200 && corner.green() < 120, qPrintable(corner.name()));
            s.chat->unread = 0;
            s.chat->unreadChanged(0);
            QCOMPARE(app.statusItem()->icon().pixmap(64, 64).toImage(), plain);
            for (QWidget *widget : QApplication::topLevelWidgets())
                widget->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void becomingActiveMarksTheConversationOnScreen()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        journal().clear();
        s.model->activeChanged(false);
        QVERIFY(!s.chat->appActive);
        s.model->activeChanged(true);
        QVERIFY(s.chat->appActive);
        QVERIFY(journal().isEmpty());  // nothing on screen

        s.chat->viewed = "c1";
        s.chat->lists.insert("c1", {listed("m1", 4), listed("m2", 5), listed("pending-x", 0, true)});
        s.model->activeChanged(true);
        QCOMPARE(journal(), QStringList {"chat.markRead c1 5"});

        s.chat->lists.insert("c1", {listed("pending-x", 0, true)});
        s.model->activeChanged(true);
        QCOMPARE(journal().size(), 1);
    }
};

IVRA_TEST(TestAppNotices)
#include "tst_appnotices.moc"

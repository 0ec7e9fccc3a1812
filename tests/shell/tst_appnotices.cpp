/*
 * Drives a signed-in application model against fake notifications and a fake transport, and checks
 * what chat notices, unread totals and calls turn into. Apart from the plain label table, the
 * tests build a NoticesSignedIn, check that it is ready, and push events in through the chat
 * store, the settings, the window controller or a notification response. They read the outcome
 * from the recorded requests, the badge, the window callbacks or the tray icon. Signing out ends
 * the stores while the model lives on, so the stores are held weakly and the late answers are
 * tested against the model alone.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "AppModelFixture.h"
#include "session/AppSettings.h"
#include "shell/FirstPaint.h"
#include "shell/IVRAConnectApp.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

const QString noticeUser = QStringLiteral("u1");
const QString noticeOrg = QStringLiteral("o1");

// A pending message gets its own id as the client id too, and the callers give it seq 0. It
// therefore has no place in the server's order, which is what the read-mark test relies on.
Message listed(const QString &id, qint64 seq, bool pending = false)
{
    Message m;
    m.id = id;
    m.conversationId = QStringLiteral("c1");
    m.seq = seq;
    m.pending = pending;
    if (pending)
        m.clientMessageId = id;
    return m;
}

// The group flag decides how the caller is named later: with true the notification title is "Grace
// Hopper in Launch plan", with false it is "Grace Hopper" alone.
CallStore::Ringing ringing(const QString &id, const QString &kind, bool group)
{
    Call call;
    call.id = id;
    call.kind = kind;
    return CallStore::Ringing {call, "Launch plan", std::nullopt, "Grace Hopper", group};
}

} // namespace

// A signed-in model whose notifications and badge are fakes.
struct NoticesSignedIn {
    // The order counts. The account has to be stored before make() so that the model starts with
    // it, and the stores are fetched only after the wait for the ready phase, since they are read
    // once here. A failed wait is kept in `ready` and not asserted, because a QVERIFY in a
    // constructor would return from the constructor only and let the test run on.
    NoticesSignedIn()
    {
        fixture.storeAccounts({storedAccount(noticeUser, noticeOrg)});
        model = fixture.make();
        ready = fixture.waitForPhase(SessionStore::Phase::ready);
        chat = model->chat();
        calls = model->calls();
    }
    FakeNotifications &notifications() { return *fixture.notifications; }

    // Owns the model that `model` merely points to. Being declared first it is destroyed last,
    // after the guarded pointers below.
    Fixture fixture;
    AppModel *model = nullptr;
    bool ready = false;
    // Becomes null when the store is destroyed, so a test that signs out is not left with a
    // dangling pointer.
    QPointer<ChatStore> chat;
    QPointer<CallStore> calls;
};

class TestAppNotices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Emits the store's signal by hand, so no message has to arrive, and compares the recorded
    // requests field by field. The settings are then changed between notices to show that they are
    // applied to each notice as it comes.
    void chatNoticesBecomeNotifications()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        // Checked before the first notice goes out: permission has been asked for once by then,
        // and does not wait for something to show.
        QCOMPARE(s.notifications().authorizations, 1);
        Q_EMIT s.chat->noticed(ChatNotice {"c1", "#general", QString("Grace Hopper"), "Morning"});
        Q_EMIT s.chat->noticed(ChatNotice {"c1", "#general", std::nullopt, "Again"});
        QCOMPARE(s.notifications().added.size(), 2);
        const NotificationRequest first = s.notifications().added[0];
        QCOMPARE(first.title, QString("#general"));
        QCOMPARE(first.subtitle, std::optional<QString>("Grace Hopper"));
        QCOMPARE(first.body, QString("Morning"));
        QCOMPARE(first.thread, QString("c1"));
        QCOMPARE(first.conversationId, std::optional<QString>("c1"));
        QCOMPARE(first.callId, std::nullopt);
        QVERIFY(first.sound);
        // One flag is recorded for each request. Chat notices give true, whereas callNotifications
        // expects false for a call.
        QCOMPARE(s.notifications().reported, (QList<bool> {true, true}));
        // Each has its own identifier; both share the conversation's thread.
        const NotificationRequest second = s.notifications().added[1];
        QVERIFY(first.identifier != second.identifier);
        // QUuid gives a null id for text it cannot parse, so this proves that the identifier is a
        // well-formed UUID and not just some unique text.
        QCOMPARE(QUuid(first.identifier).isNull(), false);
        QCOMPARE(second.subtitle, std::nullopt);

        // Turning sounds off silences the next request but does not hold it back.
        s.model->settings()->setNotificationSounds(false);
        Q_EMIT s.chat->noticed(ChatNotice {"c2", "Ada", std::nullopt, "Psst"});
        QVERIFY(!s.notifications().added.last().sound);
        s.model->settings()->setMessageNotifications(false);
        Q_EMIT s.chat->noticed(ChatNotice {"c2", "Ada", std::nullopt, "Not shown"});
        // Two notices from the start plus the silent one make three; the fourth came after message
        // notifications were switched off and added nothing.
        QCOMPARE(s.notifications().added.size(), 3);
    }

    // The test never adds c7 to the chat store: the place is taken from the response alone, and
    // the main window is asked for once.
    void clickingANoticeOpensItsConversation()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        int opened = 0;
        // The callback is replaceable, so a counter stands in and no real window is built.
        s.model->windows()->openMainWindow = [&opened] { ++opened; };
        s.notifications().respond(NotificationResponse {QString("c7"), std::nullopt, "default"});
        QCOMPARE(opened, 1);
        QCOMPARE(s.model->navigation()->place(), (Place {Section::chat, QString("c7")}));
    }

    // The rows sit on both sides of the limits: 99 is the last total written out, 100 the first to
    // become "99+", and 0 gives no label even when the badge is switched on.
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
        // A QString column cannot hold "none", so an empty label stands for it: row "0" is
        // compared with nullopt, row "100" with "99+".
        QCOMPARE(AppModel::badgeLabel(total, shown), label.isEmpty() ? std::nullopt : std::optional<QString>(label));
    }

    // Follows one total through the model: a changed label is announced and passed on, an
    // unchanged one is not, and the setting and the session can each take the label away.
    void theBadgeFollowsTheUnreadTotal()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        QSignalSpy changed(s.model, &AppModel::badgeChanged);
        // Drops whatever was recorded while signing in, so that the exact list comparison below
        // covers only the changes made here.
        s.notifications().badges.clear();
        s.fixture.setUnread(3);
        s.fixture.setUnread(3);  // the same label again: nothing more
        QCOMPARE(s.model->badgeLabel(), std::optional<QString>("3"));
        QCOMPARE(changed.count(), 1);
        // The label and the plain total travel together, and the second setUnread(3) left no
        // second entry.
        QCOMPARE(s.notifications().badges, (QList<std::pair<std::optional<QString>, qint64>> {{QString("3"), 3}}));

        // The setting hides the label but does not lose the total: switching it back on yields "3"
        // again without another setUnread.
        s.model->settings()->setShowBadge(false);
        QCOMPARE(s.model->badgeLabel(), std::nullopt);
        s.model->settings()->setShowBadge(true);
        QCOMPARE(s.model->badgeLabel(), std::optional<QString>("3"));

        // Signing out clears it.
        TestSupport::awaitTask(s.model->session()->signOut());
        QCOMPARE(s.model->badgeLabel(), std::nullopt);
        // The notifications side has to be told as well; a cleared label in the model alone would
        // leave the old badge showing.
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
        // The kind is compared with case: "Video" is not "video", so it falls to the voice text
        // like any unknown kind.
        QTest::newRow("any other kind") << "Video" << false << "Grace Hopper" << "Incoming voice call";
    }
    // Posts straight to the window controller, without a call ringing in the store, and then takes
    // the notification back.
    void callNotifications()
    {
        QFETCH(QString, kind);
        QFETCH(bool, group);
        QFETCH(QString, title);
        QFETCH(QString, body);
        NoticesSignedIn s;
        QVERIFY(s.ready);
        // The spy has to exist before the post, since it records only what is emitted after its
        // construction.
        QSignalSpy alerts(s.model->windows(), &WindowController::alertRequested);
        s.model->windows()->postCallNotification(ringing("call-1", kind, group));
        QCOMPARE(alerts.size(), 1);
        const NotificationRequest request = s.notifications().added.last();
        // The identifier is the same fixed word whichever call it is, and the call's own id
        // travels in callId. That is why withdrawCallNotification needs no argument. Chat notices
        // differ: each has an identifier of its own.
        QCOMPARE(request.identifier, QString("call"));
        QCOMPARE(request.category, QString("call"));
        QCOMPARE(request.title, title);
        QCOMPARE(request.body, body);
        QCOMPARE(request.callId, std::optional<QString>("call-1"));
        QCOMPARE(s.notifications().reported.last(), false);
        // The request for attention lasts until the notification is withdrawn, not just for the
        // moment of the alert.
        QVERIFY(s.model->windows()->attentionRequested());
        s.model->windows()->withdrawCallNotification();
        QVERIFY(!s.model->windows()->attentionRequested());
        QCOMPARE(s.notifications().removed.last(), QString("call"));
    }

    // An "answer" takes effect only when its call id is that of the ringing call. The two counters
    // tell apart which window each response leads to.
    void answeringOnlyTheCallThatRings()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        int callWindows = 0;
        int mainWindows = 0;
        s.model->windows()->openCallWindow = [&] { ++callWindows; };
        s.model->windows()->openMainWindow = [&] { ++mainWindows; };
        QVERIFY(s.fixture.ring(Fixture::ringingCall("call-2", "video")));

        // A notice of an earlier call answers nothing.
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-1"), "answer"});
        // call-2 rings while the response names call-1: nothing is joined and no call window
        // opens, but the main window still comes up, so the click is not without effect.
        QVERIFY(!s.calls->hasView());
        QCOMPARE(callWindows, 0);
        QCOMPARE(mainWindows, 1);

        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-2"), "answer"});
        QCOMPARE(s.calls->viewCallId(), std::optional<QString>("call-2"));
        QCOMPARE(s.calls->view()->title, QString("Launch"));
        // The camera follows the kind of the ringing call, here "video"; the audio call further
        // down is joined without it.
        QVERIFY(s.calls->view()->withCamera);
        QCOMPARE(callWindows, 1);
        // Waits until the first call has been left, so that the view checked next can only come
        // from answering call-3.
        TestSupport::awaitTask(s.calls->leave());
        QVERIFY(s.fixture.ring(Fixture::ringingCall("call-3", "audio")));
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-3"), "answer"});
        QCOMPARE(s.calls->viewCallId(), std::optional<QString>("call-3"));
        QVERIFY(!s.calls->view()->withCamera);

        // Declining is not tied to the ringing call: call-9 never rang here, yet its request goes
        // out under the id in the response. The request is sent asynchronously, hence the retrying
        // comparison.
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-9"), "decline"});
        QTRY_COMPARE(s.fixture.transport->count("/messaging/calls/call-9/decline"), 1);
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-3"), "default"});
        // One from the stale answer and one from this plain click. The two valid answers and the
        // decline did not open the main window.
        QCOMPARE(mainWindows, 2);
    }

    // Signing out has to take down a call notification still on show, as there is no longer a
    // store that could answer it.
    void endingTheChatWithdrawsTheCallNotice()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        s.model->windows()->postCallNotification(ringing("call-1", "audio", false));
        // Emptied so that a removal found below can only come from signing out.
        s.notifications().removed.clear();
        TestSupport::awaitTask(s.model->session()->signOut());
        QVERIFY(s.notifications().removed.contains("call"));
        QVERIFY(!s.model->windows()->attentionRequested());
        // A late answer finds no call store: the main window only.
        int mainWindows = 0;
        s.model->windows()->openMainWindow = [&] { ++mainWindows; };
        s.notifications().respond(NotificationResponse {std::nullopt, QString("call-1"), "answer"});
        QCOMPARE(mainWindows, 1);
    }

    // Compares pictures of the tray icon before, during and after an unread total, all taken at
    // the same size so that they can be compared pixel by pixel.
    void theTrayIconCarriesTheBadge()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        // Every window is closed below, and with the default setting closing the last one would
        // ask the whole test program to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        {
            // The inner scope destroys the app before FirstPaint is reset, and before the model it
            // was given goes away with `s`.
            IVRAConnectApp app(s.model);
            app.launch();
            // The tray item comes with the main view's first picture.
            FirstPaint::painted();
            QTRY_VERIFY(app.statusItem());
            const QImage plain = app.statusItem()->icon().pixmap(64, 64).toImage();
            s.fixture.setUnread(7);
            const QImage badged = app.statusItem()->icon().pixmap(64, 64).toImage();
            QVERIFY(plain != badged);
            // Eight pixels in from the top right corner, so (56, 8) in an image 64 wide. Measuring
            // from the image's own width keeps the point at the right edge when a high-density
            // screen yields a larger pixmap.
            const QColor corner = badged.pixelColor(badged.width() - 8, 8);
            QVERIFY2(corner.red() > 200 && corner.green() < 120, qPrintable(corner.name()));
            s.fixture.setUnread(0);
            // With nothing unread the icon must be exactly the plain picture again, with no trace
            // of the badge.
            QCOMPARE(app.statusItem()->icon().pixmap(64, 64).toImage(), plain);
            for (QWidget *widget : QApplication::topLevelWidgets())
                widget->close();
            // Closed windows are deleted through posted events; sending those now destroys them
            // while the app still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // This state is reached through static calls and outlives the app object, so it is put
        // back for the tests that follow.
        FirstPaint::reset();
    }

    // The read mark goes out only for a conversation on screen that holds a message with a server
    // position.
    void becomingActiveMarksTheConversationOnScreen()
    {
        NoticesSignedIn s;
        QVERIFY(s.ready);
        // A function and not a number, because the retrying comparison has to count afresh on
        // every attempt.
        const auto marks = [&s] { return s.fixture.transport->count("/messaging/conversations/c1/read"); };
        s.model->activeChanged(false);
        QVERIFY(!s.chat->appActive());
        s.model->activeChanged(true);
        QVERIFY(s.chat->appActive());
        // Gives a request sent by mistake the time to show up before the count is checked for
        // zero.
        QTest::qWait(10);
        QCOMPARE(marks(), 0);  // nothing on screen

        s.chat->setViewing(QString("c1"));
        // The pending message is last in the list but has seq 0. The mark must carry 5, the
        // highest seq among 4, 5 and 0, and not that of the last entry.
        s.chat->add("c1", {listed("m1", 4), listed("m2", 5), listed("pending-x", 0, true)});
        s.model->activeChanged(true);
        QTRY_COMPARE(marks(), 1);
        QCOMPARE(QJsonDocument::fromJson(*s.fixture.transport->requests.last().body).object(), QJsonObject({{"seq", 5}}));

        // Only a message on its way: nothing to mark.
        s.chat->forget("c1");
        s.chat->add("c1", {listed("pending-y", 0, true)});
        s.model->activeChanged(true);
        QTest::qWait(10);
        QCOMPARE(marks(), 1);
    }
};

IVRA_TEST(TestAppNotices)
#include "tst_appnotices.moc"

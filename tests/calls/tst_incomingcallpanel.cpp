// The incoming-call panel over a call store whose calls ring through a fake server.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "CallRig.h"
#include "calls/IncomingCallPanel.h"
#include "support/TestMain.h"
#include "viewkit/Avatar.h"
#include "viewkit/ImageCache.h"

namespace {

struct PanelRig {
    // The callback given to the panel counts how often the call window was asked to come forward.
    PanelRig()
        : panel([this] { ++shown; })
    {
        // The application model's part: the panel follows the ringing call.
        QObject::connect(calls.store.get(), &CallStore::ringingChanged, &panel, [this] {
            if (const auto ringing = calls.store->ringing())
                panel.show(*ringing, store, &images);
            else
                panel.hide();
        });
    }
    // Rings call `id` of the given kind and waits until the store publishes it.
    void ring(const QString &id, const QString &kind)
    {
        // The store publishes the ringing call only later, so this waits until it is there. The
        // signal connected above has then opened the panel.
        Call call = makeCall(id, QStringLiteral("ringing"));
        call.kind = kind;
        calls.store->update(call);
        QTRY_VERIFY(calls.store->ringing() && calls.store->ringing()->call.id == id);
    }
    QPushButton *button(const QString &name) const
    {
        // Searches the current view by object name; null while no panel is shown. Refilling the
        // panel replaces its view, so a button must not be kept across that.
        return panel.view() ? panel.view()->findChild<QPushButton *>(name) : nullptr;
    }

    // Comes before store, whose initializer takes the raw pointer from it.
    CallRig calls;
    // Not owning: the rig keeps the store.
    std::shared_ptr<CallStore> store {calls.store.get(), [](CallStore *) {}};
    ImageCache images;
    int shown = 0;
    // Declared last and so destroyed first, while the store and the image cache it was given still
    // exist. It is also the context of the connection above, which ends with it.
    IncomingCallPanel panel;
};

// Gives each button as text and symbol, such as "Answer/phone.fill", in the order of the children,
// so one list comparison covers wording, icon and order.
QStringList buttonTitles(const QWidget *view)
{
    QStringList titles;
    for (const QPushButton *button : view->findChildren<QPushButton *>())
        titles << button->text() + QLatin1Char('/') + button->property("symbol").toString();
    return titles;
}

} // namespace

class TestIncomingCallPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void content_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("kindText");
        QTest::addColumn<QStringList>("buttons");
        const QStringList voice {"Decline/phone.down.fill", "Answer/phone.fill"};
        // In a group the heading names caller and conversation, and the avatar stands for the
        // conversation; otherwise both show the caller alone.
        QTest::newRow("group video") << true << "video" << "Bo in Launch" << "Launch" << "Incoming video call"
                                     << QStringList {"Decline/phone.down.fill", "Voice/phone.fill", "Video/video.fill"};
        QTest::newRow("one-to-one voice") << false << "audio" << "Bo" << "Bo" << "Incoming voice call" << voice;
        // Only the exact kind "video" makes a video call. No kind, or "Video" in the next row,
        // falls back to a voice call with two buttons.
        QTest::newRow("no kind") << false << "" << "Bo" << "Bo" << "Incoming voice call" << voice;
        QTest::newRow("other letter case") << true << "Video" << "Bo in Launch" << "Launch" << "Incoming voice call" << voice;
    }
    void content()
    {
        QFETCH(bool, group);
        QFETCH(QString, kind);
        QFETCH(QString, heading);
        QFETCH(QString, avatar);
        QFETCH(QString, kindText);
        QFETCH(QStringList, buttons);
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("ringing"));
        call.kind = kind;
        ImageCache images;
        // Every row passes the title Launch, so the one-to-one rows also prove that it is left out
        // there. Nothing is clicked, so the view gets neither store nor callback.
        IncomingCallView view({call, QStringLiteral("Launch"), std::nullopt, QStringLiteral("Bo"), group}, nullptr,
                              &images, {});
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("callHeading"))->text(), heading);
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("callKind"))->text(), kindText);
        QCOMPARE(view.findChild<Avatar *>(QStringLiteral("callerAvatar"))->name(), avatar);
        QCOMPARE(buttonTitles(&view), buttons);
        QCOMPARE(view.accessibleName(), QStringLiteral("Incoming call from Bo"));
    }

    // Each way of answering joins the call that rings, under its title, after the call window
    // came forward; the panel goes with the ringing.
    void answer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("camera");
        QTest::newRow("Voice") << "answer" << false;
        QTest::newRow("Video") << "answerVideo" << true;
        // Return answers with the camera, like the Video button. An empty how selects the key
        // press.
        QTest::newRow("Return") << "" << true;
    }
    void answer()
    {
        QFETCH(QString, how);
        QFETCH(bool, camera);
        PanelRig rig;
        rig.ring(QStringLiteral("k1"), QStringLiteral("video"));
        QVERIFY(rig.panel.panel() && rig.panel.panel()->isVisible());
        // Set up before the click, so that the fake server has its reply ready when the join
        // request comes.
        rig.calls.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(makeCall("k1", "active")));
        if (how.isEmpty())
            QTest::keyClick(rig.panel.view(), Qt::Key_Return);
        else
            QTest::mouseClick(rig.button(how), Qt::LeftButton);
        // Checked without waiting: the window callback, the store's new view and the end of the
        // ringing must all be done when the click or key press returns.
        QCOMPARE(rig.shown, 1);
        QVERIFY(rig.calls.store->view());
        QCOMPARE(rig.calls.store->view()->call.id, QStringLiteral("k1"));
        QCOMPARE(rig.calls.store->view()->title, QStringLiteral("Launch"));
        QCOMPARE(rig.calls.store->view()->withCamera, camera);
        QVERIFY(!rig.calls.store->ringing());
        QVERIFY(!rig.panel.panel());
    }

    // Return stands for the Video button, which a voice call doesn't offer, so the key must
    // neither join nor stop the ringing.
    void returnDoesNothingForAVoiceCall()
    {
        PanelRig rig;
        rig.ring(QStringLiteral("k1"), QStringLiteral("audio"));
        QTest::keyClick(rig.panel.view(), Qt::Key_Return);
        QCOMPARE(rig.shown, 0);
        QVERIFY(rig.calls.store->ringing());
        QVERIFY(!rig.calls.store->view());
    }

    // The panel still shows a call that no longer rings: Answer only brings the window forward.
    void answerAfterTheRingStopped()
    {
        PanelRig rig;
        rig.ring(QStringLiteral("k1"), QStringLiteral("audio"));
        // A view of its own beside the rig's panel, because that one hides when the ringing ends.
        // It is built from the ringing call before the update and counts into the same shown.
        IncomingCallView stale(*rig.calls.store->ringing(), rig.store, &rig.images, [&rig] { ++rig.shown; });
        rig.calls.store->update(makeCall(QStringLiteral("k1"), QStringLiteral("ended")));
        QTRY_VERIFY(!rig.calls.store->ringing());
        QMetaObject::invokeMethod(stale.findChild<QPushButton *>(QStringLiteral("answer")), "click");
        QCOMPARE(rig.shown, 1);
        QVERIFY(!rig.calls.store->view());
        // The window came forward, but the store no longer has this call ringing, so no join may
        // be sent. Decline must send nothing either.
        QCOMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/join")), 0);
        QMetaObject::invokeMethod(stale.findChild<QPushButton *>(QStringLiteral("decline")), "click");
        QCOMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/decline")), 0);
    }

    void declineDeclinesAndHides()
    {
        PanelRig rig;
        rig.ring(QStringLiteral("k1"), QStringLiteral("video"));
        QTest::mouseClick(rig.button(QStringLiteral("decline")), Qt::LeftButton);
        // Panel and ringing end at once, without waiting for the server; only the request itself
        // is waited for.
        QVERIFY(!rig.panel.panel());
        QVERIFY(!rig.calls.store->ringing());
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/decline")), 1);
        QCOMPARE(rig.shown, 0);
    }

    // A new panel sits 20 points in from the top right of the primary screen's available area;
    // later values refill it where the user left it; hidden, it is gone, and the next one
    // starts at the default place again.
    void placement()
    {
        PanelRig rig;
        QVERIFY(QGuiApplication::primaryScreen());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        rig.ring(QStringLiteral("k1"), QStringLiteral("video"));
        QWidget *panel = rig.panel.panel();
        // right() is the last column inside the area, so 1 is added to get its edge. 380 is the
        // panel's width of 360 plus the margin of 20: an area 1920 wide starting at 0 gives 1919 +
        // 1 - 380 = 1540.
        const QPoint origin(available.right() + 1 - 380, available.top() + 20);
        QCOMPARE(panel->pos(), origin);
        QCOMPARE(panel->size(), QSize(360, 168));
        QVERIFY(panel->isWindow());
        QCOMPARE(panel->windowFlags() & (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
                 Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));

        // Dragged by its background.
        const QPoint grab = panel->mapToGlobal(QPoint(4, 4));
        // The local position stays at (4, 4) in all three events, as it does when a window follows
        // the pointer. Only the global position changes, by (-30, 40), and the panel has to move
        // by just that.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), grab, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
        QMouseEvent drag(QEvent::MouseMove, QPointF(4, 4), grab + QPoint(-30, 40), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(panel, &drag);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), grab + QPoint(-30, 40), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &release);
        QCOMPARE(panel->pos(), origin + QPoint(-30, 40));

        Call group = makeCall(QStringLiteral("k1"), QStringLiteral("ringing"));
        // The same call with another caller: the window must stay the same object at its dragged
        // place, with only the view inside exchanged. The old view may go a little later, hence
        // the wait for a single one.
        rig.panel.show({group, QStringLiteral("Launch"), std::nullopt, QStringLiteral("Cy"), true}, rig.store, &rig.images);
        QCOMPARE(rig.panel.panel(), panel);
        QCOMPARE(panel->pos(), origin + QPoint(-30, 40));
        QCOMPARE(rig.panel.view()->heading(), QStringLiteral("Cy in Launch"));
        QTRY_COMPARE(panel->findChildren<IncomingCallView *>().size(), 1);

        // Turns null when the widget is destroyed. The raw pointer is still used right after
        // hide(), which relies on the deletion being left to the event loop; after the wait below
        // it must not be touched.
        QPointer<QWidget> gone(panel);
        rig.panel.hide();
        QVERIFY(!rig.panel.panel());
        QVERIFY(!panel->isVisible());
        QTRY_VERIFY(!gone);
        // Hiding with no panel open has to be allowed.
        rig.panel.hide();

        rig.panel.show({group, QStringLiteral("Launch"), std::nullopt, QStringLiteral("Cy"), true}, rig.store, &rig.images);
        QCOMPARE(rig.panel.panel()->pos(), origin);
    }

    // With no screen the panel falls back to (0, 0). In the second case x is 100 + 1000 - 380 =
    // 720 and y is 30 + 20 = 50, which shows that the area's own offset counts.
    void originWithoutAScreen()
    {
        QCOMPARE(IncomingCallPanel::origin(std::nullopt), QPoint(0, 0));
        QCOMPARE(IncomingCallPanel::origin(QRect(100, 30, 1000, 700)), QPoint(100 + 1000 - 380, 50));
    }
};

IVRA_TEST(TestIncomingCallPanel)
#include "tst_incomingcallpanel.moc"

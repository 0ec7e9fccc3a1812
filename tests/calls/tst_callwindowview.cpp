// The call window's content over a call store with scripted media.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "CallRig.h"
#include "calls/CallWindowView.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ImageCache.h"

class TestCallWindowView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void status_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("startedBy");
        QTest::addColumn<int>("liveFor");  // seconds; -1: not live
        QTest::addColumn<QString>("expected");
        QTest::newRow("calling") << "ringing" << me << -1 << "Video call · Calling…";
        QTest::newRow("ringing someone else's") << "ringing" << bo << -1 << "Video call · Connecting…";
        QTest::newRow("active, not live") << "active" << me << -1 << "Video call · Connecting…";
        QTest::newRow("just live") << "active" << me << 0 << "Video call · 0:00";
        QTest::newRow("59 s") << "active" << me << 59 << "Video call · 0:59";
        QTest::newRow("a minute") << "active" << me << 60 << "Video call · 1:00";
        QTest::newRow("no hours") << "active" << me << 75 * 60 + 2 << "Video call · 75:02";
        QTest::newRow("live in the future") << "active" << me << -30 << "Video call · 0:00";
    }
    void status()
    {
        QFETCH(QString, status);
        QFETCH(QString, startedBy);
        QFETCH(int, liveFor);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
        CallStore::View view;
        view.call = makeCall(QStringLiteral("k1"), status, startedBy);
        if (liveFor != -1)
            view.liveAt = now.addSecs(-liveFor);
        QCOMPARE(CallWindowView::status(view, me, now), expected);
        view.call.kind = QStringLiteral("audio");
        QVERIFY(CallWindowView::status(view, me, now).startsWith(QStringLiteral("Voice call · ")));
    }

    // From no call to a live one and back: the ended state, the disabled controls before the media
    // is up, the camera only for video, the tiles of everyone.
    void states()
    {
        CallRig rig;
        ImageCache images;
        CallWindowView window(rig.store.get(), &images);
        window.resize(800, 600);
        window.show();
        auto *ended = window.findChild<QLabel *>(QStringLiteral("endedText"));
        QVERIFY(ended->isVisible());
        QCOMPARE(ended->text(), QStringLiteral("The call has ended"));

        rig.media->participants = {RemoteParticipant {7, bo, true, true}};
        rig.media->holdConnect = true;
        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        rig.store->join(call, QStringLiteral("Launch"), true);
        QVERIFY(!ended->isVisible());
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("callTitle"))->text(), QStringLiteral("Launch"));
        auto *mute = window.findChild<RoundButton *>(QStringLiteral("muteButton"));
        auto *camera = window.findChild<RoundButton *>(QStringLiteral("cameraButton"));
        auto *leave = window.findChild<RoundButton *>(QStringLiteral("leaveButton"));
        QVERIFY(!mute->isEnabled());
        QVERIFY(leave->isEnabled());
        QVERIFY(camera->isVisible());

        QTRY_VERIFY(!rig.media->log.filter(QStringLiteral("connect")).isEmpty());
        rig.media->connectGate.open();
        QTRY_VERIFY(rig.store->view() && rig.store->view()->liveAt);
        QVERIFY(mute->isEnabled());
        rig.store->media()->onChange();
        QTRY_VERIFY(window.findChild<Tile *>(QStringLiteral("tile-7")));
        QVERIFY(window.findChild<Tile *>(QStringLiteral("tile-me")));

        mute->click();
        QVERIFY(rig.store->view()->muted);
        QCOMPARE(mute->toolTip(), QStringLiteral("Unmute"));
        QCOMPARE(mute->property("symbol").toString(), QStringLiteral("mic.slash.fill"));

        leave->click();
        QTRY_VERIFY(ended->isVisible());
        QCOMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/leave")), 1);
    }

    // A colleague asks to control the shared screen: the banner, then the controller's strip.
    void controlBanners()
    {
        CallRig rig;
        ImageCache images;
        CallWindowView window(rig.store.get(), &images);
        window.show();
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.live(call);
        rig.on(QStringLiteral("POST /messaging/calls/k1/control/share"), callData(call));
        TestSupport::awaitTask(rig.store->startShare(ShareSource::display(1)));
        QVERIFY(rig.store->view()->sharing);
        call.control = Call::Control {me, std::nullopt, {bo}, std::nullopt};
        rig.store->update(call);
        QPushButton *allow = window.findChild<QPushButton *>(QStringLiteral("allowControl"));
        QVERIFY(allow);
        QCOMPARE(allow->parentWidget()->findChild<QLabel *>()->text(), QStringLiteral("Bo wants to control your screen"));
        call.control = Call::Control {me, bo, {}, QDateTime::currentDateTimeUtc()};
        rig.store->update(call);
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("allowControl")));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("controlStrip"))->text(),
                 QStringLiteral("Bo controls your screen"));
    }
};

IVRA_TEST(TestCallWindowView)
#include "tst_callwindowview.moc"

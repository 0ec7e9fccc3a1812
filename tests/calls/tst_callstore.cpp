// The call store over a fake server, scripted media, tones and control host, with time moved by
// hand.
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "CallRig.h"
#include "calls/CallStore.h"
#include "service/APIClient.h"
#include "service/ChatRecords.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;

// Drives a CallStore through a CallRig and checks both sides of it: the store's own state
// (ringing, view, media, open) and what the fakes logged as requests, sounds, media and host
// actions. Input arrives as call records through update() or the session link, as user actions
// such as join() and leave(), and as time through timers->advance(). Server replies are set before
// the action that asks for them and are handled in the event loop, so expected results are polled,
// while checks that nothing happened follow a short wait. Each test builds its own rig, so no
// state passes between them.
class TestCallStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsTheSetting_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << QByteArray(R"({"enabled":true})") << 200 << true;
        // With null data there is no setting to read, and calls stay off just as after a failed
        // request.
        QTest::newRow("null") << QByteArray("null") << 200 << false;
        QTest::newRow("refused") << QByteArray() << 500 << false;
    }
    void loadsTheSetting()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, enabled);
        CallRig rig;
        // A good reply is wrapped in the data envelope, as in {"data":{"enabled":true}}. For other
        // statuses the reply column is not used.
        if (status == 200)
            rig.on(QStringLiteral("GET /messaging/calls/config"), "{\"data\":" + reply + "}");
        else
            rig.fail(QStringLiteral("GET /messaging/calls/config"), status);
        QCOMPARE(rig.transport->requests.size(), 0);  // the constructor sends nothing
        rig.store->loadConfig();
        QTRY_COMPARE(rig.transport->requests.size(), 1);
        // A fixed wait, since polling for false could pass before the reply has been read.
        QTest::qWait(5);
        QCOMPARE(rig.store->enabled(), enabled);
    }

    // Each row after the first changes one condition of the row that rings, so a failing row names
    // the condition that broke.
    void ringsOnlyForThisUser_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("startedBy");
        QTest::addColumn<QStringList>("invited");
        QTest::addColumn<QStringList>("declined");
        QTest::addColumn<QStringList>("connected");
        QTest::addColumn<bool>("rings");
        const QStringList both {me, bo};
        const QString ringing = QStringLiteral("ringing");
        QTest::newRow("invited") << ringing << bo << both << QStringList() << QStringList() << true;
        QTest::newRow("own call") << ringing << me << both << QStringList() << QStringList() << false;
        QTest::newRow("not invited") << ringing << bo << QStringList {bo} << QStringList() << QStringList() << false;
        QTest::newRow("declined") << ringing << bo << both << QStringList {me} << QStringList() << false;
        QTest::newRow("connected") << ringing << bo << both << QStringList() << QStringList {me} << false;
        QTest::newRow("active") << QStringLiteral("active") << bo << both << QStringList() << QStringList() << false;
    }
    void ringsOnlyForThisUser()
    {
        QFETCH(QString, status);
        QFETCH(QString, startedBy);
        QFETCH(QStringList, invited);
        QFETCH(QStringList, declined);
        QFETCH(QStringList, connected);
        QFETCH(bool, rings);
        CallRig rig;
        Call call = makeCall(QStringLiteral("k1"), status, startedBy);
        call.invitedUserIds = invited;
        call.declinedUserIds = declined;
        call.connectedUserIds = connected;
        rig.store->update(call);
        // Ringing starts only after the conversation has been fetched, so the rows that must stay
        // silent need time in which they could have rung.
        QTest::qWait(10);
        QCOMPARE(rig.store->ringing().has_value(), rings);
        QCOMPARE(rig.sounds->log.contains(QStringLiteral("ringtone")), rings);
        // The record is kept under its conversation id in each row, whether it rings or not.
        QCOMPARE(rig.store->open().value(QStringLiteral("c1")), call);
    }

    void ringingShowsTheDetailsAndStops()
    {
        CallRig rig;
        QSignalSpy changes(rig.store.get(), &CallStore::ringingChanged);
        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("ringing"));
        rig.store->update(call);
        // Polled, because the store first asks for the conversation to get the title and the
        // caller's name.
        QTRY_VERIFY(rig.store->ringing());
        const CallStore::Ringing ringing = *rig.store->ringing();
        QCOMPARE(ringing.caller, QStringLiteral("Bo"));  // the first listing wins
        QCOMPARE(ringing.title, QStringLiteral("Launch"));
        QVERIFY(ringing.group);

        // Answered on another device: the ringing stops and opens nothing.
        Call answered = call;
        answered.status = QStringLiteral("active");
        answered.connectedUserIds = {me, bo};
        // The record lists this user as connected, yet no view opens: a view comes from starting
        // or joining here, not from a record alone.
        rig.store->update(answered);
        QVERIFY(!rig.store->ringing());
        QVERIFY(!rig.store->view());
        QCOMPARE(rig.sounds->log, (QStringList {"ringtone", "ringtone stop"}));
        // One signal for the start of the ringing and one for its end.
        QCOMPARE(changes.count(), 2);

        // It never rings again here.
        rig.store->update(call);
        QTest::qWait(10);
        QVERIFY(!rig.store->ringing());
        // Still the one request from the first time, so the repeated record is turned away before
        // the details are fetched again.
        QCOMPARE(rig.count(QStringLiteral("GET /messaging/conversations/c1")), 1);
    }

    void ringingTimesOutFromItsStart()
    {
        CallRig rig;
        rig.store->update(makeCall(QStringLiteral("k1"), QStringLiteral("ringing")));
        QTRY_VERIFY(rig.store->ringing());
        rig.timers->advance(44s);
        QVERIFY(rig.store->ringing());
        // The limit is 45 seconds: at 44 it still rings, and one more second stops it.
        rig.timers->advance(1s);
        QVERIFY(!rig.store->ringing());
        QCOMPARE(rig.sounds->log, (QStringList {"ringtone", "ringtone stop"}));
        // The one request is the conversation lookup, so running out of time sends neither a
        // decline nor a leave.
        QCOMPARE(rig.transport->requests.size(), 1);  // the server is not told
    }

    void aLateEndedRecordKeepsTheNewerCall()
    {
        CallRig rig;
        Call older = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        const Call newer = makeCall(QStringLiteral("k2"), QStringLiteral("active"));
        rig.store->update(older);
        // Both calls belong to c1 and open() holds one call for each conversation, so k2 takes the
        // place of k1.
        rig.store->update(newer);
        older.status = QStringLiteral("ended");
        // The end of k1 must be matched by call id. Removing whatever stands under c1 would drop
        // k2, which is still active.
        rig.store->update(older);
        QCOMPARE(rig.store->open().value(QStringLiteral("c1")).id, QStringLiteral("k2"));
        Call ended = newer;
        ended.status = QStringLiteral("ended");
        rig.store->update(ended);
        QVERIFY(rig.store->open().isEmpty());
    }

    void anOutgoingCallRingsBackThenConnects()
    {
        CallRig rig;
        const Call ringing = makeCall(QStringLiteral("k1"), QStringLiteral("ringing"), me);
        rig.on(QStringLiteral("POST /messaging/conversations/c1/calls"), callData(ringing));
        rig.store->start(QStringLiteral("c1"), QStringLiteral("Launch"), QStringLiteral("video"));
        QTRY_VERIFY(rig.store->view());
        QCOMPARE(rig.bodyOf(QStringLiteral("POST /messaging/conversations/c1/calls")).value("kind").toString(),
                 QStringLiteral("video"));
        QCOMPARE(rig.sounds->log, QStringList {"ringback"});
        QVERIFY(rig.store->view()->withCamera);
        // While the call only rings, no media session exists. The connection waits for the record
        // to turn active.
        QCOMPARE(rig.media->made, 0);

        Call active = ringing;
        active.status = QStringLiteral("active");
        // This user is not among the connected ones yet. The caller joins only once somebody has
        // answered.
        active.connectedUserIds = {bo};
        rig.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(active));
        // Both updates run before the event loop does, so the second one meets an attempt still
        // under way and not a finished connection.
        rig.store->update(active);
        rig.store->update(active);  // a second record starts no second connection
        QTRY_VERIFY(rig.store->media());
        QCOMPARE(rig.media->made, 1);
        QCOMPARE(rig.media->log.first(), QStringLiteral("connect camera"));
        // The ringback has to stop before the connected tone, or the two would overlap.
        QCOMPARE(rig.sounds->log, (QStringList {"ringback", "ringback stop", "connected"}));
        QVERIFY(rig.store->view()->liveAt);

        // Blips once live: a join wins over a simultaneous leave.
        Call swap = active;
        // Against the last record Bo is gone and u-cy is new, a leave and a join in one update.
        // The next record drops u-cy alone and gives the leave tone.
        swap.connectedUserIds = {QStringLiteral("u-cy"), me};
        rig.store->update(swap);
        QCOMPARE(rig.sounds->log.last(), QStringLiteral("joined"));
        swap.connectedUserIds = {me};
        rig.store->update(swap);
        QCOMPARE(rig.sounds->log.last(), QStringLiteral("left"));
    }

    // The busy tone needs both conditions, an own call and no answer time. With either one missing
    // the tone is the ordinary one.
    void theEndTonesAndCloses_data()
    {
        QTest::addColumn<QString>("startedBy");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("tone");
        QTest::newRow("own call unanswered") << me << false << QStringLiteral("busy");
        QTest::newRow("own call answered") << me << true << QStringLiteral("ended");
        QTest::newRow("someone else's") << bo << false << QStringLiteral("ended");
    }
    void theEndTonesAndCloses()
    {
        QFETCH(QString, startedBy);
        QFETCH(bool, answered);
        QFETCH(QString, tone);
        CallRig rig;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"), startedBy);
        rig.live(call);
        call.status = QStringLiteral("ended");
        if (answered)
            call.answeredAt = call.createdAt;
        rig.store->update(call);
        // Checked without a wait: the record closes the view and drops the media within update().
        QVERIFY(!rig.store->view());
        QVERIFY(!rig.store->media());
        QCOMPARE(rig.sounds->log.last(), tone);
        // The share is stopped before the media leaves, even though nothing was shared here.
        QCOMPARE(rig.media->log.mid(rig.media->log.size() - 2), (QStringList {"stopShare", "leave"}));
        // A minute covers four heartbeat intervals of 15 seconds, so a loop that outlived the call
        // would show up in the count.
        rig.timers->advance(60s);
        QCOMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/heartbeat")), 0);
    }

    void connectingReportsWhatIsMissing()
    {
        CallRig rig;
        // Both are missing, but the view has room for one problem: the microphone is reported, and
        // the camera shows only as off.
        rig.media->missing = {MediaPermission::microphone, MediaPermission::camera};
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        rig.store->join(call, QStringLiteral("Launch"), false);
        // A missing permission does not fail the connection. The media comes up and the view
        // carries the problem.
        QTRY_VERIFY(rig.store->media());
        QCOMPARE(rig.media->log.first(), QStringLiteral("connect"));  // no camera wished
        QCOMPARE(rig.store->view()->permission, MediaPermission::microphone);
        QCOMPARE(rig.store->view()->problem, CallStore::permissionProblem(MediaPermission::microphone));
        QVERIFY(rig.store->view()->cameraOff);
    }

    // The leaves column tells how far the attempt got. A refused join put nobody into the call, so
    // there is nothing to undo, while a media failure after an accepted join needs one leave
    // request.
    void aFailedAttemptIsNotRetried_data()
    {
        QTest::addColumn<bool>("joinRefused");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("leaves");
        QTest::newRow("join refused") << true << QStringLiteral("Refused by the server.") << 0;
        QTest::newRow("media failed") << false << QStringLiteral("Media down.") << 1;
    }
    void aFailedAttemptIsNotRetried()
    {
        QFETCH(bool, joinRefused);
        QFETCH(QString, problem);
        QFETCH(int, leaves);
        CallRig rig;
        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        if (joinRefused)
            rig.fail(QStringLiteral("POST /messaging/calls/k1/join"), 403);
        else
            rig.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        // Set for both rows. In the refused row the problem text shows that the server's refusal
        // is what gets reported.
        rig.media->connectFailure = APIError(0, QStringLiteral("CLIENT"), QStringLiteral("Media down."));
        rig.store->join(call, QStringLiteral("Launch"), true);
        QTRY_COMPARE(rig.store->view()->problem, problem);
        // The problem can appear before the leave request is sent, so the count needs a moment to
        // settle.
        QTest::qWait(5);
        QCOMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/leave")), leaves);
        QVERIFY(!rig.store->media());
        QVERIFY(rig.media->log.contains(QStringLiteral("leave")));

        rig.store->update(call);  // "active" again
        QTest::qWait(5);
        // One session is made even when the join is refused, so it exists before the reply is
        // read. A retry would make it two.
        QCOMPARE(rig.media->made, 1);
    }

    void aLateJoinReplyLeavesTheCallOnTheServer()
    {
        CallRig rig;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        // Holds only the join, so that the leave request expected later can get through.
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/join"); };
        rig.store->join(call, QStringLiteral("Launch"), true);
        // The join must be on its way before the call ends, or there would be no late reply to
        // test.
        QTRY_COMPARE(rig.transport->held(), 1);
        call.status = QStringLiteral("ended");
        rig.store->update(call);  // closes the view without a leave request
        QCOMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/leave")), 0);
        rig.transport->hold = {};
        rig.transport->release();
        // The late reply means the server has let this user in, although the view is gone. Without
        // a leave request the user would stay listed in a call that no device has open.
        QTRY_COMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/leave")), 1);
        QVERIFY(!rig.store->media());
        QVERIFY(!rig.media->log.contains(QStringLiteral("connect camera")));
    }

    // The 4xx rows mean the call or this user's place in it is gone, so the view closes. A 500
    // says nothing about the call, so the loop goes on.
    void theHeartbeat_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("closes");
        QTest::newRow("gone") << 404 << true;
        QTest::newRow("refused") << 403 << true;
        QTest::newRow("conflict") << 409 << true;
        QTest::newRow("server error") << 500 << false;
    }
    void theHeartbeat()
    {
        QFETCH(int, status);
        QFETCH(bool, closes);
        CallRig rig;
        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.live(call);
        const QString beat = QStringLiteral("POST /messaging/calls/k1/heartbeat");
        rig.store->update(call);  // no second loop or connection
        // One second short of the 15-second interval. The next step of one second brings the first
        // beat.
        rig.timers->advance(14s);
        QCOMPARE(rig.count(beat), 0);
        // Dropped from the call while the media is up: joins again.
        rig.on(beat, callData(call));
        rig.timers->advance(1s);
        // The first join came from going live, the second from the heartbeat's reply.
        QTRY_COMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/join")), 2);
        // One beat, not two, which also shows that the repeated update above started no second
        // loop.
        QCOMPARE(rig.count(beat), 1);
        // The next beat is one interval after this one was answered.
        QTRY_VERIFY(rig.timers->pending().contains(15s));

        // Replaces the reply set for this route above, so the second beat fails.
        rig.fail(beat, status);
        rig.timers->advance(15s);
        QTRY_COMPARE(rig.count(beat), 2);
        if (closes)
            QTRY_VERIFY(!rig.store->view());
        else
            QTRY_VERIFY(rig.timers->pending().contains(15s));
        QCOMPARE(!rig.store->view(), closes);
        rig.timers->advance(15s);
        QTest::qWait(5);
        // Another interval later a closed call stays at two beats, while after a server error the
        // third one goes out.
        QCOMPARE(rig.count(beat), closes ? 2 : 3);
    }

    void theHeartbeatEndsWithItsStore()
    {
        CallRig rig;
        rig.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        // Makes sure a beat is waiting, or the empty list after the reset would prove nothing.
        QVERIFY(!rig.timers->pending().isEmpty());
        // The timers belong to the rig and outlive the store, so a beat left pending would call
        // into a destroyed store.
        rig.store.reset();
        QVERIFY(rig.timers->pending().isEmpty());
        rig.timers->advance(120s);
        QCOMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/heartbeat")), 0);
        QVERIFY(rig.media->log.contains(QStringLiteral("leave")));
    }

    void leaving()
    {
        CallRig rig;
        // Without an open call, leaving does nothing: no request and no tone.
        rig.store->leave();
        QCOMPARE(rig.transport->requests.size(), 0);
        QVERIFY(rig.sounds->log.isEmpty());

        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.live(call);
        rig.fail(QStringLiteral("POST /messaging/calls/k1/leave"), 503);
        rig.store->leave();
        // The view, the media and the tone do not wait for the server, so a leave request that
        // fails with 503 cannot keep the call open.
        QVERIFY(!rig.store->view());
        QVERIFY(!rig.store->media());
        QCOMPARE(rig.sounds->log.last(), QStringLiteral("ended"));
        QTRY_COMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/leave")), 1);
    }

    void toggles()
    {
        CallRig rig;
        rig.store->toggleMute();  // before the media connection: nothing
        QVERIFY(rig.media->log.isEmpty());
        Call audio = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        audio.kind = QStringLiteral("audio");
        rig.live(audio);
        // Drops the lines logged while connecting, so the checks below see only what the toggles
        // do.
        rig.media->log.clear();
        // An audio call has no camera to switch, so nothing reaches the media.
        rig.store->toggleCamera();
        QVERIFY(rig.media->log.isEmpty());
        rig.store->toggleMute();
        QVERIFY(rig.store->view()->muted);
        QCOMPARE(rig.media->log, QStringList {"setMuted 1"});
    }

    void sharingADisplay()
    {
        CallRig rig;
        rig.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        // Keeps the first share waiting at shareGate, so the second startShare() arrives while the
        // first is still starting.
        rig.media->holdShare = true;
        const QString notice = QStringLiteral("POST /messaging/calls/k1/control/share");
        rig.store->startShare(ShareSource::display(7));
        rig.store->startShare(ShareSource::display(8));  // refused while the first starts
        QCOMPARE(rig.media->log.filter("startShare"), QStringList {"startShare display 7"});
        rig.media->shareGate.open();
        // The view names the source only after the media has started the share, and the server
        // hears of it then as well.
        QTRY_COMPARE(rig.store->view()->sharing, ShareSource::display(7));
        QTRY_COMPARE(rig.count(notice), 1);
        QCOMPARE(rig.bodyOf(notice).value("controllable").toBool(), true);
        QVERIFY(rig.media->log.contains(QStringLiteral("useLow 1")));

        rig.store->stopShare();
        // The view clears at once. The notice that nothing can be controlled any more follows as a
        // second request.
        QVERIFY(!rig.store->view()->sharing);
        QTRY_COMPARE(rig.count(notice), 2);
        QCOMPARE(rig.bodyOf(notice).value("controllable").toBool(), false);
    }

    void aShareThatComesUpAfterTheCallClosedIsStopped()
    {
        CallRig rig;
        rig.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        rig.media->holdShare = true;
        rig.store->startShare(ShareSource::window(3));
        // Leaves while the share still waits at the gate, so its start finishes with no view left.
        rig.store->leave();
        rig.media->log.clear();
        rig.media->shareGate.open();
        // The log was cleared after leaving, so this stopShare answers the late start and is not
        // the one from closing the call.
        QTRY_COMPARE(rig.media->log, QStringList {"stopShare"});
        QVERIFY(!rig.store->view());
        QTest::qWait(5);
        QCOMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/control/share")), 0);
    }

    void aGuestDecisionShowsARefusal()
    {
        CallRig rig;
        rig.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        // The slash in the id g/1 must be sent as %2F. Left as it is, it would split the id into
        // two path segments and miss this route.
        rig.fail(QStringLiteral("POST /messaging/calls/k1/guests/g%2F1/admit"), 403);
        rig.store->decideGuest(QStringLiteral("g/1"), true);
        QTRY_COMPARE(rig.store->view()->problem, QStringLiteral("Refused by the server."));
    }

    // The two result columns differ because the sender and the call id are checked only on
    // receipt, while the event itself is checked in both directions. An event from u-cy is
    // therefore not injected, yet the same event can be sent from here.
    void receivedControlInput_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("callId");
        QTest::addColumn<ControlEvent>("event");
        QTest::addColumn<bool>("injected");
        QTest::addColumn<bool>("sent");  // by this side, as controller
        const QString k1 = QStringLiteral("k1");
        // The far corner still counts as inside. The row with x at 1.5 is the one that falls
        // outside.
        const ControlEvent move = ControlEvent::Move {1, 1};
        const auto key = [](const char *key, const char *code) {
            return ControlEvent(ControlEvent::Key {QString::fromLatin1(key), QString::fromLatin1(code), true, {}});
        };
        QTest::newRow("granted") << bo << k1 << move << true << true;
        QTest::newRow("someone else") << QStringLiteral("u-cy") << k1 << move << false << true;
        QTest::newRow("another call") << bo << QStringLiteral("k9") << move << false << true;
        QTest::newRow("outside") << bo << k1 << ControlEvent(ControlEvent::Move {1.5, 0.5}) << false << false;
        QTest::newRow("escape code") << bo << k1 << key("a", "Escape") << false << false;
        // Escape is held back by its key as well as by its code, so neither field alone can carry
        // it through.
        QTest::newRow("escape key") << bo << k1 << key("Escape", "KeyA") << false << false;
        QTest::newRow("key") << bo << k1 << key("a", "") << true << true;
    }
    void receivedControlInput()
    {
        QFETCH(QString, from);
        QFETCH(QString, callId);
        QFETCH(ControlEvent, event);
        QFETCH(bool, injected);
        QFETCH(bool, sent);
        CallRig rig;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.live(call);
        rig.grantControl(call);
        // The grant starts the host on display 7 under Bo's name. Without it the refused rows
        // would pass for the wrong reason.
        QVERIFY(rig.host->log.contains(QStringLiteral("start 7 Bo")));

        // Both ways over the session's connection.
        rig.link.setStatus(SessionConnection::Status::connected);
        // The store's handler ran in each row, so a missing "input" line means that the store
        // refused the event, not that it got lost.
        QCOMPARE(rig.link.emitEvent(RealtimeEvents::controlInput, ControlDelivery {callId, event, from}), 1);
        QCOMPARE(rig.host->log.contains(QStringLiteral("input")), injected);
        rig.store->sendControl(event);
        QCOMPARE(rig.link.sentEvents(), sent ? QStringList {QStringLiteral("control:input")} : QStringList());
        // The message carries the call id and the event but no sender, unlike the delivery that
        // comes in.
        if (sent)
            QCOMPARE(rig.link.sent.last().second.toJson().toObject(),
                     QJsonObject({{"callId", "k1"}, {"event", event.toJson()}}));
    }

    void callRecordsArriveOnTheSessionConnection()
    {
        auto rig = std::make_unique<CallRig>();
        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        QCOMPARE(rig->link.emitEvent(RealtimeEvents::callUpdated, call), 1);
        QCOMPARE(rig->store->open().value(call.conversationId), call);
        // A record that does not read is dropped.
        QCOMPARE(rig->link.deliver(QStringLiteral("call:updated"), QJsonArray {QJsonObject {{"id", "k2"}}}), 0);
        QCOMPARE(rig->store->open().size(), 1);
        // The subscriptions end with the store.
        rig->store.reset();
        QCOMPARE(rig->link.emitEvent(RealtimeEvents::callUpdated, call), 0);
        QCOMPARE(rig->link.emitEvent(RealtimeEvents::controlInput, ControlDelivery {"k1", ControlEvent::Move {0.5, 0.5}, bo}),
                 0);
    }

    void controlEndsWhenTheRecordNoLongerGrantsIt()
    {
        CallRig rig;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.live(call);
        const Call granted = rig.grantControl(call);
        // The same grant once more must not end the control. Only a record that names another
        // controller does.
        rig.store->update(granted);
        QVERIFY(rig.store->controlledBy());
        Call other = granted;
        other.control->controllerUserId = QStringLiteral("u-cy");
        // Control ends within update(), and the host is stopped along with it, so Bo's input has
        // nowhere to go.
        rig.store->update(other);
        QVERIFY(!rig.store->controlledBy());
        QCOMPARE(rig.host->log.last(), QStringLiteral("stop"));
    }

    void allowingNeedsTrust()
    {
        CallRig rig;
        rig.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        // With no share there is nothing to control, so the host is not even asked for access.
        rig.store->allowControl(bo);  // nothing shared
        QVERIFY(rig.host->log.isEmpty());
        rig.store->startShare(ShareSource::display(7));
        rig.host->isTrusted = false;
        rig.store->allowControl(bo);
        // The host asks for access and is not started, and the view tells the user what is
        // missing.
        QCOMPARE(rig.host->log, QStringList {"requestAccess"});
        QCOMPARE(rig.store->view()->permission, MediaPermission::accessibility);
        QCOMPARE(rig.store->view()->problem, CallStore::accessibilityProblem);
        QTest::qWait(5);
        // The approval goes to the server only when the host is trusted, or Bo would be granted a
        // control that cannot work here.
        QCOMPARE(rig.count(QStringLiteral("POST /messaging/calls/k1/control/approve")), 0);
    }

    void aLateApprovalIsDropped()
    {
        CallRig rig;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.live(call);
        rig.store->startShare(ShareSource::display(7));
        rig.on(QStringLiteral("POST /messaging/calls/k1/control/approve"), callData(call));
        // Holds the approval's reply, so the share can stop between the request and its answer.
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/approve"); };
        rig.store->allowControl(bo);
        QTRY_COMPARE(rig.transport->held(), 1);
        // The approval was for this share. Its reply has to be checked against the present state,
        // as starting the host now would give control of a display that is no longer shared.
        rig.store->stopShare();
        rig.transport->hold = {};
        rig.transport->release();
        QTest::qWait(10);
        QVERIFY(!rig.store->controlledBy());
        // filter() matches parts of a line, so this covers a start on whatever display and for
        // whatever name.
        QVERIFY(!rig.host->log.filter("start").size());
    }
};

IVRA_TEST(TestCallStore)
#include "tst_callstore.moc"

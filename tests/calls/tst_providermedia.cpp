/*
 * Checks the media provider of a call against a fake engine that writes down the calls it gets and
 * lets a test play the engine's part. A typical test connects through ProviderRig, which confirms
 * the join with the callback the fake kept, then clears the trace and compares the calls that
 * follow as text. Reports go in through the fake's delegates, some from another thread, and take
 * effect when the GUI thread runs its events, so settle() comes between a report and the check of
 * its result. Joining and sharing are tasks that stay pending until the engine confirms or
 * something ends them.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "FakeMediaEngine.h"
#include "calls/ProviderMedia.h"
#include "calls/VideoView.h"
#include "service/APIError.h"
#include "support/TestMain.h"
#include "support/Wait.h"

// The data tables keep these types in a QVariant, which needs them declared as metatypes, at
// global scope and before the first addColumn() that uses them.
Q_DECLARE_METATYPE(VideoTarget)
Q_DECLARE_METATYPE(ShareSource)

namespace {

// Join data with fixed ids. The tokens can be changed so that a renewal shows up in the trace as
// tok-2 and stok-2; the call and the share have separate users and tokens.
CallJoin callJoin(const QString &token = QStringLiteral("tok-1"), const QString &screenToken = QStringLiteral("stok-1"))
{
    CallJoin join;
    join.call.id = QStringLiteral("call-1");
    join.appId = QStringLiteral("app-1");
    join.channel = QStringLiteral("chan-1");
    join.uid = QStringLiteral("u-me");
    join.token = token;
    join.screenUid = QStringLiteral("u-me-screen");
    join.screenToken = screenToken;
    return join;
}

// The trace entry expected for joining the call. The ids and the token are written out to match
// the defaults of callJoin(), so both have to change together; the two flags are the parts that
// vary.
QString joinCall(bool camera, bool microphone)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("joinChannel(tok-1, chan-1, u-me, {autoSubscribeAudio: true, autoSubscribeVideo: true, "
                          "channelProfile: 0, clientRoleType: 1, publishCameraTrack: %1, "
                          "publishMicrophoneTrack: %2, publishScreenTrack: false})")
        .arg(flag(camera), flag(microphone));
}

// Lets the work handed over to the GUI thread run.
void settle()
{
    // One pass may leave events that were posted while it ran; the second pass picks those up.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Runs a task that is expected to fail and returns its error. If the task succeeds, status -1 and
// the message "no failure" come back, so the caller's comparison fails with a readable text.
template <typename T>
APIError failureOf(QCoro::Task<T> &task)
{
    try {
        TestSupport::awaitTask(task);
    } catch (const APIError &error) {
        return error;
    }
    return APIError(-1, QStringLiteral("none"), QStringLiteral("no failure"));
}

QStringList names(const QList<MediaPermission> &permissions)
{
    QStringList result;
    for (MediaPermission permission : permissions)
        result.append(mediaPermissionName(permission));
    return result;
}

// One media provider over the fake engine, with its changes counted.
struct ProviderRig {
    // Comes before media, which is built from its factory. Being declared first, it is also
    // destroyed after the provider that may still hold one of its engines.
    FakeMediaState fake;
    ProviderMedia media {fake.factory(), QUrl(QStringLiteral("ws://127.0.0.1:9/relay"))};
    int changes = 0;
    // Both devices are allowed unless a test changes this set. The access check reads it when it
    // is asked, so a change after construction still counts.
    QSet<MediaDevice::Kind> allowed {MediaDevice::Kind::microphone, MediaDevice::Kind::camera};
    QList<MediaDevice::Kind> asked;

    ProviderRig()
    {
        media.onChange = [this] { ++changes; };
        media.setAccessCheck([this](MediaDevice::Kind kind) {
            asked.append(kind);
            return allowed.contains(kind);
        });
    }

    // Connects and lets the engine confirm the join.
    QList<MediaPermission> join(bool camera = true)
    {
        // connect() runs up to the engine's join before it returns, so the confirmation can be
        // given at once. It has to come before the wait, which would otherwise have nothing to end
        // it.
        auto task = media.connect(callJoin(), camera);
        fake.joinSuccess(QStringLiteral("chan-1"), 1);
        return TestSupport::awaitTask(task);
    }
};

} // namespace

class TestProviderMedia : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connect_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("microphoneAllowed");
        QTest::addColumn<bool>("cameraAllowed");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("trace");
        // In the rows below, a camera that is denied or not wanted replaces the dual stream and
        // preview steps with enableLocalVideo(false), and the join then publishes no camera track.
        // A denied device doesn't fail the join; it is named in the result.
        QTest::newRow("video, all allowed")
            << true << true << true << QStringList()
            << QStringList {"enableAudio()", "enableVideo()", "setDualStreamMode(-1)", "startPreview()",
                            joinCall(true, true)};
        QTest::newRow("microphone denied")
            << true << false << true << QStringList {"microphone"}
            << QStringList {"enableAudio()", "enableVideo()", "setDualStreamMode(-1)", "startPreview()",
                            joinCall(true, false)};
        QTest::newRow("both denied") << true << false << false << QStringList {"microphone", "camera"}
                                     << QStringList {"enableAudio()", "enableVideo()", "enableLocalVideo(false)",
                                                     joinCall(false, false)};
        QTest::newRow("audio call") << false << true << true << QStringList()
                                    << QStringList {"enableAudio()", "enableVideo()", "enableLocalVideo(false)",
                                                    joinCall(false, true)};
    }
    void connect()
    {
        QFETCH(bool, camera);
        QFETCH(bool, microphoneAllowed);
        QFETCH(bool, cameraAllowed);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, trace);
        ProviderRig rig;
        rig.allowed.clear();
        if (microphoneAllowed)
            rig.allowed.insert(MediaDevice::Kind::microphone);
        if (cameraAllowed)
            rig.allowed.insert(MediaDevice::Kind::camera);

        // The task has already run as far as the join when this returns, so the configuration and
        // the trace can be compared without running events.
        auto task = rig.media.connect(callJoin(), camera);
        QCOMPARE(rig.fake.config.appId, QStringLiteral("app-1"));
        QCOMPARE(rig.fake.config.channelProfile, ChannelProfile::communication);
        QCOMPARE(rig.fake.config.relay, QUrl(QStringLiteral("ws://127.0.0.1:9/relay")));
        QCOMPARE(rig.fake.trace(), trace);
        // An audio call never asks for the camera.
        QCOMPARE(rig.asked.contains(MediaDevice::Kind::camera), camera);
        settle();
        QVERIFY(!task.isReady());  // waits for the engine's join

        rig.fake.joinSuccess(QStringLiteral("chan-1"), 7);
        QCOMPARE(names(TestSupport::awaitTask(task)), missing);
        QVERIFY(rig.media.engine());

        // The camera turns off only where it was allowed in this call.
        rig.fake.clear();
        rig.media.setCameraOff(true);
        // With an audio call or a denied camera there is no camera to turn off, so the engine must
        // get no calls. The audio row has the camera allowed, yet expects none because that call
        // never asked for it.
        const QStringList cameraOff = camera && cameraAllowed
                                          ? QStringList {"muteLocalVideoStream(true)", "enableLocalVideo(false)"}
                                          : QStringList {};
        QCOMPARE(rig.fake.trace(), cameraOff);
    }

    // Each way a pending join ends in failure; a join-success arriving afterwards does nothing.
    void connectFails_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("join refused") << "refused" << "Couldn't connect to the call (-17).";
        QTest::newRow("connection failed") << "failed" << "Couldn't connect to the call.";
        QTest::newRow("left while waiting") << "left" << "The call closed.";
        QTest::newRow("no engine") << "no engine" << "Couldn't connect to the call.";
    }
    void connectFails()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        ProviderRig rig;
        // A preferred microphone that the engine does list. A join-success that was acted on would
        // select it, so the count of setDevice calls at the end shows whether the late one had an
        // effect.
        rig.media.preferred.microphone = QStringLiteral("Mic");
        rig.fake.devices[MediaDeviceType::audioRecording] = {{QStringLiteral("m1"), QStringLiteral("Mic")}};
        // The refusal has to be in place before connect(), which joins straight away. Its code
        // returns in the message as -17.
        if (how == QLatin1StringView("refused"))
            rig.fake.results[QStringLiteral("joinChannel")] = MediaError::alreadyInChannel;
        if (how == QLatin1StringView("no engine"))
            rig.fake.makeEngines = false;

        auto task = rig.media.connect(callJoin(), true);
        if (how == QLatin1StringView("failed")) {
            rig.fake.delegate->connectionChanged(ConnectionState::reconnecting, ConnectionReason::connecting);  // reconnecting: not a failure
            settle();
            QVERIFY(!task.isReady());
            FakeMediaState::onThread([&] { rig.fake.delegate->connectionChanged(ConnectionState::failed, ConnectionReason::lost); });
        }
        if (how == QLatin1StringView("left"))
            rig.media.leave();
        const APIError error = failureOf(task);
        // The four rows share this status and code, so the message is what tells them apart.
        QCOMPARE(error.status, 0);
        QCOMPARE(error.code, QStringLiteral("CLIENT"));
        QCOMPARE(error.message, message);

        // Without an engine there was no join to take a callback from, so it may be unset.
        if (rig.fake.joinSuccess) {
            rig.fake.joinSuccess(QStringLiteral("chan-1"), 7);
            settle();
        }
        QCOMPARE(rig.fake.count(QStringLiteral("setDevice")), 0);
        if (how == QLatin1StringView("left")) {
            // Leaving also undoes what connect() had set up before the join was confirmed: the
            // preview stops first, then the channel is left, and the engine is destroyed once.
            QCOMPARE(rig.fake.trace({"stopPreview", "leaveChannel"}), QStringList({"stopPreview()", "leaveChannel()"}));
            QCOMPARE(rig.fake.destroyed, 1);
            QVERIFY(!rig.media.engine());
        }
    }

    // Preferred devices are matched by exact name once joined; the listing skips incomplete entries.
    void devices()
    {
        ProviderRig rig;
        // Of the four entries, "Ghost" lacks an id and m3 lacks a name, so two are listed. A
        // preference is matched by the name and the device is selected by the id, so an entry
        // needs both.
        rig.fake.devices[MediaDeviceType::audioRecording] = {{QStringLiteral("m1"), QStringLiteral("Built-in")},
                                                  {QStringLiteral(""), QStringLiteral("Ghost")},
                                                  {QStringLiteral("m2"), QStringLiteral("USB Mic")},
                                                  {QStringLiteral("m3"), QStringLiteral("")}};
        rig.fake.devices[MediaDeviceType::audioPlayout] = {{QStringLiteral("s1"), QStringLiteral("Speakers")}};
        rig.fake.devices[MediaDeviceType::videoCapture] = {{QStringLiteral("c1"), QStringLiteral("Webcam")}};
        rig.media.preferred.microphone = QStringLiteral("USB Mic");
        rig.media.preferred.speaker = QStringLiteral("speakers");  // letter case differs: no match
        rig.media.preferred.camera = QStringLiteral("Webcam");
        QVERIFY(rig.media.devices(MediaDevice::Kind::microphone).isEmpty());  // no engine yet

        rig.join();
        // Two calls for three preferences: the microphone and the camera match, while "speakers"
        // doesn't match "Speakers". The speaker therefore has no current id below until
        // selectDevice() sets one.
        QCOMPARE(rig.fake.trace({"setDevice"}), QStringList({"setDevice(1, m2)", "setDevice(3, c1)"}));
        using Kind = MediaDevice::Kind;
        QCOMPARE(rig.media.devices(Kind::microphone),
                 QList<MediaDevice>({{Kind::microphone, "m1", "Built-in"}, {Kind::microphone, "m2", "USB Mic"}}));
        QCOMPARE(rig.media.currentDeviceId(Kind::microphone), std::optional<QString>("m2"));
        QCOMPARE(rig.media.currentDeviceId(Kind::speaker), std::optional<QString>());

        rig.media.selectDevice({Kind::speaker, "s1", "Speakers"});
        QCOMPARE(rig.fake.trace({"setDevice"}).last(), QStringLiteral("setDevice(0, s1)"));
        QCOMPARE(rig.media.currentDeviceId(Kind::speaker), std::optional<QString>("s1"));
    }

    void participants()
    {
        ProviderRig rig;
        rig.join();
        auto *engine = rig.fake.delegate;
        // The fake knows the account of uid 2 from the start, so that one is complete on joining.
        // Uid 1 gets its account by a later report, and uid 3 has none yet.
        rig.fake.users[2] = QStringLiteral("u-bob");
        engine->didJoinedOfUid(1);
        engine->didJoinedOfUid(2);
        engine->didJoinedOfUid(3);  // no account yet
        engine->didJoinedOfUid(1);  // seen already
        engine->didUserInfoUpdated(1, QStringLiteral("u-ann"));
        settle();
        // The list follows the order of joining, not that of the accounts: 1 comes before 2
        // although its account came last. Uid 3 is left out while it has no account.
        QCOMPARE(rig.media.participants(), QList<RemoteParticipant>({{1, "u-ann"}, {2, "u-bob"}}));
        // One change for each of the five reports, the repeated join and the one without an
        // account included. Joining the call itself added none.
        QCOMPARE(rig.changes, 5);

        // Leaving and joining again moves a stream to the end; its account stays known.
        engine->didOfflineOfUid(1, OfflineReason::quit);
        engine->didJoinedOfUid(1);
        // The own share stream is never received, and stays listed for the store to leave out.
        engine->didUserInfoUpdated(3, QStringLiteral("u-me-screen"));
        settle();
        QCOMPARE(rig.media.participants(),
                 QList<RemoteParticipant>({{2, "u-bob"}, {3, "u-me-screen"}, {1, "u-ann"}}));
        // The account equals screenUid in the join data, which marks uid 3 as the own share. The
        // muting follows the account's arrival, since at joining the account was still unknown.
        QCOMPARE(rig.fake.trace({"muteRemoteVideoStream", "muteRemoteAudioStream"}),
                 QStringList({"muteRemoteVideoStream(3, true)", "muteRemoteAudioStream(3, true)"}));

        // An empty account forgets it.
        engine->didUserInfoUpdated(1, QString());
        settle();
        QCOMPARE(rig.media.participants(), QList<RemoteParticipant>({{2, "u-bob"}, {3, "u-me-screen"}}));

        rig.media.leave();
        QVERIFY(rig.media.participants().isEmpty());
    }

    void streamStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("on");
        QTest::newRow("stopped") << 0 << false;
        QTest::newRow("starting") << 1 << true;
        QTest::newRow("decoding") << 2 << true;
        QTest::newRow("frozen keeps it") << 3 << true;
        QTest::newRow("failed") << 4 << false;
    }
    void streamStates()
    {
        QFETCH(int, state);
        QFETCH(bool, on);
        ProviderRig rig;
        rig.join();
        rig.fake.users[5] = QStringLiteral("u-bob");
        rig.fake.delegate->didJoinedOfUid(5);
        // Both streams start as on, so that the rows for stopped and failed show a change and the
        // frozen row shows a value that was kept.
        rig.fake.delegate->remoteVideoStateChanged(5, RemoteStreamState::decoding, RemoteStreamReason::internal);
        rig.fake.delegate->remoteAudioStateChanged(5, RemoteStreamState::decoding, RemoteStreamReason::internal);
        settle();
        const int before = rig.changes;
        rig.fake.delegate->remoteVideoStateChanged(5, RemoteStreamState(state), RemoteStreamReason::internal);
        rig.fake.delegate->remoteAudioStateChanged(5, RemoteStreamState(state), RemoteStreamReason::internal);
        settle();
        // Both streams get the same state, so this check can't tell video from audio;
        // handOverFromEngineThreads() does, with video on and audio off.
        QCOMPARE(rig.media.participants(), QList<RemoteParticipant>({{5, "u-bob", on, on}}));
        QCOMPARE(rig.changes, before + 2);  // every report rebuilds, frozen included
    }

    void videoSizes()
    {
        ProviderRig rig;
        // An unknown size is 0 by 0, not the invalid -1 by -1 that a default QSize would be.
        QCOMPARE(rig.media.videoSize(9), QSize(0, 0));
        rig.join();
        rig.fake.delegate->videoSizeChanged(VideoSourceType::camera, 9, QSize(640, 360));
        rig.fake.delegate->videoSizeChanged(VideoSourceType::camera, 0, QSize(1280, 720));
        settle();
        QCOMPARE(rig.changes, 2);
        // A size equal to the stored one counts as no change, unlike the stream states above,
        // where a repeated report still counts. The total stays at 2, one for each uid.
        rig.fake.delegate->videoSizeChanged(VideoSourceType::camera, 9, QSize(640, 360));  // the same again
        settle();
        QCOMPARE(rig.changes, 2);
        QCOMPARE(rig.media.videoSize(9), QSize(640, 360));
        QCOMPARE(rig.media.sizes().value(0), QSize(1280, 720));
        QCOMPARE(rig.media.videoSize(10), QSize(0, 0));
    }

    // Callbacks from the engine's threads change nothing until the GUI thread runs them.
    void handOverFromEngineThreads()
    {
        ProviderRig rig;
        QThread *changedOn = nullptr;
        // Takes the place of the rig's counter: what matters here is the thread on which the
        // change is announced.
        rig.media.onChange = [&] { changedOn = QThread::currentThread(); };
        auto task = rig.media.connect(callJoin(), true);
        // The callbacks are played from another thread while the join is pending. The three checks
        // that follow come before the test runs events, so they would catch a change made directly
        // on that thread.
        FakeMediaState::onThread([&] {
            rig.fake.delegate->didJoinedOfUid(4);
            QString account = QStringLiteral("u-cat");
            rig.fake.delegate->didUserInfoUpdated(4, account);
            account = QStringLiteral("overwritten");  // the callback copied it
            rig.fake.delegate->remoteVideoStateChanged(4, RemoteStreamState::decoding, RemoteStreamReason::internal);
            rig.fake.joinSuccess(QStringLiteral("chan-1"), 1);
        });
        QVERIFY(rig.media.participants().isEmpty());
        QVERIFY(!changedOn);
        QVERIFY(!task.isReady());

        // Waiting runs the GUI thread's events, which delivers the join. The empty list means that
        // no permission was missing.
        QVERIFY(TestSupport::awaitTask(task).isEmpty());
        settle();
        QCOMPARE(rig.media.participants(), QList<RemoteParticipant>({{4, "u-cat", true, false}}));
        QCOMPARE(changedOn, QThread::currentThread());

        // A failed connection once joined changes nothing.
        rig.fake.clear();
        FakeMediaState::onThread([&] { rig.fake.delegate->connectionChanged(ConnectionState::failed, ConnectionReason::lost); });
        settle();
        // Before the join the same report makes connect() fail, as connectFails() shows. Here the
        // provider makes no call to the engine and keeps it.
        QVERIFY(rig.fake.calls.isEmpty());
        QVERIFY(rig.media.engine());
    }

    void render_data()
    {
        QTest::addColumn<VideoTarget>("target");
        QTest::addColumn<QString>("call");
        // Each arg() fills the lowest marker left, so the numbers are mirror mode, render mode,
        // source and uid in that order; localScreen() gives 0, 2, 2, 0. A remote picture uses
        // render mode 2 to fit and 1 to fill, and the local camera is the one target here with
        // mirror mode 1.
        const QString canvas = QStringLiteral("{mirrorMode: %1, renderMode: %2, sourceType: %3, uid: %4, view: true}");
        QTest::newRow("local camera") << VideoTarget::localCamera()
                                      << "setupLocalVideo(" + canvas.arg(1).arg(1).arg(0).arg(0) + ")";
        QTest::newRow("local screen") << VideoTarget::localScreen()
                                      << "setupLocalVideo(" + canvas.arg(0).arg(2).arg(2).arg(0) + ")";
        QTest::newRow("remote fit") << VideoTarget::remote(12, true)
                                    << "setupRemoteVideo(" + canvas.arg(0).arg(2).arg(0).arg(12) + ")";
        QTest::newRow("remote fill") << VideoTarget::remote(12, false)
                                     << "setupRemoteVideo(" + canvas.arg(0).arg(1).arg(0).arg(12) + ")";
    }
    void render()
    {
        QFETCH(VideoTarget, target);
        QFETCH(QString, call);
        ProviderRig rig;
        VideoView view;
        rig.media.render(target, &view);  // no engine yet
        rig.join();
        rig.fake.clear();
        rig.media.render(target, &view);
        QCOMPARE(rig.fake.trace(), QStringList {call});
        // Leaving takes the engine away, so the same request that worked a moment ago must reach
        // nothing.
        rig.media.leave();
        rig.fake.clear();
        rig.media.render(target, &view);
        QVERIFY(rig.fake.calls.isEmpty());
    }

    // Before connecting and after leaving, nothing reaches an engine and listings are empty.
    void withoutEngine()
    {
        ProviderRig rig;
        rig.media.leave();  // never connected
        // Leaving must not create an engine just to leave it, and with nothing to clear it
        // announces no change.
        QCOMPARE(rig.fake.made, 0);
        QVERIFY(rig.media.participants().isEmpty());
        QCOMPARE(rig.changes, 0);

        // The first round runs before a connection, the second after joining and leaving. clear()
        // at the top drops the calls made by the join and leave in between.
        for (int round = 0; round < 2; ++round) {
            rig.fake.clear();
            rig.media.setMuted(true);
            rig.media.setCameraOff(true);
            rig.media.renew(callJoin());
            rig.media.useLowCameraStreams(true);
            rig.media.stopShare();
            rig.media.selectDevice({MediaDevice::Kind::camera, "c1", "Webcam"});
            QVERIFY(rig.media.devices(MediaDevice::Kind::camera).isEmpty());
            QCOMPARE(rig.media.currentDeviceId(MediaDevice::Kind::camera), std::optional<QString>());
            QVERIFY(rig.media.shareChoices().isEmpty());
            // Without an engine the share is over at once and counts as no failure: awaitTask()
            // would pass on an exception.
            auto share = rig.media.startShare(ShareSource::display(1), callJoin());
            QVERIFY(share.isReady());
            TestSupport::awaitTask(share);
            QVERIFY(rig.fake.calls.isEmpty());
            if (round == 0) {
                rig.join();
                rig.media.leave();
            }
        }
    }

    void lowCameraStreams()
    {
        ProviderRig rig;
        rig.join();
        // Set before the joins, so that the accounts are known when the uids arrive. Uid 2 never
        // reports video and uid 3 is a share, so the switch reaches uid 1 alone: first 1 for the
        // low stream, then 0 for the high one.
        rig.fake.users = {{1, "u-ann"}, {2, "u-bob"}, {3, "u-ann-screen"}};
        for (quint64 uid : {1, 2, 3})
            rig.fake.delegate->didJoinedOfUid(uid);
        rig.fake.delegate->remoteVideoStateChanged(1, RemoteStreamState::decoding, RemoteStreamReason::internal);
        rig.fake.delegate->remoteVideoStateChanged(3, RemoteStreamState::decoding, RemoteStreamReason::internal);  // a screen share: always high
        settle();
        rig.fake.clear();
        rig.media.useLowCameraStreams(true);
        rig.media.useLowCameraStreams(false);
        QCOMPARE(rig.fake.trace(), QStringList({"setRemoteVideoStream(1, 1)", "setRemoteVideoStream(1, 0)"}));
    }

    void setMutedAndRenew()
    {
        ProviderRig rig;
        rig.join();
        rig.fake.clear();
        rig.media.setMuted(true);
        // Without a share just the call's token is renewed and stok-2 goes unused; share() has the
        // case where both are.
        rig.media.renew(callJoin(QStringLiteral("tok-2"), QStringLiteral("stok-2")));
        QCOMPARE(rig.fake.trace(), QStringList({"muteLocalAudioStream(true)", "renewToken(tok-2)"}));

        int warnings = 0;
        rig.media.onTokenWillExpire = [&] { ++warnings; };
        // The warning comes from another thread, so the owner's handler must not have run before
        // settle().
        FakeMediaState::onThread([&] { rig.fake.delegate->tokenPrivilegeWillExpire(QStringLiteral("tok-1")); });
        QCOMPARE(warnings, 0);
        settle();
        QCOMPARE(warnings, 1);
    }

    void shareChoices()
    {
        ProviderRig rig;
        rig.join();
        QImage thumb(4, 4, QImage::Format_RGB32);
        thumb.fill(Qt::blue);
        // The path of the running program. A window that carries it counts as the program's own
        // and isn't offered, which is why window 12 is missing from the expected list.
        const QString own = QCoreApplication::applicationFilePath();
        rig.fake.sources = {
            {ScreenSourceType::window, 10, "Editor", "notes.txt", "/usr/bin/editor", false, thumb},
            {ScreenSourceType::display, 101, "", "", "", false, {}},
            {ScreenSourceType::window, 11, "Terminal", "", "/usr/bin/term", false, {}},
            {ScreenSourceType::display, 102, "", "", "", true, thumb},
            {ScreenSourceType::window, 12, "IVRA", "Call", own, false, {}},       // this program's own window
            {ScreenSourceType::window, 13, "", "Untitled", "/usr/bin/x", false, {}},  // no name
            {ScreenSourceType::display, 103, "", "", "", false, {}},
        };
        // Displays come first, then windows, each group in the engine's order. The numbering
        // counts all displays: the main one is second and has its own title, so the last is still
        // "Display 3". A window without a title shows its name alone, and one without a name is
        // left out.
        const QList<ProviderMedia::ShareChoice> expected {
            {ShareSource::display(101), "Display 1", {}},
            {ShareSource::display(102), "Main display", thumb},
            {ShareSource::display(103), "Display 3", {}},
            {ShareSource::window(10), "Editor — notes.txt", thumb},
            {ShareSource::window(11), "Terminal", {}},
        };
        QCOMPARE(rig.media.shareChoices(), expected);
        QCOMPARE(rig.fake.trace({"getScreenCaptureSources"}),
                 QStringList({"getScreenCaptureSources(320x200, 32x32, true)"}));
    }

    void share_data()
    {
        QTest::addColumn<ShareSource>("source");
        QTest::addColumn<QString>("capture");
        // %1 stands for the capture settings, which are the same for displays and windows and are
        // filled in by share().
        QTest::newRow("display") << ShareSource::display(101) << "startScreenCaptureByDisplayId(101, %1)";
        QTest::newRow("window") << ShareSource::window(11) << "startScreenCaptureByWindowId(11, %1)";
    }
    void share()
    {
        QFETCH(ShareSource, source);
        QFETCH(QString, capture);
        ProviderRig rig;
        rig.join();
        rig.fake.clear();
        int ended = 0;
        rig.media.onShareEnded = [&] { ++ended; };

        auto task = rig.media.startShare(source, callJoin());
        // The capture starts before the second connection joins. That connection uses the share's
        // own uid and token, subscribes to nothing and publishes the screen alone.
        QCOMPARE(rig.fake.trace(),
                 QStringList({capture.arg(QStringLiteral("true, {cursor: true, frameRate: 15, height: 1080, width: 1920}")),
                              "joinChannelEx(stok-1, chan-1, u-me-screen, {autoSubscribeAudio: false, "
                              "autoSubscribeVideo: false, channelProfile: 0, clientRoleType: 1, "
                              "publishCameraTrack: false, publishMicrophoneTrack: false, publishScreenTrack: true})"}));
        settle();
        QVERIFY(!task.isReady());
        // The uid confirmed here, 77, is the one by which the later renewal and the leaving
        // address the share's connection.
        FakeMediaState::onThread([&] { rig.fake.exJoinSuccess.last()(QStringLiteral("chan-1"), 77); });
        TestSupport::awaitTask(task);

        // Sharing: a second share does nothing; renewal covers the share connection; the share's
        // token warning reaches the owner.
        rig.fake.clear();
        TestSupport::awaitTask(rig.media.startShare(ShareSource::window(99), callJoin()));
        QVERIFY(rig.fake.calls.isEmpty());
        rig.media.renew(callJoin(QStringLiteral("tok-2"), QStringLiteral("stok-2")));
        QCOMPARE(rig.fake.trace(), QStringList({"renewToken(tok-2)",
                                                "updateChannelEx({token: stok-2}, {channelId: chan-1, localUid: 77})"}));
        int warnings = 0;
        rig.media.onTokenWillExpire = [&] { ++warnings; };
        FakeMediaState::onThread([&] { rig.fake.exDelegates.last()->tokenPrivilegeWillExpire(QStringLiteral("stok-1")); });
        settle();
        QCOMPARE(warnings, 1);

        // Only a failed screen capture ends the share.
        rig.fake.delegate->localVideoStateChanged(LocalVideoState::failed, LocalVideoReason::captureFailure, VideoSourceType::camera);  // the camera failed
        rig.fake.delegate->localVideoStateChanged(LocalVideoState::encoding, LocalVideoReason::ok, VideoSourceType::screen);
        settle();
        QCOMPARE(ended, 0);
        FakeMediaState::onThread([&] { rig.fake.delegate->localVideoStateChanged(LocalVideoState::failed, LocalVideoReason::windowClosed, VideoSourceType::screen); });
        settle();
        QCOMPARE(ended, 1);

        rig.fake.clear();
        // The ended report didn't stop the share by itself: the first stop still leaves the
        // channel and then stops the capture. The second finds no share and adds no calls.
        rig.media.stopShare();
        rig.media.stopShare();
        QCOMPARE(rig.fake.trace(), QStringList({"leaveChannelEx({channelId: chan-1, localUid: 77})", "stopScreenCapture()"}));
        rig.fake.delegate->localVideoStateChanged(LocalVideoState::failed, LocalVideoReason::windowClosed, VideoSourceType::screen);
        settle();
        QCOMPARE(ended, 1);  // not sharing any more
    }

    void shareFails_data()
    {
        QTest::addColumn<QString>("refusing");
        QTest::addColumn<QStringList>("trace");
        QTest::newRow("capture refused") << "startScreenCaptureByDisplayId"
                                         << QStringList {"startScreenCaptureByDisplayId"};
        // The capture it started is stopped again: nothing else would ever stop it.
        QTest::newRow("join refused") << "joinChannelEx"
                                      << QStringList {"startScreenCaptureByDisplayId", "joinChannelEx",
                                                      "stopScreenCapture"};
    }
    void shareFails()
    {
        QFETCH(QString, refusing);
        QFETCH(QStringList, trace);
        ProviderRig rig;
        rig.join();
        rig.fake.clear();
        // Results are kept by method name, so just this call is refused. Its code returns in the
        // message as -2.
        rig.fake.results[refusing] = MediaError::invalidArgument;
        auto task = rig.media.startShare(ShareSource::display(101), callJoin());
        const APIError error = failureOf(task);
        QCOMPARE(error.code, QStringLiteral("CLIENT"));
        QCOMPARE(error.message, QStringLiteral("Couldn't start sharing your screen (-2)."));
        // The names are enough here, since share() compares the arguments.
        QStringList called;
        for (const auto &call : std::as_const(rig.fake.calls))
            called.append(call.name);
        QCOMPARE(called, trace);

        // Nothing is recorded of it: stopping does nothing, and a new share may start.
        rig.fake.clear();
        rig.media.stopShare();
        QVERIFY(rig.fake.calls.isEmpty());
        rig.fake.results.clear();
        // Left unconfirmed: a capture that starts is enough to show that the failed share doesn't
        // block a new one.
        auto again = rig.media.startShare(ShareSource::display(101), callJoin());
        QCOMPARE(rig.fake.count(QStringLiteral("startScreenCaptureByDisplayId")), 1);
    }

    // A share still joining counts as the one share: a second start captures nothing.
    void secondShareWhileStarting()
    {
        ProviderRig rig;
        rig.join();
        // Not confirmed, so the second start meets a share that is still joining. That start ends
        // at once and without an error.
        auto first = rig.media.startShare(ShareSource::display(101), callJoin());
        auto second = rig.media.startShare(ShareSource::window(11), callJoin());
        QVERIFY(second.isReady());
        TestSupport::awaitTask(second);
        QCOMPARE(rig.fake.count(QStringLiteral("startScreenCaptureByDisplayId")), 1);
        QCOMPARE(rig.fake.count(QStringLiteral("startScreenCaptureByWindowId")), 0);
        QCOMPARE(rig.fake.count(QStringLiteral("joinChannelEx")), 1);

        rig.fake.exJoinSuccess.last()(QStringLiteral("chan-1"), 77);
        TestSupport::awaitTask(first);
        // Once confirmed, the first share is the one that gets stopped, with a single leave.
        rig.media.stopShare();
        QCOMPARE(rig.fake.count(QStringLiteral("leaveChannelEx")), 1);
    }

    // Leaving ends a share that is still joining; its late join-success does nothing.
    void leaveWhileShareStarts()
    {
        ProviderRig rig;
        rig.join();
        auto share = rig.media.startShare(ShareSource::display(101), callJoin());
        settle();
        QVERIFY(!share.isReady());
        rig.media.leave();
        // The task may need events to run before it ends, hence the wait instead of a direct
        // check.
        QTRY_VERIFY(share.isReady());
        const APIError error = failureOf(share);
        QCOMPARE(error.message, QStringLiteral("The call closed."));
        QCOMPARE(error.code, QStringLiteral("CLIENT"));

        // Drops the calls that leaving made. If the late join-success were recorded as a running
        // share, the stopShare() below would leave its channel and show up in the trace.
        rig.fake.clear();
        rig.fake.exJoinSuccess.last()(QStringLiteral("chan-1"), 77);
        settle();
        rig.media.stopShare();
        QVERIFY(rig.fake.calls.isEmpty());
    }

    void access()
    {
        const QByteArray saved = qgetenv("IVRA_MEDIA_TEST_SOURCES");
        // With this variable set, camera access is granted and microphone capture counts as
        // available, so the checks don't hang on the devices of the machine or on a user's answer.
        qputenv("IVRA_MEDIA_TEST_SOURCES", "1");
        QVERIFY(TestSupport::awaitTask(ProviderMedia::access(MediaDevice::Kind::camera)));
        QVERIFY(ProviderMedia::captureAvailable(MediaDevice::Kind::microphone));
        qputenv("IVRA_MEDIA_TEST_SOURCES", saved);
    }
};

IVRA_TEST(TestProviderMedia)
#include "tst_providermedia.moc"

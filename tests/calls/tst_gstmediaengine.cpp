/*
 * Runs GstMediaEngine instances against a relay on a local DevServer and checks what each side of
 * a call reports and draws. A test builds one or two Party objects, joins them with tokens the
 * server issues, then polls: engine callbacks land in a mutex-guarded Recorder, video frames in
 * VideoView widgets. Results of a join arrive later, so the tests wait with the QTRY macros and
 * compare states as plain integers. The namespace, the environment variables and the server must
 * be set up before the first engine is made, which initTestCase does. The screen tests add an Xvfb
 * display.
 */
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <mutex>

#include "calls/gst/GstMediaEngine.h"
#include "calls/VideoView.h"
#include "calls/X11Displays.h"
#include "support/DevServer.h"
#include "support/LoopbackNamespace.h"
#include "support/ServerHooks.h"
#include "support/TestMain.h"
#include "support/XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's macros that collide with Qt's names.
#undef Bool
#undef None
#undef Status
#undef Unsorted

namespace {

// Records the callbacks, which may come from any thread.
class Recorder : public MediaEngineDelegate {
public:
    void didJoinedOfUid(quint64 uid) override { locked([&] { joined << uid; }); }
    void didOfflineOfUid(quint64 uid, OfflineReason) override { locked([&] { offline << uid; }); }
    void didUserInfoUpdated(quint64 uid, const QString &account) override { locked([&] { accounts[uid] = account; }); }
    void remoteVideoStateChanged(quint64 uid, RemoteStreamState state, RemoteStreamReason) override
    {
        locked([&] { video[uid] = int(state); });
    }
    void remoteAudioStateChanged(quint64 uid, RemoteStreamState state, RemoteStreamReason) override
    {
        locked([&] { audio[uid] = int(state); });
    }
    void videoSizeChanged(VideoSourceType sourceType, quint64 uid, QSize size) override
    {
        locked([&] { sizes[{int(sourceType), uid}] = size; });
    }
    void tokenPrivilegeWillExpire(const QString &token) override { locked([&] { expiring << token; }); }
    void connectionChanged(ConnectionState state, ConnectionReason) override
    {
        locked([&] { connection << int(state); });
    }
    void localVideoStateChanged(LocalVideoState state, LocalVideoReason, VideoSourceType sourceType) override
    {
        locked([&] { local << std::pair(int(state), int(sourceType)); });
    }

    // Copies the field under the lock, so the caller can compare or iterate while other threads go
    // on writing. Naming a public field directly, instead of passing a member pointer such as
    // &Recorder::video, would skip the mutex.
    template <typename T>
    T read(T Recorder::*field)
    {
        std::lock_guard lock(m_mutex);
        return this->*field;
    }
    // The uid of the member with that account, 0 while unknown.
    quint64 uidOf(const QString &account)
    {
        // A reverse search through the values. If two uids had the same account, which one comes
        // back would be arbitrary, so the accounts in a test's channel have to differ.
        std::lock_guard lock(m_mutex);
        return accounts.key(account, 0);
    }

    // The lists keep every event in order. Comparing a whole list, as with joined and {bo.uid},
    // therefore also fails on a repeated or unexpected report.
    QList<quint64> joined;
    QList<quint64> offline;
    QHash<quint64, QString> accounts;
    // Holds the latest state per uid, as the enum's integer. Earlier states are overwritten, so a
    // test that expects 2, then 0, then 2 has to wait at each step.
    QHash<quint64, int> video;
    QHash<quint64, int> audio;
    // Keyed by source type and uid: ana's recorder has bo's camera picture under {0, bo.uid} and
    // the party's own under {0, 0}.
    QMap<std::pair<int, quint64>, QSize> sizes;
    QStringList expiring;
    QList<int> connection;
    // The state is kept with its source type, so that a camera event can't pass for a screen
    // event; windowShare waits for the pair (3, 2).
    QList<std::pair<int, int>> local;

private:
    // Runs f with the mutex held. A std::mutex can't be locked twice by one thread, so f must not
    // call read() or uidOf().
    template <typename F>
    void locked(F f)
    {
        std::lock_guard lock(m_mutex);
        f();
    }
    std::mutex m_mutex;
};

// An operation's outcome as a number: 0 on success, else the error's.
int code(MediaResult result)
{
    // Relies on no MediaError having the value 0, which would read as success.
    return result ? 0 : int(result.error());
}

// Options of a two-way camera call, the default of Party::join. They come back by value, so
// screenShare can take them and switch off single tracks for a party that only watches.
ChannelMediaOptions callOptions()
{
    ChannelMediaOptions options;
    options.publishMicrophoneTrack = true;
    options.publishCameraTrack = true;
    options.publishScreenTrack = false;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    options.clientRoleType = ClientRole::broadcaster;
    options.channelProfile = ChannelProfile::communication;
    return options;
}

// One side of a call: an engine with test sources and the views it draws into.
struct Party {
    // Declared before the engine because members are destroyed in reverse order: the engine has
    // the recorder's address and must be gone first.
    Recorder recorder;
    std::unique_ptr<GstMediaEngine> engine;
    VideoView local;
    VideoView remote;
    // Written by the callback in join(), and 0 until a join has gone through.
    quint64 uid = 0;

    explicit Party(const QUrl &relay)
    {
        MediaEngineConfig config;
        config.relay = relay;
        engine = std::make_unique<GstMediaEngine>(config, &recorder);
    }

    // Returns whether the join could be started, not whether it succeeded: refusedJoin gets 0 here
    // for a token that is turned down later. The callback captures this, so the Party has to stay
    // at its address as long as its engine can call back.
    int join(const QString &token, const QString &channel, const QString &account,
             const ChannelMediaOptions &options = callOptions())
    {
        engine->enableAudio();
        engine->enableVideo();
        engine->setDualStreamMode(DualStreamMode::automatic);
        engine->startPreview();
        engine->setupLocalVideo({&local, 0, VideoSourceType::camera, RenderMode::fill, MirrorMode::enabled});
        return code(engine->joinChannel(token, channel, account, options,
                                        [this](const QString &, quint64 given) { uid = given; }));
    }
};

}

// Each test that joins uses a channel of its own, call-1 to call-5, so that members of one test
// don't show up in the lists of another. Only the two rows of candidateAddresses share one.
class TestGstMediaEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::LoopbackNamespace> m_namespace;
    DevServer m_server;

    // Fetches a token bound to one channel and one account through the server's test hook. The
    // warning is due at the lifetime minus the lead: 16 seconds and 15000 ms give one second, the
    // defaults 570 seconds, which keeps it out of the tests that don't want it. An answer without
    // a token string gives an empty result here, not a test failure.
    QString token(const QString &channel, const QString &account, int ttlSeconds = 600, int warnLeadMs = 30000)
    {
        return ServerHooks(m_server)
            .call("POST", QStringLiteral("/test/media-tokens"),
                  {{QStringLiteral("channel"), channel},
                   {QStringLiteral("account"), account},
                   {QStringLiteral("ttlSeconds"), ttlSeconds},
                   {QStringLiteral("warnLeadMs"), warnLeadMs}})
            .toObject()
            .value(QLatin1StringView("token"))
            .toString();
    }
    // The path is appended as text, so a root URL ending in a slash would give a double slash.
    QUrl relay() const { return QUrl(m_server.rootUrl().toString() + QStringLiteral("/media")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before the server and the engines, so that they start inside the namespace. A
        // QSKIP in initTestCase skips all tests of the class.
        m_namespace = std::make_unique<TestSupport::LoopbackNamespace>();
        if (!m_namespace->ready())
            QSKIP(qPrintable(QStringLiteral("no loopback-only network namespace for the media tests: ")
                             + m_namespace->error()));
        // Set before any engine exists. The first variable replaces camera and microphone by test
        // sources, the second limits the ICE candidates, which candidateAddresses changes for its
        // own engines.
        qputenv("IVRA_MEDIA_TEST_SOURCES", "1");
        qputenv("IVRA_MEDIA_ICE_ADDRESSES", "127.0.0.1");
        QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    }

    void cleanupTestCase()
    {
        // The reverse of the setup: the server runs inside the namespace, so it stops first.
        m_server.stop();
        m_namespace.reset();
    }

    // Two engines in one channel see and hear each other; leaving ends the other's participant.
    void twoPartiesCall()
    {
        Party ana(relay());
        Party bo(relay());
        QCOMPARE(ana.join(token(QStringLiteral("call-1"), QStringLiteral("ana")), QStringLiteral("call-1"),
                          QStringLiteral("ana")),
                 0);
        QCOMPARE(bo.join(token(QStringLiteral("call-1"), QStringLiteral("bo")), QStringLiteral("call-1"),
                         QStringLiteral("bo")),
                 0);
        // Both uids must be known before the lookups below, because uidOf() gives 0 for an unknown
        // account and would match a uid not yet set.
        QTRY_VERIFY(ana.uid != 0 && bo.uid != 0);
        QVERIFY(ana.uid != bo.uid);
        QTRY_COMPARE(ana.recorder.uidOf(QStringLiteral("bo")), bo.uid);
        QTRY_COMPARE(bo.recorder.uidOf(QStringLiteral("ana")), ana.uid);
        QCOMPARE(ana.recorder.read(&Recorder::joined), QList<quint64> {bo.uid});
        QCOMPARE(ana.engine->getUserInfoByUid(bo.uid).value_or(QString()), QStringLiteral("bo"));
        QVERIFY(ana.recorder.read(&Recorder::connection).contains(3));

        // One side gets fit and the other fill, so the mode checks below can't both pass on a
        // shared default.
        QVERIFY(ana.engine->setupRemoteVideo({&ana.remote, bo.uid, VideoSourceType::camera, RenderMode::fit, {}}));
        QVERIFY(bo.engine->setupRemoteVideo({&bo.remote, ana.uid, VideoSourceType::camera, RenderMode::fill, {}}));
        // Thirty frames show a running stream, not just a first picture. The limit is raised from
        // QTRY's default of five seconds to allow for connection setup.
        QTRY_VERIFY_WITH_TIMEOUT(ana.remote.framesShown() >= 30 && bo.remote.framesShown() >= 30, 30000);
        QCOMPARE(ana.remote.frame().size(), QSize(640, 360));
        QCOMPARE(ana.remote.mode(), VideoView::Mode::fit);
        QCOMPARE(bo.remote.mode(), VideoView::Mode::fill);
        QVERIFY(ana.local.framesShown() > 0);
        QVERIFY(ana.local.mirrored());
        // State 2 is recorded while the stream plays; muting turns it to 0 further down.
        QTRY_COMPARE_WITH_TIMEOUT(ana.recorder.read(&Recorder::video).value(bo.uid), 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(ana.recorder.read(&Recorder::audio).value(bo.uid), 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(bo.recorder.read(&Recorder::audio).value(ana.uid), 2, 15000);
        QCOMPARE(ana.recorder.read(&Recorder::sizes).value({0, bo.uid}), QSize(640, 360));
        QCOMPARE(ana.recorder.read(&Recorder::sizes).value({0, 0}), QSize(640, 360));
        // The moving pattern arrives as a picture, not as black.
        const QImage frame = ana.remote.frame();
        // Looks at every eighth pixel both ways and stops at the first bright one. For 640x360
        // that is at most 80 x 45 = 3600 lookups.
        bool lit = false;
        for (int y = 0; y < frame.height() && !lit; y += 8) {
            for (int x = 0; x < frame.width() && !lit; x += 8)
                lit = qGray(frame.pixel(x, y)) > 128;
        }
        QVERIFY(lit);

        // Muting stops the picture on the other side; a low stream is smaller.
        bo.engine->muteLocalVideoStream(true);
        QTRY_COMPARE_WITH_TIMEOUT(ana.recorder.read(&Recorder::video).value(bo.uid), 0, 15000);
        bo.engine->muteLocalVideoStream(false);
        QTRY_COMPARE_WITH_TIMEOUT(ana.recorder.read(&Recorder::video).value(bo.uid), 2, 15000);
        ana.engine->setRemoteVideoStream(bo.uid, StreamType::low);
        // The entry for bo still holds 640x360 from before, so only a new size report, half as
        // large each way, can end this wait.
        QTRY_COMPARE_WITH_TIMEOUT(ana.recorder.read(&Recorder::sizes).value({0, bo.uid}), QSize(320, 180), 10000);

        bo.engine->leaveChannel();
        QTRY_COMPARE(ana.recorder.read(&Recorder::offline), QList<quint64> {bo.uid});
        // One frame already on its way may still be drawn after the leave, so the count may grow
        // by one in the 300 ms, but not by more.
        const qint64 shown = ana.remote.framesShown();
        QTest::qWait(300);
        QVERIFY(ana.remote.framesShown() - shown <= 1);
    }

    // A token for another account is refused; the join fails for good.
    void refusedJoin()
    {
        Party ana(relay());
        // The token names bo while the join names ana. The call itself doesn't notice and returns
        // 0; the refusal arrives later as connection state 5, which must be the only state
        // recorded.
        QCOMPARE(ana.join(token(QStringLiteral("call-2"), QStringLiteral("bo")), QStringLiteral("call-2"),
                          QStringLiteral("ana")),
                 0);
        QTRY_COMPARE(ana.recorder.read(&Recorder::connection), QList<int> {5});
        // Because the uid is still 0 here, the last wait of this test can only be met by the
        // second join.
        QCOMPARE(ana.uid, 0u);
        // The failed connection is gone: the engine can join again.
        QCOMPARE(ana.join(token(QStringLiteral("call-2"), QStringLiteral("ana")), QStringLiteral("call-2"),
                          QStringLiteral("ana")),
                 0);
        QTRY_VERIFY(ana.uid != 0);
    }

    // The relay warns before the token expires; a renewed token keeps the connection past the
    // old expiry, an unrenewed one is dropped.
    void tokenRenewal()
    {
        Party ana(relay());
        Party bo(relay());
        // Warned a second in, expired after sixteen: time to renew even on a loaded machine.
        const QString first = token(QStringLiteral("call-3"), QStringLiteral("ana"), 16, 15000);
        QCOMPARE(ana.join(first, QStringLiteral("call-3"), QStringLiteral("ana")), 0);
        QCOMPARE(bo.join(token(QStringLiteral("call-3"), QStringLiteral("bo"), 16, 15000), QStringLiteral("call-3"),
                         QStringLiteral("bo")),
                 0);
        // The warning has to carry the very token that is about to expire, and to come just once.
        QTRY_COMPARE(ana.recorder.read(&Recorder::expiring), QStringList {first});
        QTRY_VERIFY(!bo.recorder.read(&Recorder::expiring).isEmpty());
        // The new token has the default lifetime of 600 seconds, far longer than the test runs.
        QCOMPARE(code(ana.engine->renewToken(token(QStringLiteral("call-3"), QStringLiteral("ana")))), 0);
        QTRY_VERIFY_WITH_TIMEOUT(bo.recorder.read(&Recorder::connection).contains(5), 25000);
        // The first token was issued before bo's with the same lifetime, so it has run out by the
        // time bo is dropped. The extra half second lets a late drop of ana show up.
        QTest::qWait(500);
        QVERIFY(!ana.recorder.read(&Recorder::connection).contains(5));
        QCOMPARE(ana.recorder.read(&Recorder::offline), QList<quint64> {bo.uid});
    }

    // Only the addresses of the setting become ICE candidates.
    void candidateAddresses_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<bool>("otherAddress");
        QTest::newRow("loopback only") << QByteArray("127.0.0.1") << false;
        QTest::newRow("unset") << QByteArray() << true;
    }
    void candidateAddresses()
    {
        QFETCH(QByteArray, setting);
        QFETCH(bool, otherAddress);
        // A second interface in the private namespace, whose address an unlimited agent offers too.
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            QSKIP("no ip command to give the namespace a second interface");
        // Splits at single spaces, so no argument may contain one. True only if the program ended
        // normally within ten seconds with exit code 0; one that can't be started gives false.
        // Output is dropped, as the first "link show" is expected to fail.
        const auto ip = [](const char *command) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            process.start(QStringLiteral("ip"), QString::fromLatin1(command).split(QLatin1Char(' ')));
            return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
        };
        // Both rows run in one namespace, so the second finds v0 in place. Both ends are brought
        // up, because a veth end has no carrier while its peer is down.
        if (!ip("link show v0")) {
            for (const char *command : {"link add v0 type veth peer name v1", "addr add 10.99.0.1/24 dev v0",
                                        "link set v0 up", "link set v1 up"}) {
                if (!ip(command))
                    QSKIP("no second interface in the namespace");
            }
        }
        qputenv("IVRA_MEDIA_ICE_ADDRESSES", setting);
        Party ana(relay());
        Party bo(relay());
        qputenv("IVRA_MEDIA_ICE_ADDRESSES", "127.0.0.1");
        QSignalSpy candidates(ana.engine.get(), &GstMediaEngine::localCandidate);
        ana.join(token(QStringLiteral("call-4"), QStringLiteral("ana")), QStringLiteral("call-4"), QStringLiteral("ana"));
        bo.join(token(QStringLiteral("call-4"), QStringLiteral("bo")), QStringLiteral("call-4"), QStringLiteral("bo"));
        QTRY_VERIFY_WITH_TIMEOUT(candidates.size() >= 2, 10000);
        // Gives late candidates another second, since the first row has to show that no other
        // address follows.
        QTest::qWait(1000);
        bool other = false;
        for (const QList<QVariant> &candidate : std::as_const(candidates)) {
            // In a candidate line the address stands between spaces, before the port. Searching
            // with both spaces keeps a longer address that merely begins the same from matching.
            other = other || !candidate.first().toString().contains(QLatin1StringView(" 127.0.0.1 "));
        }
        QCOMPARE(other, otherAddress);
    }

    // The Xvfb monitor is offered with a thumbnail, and sharing it reaches the other party.
    void screenShare()
    {
        TestSupport::XvfbDisplay x(QSize(800, 600));
        if (!x.started())
            QSKIP("Xvfb could not be started");
        Party ana(relay());
        Party bo(relay());
        // The last argument asks for monitors as well; windowShare passes false and gets its
        // window alone.
        const QList<ScreenCaptureSource> sources = ana.engine->getScreenCaptureSources({320, 200}, {32, 32}, true);
        QVERIFY(!sources.isEmpty());
        QCOMPARE(sources.first().type, ScreenSourceType::display);
        QCOMPARE(sources.first().sourceId, 1u);
        QCOMPARE(sources.first().primaryMonitor, X11Displays::list().first().primary);
        // 800x600 fitted into 320x200 is bound by the height: 200 x 800 / 600 = 266.7, so rounding
        // either way is accepted.
        const QSize thumb = sources.first().thumbImage.size();
        QVERIFY2(thumb.height() == 200 && thumb.width() >= 266 && thumb.width() <= 267, qPrintable(QString::number(thumb.width())));

        ScreenCaptureParameters parameters;
        parameters.dimensions = {640, 400};
        // Id 1 is the one reported above. An id without a monitor must be refused by the call
        // itself.
        QCOMPARE(ana.engine->startScreenCaptureByDisplayId(9, {}, parameters), MediaResult(MediaError::invalidArgument));
        QVERIFY(ana.engine->startScreenCaptureByDisplayId(1, {}, parameters));
        // The screen goes out on a connection of its own, with its own account, recorder and uid.
        // It sends only the screen and receives nothing; ana's main connection is never joined
        // here.
        ChannelMediaOptions share;
        share.publishScreenTrack = true;
        share.publishCameraTrack = false;
        share.publishMicrophoneTrack = false;
        share.autoSubscribeAudio = false;
        share.autoSubscribeVideo = false;
        // This recorder and screenUid are declared after ana and so destroyed before its engine.
        // The leaveChannelEx below ends the connection that has their addresses.
        Recorder screenRecorder;
        quint64 screenUid = 0;
        QVERIFY(ana.engine->joinChannelEx(token(QStringLiteral("call-5"), QStringLiteral("ana-screen")),
                                          QStringLiteral("call-5"), QStringLiteral("ana-screen"), &screenRecorder,
                                          share, [&](const QString &, quint64 uid) { screenUid = uid; }));
        ChannelMediaOptions watch = callOptions();
        watch.publishCameraTrack = false;
        watch.publishMicrophoneTrack = false;
        QCOMPARE(bo.join(token(QStringLiteral("call-5"), QStringLiteral("bo")), QStringLiteral("call-5"),
                         QStringLiteral("bo"), watch),
                 0);
        QTRY_VERIFY(screenUid != 0);
        QTRY_COMPARE(bo.recorder.uidOf(QStringLiteral("ana-screen")), screenUid);
        QVERIFY(bo.engine->setupRemoteVideo({&bo.remote, screenUid, VideoSourceType::camera, RenderMode::fit, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(bo.remote.framesShown() >= 5, 30000);
        // 800x600 fitted into 640x400 would be 400 x 800 / 600 = 533.3 wide; the picture arrives
        // with the next lower even width, 532.
        QCOMPARE(bo.remote.frame().size(), QSize(532, 400));
        // The size is filed under source type 2, although the view above was set up with
        // VideoSourceType::camera.
        QCOMPARE(bo.recorder.read(&Recorder::sizes).value({2, screenUid}), QSize(532, 400));

        QVERIFY(ana.engine->leaveChannelEx({QStringLiteral("call-5"), screenUid}));
        ana.engine->stopScreenCapture();
        QTRY_VERIFY(bo.recorder.read(&Recorder::offline).contains(screenUid));
    }

    // A top-level window is offered with its class, title, program and thumbnail; capturing it
    // fails once the window goes away.
    void windowShare()
    {
        TestSupport::XvfbDisplay x(QSize(800, 600));
        if (!x.started())
            QSKIP("Xvfb could not be started");
        Display *display = XOpenDisplay(x.name().constData());
        QVERIFY(display);
        const Window root = DefaultRootWindow(display);
        // The white background gives the thumbnail a known content: its pixel at (100, 100) must
        // have gray value 255.
        const Window window = XCreateSimpleWindow(display, root, 10, 10, 320, 240, 0, 0, 0xffffff);
        // XClassHint wants non-const pointers, hence arrays. The two names differ in case, which
        // shows that sourceName is taken from the class and not from the instance name.
        char name[] = "notes";
        char className[] = "Notes";
        XClassHint hint {name, className};
        XSetClassHint(display, window, &hint);
        const QByteArray title = QStringLiteral("Shopping list").toUtf8();
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.constData()), int(title.size()));
        // For format 32 Xlib reads an array of long, even where long has 64 bits, so the pid and
        // the window list are passed as long. With the test's own pid, processPath must lead to
        // this executable.
        const long pid = long(QCoreApplication::applicationPid());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        XMapWindow(display, window);
        // What a window manager would publish.
        const long clients[] = {long(window)};
        XChangeProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(clients), 1);
        // Waits until the server has handled all requests, so that another client finds the window
        // mapped and its properties set.
        XSync(display, False);

        Party ana(relay());
        const QList<ScreenCaptureSource> sources = ana.engine->getScreenCaptureSources({320, 200}, {32, 32}, false);
        QCOMPARE(sources.size(), 1);
        const ScreenCaptureSource &source = sources.first();
        QCOMPARE(source.type, ScreenSourceType::window);
        QCOMPARE(source.sourceId, quint32(window));
        QCOMPARE(source.sourceName, QStringLiteral("Notes"));
        QCOMPARE(source.sourceTitle, QStringLiteral("Shopping list"));
        QCOMPARE(source.processPath, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        // The height binds again, 200 x 320 / 240 = 266.7, and here the width must be cut to 266.
        QCOMPARE(source.thumbImage.size(), QSize(266, 200));
        QCOMPARE(qGray(source.thumbImage.pixel(100, 100)), 255);

        VideoView preview;
        // No channel is joined: the capture draws into the local view set for the screen source,
        // at the window's full 320x240, as no dimensions are given.
        ana.engine->setupLocalVideo({&preview, 0, VideoSourceType::screen, RenderMode::fit, {}});
        QVERIFY(ana.engine->startScreenCaptureByWindowId(quint32(window), {}, {}));
        QTRY_VERIFY_WITH_TIMEOUT(preview.framesShown() > 0, 10000);
        QCOMPARE(preview.frame().size(), QSize(320, 240));
        QCOMPARE(preview.mode(), VideoView::Mode::fit);

        XDestroyWindow(display, window);
        // Sends the request out of Xlib's buffer; left there, the window would live on and the
        // wait below would time out.
        XSync(display, False);
        QTRY_VERIFY_WITH_TIMEOUT(ana.recorder.read(&Recorder::local).contains(std::pair(3, 2)), 10000);
        XCloseDisplay(display);
    }

    // Without a display the starts report unavailable, unlike the invalidArgument that screenShare
    // gets for a wrong id. DISPLAY belongs to the whole process, so it is saved first and put back
    // at the end.
    void noScreenWithoutX11()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        Party ana(relay());
        QVERIFY(ana.engine->getScreenCaptureSources({320, 200}, {32, 32}, true).isEmpty());
        QCOMPARE(ana.engine->startScreenCaptureByDisplayId(1, {}, {}), MediaResult(MediaError::unavailable));
        QCOMPARE(ana.engine->startScreenCaptureByWindowId(1, {}, {}), MediaResult(MediaError::unavailable));
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
    }
};

IVRA_TEST(TestGstMediaEngine)
#include "tst_gstmediaengine.moc"

// Two people call each other for real: two call stores, each with its chat store's realtime
// connection and a GStreamer media engine on test sources, against the stand-in server inside a
// loopback-only network namespace. The caller shares a screen with control allowed; the other
// takes control, clicks and types, and the caller's injector receives it.
#include <QTest>

#include "../chat/DemoPerson.h"
#include "CallFakes.h"
#include "ControlEventType.h"
#include "calls/CallStore.h"
#include "calls/ProviderMedia.h"
#include "calls/gst/GstMediaEngine.h"
#include "calls/ScreenControlHost.h"
#include "calls/VideoView.h"
#include "support/DevServer.h"
#include "support/LoopbackNamespace.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "support/XvfbDisplay.h"

using TestSupport::awaitTask;

namespace {

// Records what the host would inject, on a display of 1280 by 800.
class RecordingInjector final : public InputInjector {
public:
    explicit RecordingInjector(QStringList *log) : m_log(log) { }
    bool available() override { return true; }
    std::optional<QRect> bounds(quint32) override { return QRect(0, 0, 1280, 800); }
    void move(QPoint point) override { *m_log << QStringLiteral("move %1 %2").arg(point.x()).arg(point.y()); }
    void button(unsigned button, bool down) override { *m_log << QStringLiteral("button %1 %2").arg(button).arg(down); }
    void key(quint8 keyCode, bool down) override { *m_log << QStringLiteral("key %1 %2").arg(keyCode).arg(down); }
    bool watchEscape(std::function<void()>) override { return true; }
    void unwatchEscape() override { }

private:
    QStringList *m_log;
};

// One person of the demo organization in a call: chat store and call store on one connection.
struct Caller : DemoPerson {
    Caller(const DevServer &server, const QString &email, const QString &password)
        : DemoPerson(server, email, password),
          host(std::make_shared<ScreenControlHost>(std::make_unique<RecordingInjector>(&injected))),
          calls(*connection, session.user()->id,
                [relay = QUrl(server.rootUrl().toString() + QStringLiteral("/media"))]() -> std::unique_ptr<CallMedia> {
                    // The engine linked into this test, not its module: one program holds one copy.
                    return std::make_unique<ProviderMedia>(
                        [](const MediaEngineConfig &config, MediaEngineDelegate *delegate) -> std::unique_ptr<MediaEngine> {
                            return std::make_unique<GstMediaEngine>(config, delegate);
                        },
                        relay);
                },
                sounds, host, 15.0, 45.0)
    {
        QTRY_VERIFY_WITH_TIMEOUT(store->status() == ChatStore::Status::connected, 10000);
        awaitTask(calls.loadConfig());
    }
    bool live() const { return calls.view() && calls.view()->liveAt; }
    // The first remote stream of that kind (camera or screen) with video.
    std::optional<RemoteParticipant> stream(bool screen) const
    {
        if (calls.view())
            for (const RemoteParticipant &participant : calls.view()->remote)
                if (participant.isScreen() == screen && participant.hasVideo)
                    return participant;
        return std::nullopt;
    }

    QStringList injected;
    std::shared_ptr<FakeCallSounds> sounds = std::make_shared<FakeCallSounds>();
    std::shared_ptr<ScreenControlHost> host;
    CallStore calls;
    VideoView camera;
    VideoView screen;
};

} // namespace

class TestCallEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::LoopbackNamespace> m_namespace;
    std::unique_ptr<TestSupport::XvfbDisplay> m_display;
    DevServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        m_namespace = std::make_unique<TestSupport::LoopbackNamespace>();
        if (!m_namespace->ready())
            QSKIP(qPrintable(QStringLiteral("no loopback-only network namespace for the media tests: ")
                             + m_namespace->error()));
        m_display = std::make_unique<TestSupport::XvfbDisplay>(QSize(1280, 800));
        if (!m_display->started())
            QSKIP("Xvfb could not be started for the screen share");
        qputenv("IVRA_MEDIA_TEST_SOURCES", "1");
        qputenv("IVRA_MEDIA_ICE_ADDRESSES", "127.0.0.1");
        QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    }

    void cleanupTestCase()
    {
        m_server.stop();
        m_display.reset();
        m_namespace.reset();
    }

    void callShareControlLeave()
    {
        Caller ada(m_server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        Caller grace(m_server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        const QString conversation = QStringLiteral("dm-ada-grace");

        // Ada calls; Grace's client rings and she answers with her camera.
        awaitTask(ada.calls.start(conversation, QStringLiteral("Grace Hopper"), QStringLiteral("video")));
        QVERIFY(ada.calls.view());
        QCOMPARE(ada.calls.view()->call.status, QStringLiteral("ringing"));
        QTRY_VERIFY_WITH_TIMEOUT(grace.calls.ringing(), 10000);
        QCOMPARE(grace.calls.ringing()->caller, QStringLiteral("Ada Lovelace"));
        grace.calls.join(grace.calls.ringing()->call, grace.calls.ringing()->title, true);

        QTRY_VERIFY_WITH_TIMEOUT(ada.live() && grace.live(), 20000);
        QCOMPARE(ada.calls.view()->call.status, QStringLiteral("active"));
        QVERIFY(!grace.calls.ringing());

        // Each sees the other's camera and hears them.
        QTRY_VERIFY_WITH_TIMEOUT(ada.stream(false) && grace.stream(false), 20000);
        ada.calls.media()->render(VideoTarget::remote(ada.stream(false)->uid, false), &ada.camera);
        grace.calls.media()->render(VideoTarget::remote(grace.stream(false)->uid, false), &grace.camera);
        QTRY_VERIFY_WITH_TIMEOUT(ada.camera.framesShown() >= 30 && grace.camera.framesShown() >= 30, 30000);
        QCOMPARE(ada.stream(false)->account, QStringLiteral("user-grace"));
        QTRY_VERIFY_WITH_TIMEOUT(ada.stream(false)->hasAudio && grace.stream(false)->hasAudio, 20000);
        QVERIFY(ada.sounds->log.contains(QStringLiteral("connected")));

        // Ada shares her display; Grace sees it and asks for control, and Ada allows her.
        awaitTask(ada.calls.startShare(ShareSource::display(1)));
        QVERIFY2(ada.calls.view()->sharing, qPrintable(ada.calls.view()->problem.value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(grace.stream(true), 20000);
        QCOMPARE(grace.stream(true)->account, QStringLiteral("user-ada-screen"));
        grace.calls.media()->render(VideoTarget::remote(grace.stream(true)->uid, true), &grace.screen);
        QTRY_VERIFY_WITH_TIMEOUT(grace.screen.framesShown() >= 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(grace.calls.view()->call.control, 10000);
        awaitTask(grace.calls.requestControl());
        QTRY_VERIFY_WITH_TIMEOUT(ada.calls.view()->call.control
                                     && ada.calls.view()->call.control->requestedByUserIds.contains(QStringLiteral("user-grace")),
                                 10000);
        awaitTask(ada.calls.allowControl(QStringLiteral("user-grace")));
        QVERIFY2(!ada.calls.view()->problem, qPrintable(ada.calls.view()->problem.value_or(QString())));
        QCOMPARE(ada.calls.controlledBy(), QStringLiteral("user-grace"));
        QTRY_VERIFY_WITH_TIMEOUT(grace.calls.view()->call.control
                                     && grace.calls.view()->call.control->controllerUserId == QStringLiteral("user-grace"),
                                 10000);

        // A click in the middle and the key A reach Ada's injector.
        grace.calls.sendControl(ControlEvent {ControlEvent::Down {ControlEvent::Button::left, 0.5, 0.5}});
        grace.calls.sendControl(ControlEvent {ControlEvent::Up {ControlEvent::Button::left, 0.5, 0.5}});
        grace.calls.sendControl(ControlEvent {ControlEvent::Key {QStringLiteral("a"), QStringLiteral("KeyA"), true, {}}});
        grace.calls.sendControl(ControlEvent {ControlEvent::Key {QStringLiteral("a"), QStringLiteral("KeyA"), false, {}}});
        QTRY_COMPARE_WITH_TIMEOUT(ada.injected.size(), 6, 10000);
        QCOMPARE(ada.injected, (QStringList {QStringLiteral("move 640 400"), QStringLiteral("button 1 1"),
                                             QStringLiteral("move 640 400"), QStringLiteral("button 1 0"),
                                             QStringLiteral("key 38 1"), QStringLiteral("key 38 0")}));

        // Both leave: the call ends for both.
        awaitTask(grace.calls.leave());
        QVERIFY(!grace.calls.view());
        QTRY_VERIFY_WITH_TIMEOUT(ada.calls.view() && ada.calls.view()->remote.isEmpty(), 20000);
        awaitTask(ada.calls.leave());
        QVERIFY(!ada.calls.view());
        QVERIFY(!ada.calls.controlledBy());
        QTRY_VERIFY_WITH_TIMEOUT(!grace.calls.open().contains(conversation) && !ada.calls.open().contains(conversation), 10000);
    }
};

IVRA_TEST(TestCallEndToEnd)
#include "tst_callendtoend.moc"

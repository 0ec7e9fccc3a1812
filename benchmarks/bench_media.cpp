// A two-party video call on loopback with test sources at 640x360 and 30 frames a second: the
// delay from a frame entering the sender's pipeline to its decoded picture at the receiver, and
// the CPU time of the call. The sender marks each frame with a counter (16 black or white blocks
// across its top), the receiver reads it back after decoding.
//   cmake --build build --target bench_media && build/benchmarks/bench_media [seconds]
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <sys/resource.h>

#include "calls/gst/GstMediaEngine.h"
#include "calls/VideoView.h"
#include "support/DevServer.h"
#include "support/LoopbackNamespace.h"
#include "support/ServerHooks.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs both ends of a video call in one process and measures how long a picture takes from one to
// the other. A tap on the first party paints a counter into each outgoing frame and notes the
// time; a tap on the second reads the counter from the decoded picture and looks that time up.
// Both taps and main share one mutex-guarded record. Main joins both parties, connects each view
// to the other's uid, waits for pictures, discards the warm-up figures and then measures for the
// requested time. Delay is measured in one direction, while CPU time covers the whole process.
constexpr int bits = 16;
// In pixels: 16 blocks of 32 take 512 across, which fits the 640 of the test picture.
constexpr int block = 32;

struct Stamps {
    std::mutex mutex;
    quint32 next = 0;
    // Send times by counter, for frames not yet read back. The entry of a lost frame stays until
    // its counter comes round again and insert replaces it.
    QHash<quint32, Clock::time_point> sent;
    QList<double> delays;  // ms
    qint64 unreadable = 0;
};

void mark(Stamps &stamps, quint8 *luma, int width, int height, int stride)
{
    if (width < bits * block || height < block)
        return;
    std::lock_guard lock(stamps.mutex);
    // Only 16 bits fit in the picture, so the counter wraps after 65,536 frames, about 36 minutes
    // at 30 a second.
    const quint32 counter = ++stamps.next & 0xffff;
    for (int bit = 0; bit < bits; ++bit) {
        const quint8 value = (counter >> bit) & 1 ? 235 : 16;
        for (int y = 0; y < block; ++y)
            memset(luma + qsizetype(y) * stride + bit * block, value, block);
    }
    // Taken after the painting, so the cost of the marking itself stays out of the delay.
    stamps.sent.insert(counter, Clock::now());
}

void read(Stamps &stamps, const quint8 *rgbx, int width, int height, int stride)
{
    // Taken before the blocks are read and the lock is awaited, so neither adds to the delay.
    const Clock::time_point now = Clock::now();
    if (width < bits * block || height < block)
        return;
    quint32 counter = 0;
    for (int bit = 0; bit < bits; ++bit) {
        // Samples the middle of each block, away from edges that compression blurs. Bit 3 is read
        // at x = 3 * 32 + 16 = 112, row 16. The positions are fixed, so the picture must arrive at
        // the size it was marked at.
        const quint8 *pixel = rgbx + qsizetype(block / 2) * stride + (bit * block + block / 2) * 4;
        if ((pixel[0] + pixel[1] + pixel[2]) / 3 > 128)
            counter |= 1u << bit;
    }
    std::lock_guard lock(stamps.mutex);
    const auto found = stamps.sent.find(counter);
    // Either a bit was misread or this counter was already matched: the entry is erased below, so
    // a picture delivered twice is timed once and then counted here.
    if (found == stamps.sent.end()) {
        ++stamps.unreadable;
        return;
    }
    stamps.delays << std::chrono::duration<double, std::milli>(now - *found).count();
    stamps.sent.erase(found);
}

// User plus system time of all threads in this process; child processes are not included.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

ChannelMediaOptions options()
{
    ChannelMediaOptions options;
    options.publishMicrophoneTrack = true;
    options.publishCameraTrack = true;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    return options;
}

struct Party {
    MediaEngineDelegate delegate;
    std::unique_ptr<GstMediaEngine> engine;
    VideoView view;
    quint64 uid = 0;
};

}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    QTextStream out(stdout);

    TestSupport::LoopbackNamespace loopback;
    out << (loopback.ready() ? QStringLiteral("in a loopback-only network namespace\n")
                             : QStringLiteral("on the machine's loopback (") + loopback.error() + QStringLiteral(")\n"));
    qputenv("IVRA_MEDIA_TEST_SOURCES", "1");
    qputenv("IVRA_MEDIA_ICE_ADDRESSES", "127.0.0.1");
    DevServer server;
    if (!server.start()) {
        out << "the stand-in server did not start\n" << server.output();
        return 1;
    }
    const ServerHooks hooks(server);
    const QUrl relay(server.rootUrl().toString() + QStringLiteral("/media"));

    // Declared before the parties so that it outlives the engines, whose taps hold a reference to
    // it.
    Stamps stamps;
    Party parties[2];
    const QString accounts[2] = {QStringLiteral("ana"), QStringLiteral("bo")};
    for (int i = 0; i < 2; ++i) {
        MediaEngineConfig config;
        config.relay = relay;
        parties[i].engine = std::make_unique<GstMediaEngine>(config, &parties[i].delegate);
        GstMediaEngine::FrameTap tap;
        if (i == 0)
            tap.sent = [&stamps](quint8 *luma, int w, int h, int stride) { mark(stamps, luma, w, h, stride); };
        else
            tap.received = [&stamps](quint64, const quint8 *rgbx, int w, int h, int stride) {
                read(stamps, rgbx, w, h, stride);
            };
        parties[i].engine->setFrameTap(tap);
        GstMediaEngine &engine = *parties[i].engine;
        engine.enableAudio();
        engine.enableVideo();
        engine.setDualStreamMode(DualStreamMode::automatic);
        const QString token = hooks.call("POST", QStringLiteral("/test/media-tokens"),
                                         {{QStringLiteral("channel"), QStringLiteral("bench")},
                                          {QStringLiteral("account"), accounts[i]}})
                                  .toObject()
                                  .value(QLatin1StringView("token"))
                                  .toString();
        // The callback may run after this pass of the loop has ended, so it captures the address
        // of the array element, which lasts as long as main's call. A uid of 0 means it has not
        // run yet.
        Party *party = &parties[i];
        const MediaResult joined = engine.joinChannel(token, QStringLiteral("bench"), accounts[i], options(),
                                                      [party](const QString &, quint64 uid) { party->uid = uid; });
        if (!joined)
            qFatal("bench_media: joining failed (%d)", int(joined.error()));
    }
    QElapsedTimer wait;
    wait.start();
    // qWait keeps the event loop running, which a plain sleep would not.
    while ((parties[0].uid == 0 || parties[1].uid == 0) && wait.elapsed() < 10000)
        QTest::qWait(50);
    // A separate loop, because each view needs the uid of the other party and both are known only
    // after both have joined.
    for (int i = 0; i < 2; ++i) {
        const VideoCanvas canvas {&parties[i].view, parties[1 - i].uid, VideoSourceType::camera, RenderMode::fit, {}};
        if (!parties[i].engine->setupRemoteVideo(canvas))
            qFatal("bench_media: no remote view");
    }
    // The clock still runs from the start of the join wait, so joining and the first 30 pictures
    // share the 30 s. Only the second party is checked, since its pictures are the ones timed.
    while (parties[1].view.framesShown() < 30 && wait.elapsed() < 30000)
        QTest::qWait(50);
    if (parties[1].view.framesShown() < 30) {
        out << "no video arrived\n";
        return 1;
    }

    // Warm up, then measure from a clean slate.
    QTest::qWait(2000);
    {
        std::lock_guard lock(stamps.mutex);
        // The send times are kept, so frames already on their way can still be matched when they
        // arrive.
        stamps.delays.clear();
        stamps.unreadable = 0;
    }
    const qint64 framesBefore = parties[1].view.framesShown();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer run;
    run.start();
    QTest::qWait(seconds * 1000);
    // The measured time is used for the rates, as qWait can take longer than asked.
    const double wall = double(run.elapsed()) / 1000;
    const double cpu = cpuSeconds() - cpuBefore;
    const qint64 frames = parties[1].view.framesShown() - framesBefore;

    QList<double> delays;
    qint64 unreadable = 0;
    {
        std::lock_guard lock(stamps.mutex);
        delays = stamps.delays;
        unreadable = stamps.unreadable;
    }
    std::sort(delays.begin(), delays.end());
    // Needs sorted delays. With 10 values the median is index 5 and p95 is index 9 (9.5 cut down);
    // the qMin keeps a q of 1 inside the list.
    const auto at = [&](double q) { return delays.isEmpty() ? 0.0 : delays.at(qMin(delays.size() - 1, qsizetype(q * delays.size()))); };
    out << QStringLiteral("%1 s: %2 frames shown (%3 fps), %4 frames timed, %5 unreadable\n")
               .arg(wall, 0, 'f', 1)
               .arg(frames)
               .arg(double(frames) / wall, 0, 'f', 1)
               .arg(delays.size())
               .arg(unreadable);
    out << QStringLiteral("frame delay ms: median %1, p95 %2, max %3\n")
               .arg(at(0.5), 0, 'f', 1)
               .arg(at(0.95), 0, 'f', 1)
               .arg(delays.isEmpty() ? 0.0 : delays.last(), 0, 'f', 1);
    // With 6 s of CPU time in 20 s this prints 30% for both and 15% for each, an even split rather
    // than a measured one.
    out << QStringLiteral("CPU: %1% of one core for both parties (one process), %2% per party\n")
               .arg(100 * cpu / wall, 0, 'f', 1)
               .arg(50 * cpu / wall, 0, 'f', 1);
    out.flush();
    // Members are destroyed in reverse order, so a view would go before the engine that was given
    // its address. Resetting the engines here ends them while both views still exist.
    parties[0].engine.reset();
    parties[1].engine.reset();
    return 0;
}

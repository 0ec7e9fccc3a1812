// The presentation editor on a deck of 100 slides with 50 elements each: decoding the deck as the
// server sends it, writing its save body, and one edit reaching the debounced save (the debounce
// itself runs on hand-moved time, so only the work counts). Each step runs several times after a
// warm-up; checksums over the outputs make sure every run did the same work. Besides the wall
// time it gives this thread's CPU time, which on a busy machine shows the work without the waits.
//   cmake --build build-rel --target bench_show && build-rel/benchmarks/bench_show [--runs N]
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

#include "ShowBench.h"
#include "service/APIClient.h"
#include "service/JSON.h"
#include "show/ShowEditor.h"
#include "show/ShowJSON.h"
#include "show/ShowLogic.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/Wait.h"
#include "support/ThreadCpu.h"

namespace {

using namespace std::chrono_literals;

using ShowBench::deckJson;
using ShowBench::elementsPerSlide;
using ShowBench::slideCount;

// Wall and CPU time in ms since the start or the last lap; starts over.
class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = TestSupport::threadCpuMs();
    }
    std::pair<double, double> lap()
    {
        const std::pair<double, double> time {double(m_wall.nsecsElapsed()) / 1e6, TestSupport::threadCpuMs() - m_cpu};
        restart();
        return time;
    }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 7;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    QTextStream out(stdout);

    const QByteArray json = deckJson();
    QList<double> decodeMs, writeMs, editMs, decodeCpu, writeCpu, editCpu;
    QByteArray decodeSum, bodySum, sentSum;
    qint64 bodySize = 0;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms up
        Stopwatch clock;
        const ShowPresentation deck = JSON::decode<ShowPresentation>(json);
        const auto [decoded, decodedCpu] = clock.lap();
        qint64 xs = 0;
        for (const ShowSlide &slide : deck.slides)
            for (const ShowElement &e : slide.elements)
                xs += e.x + e.w;
        decodeSum = QByteArray::number(xs);

        auto transport = std::make_shared<FakeTransport>();
        transport->handler = [](const HTTPRequest &) {
            return FakeTransport::data(R"({"revision":2,"updatedAt":"2026-03-01T09:01:00Z"})");
        };
        APIClient api(QUrl(QStringLiteral("https://api.test/api/v1")), transport);
        ManualTimers timers;
        ShowEditor editor(api, deck, 1200ms, {}, &ShowLogic::shared(), &timers);

        clock.restart();
        const QByteArray body = editor.saveBody();
        const auto [written, writtenCpu] = clock.lap();
        bodySum = digest(body);
        bodySize = body.size();

        // One edit, through the debounce, until the request carrying it is sent.
        editor.setCurrent(57);
        ShowElement moved = editor.deck().slides[57].elements[23];
        moved.x += 10;
        clock.restart();
        editor.setElement(moved);
        timers.advance(1200ms);
        const auto [edited, editedCpu] = clock.lap();
        if (transport->requests.size() != 1) {
            out << "the edit did not reach the save: " << editor.error().value_or(QStringLiteral("no request")) << Qt::endl;
            return 1;
        }
        sentSum = digest(*transport->requests[0].body);
        transport->settle();
        if (run == 0)
            continue;
        decodeMs.append(decoded);
        writeMs.append(written);
        editMs.append(edited);
        decodeCpu.append(decodedCpu);
        writeCpu.append(writtenCpu);
        editCpu.append(editedCpu);
    }
    out << "deck: " << slideCount << " slides x " << elementsPerSlide << " elements, reply " << json.size()
        << " bytes, save body " << bodySize << " bytes\n";
    out << "median of " << runs << " runs (ms): decode " << median(decodeMs) << ", write save body " << median(writeMs)
        << ", edit to save request " << median(editMs) << "\n";
    out << "CPU time, median (ms): decode " << median(decodeCpu) << ", write save body " << median(writeCpu)
        << ", edit to save request " << median(editCpu) << "\n";
    out << "checksums: decode " << decodeSum << ", body " << bodySum << ", sent " << sentSum << Qt::endl;
    return 0;
}

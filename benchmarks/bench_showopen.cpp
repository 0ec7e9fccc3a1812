// Opening a presentation of 100 slides with 50 elements each (ShowBench.h) from the list's click
// to the workspace: the deck screen's GET is answered by a local fake server, and the time runs
// from the moment the reply's bytes are handed over to the first frame in which the slide rail is
// painted (decoding, the editor, the workspace's widgets, layout and the paint of the window),
// offscreen with fixed fonts at 1280 by 800. Start-up (the program, the logic script's first run)
// is left out by a warm-up round. Prints the median and the worst of the rounds; the aim is under
// 300 ms.
//   cmake --build build-rel --target bench_showopen && build-rel/benchmarks/bench_showopen [--runs N]
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTextStream>
#include <algorithm>

#include "BenchSupport.h"
#include "ShowBench.h"
#include "service/APIClient.h"
#include "service/JSON.h"
#include "show/ShowDeckScreen.h"
#include "show/ShowEditor.h"
#include "show/ShowImages.h"
#include "show/ShowRail.h"
#include "show/ShowWorkspace.h"
#include "support/FakeTransport.h"
#include "viewkit/Theme.h"

using Bench::runUntil;
using Bench::PaintWatch;

namespace {

struct Round {
    double built = 0;    // reply bytes to the workspace made
    double painted = 0;  // reply bytes to the first frame with the rail painted
    qsizetype slides = 0;
    bool rail = false;  // the rail was watched, not the workspace
};

std::optional<Round> open(QWidget &window, APIClient &api, FakeTransport &transport, ShowImages &images,
                          const HTTPReply &reply)
{
    QElapsedTimer clock;
    transport.handler = [&clock, &reply](const HTTPRequest &) {
        clock.start();
        return reply;
    };
    QPointer<ShowDeckScreen> screen = new ShowDeckScreen(api, QStringLiteral("d1"), images, &window);
    screen->setGeometry(window.rect());
    screen->show();
    Round round;
    if (!runUntil([&] { return screen->workspace() || screen->problem(); }) || !screen->workspace())
        return std::nullopt;
    round.built = clock.nsecsElapsed() / 1e6;
    // The workspace itself while it has no rail of its own yet.
    QWidget *rail = screen->workspace()->findChild<ShowRail *>();
    round.rail = rail != nullptr;
    if (!rail)
        rail = screen->workspace();
    PaintWatch watch;
    rail->installEventFilter(&watch);
    if (!runUntil([&] { return watch.painted(); }))
        return std::nullopt;
    round.painted = clock.nsecsElapsed() / 1e6;
    round.slides = screen->workspace()->editor().deck().slides.size();
    rail->removeEventFilter(&watch);
    delete screen;
    QApplication::processEvents();
    return round;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    Theme::apply(Theme::Scheme::light);
    int runs = 9;
    const QStringList args = QApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    QTextStream out(stdout);

    const QByteArray deck = ShowBench::deckJson();
    const HTTPReply reply = FakeTransport::data(deck);
    auto transport = std::make_shared<FakeTransport>();
    APIClient api(QUrl(QStringLiteral("https://api.test/api/v1")), transport);
    ShowImages images(api);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();

    QList<double> built, painted;
    bool rail = true;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms up
        const std::optional<Round> round = open(window, api, *transport, images, reply);
        if (!round || round->slides != ShowBench::slideCount) {
            out << "the presentation did not open in the workspace" << Qt::endl;
            return 1;
        }
        if (run == 0)
            continue;
        rail = rail && round->rail;
        built.append(round->built);
        painted.append(round->painted);
    }
    out << "deck: " << ShowBench::slideCount << " slides x " << ShowBench::elementsPerSlide << " elements, reply "
        << deck.size() << " bytes\n";
    out << "median of " << runs << " rounds (ms): reply to workspace made " << median(built)
        << (rail ? ", to the rail painted " : ", to the workspace painted (it has no rail) ") << median(painted) << " (worst " << *std::max_element(painted.begin(), painted.end())
        << "; aim 300)" << Qt::endl;
    return 0;
}

// Grid scrolling: the spreadsheet grid over a sheet of 50,000 filled cells (GridBench.h),
// offscreen with fixed fonts at 1280 by 800, scrolled from the top to the bottom of the filled
// rows and then from the last column to the first, painting the whole viewport every frame.
// Prints the per-frame times (p50, p99, max; the aim is a p99 under 8 ms), the frame's own CPU
// time, how many frames asked the engine themselves, the work done between frames (the grid
// fetches the blocks ahead of the scroll there) and the engine's view calls. With --shots DIR it writes screenshots of the seeded workbook instead (light and dark).
//   cmake --build build --target bench_grid && build/benchmarks/bench_grid [pixels per frame] [--shots DIR]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"
#include "GridBench.h"
#include "service/APIClient.h"
#include "service/Logic.h"
#include "sheets/SheetGrid.h"
#include "viewkit/Theme.h"
#include "support/ThreadCpu.h"

using Bench::percentile;

namespace {

// Answers every request at once with no data; the grid makes none.
class Transport final : public HTTPTransport {
public:
    QCoro::Task<HTTPReply> send(HTTPRequest) override
    {
        HTTPReply reply;
        reply.status = 200;
        reply.body = QByteArray(R"({"data":null})");
        co_return reply;
    }
};

struct Frames {
    QList<double> wall;
    QList<double> between;  // the work the event loop does after a frame (fetching ahead)
    QList<double> frameCpu;  // this thread's CPU time in each frame
    qint64 fetchingFrames = 0;  // frames that asked the engine themselves
    double cpu = 0;
};

// Moves one scroll bar to each value in turn and paints the viewport after each move; between
// frames the event loop runs what is pending, timed on its own.
Frames scroll(SheetGrid &grid, QScrollBar *bar, const QList<int> &values)
{
    Frames frames;
    const double cpu = TestSupport::threadCpuMs();
    QElapsedTimer timer;
    for (const int value : values) {
        const qint64 fetches = grid.blocks().fetches();
        const double frameStart = TestSupport::threadCpuMs();
        timer.start();
        bar->setValue(value);
        grid.viewport()->repaint();
        frames.wall.append(double(timer.nsecsElapsed()) / 1e6);
        frames.frameCpu.append(TestSupport::threadCpuMs() - frameStart);
        frames.fetchingFrames += grid.blocks().fetches() > fetches;
        timer.start();
        QApplication::processEvents();
        frames.between.append(double(timer.nsecsElapsed()) / 1e6);
    }
    frames.cpu = TestSupport::threadCpuMs() - cpu;
    return frames;
}

// A key as typed, sent to the widget that has the keyboard.
void typeKey(SheetGrid &grid, int key, const QString &text)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &grid;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Typing three digits into cells of the filled area, each key to the repainted viewport, and
// Return to the committed value repainted. Gives the keys' and the commits' times.
std::pair<QList<double>, QList<double>> typing(SheetGrid &grid, SheetWorkbook &book)
{
    QList<double> keys;
    QList<double> commits;
    QElapsedTimer timer;
    for (int i = 0; i < 40; ++i) {
        book.setAnchor({3 + i, 2});
        book.setRawActive({3 + i, 2});
        grid.setFocus();
        QApplication::processEvents();
        for (const QChar digit : QString::number(100 + i)) {
            timer.start();
            typeKey(grid, Qt::Key_0 + digit.digitValue(), QString(digit));
            grid.viewport()->repaint();
            keys.append(double(timer.nsecsElapsed()) / 1e6);
        }
        timer.start();
        typeKey(grid, Qt::Key_Return, QStringLiteral("\r"));
        grid.viewport()->repaint();
        commits.append(double(timer.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
    }
    return {keys, commits};
}

void report(QTextStream &out, const char *name, const Frames &frames)
{
    out << qSetFieldWidth(26) << Qt::left << name << qSetFieldWidth(9) << Qt::right << frames.wall.size()
        << percentile(frames.wall, 0.5) << percentile(frames.wall, 0.99)
        << *std::max_element(frames.wall.cbegin(), frames.wall.cend()) << frames.cpu / double(frames.wall.size())
        << percentile(frames.frameCpu, 0.99) << frames.fetchingFrames
        << percentile(frames.between, 0.99) << *std::max_element(frames.between.cbegin(), frames.between.cend())
        << qSetFieldWidth(0) << "\n";
}

void shoot(SheetGrid &grid, SheetWorkbook &book, const QString &folder)
{
    QDir().mkpath(folder);
    const auto save = [&grid, &folder](const QString &name) {
        QApplication::processEvents();
        const QString path = QDir(folder).filePath(name);
        grid.grab().save(path);
        std::printf("%s\n", qPrintable(path));
    };
    book.setAnchor({2, 1});
    book.setRawActive({5, 2});
    save(QStringLiteral("grid-light.png"));
    book.setAnchor({6, 8});
    book.setRawActive({6, 8});
    grid.horizontalScrollBar()->setValue(420);
    grid.verticalScrollBar()->setValue(28 * 6);
    save(QStringLiteral("grid-light-scrolled.png"));
    grid.setPalette(Theme::darkPalette());
    save(QStringLiteral("grid-dark-scrolled.png"));
    book.setAnchor({2, 1});
    book.setRawActive({5, 2});
    save(QStringLiteral("grid-dark.png"));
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
    const QStringList arguments = QApplication::arguments();
    const qsizetype shots = arguments.indexOf(QStringLiteral("--shots"));
    const int step = argc > 1 && shots != 1 ? std::max(1, arguments.at(1).toInt()) : 84;

    APIClient api(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")), std::make_shared<Transport>());
    QElapsedTimer timer;
    timer.start();
    const WorkbookDTO dto = GridBench::workbook();
    SheetWorkbook book(api, dto, Logic::shared());
    const double loaded = double(timer.nsecsElapsed()) / 1e6;
    SheetGrid grid(book);
    grid.setPalette(Theme::lightPalette());
    grid.resize(1280, 800);
    grid.show();
    QApplication::processEvents();
    if (shots > 0 && shots + 1 < arguments.size()) {
        shoot(grid, book, arguments.at(shots + 1));
        return 0;
    }

    timer.start();
    grid.viewport()->repaint();
    const double first = double(timer.nsecsElapsed()) / 1e6;
    const qint64 before = grid.blocks().fetches();
    QScrollBar *down = grid.verticalScrollBar();
    QScrollBar *across = grid.horizontalScrollBar();
    // From the top to the last filled row at the bottom of the viewport.
    const int bottom = std::min(down->maximum(), grid.cellRect(GridBench::rows, 0).y() - grid.viewport()->height());
    QList<int> values;
    for (int y = step; y < bottom + step; y += step)
        values.append(std::min(y, bottom));
    const Frames downward = scroll(grid, down, values);
    // At the top, from the last column to the first.
    down->setValue(0);
    values.clear();
    for (int x = across->maximum(); x > -step; x -= step)
        values.append(std::max(x, 0));
    across->setValue(values.first());
    const qint64 mid = grid.blocks().fetches();
    const Frames leftward = scroll(grid, across, values);

    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    out << "A sheet of " << dto.cells.size() << " filled cells; the store loaded in " << loaded
        << " ms, the first frame painted in " << first << " ms. " << step << " pixels per frame, times in ms:\n";
    out << qSetFieldWidth(26) << Qt::left << "" << qSetFieldWidth(9) << Qt::right << "frames" << "p50" << "p99"
         << "max" << "cpu" << "cpu p99" << "fetching" << "gap p99" << "gap max" << qSetFieldWidth(0) << "\n";
    report(out, "top to bottom", downward);
    report(out, "right to left", leftward);
    Frames all = downward;
    all.wall += leftward.wall;
    all.between += leftward.between;
    all.frameCpu += leftward.frameCpu;
    all.fetchingFrames += leftward.fetchingFrames;
    all.cpu += leftward.cpu;
    report(out, "all", all);
    down->setValue(0);
    across->setValue(0);
    grid.activateWindow();
    const auto [keys, commits] = typing(grid, book);
    // Each typed number must have reached its cell, or the times measured something else.
    int kept = 0;
    for (int i = 0; i < commits.size(); ++i) {
        const std::optional<SheetCell> cell = book.cell(book.sheet().id, 3 + i, 2);
        kept += cell && cell->input == QString::number(100 + i);
    }
    out << "typing into a cell, to the viewport repainted: a key p50 " << percentile(keys, 0.5) << ", p99 "
        << percentile(keys, 0.99) << "; Return with the value committed p50 " << percentile(commits, 0.5)
        << ", p99 " << percentile(commits, 0.99) << " (" << keys.size() << " keys, " << kept << " of "
        << commits.size() << " typed values in their cells).\n";
    out << "book.view calls: " << before << " for the first frame, " << mid - before << " scrolling down, "
        << grid.blocks().fetches() - mid << " scrolling left; " << grid.blocks().fetches() << " in all.\n";
    return 0;
}

// Charts over the grid: one sheet of 1,000 rows (labels, five columns of seasonal numbers with
// noise, a formula column) with 10 charts of every kind over 1,000-row ranges, all in view,
// offscreen at 1920 by 1080. Each step puts a new number into column B, which every chart reads,
// and times the grid's refresh to its repainted frame (the engine's chart data and the charts'
// drawing included), against a twin grid of the same workbook without charts, edited the same way
// in turn. Prints p50 and p99 of both, wall and this thread's CPU time (on a busy machine the
// second shows the work without the waits), their difference (the aim is under 16 ms), the
// paints and engine calls of each side, and checksums: the cells the two grids show must be
// equal, and the data each chart view holds must equal what the engine's JSON operation gives
// after the same edit. Then it refreshes without any change and counts the engine calls made.
//   cmake --build build-rel --target bench_charts && build-rel/benchmarks/bench_charts [--edits N] [--warm-up N]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include "BenchSupport.h"
#include "service/APIClient.h"
#include "service/Logic.h"
#include "sheets/SheetChartLayer.h"
#include "sheets/SheetChartStore.h"
#include "sheets/SheetChartView.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetWorkbook.h"
#include "support/ManualTimers.h"
#include "support/Wait.h"
#include "viewkit/Theme.h"
#include "support/ThreadCpu.h"

using Bench::percentile;

namespace {

const QString sheetId = QStringLiteral("s1");
constexpr qint64 rows = 1000;  // the header and 999 rows of data
constexpr qint64 cols = 7;

QString inputAt(qint64 r, qint64 c)
{
    static const QStringList headers {"Item", "North", "South", "East", "West", "Target", "Total"};
    if (r == 0)
        return headers.at(c);
    const QString n = QString::number(r + 1);
    if (c == 0)
        return QStringLiteral("Item ") + n;
    if (c == 6)
        return QStringLiteral("=B%1+C%1+D%1").arg(n);
    // A seasonal curve per column with some noise, in cents.
    const double noise = double((r * 7919 + c * 104729) % 41) - 20;
    return QString::number(std::round((100 + 10 * double(c) + 40 * std::sin(double(r) / 60 + double(c)) + noise) * 100) / 100);
}

WorkbookDTO workbook()
{
    WorkbookDTO dto;
    dto.workbook.id = QStringLiteral("w1");
    dto.workbook.name = QStringLiteral("Regions");
    dto.workbook.owner = {QStringLiteral("u1"), QStringLiteral("Asha")};
    dto.workbook.access = QStringLiteral("owner");
    dto.workbook.sheetCount = 1;
    dto.workbook.updatedAt = QStringLiteral("2024-01-01T00:00:00Z");
    dto.workbook.revision = 1;
    SheetMeta sheet;
    sheet.id = sheetId;
    sheet.name = QStringLiteral("Regions");
    dto.workbook.sheets = {sheet};
    for (qint64 r = 0; r < rows; ++r)
        for (qint64 c = 0; c < cols; ++c)
            dto.cells.append({sheetId, r, c, inputAt(r, c), std::nullopt, std::nullopt, qint64(1)});
    return dto;
}

// Ten charts, four to a line, right of the data; each range spans the 1,000 rows and holds B.
QByteArray chartsJson()
{
    struct Kind {
        const char *type;
        const char *range;
        const char *legend;
    };
    static const Kind kinds[] = {
        {"column", "A1:C1000", "bottom"}, {"bar", "A1:B1000", "none"},     {"stackedColumn", "A1:D1000", "top"},
        {"line", "A1:E1000", "right"},    {"area", "A1:C1000", "bottom"},  {"scatter", "B1:C1000", "none"},
        {"combo", "A1:D1000", "bottom"},  {"pie", "A1:B1000", "right"},    {"doughnut", "A1:B1000", "none"},
        {"line", "A1:G1000", "bottom"},
    };
    QJsonArray list;
    int index = 0;
    for (const Kind &kind : kinds) {
        list.append(QJsonObject {
            {"id", QStringLiteral("c%1").arg(index)}, {"workbookId", "w1"}, {"sheetId", sheetId},
            {"type", kind.type}, {"title", QStringLiteral("Chart %1").arg(index + 1)}, {"range", kind.range},
            {"seriesIn", "columns"}, {"seriesNames", true}, {"categoryLabels", QString(kind.type) != "scatter"},
            {"legend", kind.legend}, {"xAxisTitle", ""}, {"yAxisTitle", ""}, {"palette", "default"},
            {"seriesColors", QJsonArray()}, {"dataLabels", false},
            {"anchor", QJsonObject {{"row", 0}, {"col", cols}}}, {"offsetX", 10 + (index % 4) * 310},
            {"offsetY", 10 + (index / 4) * 250}, {"width", 300}, {"height", 240},
        });
        ++index;
    }
    return QJsonDocument(QJsonObject {{"data", list}}).toJson(QJsonDocument::Compact);
}

// Answers the charts list; every other request (none is made while timing) with no data.
class Transport final : public HTTPTransport {
public:
    QCoro::Task<HTTPReply> send(HTTPRequest request) override
    {
        HTTPReply reply;
        reply.status = 200;
        reply.body = request.method == "GET" && request.url.path().endsWith(QStringLiteral("/charts"))
            ? chartsJson()
            : QByteArray(R"({"data":null})");
        co_return reply;
    }
};

// The bundled script with its entry points wrapped to count the calls per operation, which
// "bench.calls" answers.
QString countingScript()
{
    return Logic::shared().script()
        + QStringLiteral("\n;(() => { const inner = globalThis.IVRALogic; const counts = {};\n"
                         "const count = (name) => { counts[name] = (counts[name] || 0) + 1; };\n"
                         "globalThis.IVRALogic = {\n"
                         "  binary(name, bytes) { count(name); return inner.binary(name, bytes); },\n"
                         "  call(name, args) {\n"
                         "    if (name === 'bench.calls') return JSON.stringify(counts);\n"
                         "    count(name); return inner.call(name, args); } }; })();\n");
}

// FNV-1a, item by item.
class Checksum {
public:
    void add(const QByteArray &bytes)
    {
        for (const char byte : bytes) {
            m_hash ^= quint8(byte);
            m_hash *= 1099511628211ull;
        }
        m_hash ^= 0x1f;
        m_hash *= 1099511628211ull;
    }
    void add(const QString &text) { add(text.toUtf8()); }
    void add(const SheetChartData &data)
    {
        for (const QString &category : data.categories)
            add(category);
        for (const SheetChartData::Series &series : data.series) {
            add(series.name);
            for (const std::optional<double> &value : series.values)
                add(value ? QByteArray::number(*value, 'g', 17) : QByteArrayLiteral("-"));
        }
    }
    quint64 value() const { return m_hash; }

private:
    quint64 m_hash = 1469598103934665603ull;
};

// Counts the paint events of a widget and its children.
class Paints final : public QObject {
public:
    int grid = 0;
    int charts = 0;

    void reset() { grid = charts = 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++(qobject_cast<SheetChartView *>(watched) ? charts : grid);
        return false;
    }
};

// One workbook on its own engine host, shown in a grid, with or without its charts.
struct Side {
    explicit Side(bool withCharts)
        : logic(countingScript()), book(api, workbook(), logic, JSONValue(), &timers), charts(book), grid(book)
    {
        grid.setPalette(Theme::lightPalette());
        grid.resize(1920, 1080);
        grid.viewport()->installEventFilter(&paints);
        if (withCharts) {
            TestSupport::awaitTask(charts.load());
            if (charts.list().size() != 10)
                qFatal("the charts did not load");
            grid.chartLayer()->setStore(&charts);
            for (SheetChartView *view : grid.chartLayer()->views())
                view->installEventFilter(&paints);
        }
        grid.show();
        QApplication::processEvents();
    }

    // The edit, then the refreshed frame; wall and CPU time in ms.
    std::pair<double, double> edit(qint64 row, const QString &input)
    {
        const double cpu = TestSupport::threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        book.write({SheetEdit {row, 1, input, std::nullopt, std::nullopt}}, std::nullopt, true);
        grid.viewport()->repaint();
        return {double(timer.nsecsElapsed()) / 1e6, TestSupport::threadCpuMs() - cpu};
    }

    // The texts of the cells in view.
    quint64 shown()
    {
        Checksum sum;
        for (qint64 r = 0; r < 36; ++r)
            for (qint64 c = 0; c < cols; ++c)
                sum.add(grid.blocks().view(r, c).text);
        return sum.value();
    }

    // The chart's data as the engine's JSON operation gives it, apart from the path the store takes.
    SheetChartData jsonChartData(const SheetChart &chart)
    {
        const JSONValue source = JSONValue::Object {
            {QStringLiteral("range"), chart.range},
            {QStringLiteral("seriesIn"), chart.seriesIn},
            {QStringLiteral("seriesNames"), chart.seriesNames},
            {QStringLiteral("categoryLabels"), chart.categoryLabels},
        };
        return JSON::decode<SheetChartData>(logic.raw(QStringLiteral("book.chartData"), {sheetId, source}));
    }

    // The engine calls made so far, by operation.
    QJsonObject calls() { return QJsonDocument::fromJson(logic.raw(QStringLiteral("bench.calls"), {})).object(); }

    ManualTimers timers;
    APIClient api {QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")), std::make_shared<Transport>()};
    Paints paints;
    Logic logic;
    SheetWorkbook book;
    SheetChartStore charts;
    SheetGrid grid;
};

struct Figures {
    QList<double> wall;
    QList<double> cpu;
};

// Engine calls by operation, summed over the timed steps.
class Calls {
public:
    void add(const QJsonObject &before, const QJsonObject &after)
    {
        for (auto it = after.begin(); it != after.end(); ++it)
            m_made[it.key()] += it.value().toDouble() - before.value(it.key()).toDouble();
    }
    // "operation count" each divided by `per`; "none" without calls.
    QString text(int per) const
    {
        QStringList parts;
        for (auto it = m_made.begin(); it != m_made.end(); ++it)
            if (it.value() > 0)
                parts.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value() / per));
        parts.sort();
        return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
    }

private:
    QHash<QString, double> m_made;
};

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
    const auto option = [&arguments](const QString &name, int otherwise, int least) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? std::max(least, arguments.at(at + 1).toInt()) : otherwise;
    };
    const int edits = option(QStringLiteral("--edits"), 300, 1);
    const int warmUp = option(QStringLiteral("--warm-up"), 20, 0);
    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);

    Side plain(false);
    Side charted(true);
    const QList<SheetChart> charts = charted.charts.list();
    Figures without, with;
    Checksum gridPlain, gridCharted, viewsData, engineData;
    int gridPaints = 0, chartPaints = 0, plainGridPaints = 0, plainChartPaints = 0;
    Calls chartedCalls, plainCalls;
    for (int i = 0; i < warmUp + edits; ++i) {
        const qint64 row = 1 + (i * 37) % (rows - 1);
        const QString input = QString::number(60 + (i * 13) % 97);
        plain.paints.reset();
        charted.paints.reset();
        const QJsonObject plainBefore = plain.calls();
        const QJsonObject chartedBefore = charted.calls();
        const auto [plainWall, plainCpu] = plain.edit(row, input);
        const auto [chartedWall, chartedCpu] = charted.edit(row, input);
        plainCalls.add(plainBefore, plain.calls());
        chartedCalls.add(chartedBefore, charted.calls());
        QApplication::processEvents();
        if (i < warmUp)
            continue;
        without.wall.append(plainWall);
        without.cpu.append(plainCpu);
        with.wall.append(chartedWall);
        with.cpu.append(chartedCpu);
        gridPaints += charted.paints.grid;
        chartPaints += charted.paints.charts;
        plainGridPaints += plain.paints.grid;
        plainChartPaints += plain.paints.charts;
        gridPlain.add(QByteArray::number(plain.shown()));
        gridCharted.add(QByteArray::number(charted.shown()));
        // What each view holds, against the engine's JSON operation (on the twin's host).
        for (const SheetChart &chart : charts) {
            const SheetChartView *view = charted.grid.chartLayer()->view(chart.id);
            viewsData.add(view ? view->data() : SheetChartData());
            engineData.add(plain.jsonChartData(chart));
        }
    }

    // A refresh that changed nothing: the same frame again, and a new active cell.
    const QJsonObject idleBefore = charted.calls();
    Calls idleCalls;
    QElapsedTimer timer;
    timer.start();
    charted.grid.viewport()->repaint();
    charted.book.setAnchor({3, 2});
    charted.book.setRawActive({3, 2});
    charted.grid.viewport()->repaint();
    const double idleMs = double(timer.nsecsElapsed()) / 1e6;
    idleCalls.add(idleBefore, charted.calls());

    out << "A sheet of " << rows << " rows by " << cols << " columns, " << charts.size()
        << " charts over 1,000-row ranges in view, 1920 by 1080; " << edits << " edits after " << warmUp
        << " to warm up. Times in ms, edit to repainted frame:\n";
    out << qSetFieldWidth(22) << Qt::left << "" << qSetFieldWidth(10) << Qt::right << "p50" << "p99" << "max"
        << "cpu p50" << "cpu p99" << qSetFieldWidth(0) << "\n";
    const auto row = [&out](const char *name, const Figures &f) {
        out << qSetFieldWidth(22) << Qt::left << name << qSetFieldWidth(10) << Qt::right << percentile(f.wall, 0.5)
            << percentile(f.wall, 0.99) << percentile(f.wall, 1) << percentile(f.cpu, 0.5) << percentile(f.cpu, 0.99)
            << qSetFieldWidth(0) << "\n";
    };
    row("grid alone", without);
    row("grid with charts", with);
    out << "charts beyond the grid: p50 " << percentile(with.wall, 0.5) - percentile(without.wall, 0.5) << ", p99 "
        << percentile(with.wall, 0.99) - percentile(without.wall, 0.99) << " (cpu p50 "
        << percentile(with.cpu, 0.5) - percentile(without.cpu, 0.5) << ", p99 "
        << percentile(with.cpu, 0.99) - percentile(without.cpu, 0.99) << "); the aim is under 16.\n";
    out << "paints per edit: grid " << double(gridPaints) / edits << ", charts " << double(chartPaints) / edits
        << " (the twin without charts: grid " << double(plainGridPaints) / edits << ", charts "
        << double(plainChartPaints) / edits << ")\n";
    out << "engine calls per edit: with charts " << chartedCalls.text(warmUp + edits)
        << "; alone " << plainCalls.text(warmUp + edits) << "\n";
    out << "engine calls of two refreshes without a change (" << idleMs
        << " ms): " << idleCalls.text(1) << "\n";
    const bool gridsEqual = gridPlain.value() == gridCharted.value();
    const bool dataEqual = viewsData.value() == engineData.value();
    out << Qt::hex << "checksums: cells shown " << gridPlain.value() << " alone, " << gridCharted.value()
        << " with charts" << (gridsEqual ? "" : "  DIFFERENT") << "; chart data " << viewsData.value()
        << " in the views, " << engineData.value() << " from the engine" << (dataEqual ? "" : "  DIFFERENT")
        << Qt::dec << Qt::endl;
    return gridsEqual && dataEqual ? 0 : 1;
}

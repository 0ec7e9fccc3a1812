// The workbook store (SheetWorkbook) on a full sheet of 50,000 filled cells, a third of them
// formulas, against the engine's own work for the same steps: the whole workbook adopted from the
// GET reply (a fake transport answers it, so no network time counts), a paste of 20,000 cells,
// and one cell committed with its dependents read back. Each step runs several times after a
// warm-up on the store and on an engine host of its own fed the same calls, their arguments
// written beforehand (so the engine column is the engine's work alone); the run fails when a
// checksum over the cell values read back differs between the two.
//   cmake --build build-rel --target bench_sheetstore && build-rel/benchmarks/bench_sheetstore [--runs N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>
#include <functional>

#include "service/APIClient.h"
#include "service/JSON.h"
#include "service/Logic.h"
#include "sheets/SheetWorkbook.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/Wait.h"
#include "support/ThreadCpu.h"

namespace {

const QString sheetId = QStringLiteral("s1");
constexpr qint64 rows = 5000;
constexpr qint64 cols = 10;
constexpr qint64 pasteRows = 4000;
constexpr qint64 pasteCols = 5;
constexpr SheetPos committed {2500, 1};

// Column A labels, B to F numbers, G an average on every third row, H a product, I a row sum
// over H (and every hundredth row a subtotal of its block), J the running total of I.
QString inputAt(qint64 r, qint64 c)
{
    const QString n = QString::number(r + 1);
    switch (c) {
    case 0:
        return QStringLiteral("Item ") + n;
    case 6:
        if (r % 3 == 0)
            return QStringLiteral("=ROUND(AVERAGE(B%1:F%1),2)").arg(n);
        return QString::number((r * 3) % 50);
    case 7:
        return QStringLiteral("=B%1*C%1+D%1").arg(n);
    case 8:
        if (r % 100 == 99)
            return QStringLiteral("=SUM(H%1:H%2)").arg(r - 98).arg(n);
        return QStringLiteral("=H%1+SUM(D%1:G%1)").arg(n);
    case 9:
        return r == 0 ? QStringLiteral("=I1") : QStringLiteral("=J%1+I%2").arg(r).arg(n);
    default:
        return QString::number(double((r * 7 + c * 13) % 997) / 4);
    }
}

WorkbookDTO workbook(qint64 revision)
{
    WorkbookDTO dto;
    dto.workbook.id = QStringLiteral("w1");
    dto.workbook.name = QStringLiteral("Ledger");
    dto.workbook.owner = {QStringLiteral("u1"), QStringLiteral("Asha")};
    dto.workbook.access = QStringLiteral("owner");
    dto.workbook.sheetCount = 1;
    dto.workbook.updatedAt = QStringLiteral("2024-01-01T00:00:00Z");
    dto.workbook.revision = revision;
    SheetMeta sheet;
    sheet.id = sheetId;
    sheet.name = QStringLiteral("Ledger");
    dto.workbook.sheets = {sheet};
    dto.cells.reserve(rows * cols);
    for (qint64 r = 0; r < rows; ++r)
        for (qint64 c = 0; c < cols; ++c)
            dto.cells.append({sheetId, r, c, inputAt(r, c), std::nullopt, std::nullopt, qint64(1)});
    return dto;
}

// The pasted block: numbers, different in each variant, so that every paste changes every cell.
QList<QStringList> pasteRowsOf(int variant)
{
    QList<QStringList> block;
    for (qint64 r = 0; r < pasteRows; ++r) {
        QStringList line;
        for (qint64 c = 0; c < pasteCols; ++c)
            line.append(QString::number(double((r * 11 + c * 5 + variant * 17) % 991) / 2));
        block.append(line);
    }
    return block;
}

QString pasteText(const QList<QStringList> &block)
{
    QStringList lines;
    for (const QStringList &line : block)
        lines.append(line.join(u'\t'));
    return lines.join(u'\n');
}

// Wall time, and the CPU time of this thread: on a busy machine the second shows the work
// itself, without the waits for a core.
struct Time {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = TestSupport::threadCpuMs();
    }
    // The time since the start or the last lap; starts over.
    Time lap()
    {
        const Time time {double(m_wall.nsecsElapsed()) / 1e6, TestSupport::threadCpuMs() - m_cpu};
        restart();
        return time;
    }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

struct Figures {
    QList<Time> store;
    QList<Time> engine;
};

double median(const QList<Time> &times, double Time::*part)
{
    QList<double> values;
    for (const Time &time : times)
        values.append(time.*part);
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double minimum(const QList<Time> &times)
{
    double least = times.isEmpty() ? 0 : times.first().wall;
    for (const Time &time : times)
        least = std::min(least, time.wall);
    return least;
}

// FNV-1a over each value's JSON text and shown text.
quint64 checksum(const QList<SheetLogic::ReadValue> &values)
{
    quint64 hash = 1469598103934665603ull;
    const auto mix = [&hash](const QByteArray &bytes) {
        for (const char byte : bytes) {
            hash ^= quint8(byte);
            hash *= 1099511628211ull;
        }
        hash ^= 0x1f;
        hash *= 1099511628211ull;
    };
    for (const SheetLogic::ReadValue &value : values) {
        mix(value.value.serialized());
        mix(value.text.toUtf8());
    }
    return hash;
}

QList<SheetPos> everyCell()
{
    QList<SheetPos> positions;
    for (qint64 r = 0; r < rows; ++r)
        for (qint64 c = 0; c < cols; ++c)
            positions.append({r, c});
    return positions;
}

// The formulas that read the committed cell, directly or through others.
QList<SheetPos> dependents()
{
    QList<SheetPos> positions {{committed.r, 7}, {committed.r, 8}, {committed.r - committed.r % 100 + 99, 8}};
    for (qint64 r = committed.r; r < rows; ++r)
        positions.append({r, 9});
    return positions;
}

JSONValue pairsOf(const QList<SheetPos> &positions)
{
    JSONValue::Array pairs;
    pairs.reserve(positions.size());
    for (const SheetPos &pos : positions)
        pairs.append(JSONValue(JSONValue::Array {pos.r, pos.c}));
    return pairs;
}

// The store and, beside it, a host of its own that gets the engine calls the store makes.
struct Bench {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    Logic storeHost;
    Logic engineHost;
    SheetLogic engine {engineHost};
    WorkbookDTO dto = workbook(5);
    std::unique_ptr<SheetWorkbook> book;
    int runs = 7;
    QTextStream out {stdout};

    void compare(const char *step, const QList<SheetPos> &positions)
    {
        const quint64 ours = checksum(book->logic().read(sheetId, positions));
        const quint64 theirs = checksum(engine.read(sheetId, positions));
        out << "  checksum after " << step << " over " << positions.size() << " values: store "
            << Qt::hex << ours << ", engine " << theirs << Qt::dec << (ours == theirs ? "" : "  DIFFERENT") << "\n";
        out.flush();
        if (ours != theirs)
            qFatal("the store and the engine differ after %s", step);
    }

    void row(const char *name, const Figures &figures)
    {
        const double store = median(figures.store, &Time::wall);
        const double own = median(figures.engine, &Time::wall);
        out << qSetFieldWidth(34) << Qt::left << name << qSetFieldWidth(9) << Qt::right << store
            << minimum(figures.store) << median(figures.store, &Time::cpu) << own << minimum(figures.engine)
            << median(figures.engine, &Time::cpu) << store - own << qSetFieldWidth(0) << "\n";
    }

    Figures load();
    Figures paste();
    Figures commit();
};

Figures Bench::load()
{
    const QByteArray reply = QJsonDocument(JSON::write(dto).toObject()).toJson(QJsonDocument::Compact);
    transport->handler = [reply](const HTTPRequest &) { return FakeTransport::data(reply); };
    // The cells as the store hands them to the engine: one JSON text.
    JSONValue::Array cells;
    for (const SheetCellDTO &cell : std::as_const(dto.cells))
        cells.append(SheetLogic::cellJSON(cell.sheetId, cell.row, cell.col, cell.input, cell.format));
    const QString cellsText = QString::fromUtf8(JSONValue(cells).serialized());
    const QByteArray arguments =
        JSONValue(JSONValue::Array {SheetLogic::sheetsJSON(dto.workbook.sheets), cellsText, JSONValue()}).serialized();

    Figures figures;
    for (int run = -1; run < runs; ++run) {
        Stopwatch timer;
        if (!TestSupport::awaitTask(book->reload(QString())))
            qFatal("the reload failed");
        const Time store = timer.lap();
        timer.restart();
        engineHost.rawText(QStringLiteral("book.load"), arguments);
        const Time own = timer.lap();
        if (run >= 0) {
            figures.store.append(store);
            figures.engine.append(own);
        }
    }
    if (book->cells().size() != rows * cols)
        qFatal("the store holds %lld cells", qint64(book->cells().size()));
    compare("loading", everyCell());
    return figures;
}

Figures Bench::paste()
{
    const QList<QStringList> blocks[] = {pasteRowsOf(1), pasteRowsOf(2)};
    const QString texts[] = {pasteText(blocks[0]), pasteText(blocks[1])};
    // What the store hands the engine: the text to split, then the changed cells.
    QByteArray parses[2];
    QByteArray sets[2];
    for (int variant = 0; variant < 2; ++variant) {
        JSONValue::Array cells;
        for (qint64 r = 0; r < pasteRows; ++r)
            for (qint64 c = 0; c < pasteCols; ++c)
                cells.append(SheetLogic::cellJSON(sheetId, r, c + 1, blocks[variant][r][c], std::nullopt));
        parses[variant] = JSONValue(JSONValue::Array {texts[variant], QStringLiteral("\t")}).serialized();
        sets[variant] = JSONValue(JSONValue::Array {JSONValue(cells)}).serialized();
    }

    Figures figures;
    for (int run = -1; run < runs; ++run) {
        const int variant = (run + 1) % 2;
        book->setAnchor({0, 1});
        book->setRawActive({0, 1});
        const qsizetype before = book->undoStack().size();
        Stopwatch timer;
        book->paste(texts[variant]);
        const Time store = timer.lap();
        if (book->undoStack().size() != before + 1 || book->pending().isEmpty())
            qFatal("the paste wrote nothing");
        timer.restart();
        engineHost.rawText(QStringLiteral("sheetParseDelimited"), parses[variant]);
        engineHost.rawText(QStringLiteral("book.set"), sets[variant]);
        const Time own = timer.lap();
        if (run >= 0) {
            figures.store.append(store);
            figures.engine.append(own);
        }
    }
    compare("pasting", everyCell());
    return figures;
}

Figures Bench::commit()
{
    const QList<SheetPos> read = dependents();
    const QByteArray reading = JSONValue(JSONValue::Array {sheetId, pairsOf(read)}).serialized();
    Figures figures;
    for (int run = -1; run < runs; ++run) {
        const QString text = QString::number(100 + run);
        book->setAnchor(committed);
        book->setRawActive(committed);
        book->beginEditing(text, QStringLiteral("cell"));
        Stopwatch timer;
        book->commit(text, 1, 0);
        const QList<SheetLogic::ReadValue> values = book->logic().read(sheetId, read);
        const Time store = timer.lap();
        const quint64 ours = checksum(values);
        if (book->cell(sheetId, committed.r, committed.c).value_or(SheetCell()).input != text)
            qFatal("the commit wrote nothing");
        const JSONValue change = JSONValue::Array {SheetLogic::cellJSON(sheetId, committed.r, committed.c, text, std::nullopt)};
        const QByteArray setting = JSONValue(JSONValue::Array {change}).serialized();
        timer.restart();
        engineHost.rawText(QStringLiteral("book.set"), setting);
        engineHost.rawText(QStringLiteral("book.read"), reading);
        const Time own = timer.lap();
        if (ours != checksum(engine.read(sheetId, read)))
            qFatal("the dependents differ after commit %d", run);
        if (run >= 0) {
            figures.store.append(store);
            figures.engine.append(own);
        }
    }
    compare("committing", everyCell());
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench bench;
    const qsizetype at = app.arguments().indexOf(QStringLiteral("--runs"));
    if (at > 0 && at + 1 < app.arguments().size())
        bench.runs = std::max(1, app.arguments().at(at + 1).toInt());
    Stopwatch timer;
    bench.book = std::make_unique<SheetWorkbook>(bench.api, bench.dto, bench.storeHost, JSONValue(), &bench.timers);
    const auto formulas = std::count_if(bench.dto.cells.cbegin(), bench.dto.cells.cend(),
                                        [](const SheetCellDTO &cell) { return cell.input.startsWith(u'='); });
    bench.out << "A sheet of " << rows * cols << " filled cells, " << formulas << " of them formulas; the store built in " << timer.lap().wall << " ms. " << bench.runs
              << " runs after a warm-up, times in ms (cpu: the median of this thread's CPU time):\n";
    const Figures load = bench.load();
    const Figures paste = bench.paste();
    const Figures commit = bench.commit();

    QTextStream &out = bench.out;
    out << qSetFieldWidth(34) << Qt::left << "" << qSetFieldWidth(9) << Qt::right << "store" << "" << "" << "engine"
        << "" << "" << "store" << qSetFieldWidth(0) << "\n";
    out << qSetFieldWidth(34) << Qt::left << "" << qSetFieldWidth(9) << Qt::right << "median" << "min" << "cpu" << "median"
        << "min" << "cpu" << "over" << qSetFieldWidth(0) << "\n";
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    bench.row("load from the GET reply", load);
    bench.row("paste 20,000 cells", paste);
    const QByteArray commitName = "commit + read " + QByteArray::number(dependents().size()) + " dependents";
    bench.row(commitName.constData(), commit);
    return 0;
}

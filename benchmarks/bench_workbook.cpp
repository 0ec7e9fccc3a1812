// The workbook engine in JavaScriptCore through the program's own logic host, beside a reference
// engine under Node (installed on demand into benchmarks/workbook-reference/, never into the
// program). Two workbooks of 100,000 formulas (benchmarks/workbook_reference.mjs), one with exact
// lookups and one without: each loaded and calculated whole, then one input changed; every
// formula value afterwards is checked against the reference's by a checksum, and the run fails
// when they differ. Then a generated .xlsx file of about 10 MB is read the program's way
// (SheetLogic::readXlsx: a host of its own on a worker thread, the sheets back as data), twice,
// beside LibreOffice loading it twice in one headless office started beforehand, when installed.
//   cmake --build build --target bench_workbook && build/benchmarks/bench_workbook [--no-reference] [--xlsx-only]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "service/APIError.h"
#include "service/Logic.h"
#include "sheets/SheetLogic.h"

namespace {

// Runs a helper program to its end and answers its standard output. Its standard error goes
// straight to the terminal, so the output stays parseable JSON while the helper's own messages are
// still seen.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // The -1 lifts QProcess's default limit of 30 seconds, which a long calculation could pass. A
    // program that cannot start, a crash and a non-zero exit code each end the benchmark, so
    // callers get output from successful runs only.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s %s failed", qPrintable(program), qPrintable(arguments.join(u' ')));
    return process.readAllStandardOutput();
}

// The script's path goes before the arguments because Node takes the first plain argument as the
// script and hands the rest to it. readXlsx() names another script; the other callers use the
// default.
QByteArray node(const QStringList &arguments, const QString &script = QStringLiteral(IVRA_BENCH_DIR "/workbook_reference.mjs"))
{
    return run(QStringLiteral(IVRA_NODE), QStringList {script} + arguments);
}

// Dividing nanoseconds keeps the fraction that QElapsedTimer::elapsed() would drop: 2,500,000 ns
// gives 2.5.
double ms(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    // An unreadable status file gives 0, as does an absent key, so the memory figures fall to zero
    // while the timings still come out.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel writes lines such as "VmRSS:\t  204800 kB". With the key "VmRSS:", mid(7) skips
    // the key and the tab, trimming leaves "204800 kB", and the first word divided by 1024 gives
    // 200 MB.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Starts the peak (VmHWM) over from the present size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // The write reaches the kernel at the latest when the QFile is destroyed on return, so before
    // the caller starts its timer. If the file cannot be opened, the peak goes on covering earlier
    // work too.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The file is taken by value so that the coroutine owns the bytes while it is suspended. The other
// parameters are references, so the caller must keep them alive until the loop has been told to
// quit.
QCoro::Task<> readSheets(const SheetLogic &logic, QByteArray file, qsizetype &sheets, QEventLoop &loop)
{
    try {
        sheets = (co_await logic.readXlsx(std::move(file))).size();
    } catch (const APIError &error) {
        qFatal("xlsx: %s", qPrintable(error.message));
    }
    // The count is stored before this. quit() has no effect on a loop that is not yet running,
    // which is why readXlsx() looks at the count before it enters the loop.
    loop.quit();
}

// Loads one workbook, changes one input and answers every formula value afterwards as
// "book.read" gives them; prints the times.
QByteArray runBook(Logic &logic, const QString &book, const QString &folder, QTextStream &out, QJsonObject &times)
{
    // The book's name is part of the file name, so the two workbooks do not overwrite each other
    // in the shared folder. Writing and parsing the cells happens before the timer starts.
    const QString emitted = QStringLiteral("%1/cells-%2.json").arg(folder, book);
    node({QStringLiteral("--emit"), emitted, book});
    QFile file(emitted);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no cells");
    const QJsonObject workbook = QJsonDocument::fromJson(file.readAll()).object();
    const QString cells = workbook.value("cells").toString();
    JSONValue::Array formulas;
    // Each position is a pair of zero-based row and column, rebuilt as integers in the form
    // "book.read" takes. The list is used only for the last read, outside both timings.
    for (const QJsonValue &position : workbook.value("formulas").toArray())
        formulas.append(JSONValue(JSONValue::Array {qint64(position[0].toInteger()), qint64(position[1].toInteger())}));

    const JSONValue sheets = JSONValue::Array {JSONValue::Object {{QStringLiteral("id"), QStringLiteral("s1")},
                                                                  {QStringLiteral("name"), QStringLiteral("Sheet 1")}}};
    // Row 9999 and column 2, both counted from zero, are the cell C10000 named in the printed
    // line.
    const JSONValue probe = JSONValue::Array {JSONValue::Array {qint64(9999), qint64(2)}};
    // The probe asks for one cell, so the reply's first entry belongs to it and that entry's first
    // element is the value. Going through QVariant prints a number and a text alike.
    const auto read = [&] {
        return QJsonDocument::fromJson(logic.raw(QStringLiteral("book.read"), {QStringLiteral("s1"), probe}))
            .array().at(0).toArray().at(0).toVariant().toString();
    };
    QElapsedTimer timer;
    timer.start();
    logic.raw(QStringLiteral("book.load"), {sheets, cells, JSONValue()});
    // The read is inside the timed span, so any calculation the engine puts off until a value is
    // asked for counts towards the load.
    const QString before = read();
    const double load = ms(timer);

    // Row 4999 and column 0 are the cell A5000. The sheet id must be the "s1" given to
    // "book.load", and the input is passed as text.
    const JSONValue change = JSONValue::Array {JSONValue::Object {
        {QStringLiteral("sheetId"), QStringLiteral("s1")}, {QStringLiteral("row"), qint64(4999)},
        {QStringLiteral("col"), qint64(0)}, {QStringLiteral("input"), QStringLiteral("999")},
        {QStringLiteral("format"), JSONValue()}}};
    timer.restart();
    logic.raw(QStringLiteral("book.set"), {change});
    const QString after = read();
    const double recalc = ms(timer);
    out << "[" << book << "] JavaScriptCore, through the logic host: load and calculate " << load << " ms, one change "
        << recalc << " ms (C10000: " << before << " -> " << after << ")\n";
    out.flush();
    times = {{"load", load}, {"recalc", recalc}};
    // This read follows the change, so the values compared later are the recalculated ones and not
    // those of the first load.
    return logic.raw(QStringLiteral("book.read"), {QStringLiteral("s1"), JSONValue(formulas)});
}

void compareWithReference(const QString &book, const QString &valuesFile, const QJsonObject &ours, QTextStream &out)
{
    // The script gets the file of our values and answers both engines' checksums in one object,
    // together with its own timings. Output that is not a JSON object parses to an empty one and
    // is caught by the next check.
    const QJsonObject theirs = QJsonDocument::fromJson(node({QStringLiteral("--reference"), book, valuesFile})).object();
    if (theirs.isEmpty())
        qFatal("the reference engine gave no result");
    out << "[" << book << "] reference engine in Node: load and calculate " << theirs.value("load").toDouble()
        << " ms, one change " << theirs.value("recalc").toDouble() << " ms (C10000: "
        << theirs.value("before").toVariant().toString() << " -> " << theirs.value("after").toVariant().toString() << ")\n";
    // Above 1 means our engine took longer: 300 ms against 200 ms prints 1.5.
    out << "[" << book << "] ratio (ours / reference): load " << ours.value("load").toDouble() / theirs.value("load").toDouble()
        << ", one change " << ours.value("recalc").toDouble() / theirs.value("recalc").toDouble() << "\n";
    const QJsonObject mine = theirs.value("ours").toObject();
    const QJsonObject reference = theirs.value("theirs").toObject();
    out << "[" << book << "] checksum of all " << theirs.value("formulas").toInt() << " formula values: ours "
        << mine.value("checksum").toString() << " (" << mine.value("errors").toInt() << " errors), reference "
        << reference.value("checksum").toString() << " (" << reference.value("errors").toInt() << " errors)\n";
    // qFatal() aborts without flushing the stream, so the checksums must be written out before the
    // comparison that may end the run.
    out.flush();
    // Only the checksums decide; the error counts are printed for information.
    if (mine.value("checksum") != reference.value("checksum"))
        qFatal("the engines differ, first at %s", QJsonDocument(theirs.value("differing").toArray()).toJson().constData());
}

void readXlsx(const QString &folder, QTextStream &out)
{
    const QString xlsxFile = folder + QStringLiteral("/large.xlsx");
    node({QStringLiteral("--save"), xlsxFile}, QStringLiteral(IVRA_LOGIC_DIR "/bench/xlsx-read.mjs"));
    QFile xlsx(xlsxFile);
    if (!xlsx.open(QIODevice::ReadOnly))
        qFatal("no xlsx file");
    // The file is read into memory once, ahead of both rounds, so neither timing includes the
    // disk.
    const QByteArray bytes = xlsx.readAll();
    Logic logic;
    const SheetLogic sheets(logic);
    // Both rounds share one Logic and one SheetLogic, so the second shows what is gained from
    // whatever the first left in place.
    for (const char *round : {"cold", "warm"}) {
        // The present size is taken just before the peak is reset, so the difference printed below
        // belongs to this read: 100 MB before and a peak of 180 MB give 80 MB above.
        const double rss = statusMB("VmRSS:");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        // The -1 marks a read that has not finished, since a real count is never negative. Should
        // the coroutine end without suspending, the count is already set and the loop is skipped;
        // entering it then would wait for a quit() that had already passed.
        qsizetype count = -1;
        readSheets(sheets, bytes, count, loop);
        if (count < 0)
            loop.exec();
        out << "JavaScriptCore, SheetLogic::readXlsx (" << round << "): reading a " << double(bytes.size()) / (1024 * 1024)
            << " MB .xlsx file of " << count << " sheets " << ms(timer) << " ms, peak " << statusMB("VmHWM:") << " MB ("
            << statusMB("VmHWM:") - rss << " MB above the " << rss << " MB before)\n";
        out.flush();
    }
    QProcess office;
    office.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    office.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(IVRA_BENCH_DIR "/office_load.py"), xlsxFile});
    // Unlike run(), a failure here prints a line and returns, so the benchmark still succeeds on a
    // machine without LibreOffice.
    if (!office.waitForFinished(-1) || office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0) {
        out << "LibreOffice: not installed (or its Python bridge, python3-uno)\n";
        return;
    }
    const QJsonObject loads = QJsonDocument::fromJson(office.readAllStandardOutput()).object();
    out << "LibreOffice headless, loading it in an office started beforehand: first " << loads.value("first").toDouble()
        << " ms, second " << loads.value("second").toDouble() << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const bool reference = !app.arguments().contains(QStringLiteral("--no-reference"));
    const bool xlsxOnly = app.arguments().contains(QStringLiteral("--xlsx-only"));
    QTemporaryDir folder;

    // One host serves both workbooks in turn, so the second book is loaded into an engine that has
    // already run the first.
    Logic logic;
    for (const QString &book : {QStringLiteral("lookups"), QStringLiteral("plain")}) {
        if (xlsxOnly)
            break;
        QJsonObject times;
        const QByteArray values = runBook(logic, book, folder.path(), out, times);
        // Without the reference the times are still printed, but no values are checked.
        if (!reference)
            continue;
        const QString valuesFile = folder.filePath(QStringLiteral("values-%1.json").arg(book));
        QFile file(valuesFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(values) != values.size())
            qFatal("cannot write the values");
        // Closing flushes the values to disk; Node opens the same path next and could otherwise
        // read a shortened file.
        file.close();
        compareWithReference(book, valuesFile, times, out);
    }
    readXlsx(folder.path(), out);
    return 0;
}

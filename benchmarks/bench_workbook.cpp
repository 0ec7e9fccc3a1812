// The workbook engine in JavaScriptCore through the program's own logic host: a workbook of
// 100,000 formulas (benchmarks/workbook_reference.mjs) loaded and calculated whole, then one input
// changed and a value that depends on it read back; beside the same workbook in a reference engine
// under Node (installed on demand into benchmarks/workbook-reference/, never into the program).
// Also reads a generated .xlsx file of about 10 MB through the host ("xlsx.read", "xlsx.result"),
// beside LibreOffice opening it when `soffice` is installed.
//   cmake --build build --target bench_workbook && build/benchmarks/bench_workbook [--no-reference]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "service/Logic.h"

namespace {

QByteArray node(const QStringList &arguments, const QString &script = QStringLiteral(IVRA_BENCH_DIR "/workbook_reference.mjs"))
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(IVRA_NODE), QStringList {script} + arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("node %s failed", qPrintable(arguments.join(u' ')));
    return process.readAllStandardOutput();
}

double ms(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const bool reference = !app.arguments().contains(QStringLiteral("--no-reference"));

    QTemporaryDir folder;
    const QString cellsFile = folder.filePath(QStringLiteral("cells.json"));
    node({QStringLiteral("--emit"), cellsFile});
    QFile file(cellsFile);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no cells");
    const QString cells = QString::fromUtf8(file.readAll());

    Logic logic;
    const JSONValue sheets = JSONValue::Array {JSONValue::Object {{QStringLiteral("id"), QStringLiteral("s1")},
                                                                  {QStringLiteral("name"), QStringLiteral("Sheet 1")}}};
    const JSONValue probe = JSONValue::Array {JSONValue::Array {qint64(9999), qint64(2)}};
    const auto read = [&] {
        return QJsonDocument::fromJson(logic.raw(QStringLiteral("book.read"), {QStringLiteral("s1"), probe}))
            .array()
            .at(0)
            .toArray()
            .at(0)
            .toVariant()
            .toString();
    };

    QElapsedTimer timer;
    timer.start();
    logic.raw(QStringLiteral("book.load"), {sheets, cells, JSONValue()});
    const QString before = read();
    const double load = ms(timer);

    const JSONValue change = JSONValue::Array {JSONValue::Object {
        {QStringLiteral("sheetId"), QStringLiteral("s1")}, {QStringLiteral("row"), qint64(4999)},
        {QStringLiteral("col"), qint64(0)}, {QStringLiteral("input"), QStringLiteral("999")},
        {QStringLiteral("format"), JSONValue()}}};
    timer.restart();
    logic.raw(QStringLiteral("book.set"), {change});
    const QString after = read();
    const double recalc = ms(timer);

    out << "JavaScriptCore, through the logic host: load and calculate " << load << " ms, one change "
        << recalc << " ms (C10000: " << before << " -> " << after << ")\n";

    const QString xlsxFile = folder.filePath(QStringLiteral("large.xlsx"));
    node({QStringLiteral("--save"), xlsxFile}, QStringLiteral(IVRA_LOGIC_DIR "/bench/xlsx-read.mjs"));
    QFile xlsx(xlsxFile);
    if (!xlsx.open(QIODevice::ReadOnly))
        qFatal("no xlsx file");
    const QByteArray bytes = xlsx.readAll();
    timer.restart();
    logic.raw(QStringLiteral("xlsx.read"), {QString::fromLatin1(bytes.toBase64())});
    const QByteArray sheetsRead = logic.raw(QStringLiteral("xlsx.result"), {});
    out << "JavaScriptCore, through the logic host: reading a " << double(bytes.size()) / (1024 * 1024)
        << " MB .xlsx file " << ms(timer) << " ms (" << sheetsRead.size() / (1024 * 1024) << " MB of rows)\n";
    out.flush();
    QProcess office;
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("office"));
    office.start(QStringLiteral("soffice"), {QStringLiteral("--headless"), profile, QStringLiteral("--version")});
    if (office.waitForFinished(-1) && office.exitStatus() == QProcess::NormalExit && office.exitCode() == 0) {
        timer.restart();
        office.start(QStringLiteral("soffice"), {QStringLiteral("--headless"), profile, QStringLiteral("--convert-to"),
                                                 // every sheet, as the engine reads every sheet
                                                 QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                                                                "false,false,false,-1"),
                                                 QStringLiteral("--outdir"), folder.path(), xlsxFile});
        office.waitForFinished(-1);
        out << "LibreOffice headless, opening it and writing every sheet as CSV (start-up included): " << ms(timer) << " ms\n";
    } else {
        out << "LibreOffice: not installed\n";
    }
    if (!reference)
        return 0;
    out.flush();
    const QJsonObject theirs = QJsonDocument::fromJson(node({QStringLiteral("--reference")})).object();
    out << "reference engine in Node: load and calculate " << theirs.value("load").toDouble() << " ms, one change "
        << theirs.value("recalc").toDouble() << " ms (C10000: " << theirs.value("before").toVariant().toString()
        << " -> " << theirs.value("after").toVariant().toString() << ")\n";
    out << "ratio (ours / reference): load " << load / theirs.value("load").toDouble() << ", one change "
        << recalc / theirs.value("recalc").toDouble() << "\n";
    return 0;
}

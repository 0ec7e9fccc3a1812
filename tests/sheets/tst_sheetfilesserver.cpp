// The CSV and XLSX panel against the stand-in server: a sheet with values and a formula goes out
// as an .xlsx file written by the engine, comes back in as a new sheet with the same values, and
// the server keeps them.
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/Logic.h"
#include "service/SheetsRequests.h"
#include "service/URLSessionTransport.h"
#include "sheets/SheetFilesPanel.h"
#include "sheets/SheetWorkbook.h"
#include "support/DevServer.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/SuiteFiles.h"

using TestSupport::awaitTask;

namespace {

constexpr int filesWait = 30000;  // ms; generous for a loaded machine

// Collects the filled cells of one sheet by position, with row and column counted from 0: the cell
// B2 gets the key "1:1". Cells with an empty input are left out, so one that has only a format
// makes no difference. The map is sorted, so the order of the hash does not matter.
QMap<QString, QString> filesInputsOn(const QHash<CellKey, SheetCell> &cells, const QString &sheetId)
{
    QMap<QString, QString> inputs;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (it.key().sheet == sheetId && !it->input.isEmpty())
            inputs.insert(QStringLiteral("%1:%2").arg(it.key().row).arg(it.key().col), it->input);
    return inputs;
}

// Gives the same keys for a workbook as the server sends it, so that one expected map serves both
// the client's cells and the stored ones.
QMap<QString, QString> filesInputsOn(const WorkbookDTO &workbook, const QString &sheetId)
{
    QMap<QString, QString> inputs;
    for (const SheetCellDTO &cell : workbook.cells)
        if (cell.sheetId == sheetId && !cell.input.isEmpty())
            inputs.insert(QStringLiteral("%1:%2").arg(cell.row).arg(cell.col), cell.input);
    return inputs;
}

// The file dialogs as they were, put back when the test ends.
struct FilesKeptDialogs {
    // Read when the object is made, so it has to be declared before the test sets its own dialogs.
    SuiteFiles::Dialogs before = SuiteFiles::dialogs();
    ~FilesKeptDialogs() { SuiteFiles::setDialogs(before); }
};

} // namespace

class TestSheetFilesServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One server runs for the whole class. If it does not start, its own output becomes the
    // failure text.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase() { m_server.stop(); }

    void anXlsxFileComesBackAsANewSheet()
    {
        auto transport = std::make_shared<URLSessionTransport>();
        APIClient api(m_server.apiUrl(), transport);
        const JSONValue credentials = JSONValue::Object {{"email", QStringLiteral("ada@example.com")},
                                                         {"password", QStringLiteral("demo-pass-1")}};
        // The login comes first because its tokens go with the requests that follow; creating the
        // workbook already needs them.
        api.use(awaitTask(api.post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                QStringLiteral("org-demo"));
        const WorkbookDTO made =
            awaitTask(call<WorkbookDTO>(api, SheetsRequests::createWorkbook(QStringLiteral("Round trip"))));
        const QString id = made.workbook.id;
        Logic logic(Logic::shared().script());
        ManualTimers timers;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("round.xlsx"));
        // Declared after `file`, so it is destroyed before it: the dialogs that refer to the path
        // are replaced while the path still exists.
        const FilesKeptDialogs kept;
        SuiteFiles::Dialogs answered;
        // Both dialogs answer with the same path, so the import reads exactly the file that the
        // download wrote.
        answered.chooseSaveLocation = [&file](QWidget *, const QString &) { return std::optional<QString>(file); };
        answered.chooseFileToOpen = [&file](QWidget *, const QStringList &) { return std::optional<QString>(file); };
        SuiteFiles::setDialogs(answered);
        {
            // The inner block ends the panel and then the workbook while the API client, the logic
            // and the timers that the workbook was given still exist.
            SheetWorkbook book(api, made, logic, JSONValue(), &timers);
            const QString first = book.sheet().id;
            // Covers text, a decimal, a whole number, a formula and a truth value, so that each
            // kind makes the trip through the file.
            book.write({{0, 0, QStringLiteral("Tea"), std::nullopt, std::nullopt},
                        {0, 1, QStringLiteral("2.5"), std::nullopt, std::nullopt},
                        {1, 0, QStringLiteral("7"), std::nullopt, std::nullopt},
                        {1, 1, QStringLiteral("=A2*6"), std::nullopt, std::nullopt},
                        {2, 0, QStringLiteral("TRUE"), std::nullopt, std::nullopt}},
                       std::nullopt, true);
            SheetFilesPanel panel(book);
            // The download saves the typed cells first.
            panel.findChild<QPushButton *>(QStringLiteral("downloadXlsx"))->click();
            QVERIFY(QTest::qWaitFor([&] { return QFile::exists(file); }, filesWait));
            QCOMPARE(panel.xlsxProblem(), std::nullopt);
            QVERIFY(book.pending().isEmpty());

            panel.findChild<QPushButton *>(QStringLiteral("importXlsx"))->click();
            // Being no longer busy is not enough: requests may still be under way, and the stored
            // workbook is read further down.
            QVERIFY(QTest::qWaitFor([&] { return !panel.busy() && transport->running() == 0; }, filesWait));
            QCOMPARE(panel.xlsxProblem(), std::nullopt);
            QCOMPARE(panel.xlsxMessage(), QStringLiteral("Added 1 sheet with 5 filled cells."));
            QCOMPARE(book.meta().sheets.size(), 2);
            const QString added = book.meta().sheets.last().id;
            // The formula arrives as its value, 7 * 6 = 42, not as "=A2*6".
            const QMap<QString, QString> expected {
                {"0:0", "Tea"}, {"0:1", "2.5"}, {"1:0", "7"}, {"1:1", "42"}, {"2:0", "TRUE"}};
            QCOMPARE(filesInputsOn(book.cells(), added), expected);
            // The import adds a sheet and leaves the first one alone, where the formula is still a
            // formula.
            QCOMPARE(filesInputsOn(book.cells(), first).value(QStringLiteral("1:1")), QStringLiteral("=A2*6"));

            // The workbook is fetched again, so this compares what the server kept and not what
            // the client holds.
            const WorkbookDTO stored = awaitTask(call<WorkbookDTO>(api, SheetsRequests::workbook(id)));
            QCOMPARE(filesInputsOn(stored, added), expected);
        }
        // The workbook is gone by now, and what it still had under way is given time to end before
        // the client and the transport go.
        QVERIFY(QTest::qWaitFor([&] { return transport->running() == 0; }, filesWait));
    }

private:
    DevServer m_server;
};

IVRA_TEST(TestSheetFilesServer)
#include "tst_sheetfilesserver.moc"

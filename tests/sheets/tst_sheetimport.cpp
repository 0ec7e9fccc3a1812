/*
 * Runs the workbook's XLSX import against a scripted engine and a fake server. A test builds a
 * WorkbookRig, serves it with a SheetsServer before importing, and passes bytes that are JSON,
 * which the scripted engine turns into sheets. Results are read in three ways: the text importOf
 * returns, the POST bodies the rig recorded, and the cells then held by the workbook. The cell
 * lookups count on the first added sheet getting the id n1.
 */
#include <QLocale>
#include <QTest>

#include "SheetsServer.h"
#include "service/APIError.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using TestSupport::awaitTask;

namespace {

// A file the scripted engine reads as these sheets.
QByteArray importFile(const QJsonArray &sheets)
{
    return QJsonDocument(QJsonObject {{"sheets", sheets}}).toJson(QJsonDocument::Compact);
}

// Rows as a list: braces around a single QJsonArray would copy it rather than nest it.
QJsonObject importSheet(const QString &name, const QList<QJsonArray> &rows)
{
    QJsonArray nested;
    for (const QJsonArray &row : rows)
        nested.append(row);
    return {{"name", name}, {"rows", nested}};
}

// The import's summary, or the message it threw.
QString importOf(WorkbookRig &rig, const QByteArray &bytes)
{
    // Both outcomes become one text, so a test compares them with a single QCOMPARE; the prefix
    // keeps a thrown message from passing for a summary. Other exception types go through to the
    // caller.
    try {
        return awaitTask(rig.book->importXlsx(bytes));
    } catch (const APIError &error) {
        return QStringLiteral("error: ") + error.message;
    }
}

QStringList importedNames(const WorkbookRig &rig)
{
    QStringList names;
    for (const HTTPRequest &request : rig.sent("POST", "/sheets/workbooks/w1/sheets"))
        names.append(JSON::parse(*request.body).toObject().value("name").toString());
    return names;
}

} // namespace

// The XLSX import: sheet names, values, limits and the summary.
class TestSheetImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected summaries group thousands with commas, as in 50,003, so the default locale is
    // pinned rather than taken from the machine.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void names_data()
    {
        QTest::addColumn<QStringList>("file");
        // The names the server is sent, in file order. In the clash row “budget” meets Budget
        // whatever the case and becomes “budget (2)”; “Budget” then finds both of these taken and
        // gets the 3.
        QTest::addColumn<QStringList>("added");
        // The workbook has Budget and Lists.
        QTest::newRow("clash") << QStringList {"budget", "Budget"} << QStringList {"budget (2)", "Budget (3)"};
        QTest::newRow("forbidden characters") << QStringList {"'Q1/Q2'"} << QStringList {"Q1 Q2"};
        QTest::newRow("nothing left") << QStringList {"'[]:*?/\\'"} << QStringList {"Imported"};
        // Trimmed first, then cut to 26 characters. Cutting first would spend one of them on the
        // leading space and end in “th”.
        QTest::newRow("long") << QStringList {" A very long sheet name that goes on "}
                              << QStringList {"A very long sheet name tha"};
        // Both names cut to the same 26 characters. The suffix is added after the cut, so it stays
        // whole: 26 + 4 = 30.
        QTest::newRow("suffix after the cut") << QStringList {"Lists and more lists and more", "Lists and more lists and mo"}
                                              << QStringList {"Lists and more lists and m", "Lists and more lists and m (2)"};
    }
    void names()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, added);
        WorkbookRig rig(workbook(), scriptedEngine());
        SheetsServer server;
        server.serve(rig);
        QJsonArray sheets;
        for (const QString &name : file)
            sheets.append(importSheet(name, {QJsonArray {"x"}}));
        importOf(rig, importFile(sheets));
        QCOMPARE(importedNames(rig), added);
    }

    // Ten cells count as filled: seven in row 0 (null and the empty text do not count), one at the
    // last column of row 1, the cut text in row 2, and the one in row 9999. Column 200 and row
    // 10000 lie just outside the grid and are dropped.
    void valuesBecomeInputs()
    {
        WorkbookRig rig(workbook(), scriptedEngine());
        SheetsServer server;
        server.serve(rig);
        QList<QJsonArray> rows {QJsonArray {"=SUM(A1:A3)", 42.0, 0.5, true, false, QJsonValue(), "", "'q", "plain"}};
        QJsonArray wide;
        for (int col = 0; col <= 200; ++col)
            wide.append(col == 199 || col == 200 ? QJsonValue("edge") : QJsonValue());
        rows.append(wide);
        for (int row = 2; row <= 10000; ++row)
            rows.append(row == 9999 || row == 10000 ? QJsonArray {"last"} : QJsonArray {});
        // Replaces an empty row, so the row numbers stay as they are; 5,001 characters is one more
        // than a cell keeps.
        rows[2] = QJsonArray {QString(5001, u'x')};

        const QString summary = importOf(rig, importFile({importSheet("Data", rows)}));
        QCOMPARE(summary, QStringLiteral("Added 1 sheet with 10 filled cells."));
        const QString id = QStringLiteral("n1");
        // A missing cell reads as an empty input here, so absence is checked on the cell itself
        // further down.
        const auto input = [&](qint64 row, qint64 col) { return rig.book->cell(id, row, col).value_or(SheetCell()).input; };
        QCOMPARE(input(0, 0), QStringLiteral("'=SUM(A1:A3)"));
        QCOMPARE(input(0, 1), QStringLiteral("42"));
        QCOMPARE(input(0, 2), QStringLiteral("0.5"));
        QCOMPARE(input(0, 3), QStringLiteral("TRUE"));
        QCOMPARE(input(0, 4), QStringLiteral("FALSE"));
        // Text that already starts with an apostrophe gets a second one, so that its own is kept.
        QCOMPARE(input(0, 7), QStringLiteral("''q"));
        QCOMPARE(input(1, 199), QStringLiteral("edge"));
        QCOMPARE(input(2, 0).size(), 5000);
        QCOMPARE(input(9999, 0), QStringLiteral("last"));
        QVERIFY(!rig.book->cell(id, 10000, 0) && !rig.book->cell(id, 1, 200) && !rig.book->cell(id, 0, 5));
        // Saved before the summary; not undoable.
        QVERIFY(rig.book->pending().isEmpty());
        QVERIFY(rig.book->undoStack().isEmpty());
    }

    // A sheet past the filled-cell limits is reported and not made; the count is what was written.
    void limitsAndSummary_data()
    {
        QTest::addColumn<int>("filledRows");  // rows of 200 filled cells the workbook holds already
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("added");
        const QString past = QStringLiteral(" Not added, past the limit of 50,000 filled cells per sheet and 100,000 per "
                                            "workbook: %1.");
        const auto filled = [](const char *name, int rows) {
            return QJsonObject {{"name", name}, {"fill", QJsonArray {rows, 200, 1}}};
        };
        const QJsonObject small = importSheet("Small", {QJsonArray {1, 2}, QJsonArray {"a"}});
        // Big would have 251 × 200 = 50,200 cells and is left out; Full has exactly 50,000 and is
        // allowed. The import goes on after a refused sheet, giving 3 + 50,000 = 50,003.
        QTest::newRow("sheet limit") << 0 << importFile({filled("Big", 251), small, filled("Full", 250)})
                                     << QStringLiteral("Added 2 sheets with 50,003 filled cells.") + past.arg("Big")
                                     << QStringList {"Small", "Full"};
        // 60,000 cells held and 40,200 more stay within the sheet limit but not the workbook's.
        QTest::newRow("workbook limit") << 300 << importFile({filled("Wide", 201), small})
                                        << QStringLiteral("Added 1 sheet with 3 filled cells.") + past.arg("Wide")
                                        << QStringList {"Small"};
        QTest::newRow("no sheets") << 0 << importFile({}) << QStringLiteral("Added 0 sheets with 0 filled cells.")
                                   << QStringList();
    }
    void limitsAndSummary()
    {
        QFETCH(int, filledRows);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, summary);
        QFETCH(QStringList, added);
        QList<SheetCellDTO> held;
        for (int row = 0; row < filledRows; ++row)
            for (int col = 0; col < 200; ++col)
                held.append(cellDTO(s1, row, col, "1"));
        WorkbookRig rig(workbook(held), scriptedEngine());
        SheetsServer server;
        server.serve(rig);
        QCOMPARE(importOf(rig, bytes), summary);
        QCOMPARE(importedNames(rig), added);
        QVERIFY(rig.book->pending().isEmpty());
    }

    void failures()
    {
        WorkbookRig rig(workbook(), scriptedEngine());
        SheetsServer server;
        server.serve(rig);
        // One byte over the limit is refused for its size, before the content matters.
        QCOMPARE(importOf(rig, QByteArray(SheetWorkbook::importLimit + 1, '{')), QStringLiteral("error: Files can be at most 20 MB"));
        // Exactly the limit reaches the engine, which cannot read it.
        QCOMPARE(importOf(rig, QByteArray(SheetWorkbook::importLimit, 'P')),
                 QStringLiteral("error: This file could not be read as an .xlsx spreadsheet"));
        QVERIFY(rig.transport->requests.isEmpty());

        // The first sheet stays with its cells when the second cannot be added.
        server.refuse = [](const HTTPRequest &request) {
            // Matches by the name in the body, so the requests for First pass.
            return request.method == "POST" && request.body && request.body->contains("Second");
        };
        const QByteArray two = importFile({importSheet("First", {QJsonArray {"a"}}), importSheet("Second", {QJsonArray {"b"}})});
        QCOMPARE(importOf(rig, two), QStringLiteral("error: Could not add the sheet Second."));
        QCOMPARE(rig.book->cell(QStringLiteral("n1"), 0, 0)->input, QStringLiteral("a"));

        server.refuse = [](const HTTPRequest &) { return false; };
        server.offlineSaves = true;
        QCOMPARE(importOf(rig, importFile({importSheet("Third", {QJsonArray {"c"}})})),
                 QStringLiteral("error: The imported cells could not all be saved."));
        // Cells that could not be saved stay pending instead of being lost.
        QVERIFY(!rig.book->pending().isEmpty());
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file.
IVRA_TEST(TestSheetImport)
#include "tst_sheetimport.moc"

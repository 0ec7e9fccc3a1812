/*
 * Runs SheetLogic calls through the shared logic script and compares the answers with values
 * worked out by hand from tiny workbooks. Each test builds its own SheetLogic, so cells loaded in
 * one do not reach the next; queries about cells need load first, while the formula, text and
 * merge helpers take their input as arguments. A call that falls back writes a line of output, so
 * the tests wrap calls in capturedOutput and compare the text: an exact message where a failure is
 * wanted, nothing where the engine itself must have answered.
 */
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <functional>

#include "CapturedOutput.h"
#include "service/APIError.h"
#include "service/Logic.h"
#include "sheets/SheetLogic.h"
#include "sheets/SheetPatch.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

using SheetTests::capturedOutput;

// Budget: a small table with a header row; Lists: the items of a list validation.
void loadTable(SheetLogic &logic)
{
    SheetMeta budget;
    budget.id = "s1";
    budget.name = "Budget";
    SheetMeta lists;
    lists.id = "s2";
    lists.name = "Lists";
    const QList<QStringList> rows {{"Name", "Qty", "Pick"}, {"apple", "3", "x"}, {"pear", "1", "y"}, {"fig", "2", "x"}};
    QList<SheetCellDTO> cells;
    // Positions count from zero, so "pear" at row 2, column 0 is A3, and its quantity 1 is B3.
    // Later expectations rest on these positions.
    for (qint64 r = 0; r < rows.size(); ++r)
        for (qint64 c = 0; c < rows[r].size(); ++c)
            cells.append({"s1", r, c, rows[r][c], {}, {}, {}});
    cells.append({"s2", 0, 0, "red", {}, {}, {}});
    cells.append({"s2", 1, 0, "blue", {}, {}, {}});
    logic.load({budget, lists}, cells, JSONValue());
}

// Ids and names match those of loadTable, so the sheets passed to xlsx refer to the cells already
// loaded. The merge lies in row 5, below the last data row, and covers no cell of the table.
QList<SheetMeta> tableSheets()
{
    SheetMeta budget;
    budget.id = "s1";
    budget.name = "Budget";
    budget.merges = {{5, 0, 5, 1}};
    budget.frozenRows = 1;
    SheetMeta lists;
    lists.id = "s2";
    lists.name = "Lists";
    return {budget, lists};
}

} // namespace

// SheetLogic against the bundled logic script.
class TestSheetEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theBundleAnswers()
    {
        // The arguments come back as one JSON array in raw bytes, so even an added space would
        // fail the comparison.
        QCOMPARE(Logic::shared().raw("ping", {"sheet", 1}), QByteArray(R"(["sheet",1])"));
    }

    void failuresFallBack()
    {
        SheetLogic logic(Logic::shared());
        // An axis that JSON cannot carry fails before the script and falls back.
        SheetLogic::Ticks ticks;
        const QByteArray output = capturedOutput([&] { ticks = logic.chartTicks(NAN, 1, 5); });
        QCOMPARE(ticks, (SheetLogic::Ticks {0, 1, {0, 1}}));
        QCOMPARE(output, QByteArray("sheet logic sheetChartTicks: a number that is not finite cannot be written as JSON\n"));

        // Bytes that are no XLSX file are refused as the client's own error.
        try {
            // The exception has to leave through capturedOutput to reach the catch below; if
            // nothing is thrown, the next line fails the test.
            capturedOutput([&] { TestSupport::awaitTask(logic.readXlsx("not a spreadsheet")); });
            QFAIL("read");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 0);
            QCOMPARE(error.code, QStringLiteral("CLIENT"));
            QVERIFY(!error.message.isEmpty());
        }

        // A sheet the engine does not hold shows nothing.
        capturedOutput([&] {
            QCOMPARE(logic.extent("no-such-sheet"), (SheetLogic::Extent {0, 0}));
            // The loop accepts an empty answer as well as blank entries; only a value with text
            // fails.
            for (const SheetLogic::ReadValue &value : logic.read("no-such-sheet", {{0, 0}}))
                QCOMPARE(value.text, QString());
            const auto views = logic.view("no-such-sheet", {0, 31}, {0, 31}, {}, {});
            for (const SheetCellView &view : views)
                QCOMPARE(view.text, QString());
        });
    }

    void loadsAndReadsBack()
    {
        SheetLogic logic(Logic::shared());
        SheetMeta sheet;
        sheet.id = "s1";
        sheet.name = "Budget";
        logic.load({sheet}, {{"s1", 0, 0, "2", {}, {}, {}}, {"s1", 1, 0, "=A1*3", {}, {}, {}}, {"s1", 0, 1, "hello", {}, {}, {}}},
                   JSONValue());
        const QList<SheetLogic::ReadValue> values = logic.read("s1", {{0, 0}, {1, 0}, {0, 1}});
        QCOMPARE(values.size(), 3);
        // The number may arrive as an integer or as a double, and either form of 6 is accepted.
        QVERIFY(values[1].value == JSONValue(6) || values[1].value == JSONValue::fromDouble(6));
        QCOMPARE(values[1].text, QStringLiteral("6"));
        QVERIFY(values[2].value == JSONValue("hello"));
        // The extent holds counts, not last indexes: cells in rows 0 and 1 and columns 0 and 1
        // give 2 by 2.
        QCOMPARE(logic.extent("s1"), (SheetLogic::Extent {2, 2}));
        const auto views = logic.view("s1", {0, 31}, {0, 31}, {}, {});
        QCOMPARE(views.value({1, 0}).text, QStringLiteral("6"));
        QCOMPARE(views.value({1, 0}).kind, QStringLiteral("n"));
        QCOMPARE(views.value({0, 1}).kind, QStringLiteral("s"));

        // Keeping in step: a changed cell recalculates its dependants.
        logic.setCells({{"s1", 0, 0, "5", {}, {}}});
        // Only A1 was sent again, so 15 can come only from recalculating =A1*3 with the new 5.
        QCOMPARE(logic.read("s1", {{1, 0}}).value(0).text, QStringLiteral("15"));
    }

    // What the bridge sends is what the engine reads: each query on a loaded workbook answers
    // from the cells, not with its fallback.
    void queriesReachTheEngine()
    {
        SheetLogic logic(Logic::shared());
        loadTable(logic);
        QByteArray output = capturedOutput([&] {
            // The first rule covers C2:C10 and takes its items from the other sheet; the second
            // covers B2:B10 and wants a number above 1.5.
            const QList<SheetValidation> validations {
                {{1, 2, 9, 2}, {"listRange", {}, QStringLiteral("Lists!A1:A5"), {}, {}, {}}, false, {}},
                {{1, 1, 9, 1}, {"number", {}, {}, QStringLiteral("gt"), 1.5, {}}, true, {}},
            };
            SheetConditionalRule over;
            over.kind = "cell";
            over.op = "gt";
            over.a = "2";
            over.style = SheetConditionalStyle {};
            over.style->bold = true;
            // The rule covers B2:B4 and asks for more than 2: the 3 in B2 turns bold, while the 2
            // in B4 is equal, not greater, and gets no style.
            const QList<SheetConditionalFormat> rules {{{1, 1, 3, 1}, over}};
            const auto views = logic.view("s1", {0, 31}, {0, 31}, rules, validations);
            QCOMPARE(views.value({1, 1}).rule.value_or(SheetConditionalStyle {}).bold, true);
            QVERIFY(!views.value({3, 1}).rule);
            QVERIFY(views.value({2, 1}).invalid);   // 1 is not above 1.5
            QVERIFY(!views.value({1, 1}).invalid);
            QVERIFY(views.value({1, 2}).list);
            QVERIFY(views.value({1, 2}).invalid);   // "x" is not in Lists!A1:A5

            // There is one entry per validation, in the order given. The empty cells A3:A5 add no
            // items, and the number rule yields an empty list.
            QCOMPARE(logic.lists("s1", validations), (QList<QStringList> {{"red", "blue"}, {}}));

            // The criterion names the values to hide, not those to keep: "y" in column 2 occurs
            // only in row 2, so that row goes. The hidden value is still offered by filterValues.
            const SheetFilter filter {{0, 0, 3, 2}, SheetMap<SheetCriterion> {{"2", SheetCriterion {QStringList {"y"}, {}}}}};
            QCOMPARE(logic.filterHidden("s1", filter), QList<qint64> {2});
            QCOMPARE(logic.filterValues("s1", filter, 2), (QStringList {"x", "y"}));
            // The true flag sorts descending: quantities 3, 1, 2 in rows 1, 2, 3 give the order 1,
            // 3, 2.
            QCOMPARE(logic.sortOrder("s1", {1, 2, 3}, {{1, true}}), (QList<qint64> {1, 3, 2}));
            // Row 2 is passed as hidden and left out, so only 3 and 2 count: sum 5, average 2.5.
            QCOMPARE(logic.totals("s1", {1, 1, 3, 1}, {2}), QStringLiteral("Sum: 5 · Average: 2.5 · Min: 2 · Max: 3 · Count: 2"));

            // Hits follow the order of the sheet ids passed in, so "red" in s2 precedes "pear" in
            // s1. With the flags off, case is ignored and part of a cell is enough.
            QCOMPARE(logic.find({"s2", "s1"}, "R", false, false, false), (QList<CellKey> {{"s2", 0, 0}, {"s1", 2, 0}}));
            QCOMPARE(logic.replaced("pear pie", "PEAR", "fig", false, false, false), QStringLiteral("fig pie"));

            SheetChart chart;
            chart.range = "A1:B4";
            chart.seriesIn = "columns";
            chart.seriesNames = true;
            chart.categoryLabels = true;
            const SheetChartData data = logic.chartData("s1", chart);
            QCOMPARE(data.categories, (QStringList {"apple", "pear", "fig"}));
            QCOMPARE(data.series.size(), 1);
            QCOMPARE(data.series[0].name, QStringLiteral("Qty"));
            QCOMPARE(data.series[0].values, (QList<std::optional<double>> {3.0, 1.0, 2.0}));
            // One cell stands for the table around it.
            const JSONValue guess = logic.chartGuess("s1", {1, 1, 1, 1});
            QCOMPARE(guess.toJson().toObject().value("range"), QJsonValue("A1:C4"));
            // The table ends at column 2; the anchor at column 4 leaves column 3 free between
            // table and chart.
            QCOMPARE(guess.toJson().toObject().value("anchor"), QJsonValue(QJsonObject {{"row", 0}, {"col", 4}}));

            // The workbook written as a file reads back.
            const std::optional<QByteArray> file = logic.xlsx(tableSheets());
            // XLSX is a ZIP container, and such a file begins with "PK".
            QVERIFY(file && file->startsWith("PK"));
            const QList<SheetLogic::XlsxSheet> read = TestSupport::awaitTask(logic.readXlsx(*file));
            QCOMPARE(read.size(), 2);
            QCOMPARE(read[0].name, QStringLiteral("Budget"));
            // The quantity was loaded as the text "3" but comes back as a number.
            QCOMPARE(read[0].rows.value(1), (QList<JSONValue> {"apple", 3, "x"}));
            QCOMPARE(read[1].rows, (QList<QList<JSONValue>> {{"red"}, {"blue"}}));
        });
        QCOMPARE(output, QByteArray());
    }

    void statelessHelpersReachTheEngine()
    {
        SheetLogic logic(Logic::shared());
        loadTable(logic);
        QByteArray output = capturedOutput([&] {
            SheetFormat bold;
            bold.bold = true;
            bold.size = 12;
            QCOMPARE(logic.normalize({bold, std::nullopt}), (QList<std::optional<SheetFormat>> {bold, std::nullopt}));
            // Deleting the first row of Budget moves A2 to A1 and Budget!A5 to A4; Lists!A1 points
            // at another sheet and stays.
            QCOMPARE(logic.shiftStructure({{"=A2+Lists!A1", true}, {"=Budget!A5", false}},
                                          StructureOp {"deleteRows", 0, 1}.shift("Budget")),
                     (QStringList {"=A1+Lists!A1", "=Budget!A4"}));
            QCOMPARE(logic.displayType("2024-01-02", std::nullopt), QStringLiteral("date"));
            // Typed digits become a number and lose the leading zero; a leading apostrophe keeps
            // them as text and is itself dropped.
            QCOMPARE(logic.literal("042"), JSONValue(42));
            QCOMPARE(logic.literal("'042"), JSONValue("042"));
            QCOMPARE(logic.validationPasses({"list", QStringList {"a"}, {}, {}, {}, {}}, "A", {"a"}), true);
            QCOMPARE(logic.validationPasses({"number", {}, {}, QStringLiteral("gt"), 5.0, {}}, 3, {}), false);
            QCOMPARE(logic.fillSeries({"1", "2"}, 3, {true, false, {false, false}}), (QStringList {"3", "4", "5"}));
            // With the second flag set the series runs backwards, so Monday is followed by Sunday
            // and Saturday.
            QCOMPARE(logic.fillSeries({"Mon"}, 2, {false, true, {false}}), (QStringList {"Sun", "Sat"}));

            const SheetLogic::MergeResult merged = logic.applyMerges({{0, 0, 0, 1}}, {{2, 2, 3, 3}}, 1, 0);
            QVERIFY(!merged.problem);
            QCOMPARE(merged.merges, (QList<SheetRange> {{0, 0, 0, 1}, {2, 2, 3, 3}}));
            // The 1 sets a boundary after the first row, and a merge over rows 0 to 3 would cross
            // it. A refusal returns a problem and no merges. With 4 as the boundary, as in the
            // last check below, the same rows all lie on one side and pass.
            const SheetLogic::MergeResult refused = logic.applyMerges({}, {{0, 2, 3, 3}}, 1, 0);
            QVERIFY(refused.problem && !refused.problem->isEmpty());
            QVERIFY(refused.merges.isEmpty());
            QVERIFY(logic.mergeProblem({{0, 0, 3, 1}}, 1, 0));
            QVERIFY(!logic.mergeProblem({{0, 0, 3, 1}}, 4, 0));
        });
        QCOMPARE(output, QByteArray());
    }

    void delimitedTextRoundTrips()
    {
        SheetLogic logic(Logic::shared());
        // One cell contains the delimiter and another contains quotes, so both need escaping to
        // survive the round trip.
        const QList<QStringList> rows {{"a", "b c"}, {"with\ttab", "\"quoted\""}};
        const QString text = logic.stringifyDelimited(rows, "\t");
        QVERIFY(!text.isEmpty());
        QCOMPARE(logic.parseDelimited(text, "\t"), rows);
    }

    void formulaHelpersAnswer()
    {
        SheetLogic logic(Logic::shared());
        const QList<SheetLogic::Function> functions = logic.functions();
        QVERIFY(std::any_of(functions.begin(), functions.end(), [](const auto &f) { return f.name == u"SUM"; }));
        // Moving by one row and one column turns A1 into B2, while the dollar signs hold $B$1 in
        // place.
        QCOMPARE(logic.shiftFormulas({{"=A1+$B$1", 1, 1}}), QStringList {"=B2+$B$1"});
    }

    void chartTicksCoverTheData()
    {
        SheetLogic logic(Logic::shared());
        const SheetLogic::Ticks ticks = logic.chartTicks(0, 9.5, 5);
        // Only coverage, count and order are checked, so another choice of step still passes.
        QVERIFY(ticks.min <= 0 && ticks.max >= 9.5);
        QVERIFY(ticks.ticks.size() >= 2);
        QVERIFY(std::is_sorted(ticks.ticks.begin(), ticks.ticks.end()));
    }
};

// The Q_OBJECT class is defined in a source file, so the moc output must be included after it.
IVRA_TEST(TestSheetEngine)
#include "tst_sheetengine.moc"

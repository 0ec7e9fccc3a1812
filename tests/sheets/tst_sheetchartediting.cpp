/*
 * Checks the functions behind chart editing as plain calls on values. A patch is tested from both
 * sides: its body, byte for byte as compact JSON, and its local function, run on a chart from
 * editingChart(). Further slots check the number of colour rows, the control labels, the export's
 * file name and the cells of the data table. All slots but tableCells are table driven: Qt Test
 * pairs a slot with its "_data" slot by name, so the two must be renamed together. The slots share
 * nothing except the process-wide default locale, which tableCells changes.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include "sheets/SheetChartEditing.h"
#include "sheets/SheetChartExport.h"
#include "sheets/SheetChartTable.h"
#include "support/TestMain.h"

using SheetChartEditing::RangeCommit;

namespace {

// The data rows lean on these values: "A1:C10" decides which typed ranges count as unchanged, so
// changing the range here changes what those rows expect.
SheetChart editingChart()
{
    SheetChart chart;
    chart.id = QStringLiteral("c1");
    chart.type = QStringLiteral("column");
    chart.range = QStringLiteral("A1:C10");
    chart.seriesIn = QStringLiteral("columns");
    chart.legend = QStringLiteral("bottom");
    chart.palette = QStringLiteral("default");
    chart.title = QStringLiteral("Sales");
    chart.width = 480;
    chart.height = 300;
    return chart;
}

QByteArray editingBody(const SheetChartEditing::Patch &patch)
{
    return patch.body.serialized();
}

// Lets the data rows write colours as plain strings: an empty text stands for a series without its
// own colour, which the patch body writes as null.
QList<std::optional<QString>> editingColors(const QStringList &texts)
{
    QList<std::optional<QString>> colors;
    for (const QString &text : texts)
        colors.append(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    return colors;
}

} // namespace

// What each control of the chart editor sends, worked out without widgets.
class TestSheetChartEditing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty "sent" means that no patch is expected, which holds for both the invalid and the
    // unchanged kind.
    void rangeCommit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sent");
        const int changed = int(RangeCommit::Kind::changed);
        const int invalid = int(RangeCommit::Kind::invalid);
        const int unchanged = int(RangeCommit::Kind::unchanged);
        QTest::newRow("lower case") << "b2:d9" << changed << "B2:D9";
        // The non-breaking space is trimmed along with the space and the tab, and a single cell is
        // written out as a range with two equal corners.
        QTest::newRow("one cell, blanks around") << " \tc3\u00a0" << changed << "C3:C3";
        QTest::newRow("corners reversed") << "D9:B2" << changed << "B2:D9";
        // Rows and columns are sorted separately: here the columns already run from B to D, and
        // only the rows 9 and 2 change places.
        QTest::newRow("other corners") << "B9:D2" << changed << "B2:D9";
        // This is the chart's own range, yet it counts as changed because the typed text with its
        // dollar signs differs from the stored one.
        QTest::newRow("absolute") << "$A$1:$C$10" << changed << "A1:C10";
        // Compared before it is normalised: the same range in other letters goes again.
        QTest::newRow("same, other case") << "a1:c10" << changed << "A1:C10";
        // Blanks are trimmed before the comparison, so they alone do not make a change.
        QTest::newRow("same") << " A1:C10 " << unchanged << "";
        QTest::newRow("row 0") << "A0" << invalid << "";
        QTest::newRow("digits first") << "3A" << invalid << "";
        QTest::newRow("open end") << "A1:" << invalid << "";
        QTest::newRow("empty") << "" << invalid << "";
        // GS is column 7 * 26 + 19 = 201, which must already be refused; the next row does the
        // same for row 10001.
        QTest::newRow("past the columns") << "A1:GS2" << invalid << "";
        QTest::newRow("past the rows") << "A1:B10001" << invalid << "";
    }
    void rangeCommit()
    {
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QString, sent);
        const SheetChart chart = editingChart();
        const RangeCommit commit = SheetChartEditing::commitRange(chart, typed);
        QCOMPARE(int(commit.kind), kind);
        QCOMPARE(commit.patch.has_value(), !sent.isEmpty());
        if (!commit.patch)
            return;
        QCOMPARE(editingBody(*commit.patch), QJsonDocument(QJsonObject {{"range", sent}}).toJson(QJsonDocument::Compact));
        SheetChart changedChart = chart;
        // The local change has to store the normalised range, the same text as in the body, and
        // not what was typed.
        commit.patch->local(changedChart);
        QCOMPARE(changedChart.range, sent);
    }

    // "sent" is optional because two outcomes must stay apart: no value means nothing is sent,
    // while an empty string is a patch that clears the title.
    void textCommit_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("sent");
        QTest::newRow("same after trimming") << "title" << "Sales" << "  Sales\t" << std::optional<QString>();
        QTest::newRow("new title trimmed") << "title" << "Costs" << "\u2003Sales " << std::optional<QString>("Sales");
        QTest::newRow("cleared") << "title" << "Sales" << "" << std::optional<QString>("");
        QTest::newRow("inner blanks stay") << "title" << "" << " a  b " << std::optional<QString>("a  b");
        // The line break at the end is kept although spaces and tabs there are dropped, so
        // QString::trimmed() could not take the place of this trimming: it would remove the break
        // as well.
        QTest::newRow("line breaks stay") << "title" << "" << "a\n" << std::optional<QString>("a\n");
        QTest::newRow("x axis") << "xAxisTitle" << "" << "Month " << std::optional<QString>("Month");
        QTest::newRow("y axis same") << "yAxisTitle" << "Euro" << "Euro" << std::optional<QString>();
    }
    void textCommit()
    {
        QFETCH(QString, key);
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, sent);
        SheetChart chart = editingChart();
        // Puts the current text into the member that the key names by way of a patch's own local
        // change, so one test body serves every key.
        SheetChartEditing::text(key, current).local(chart);
        const std::optional<SheetChartEditing::Patch> patch = SheetChartEditing::commitText(chart, key, typed);
        QCOMPARE(patch.has_value(), sent.has_value());
        if (!patch)
            return;
        QCOMPARE(editingBody(*patch), QJsonDocument(QJsonObject {{key, *sent}}).toJson(QJsonDocument::Compact));
        patch->local(chart);
        QCOMPARE(SheetChartEditing::member(chart, key), *sent);
    }

    // Each control's patch names one key, and its local change touches that member alone.
    void controlPatches_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // "x1" differs from what editingChart() holds in these members, so a local change that did
        // nothing would be noticed. It also shows that the builder passes a text on without
        // checking it.
        for (const char *key : {"type", "seriesIn", "legend", "palette", "title", "xAxisTitle", "yAxisTitle", "range"})
            QTest::newRow(key) << QString::fromLatin1(key) << QJsonValue(QStringLiteral("x1"));
        for (const char *key : {"seriesNames", "categoryLabels", "dataLabels"})
            QTest::newRow(key) << QString::fromLatin1(key) << QJsonValue(true);
        QTest::newRow("seriesColors") << "seriesColors" << QJsonValue(QJsonArray {QJsonValue(), "#123456"});
    }
    void controlPatches()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // The JSON type of the value picks the builder. The array case ignores the row's value and
        // uses fixed colours equal to those of the "seriesColors" row, so a second array row would
        // need its own colours here.
        SheetChartEditing::Patch patch;
        if (value.isString())
            patch = SheetChartEditing::text(key, value.toString());
        else if (value.isBool())
            patch = SheetChartEditing::flag(key, value.toBool());
        else
            patch = SheetChartEditing::colors(editingColors({QString(), QStringLiteral("#123456")}));
        QCOMPARE(editingBody(patch), QJsonDocument(QJsonObject {{key, value}}).toJson(QJsonDocument::Compact));

        const SheetChart before = editingChart();
        SheetChart after = before;
        patch.local(after);
        // Comparing the whole record shows a stray change to any other member that toJson()
        // writes, not just whether the named one was set.
        QJsonObject expected = before.toJson();
        expected.insert(key, value);
        QCOMPARE(after.toJson(), expected);
    }

    // A colour belongs to the series at its position, so gaps inside the list are kept as null
    // while gaps at the end are cut off.
    void colorList_data()
    {
        QTest::addColumn<QStringList>("colors");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QByteArray>("sent");
        // Position 3 of an empty list is reached by filling positions 0 to 2 with null.
        QTest::newRow("fourth of none") << QStringList() << 3 << "#123456"
                                        << QByteArray("{\"seriesColors\":[null,null,null,\"#123456\"]}");
        QTest::newRow("reset the last") << QStringList {"#ff0000", "#0000ff"} << 1 << ""
                                        << QByteArray("{\"seriesColors\":[\"#ff0000\"]}");
        QTest::newRow("reset the only") << QStringList {"#ff0000"} << 0 << "" << QByteArray("{\"seriesColors\":[]}");
        // Resetting position 1 leaves two gaps; both are at the end now, so the list becomes
        // empty.
        QTest::newRow("reset leaves only gaps") << QStringList {"", "#00ff00"} << 1 << ""
                                                << QByteArray("{\"seriesColors\":[]}");
        // The gap at the front has to stay, or the second series' colour would move to the first.
        QTest::newRow("reset inside") << QStringList {"#ff0000", "#00ff00"} << 0 << ""
                                      << QByteArray("{\"seriesColors\":[null,\"#00ff00\"]}");
        QTest::newRow("same colour again") << QStringList {"#ff0000"} << 0 << "#ff0000"
                                           << QByteArray("{\"seriesColors\":[\"#ff0000\"]}");
        // Resetting a position the list does not reach leaves it as it was, with no nulls added.
        QTest::newRow("reset past the end") << QStringList {"#ff0000"} << 4 << ""
                                            << QByteArray("{\"seriesColors\":[\"#ff0000\"]}");
    }
    void colorList()
    {
        QFETCH(QStringList, colors);
        QFETCH(int, position);
        QFETCH(QString, color);
        QFETCH(QByteArray, sent);
        const auto list = SheetChartEditing::colorsWith(editingColors(colors), position,
                                                        color.isEmpty() ? std::nullopt : std::optional<QString>(color));
        const SheetChartEditing::Patch patch = SheetChartEditing::colors(list);
        QCOMPARE(editingBody(patch), sent);
        SheetChart chart = editingChart();
        patch.local(chart);
        QCOMPARE(chart.seriesColors, list);
    }

    void colorRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("seriesIn");
        QTest::addColumn<bool>("headers");  // both header switches
        QTest::addColumn<int>("rows");
        // A1:D5 has 4 columns and 5 rows. With series in columns the label column is taken off,
        // which leaves 3.
        QTest::newRow("series in columns") << "column" << "A1:D5" << "columns" << true << 3;
        QTest::newRow("series in rows") << "line" << "A1:D5" << "rows" << false << 5;
        // A pie is coloured by slice, not by series: 5 rows less the header row give 4. The
        // doughnut below has its series in rows, so its slices are the 4 columns.
        QTest::newRow("pie slices") << "pie" << "A1:D5" << "columns" << true << 4;
        QTest::newRow("doughnut in rows") << "doughnut" << "A1:D5" << "rows" << false << 4;
        // A to AD is 26 + 4 = 30 columns, more than the 20 rows that are offered.
        QTest::newRow("capped at 20") << "column" << "A1:AD3" << "columns" << false << 20;
        // The only column holds the labels, so no series is left, yet one row still remains, as it
        // does for a range that does not read.
        QTest::newRow("labels only") << "column" << "A1:A9" << "columns" << true << 1;
        QTest::newRow("does not read") << "column" << "A0" << "columns" << false << 1;
    }
    void colorRows()
    {
        QFETCH(QString, type);
        QFETCH(QString, range);
        QFETCH(QString, seriesIn);
        QFETCH(bool, headers);
        QFETCH(int, rows);
        SheetChart chart = editingChart();
        chart.type = type;
        chart.range = range;
        chart.seriesIn = seriesIn;
        chart.seriesNames = chart.categoryLabels = headers;
        QCOMPARE(SheetChartEditing::colorRows(chart), rows);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("seriesIn");
        QTest::addColumn<QStringList>("labels");  // the two switches, the two axis titles
        QTest::newRow("column") << "column" << "columns"
                                << QStringList {"First row holds series names", "First column holds labels",
                                                "Horizontal axis title", "Vertical axis title"};
        // Two swaps meet here: series in rows exchange "row" and "column" in the switches, and the
        // bars lying on their side exchange the axis names. For a scatter chart in rows only the
        // first applies.
        QTest::newRow("bar in rows") << "bar" << "rows"
                                     << QStringList {"First column holds series names", "First row holds labels",
                                                     "Vertical axis title", "Horizontal axis title"};
        QTest::newRow("scatter") << "scatter" << "columns"
                                 << QStringList {"First row holds series names", "First column holds x values",
                                                 "Horizontal axis title", "Vertical axis title"};
        QTest::newRow("scatter in rows") << "scatter" << "rows"
                                         << QStringList {"First column holds series names", "First row holds x values",
                                                         "Horizontal axis title", "Vertical axis title"};
    }
    void labels()
    {
        QFETCH(QString, type);
        QFETCH(QString, seriesIn);
        QFETCH(QStringList, labels);
        SheetChart chart = editingChart();
        chart.type = type;
        chart.seriesIn = seriesIn;
        // The outer parentheses are needed because the preprocessor would take the commas inside
        // the braces as separators of macro arguments.
        QCOMPARE((QStringList {SheetChartEditing::seriesNamesLabel(chart), SheetChartEditing::categoryLabelsLabel(chart),
                               SheetChartEditing::xTitleLabel(chart), SheetChartEditing::yTitleLabel(chart)}),
                 labels);
        // The anchor counts from zero, so row 3 and column 2 are the cell C4. Only the end of the
        // text is compared.
        chart.anchor = {3, 2};
        QVERIFY(SheetChartEditing::placement(chart).endsWith(QStringLiteral(" Placed at C4.")));
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // The slash becomes one space. The colon becomes another beside the space already there,
        // and these two are not merged, hence the double space before "sales".
        QTest::newRow("slash and colon") << "column" << "Q1/Q2: sales" << "Q1 Q2  sales";
        // Four replaced characters in a row give a single space.
        QTest::newRow("runs become one space") << "column" << "a<>|\\b" << "a b";
        QTest::newRow("no title") << "combo" << "" << "Column and line chart";
        // The title is not empty but nothing of it remains after replacing and trimming, so the
        // name is the plain "chart" and not the chart type's name as in the row above.
        QTest::newRow("only replaced characters") << "column" << "***" << "chart";
        QTest::newRow("blanks around, tab inside") << "column" << " \tPlan\tA  " << "Plan\tA";
        QTest::newRow("quote and question") << "pie" << "\"Why?\"" << "Why";
    }
    void fileName()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, name);
        SheetChart chart = editingChart();
        chart.type = type;
        chart.title = title;
        QCOMPARE(SheetChartExport::fileName(chart), name);
    }

    void tableCells()
    {
        // Grouping and decimal signs come from the default locale, so it is pinned for the
        // expected texts below.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        SheetChartData data;
        data.categories = {"Jan", "Feb", "Mar", "Apr"};
        data.series = {{"North", {1234.5, 0.123456, std::nullopt, -2.0}},
                       {"South", {1.0, 2.0, 3.0, 4.0}},
                       {"West", {std::nullopt, std::nullopt, 1e6, 0.5}}};
        const QList<QStringList> cells = SheetChartTable::cells(data);
        // Set back before the first check, because a failing QCOMPARE leaves the function at once
        // and the default would stay en_US for whatever runs later.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(cells.size(), 5);
        QCOMPARE(cells[0], (QStringList {"", "North", "South", "West"}));
        // Each series is a column and each category a row, so this row takes the first value of
        // every series; a missing value gives an empty cell. The rows below also show rounding to
        // four decimals, 0.123456 to 0.1235, and 1e6 written out in full.
        QCOMPARE(cells[1], (QStringList {"Jan", "1,234.5", "1", ""}));
        QCOMPARE(cells[2], (QStringList {"Feb", "0.1235", "2", ""}));
        QCOMPARE(cells[3], (QStringList {"Mar", "", "3", "1,000,000"}));
        QCOMPARE(cells[4], (QStringList {"Apr", "-2", "4", "0.5"}));

        // No categories: the header alone; no series: the category column alone.
        QCOMPARE(SheetChartTable::cells({{}, data.series}), (QList<QStringList> {{"", "North", "South", "West"}}));
        QCOMPARE(SheetChartTable::cells({{"a"}, {}}), (QList<QStringList> {{""}, {"a"}}));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output included below is what supplies
// its meta-object code; without it the test would not link.
IVRA_TEST(TestSheetChartEditing)
#include "tst_sheetchartediting.moc"

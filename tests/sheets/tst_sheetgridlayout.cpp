/*
 * Checks the geometry and the cell cache behind a sheet grid. The layout tests turn a SheetMeta
 * into a key, lay it out with update(), set the frozen bands, then ask for rectangles, hits,
 * scroll origins and line lists. The cache tests stamp the cache with restamp(), read cells with
 * view() and count how often the fetch callback runs. QTest runs a slot once for each row that its
 * partner slot ending in _data adds.
 */
#include <QTest>

#include "sheets/SheetGridLayout.h"
#include "sheets/SheetViewBlocks.h"
#include "SheetMetaTypes.h"
#include "support/TestMain.h"

// QTest keeps column values as meta types, so these two column types are declared here. The macro
// specialises a Qt template and must stay outside any namespace.
Q_DECLARE_METATYPE(SheetHit)
Q_DECLARE_METATYPE(SheetViewStamp)

namespace {

// A sheet with column B 50 wide, column D (3) hidden, row 2 40 high and row 5 hidden.
SheetMeta layoutSheet(qint64 frozenRows = 0, qint64 frozenCols = 0)
{
    // Sizes are keyed by the line index as a string, hidden lines by number. Many literals below
    // rest on these values: from column 4 on a left edge is index * 100 - 150, and from row 6 on a
    // top edge is index * 28 - 16 (12 more for row 2, 28 less for row 5).
    SheetMeta sheet;
    sheet.id = QStringLiteral("s1");
    sheet.colWidths.insert(QStringLiteral("1"), 50);
    sheet.rowHeights.insert(QStringLiteral("2"), 40);
    sheet.hiddenCols = {3};
    sheet.hiddenRows = {5};
    sheet.frozenRows = frozenRows;
    sheet.frozenCols = frozenCols;
    return sheet;
}

SheetGridLayout laidOut(const SheetMeta &sheet, const QSet<qint64> &filtered = {})
{
    SheetGridLayout layout;
    // Sizes go in through update() and frozen counts through setFrozen(), and the queries below
    // depend on both. The nullopt stands for no drag in progress.
    layout.update(SheetGridLayout::keyOf(sheet, filtered, std::nullopt));
    layout.setFrozen(sheet.frozenRows, sheet.frozenCols);
    return layout;
}

std::optional<qint64> none()
{
    return std::nullopt;
}

} // namespace

// The grid's offsets, cell rectangles, hit test, scrolling into view and visible lines.
class TestSheetGridLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offsetsFollowSizesAndHiddenLines()
    {
        SheetGridLayout layout;
        QVERIFY(!layout.ready());
        QVERIFY(layout.update(SheetGridLayout::keyOf(layoutSheet(), {7}, std::nullopt)));
        // There is one offset more than there are lines: entry i is the leading edge of line i and
        // the last entry is the total, so a hidden line shows as two equal neighbours.
        QCOMPARE(layout.co().size(), 201);
        QCOMPARE(layout.ro().size(), 10001);
        QCOMPARE(layout.co()[2], 150);
        QCOMPARE(layout.co()[3], layout.co()[4]);  // hidden column D
        QCOMPARE(layout.co()[200], 199 * 100 - 50);
        QCOMPARE(layout.ro()[3], 28 * 2 + 40);
        QCOMPARE(layout.ro()[5], layout.ro()[6]);  // hidden row 6
        QCOMPARE(layout.ro()[7], layout.ro()[8]);  // a row the filter hides counts the same
        // The size includes the headers, 56 wide and 28 high. Of 10000 rows 9998 show, and 40 - 28
        // is what row 2 adds.
        QCOMPARE(layout.size(), QSize(199 * 100 - 50 + 56, 9998 * 28 + 40 - 28 + 28));
        QVERIFY(layout.rowHidden(7));
        QVERIFY(!layout.sheetRowHidden(7));
        QVERIFY(layout.sheetRowHidden(5));

        // The same key lays out nothing again; a live size during a resize drag does.
        QVERIFY(!layout.update(SheetGridLayout::keyOf(layoutSheet(), {7}, std::nullopt)));
        // The drag gives column 0 a live width of 180 while the sheet is unchanged, so the key
        // differs by the drag alone.
        const SheetGridDrag drag {SheetGridDrag::Resize {SheetWorkbook::Axis::col, 0, 10, 100, 180}};
        QVERIFY(layout.update(SheetGridLayout::keyOf(layoutSheet(), {7}, drag)));
        QCOMPARE(layout.co()[1], 180);
    }

    void rect_data()
    {
        QTest::addColumn<qint64>("frozenCols");
        QTest::addColumn<qint64>("row");
        QTest::addColumn<qint64>("col");
        QTest::addColumn<std::optional<SheetRange>>("merge");
        QTest::addColumn<QRect>("expected");
        // A data row's values must have exactly the column's type, hence a typed empty optional
        // here and qint64() around the integers; a bare 0 would be an int.
        const std::optional<SheetRange> single;
        // The visible origin is (1000, 500) in every row.
        QTest::newRow("A1 scrolled away") << qint64(0) << qint64(0) << qint64(0) << single << QRect(56, 28, 100, 28);
        // Rectangles are in content coordinates with the headers included, so scrolling does not
        // move an unfrozen cell: x is 56 + 100 and y is 28 + 2 * 28.
        QTest::newRow("sized column") << qint64(0) << qint64(2) << qint64(1) << single << QRect(156, 84, 50, 40);
        QTest::newRow("hidden column") << qint64(0) << qint64(0) << qint64(3) << single << QRect(306, 28, 0, 28);
        // A frozen column follows the visible origin: 1000 + 56 + 100 = 1156. The row is not
        // frozen, so y stays 28.
        QTest::newRow("frozen column pinned") << qint64(2) << qint64(0) << qint64(1) << single
                                              << QRect(1156, 28, 50, 28);
        QTest::newRow("merge over the hidden column")
            << qint64(0) << qint64(1) << qint64(2) << std::optional<SheetRange>(SheetRange {1, 2, 2, 4})
            << QRect(206, 56, 200, 68);
    }

    void rect()
    {
        QFETCH(qint64, frozenCols);
        QFETCH(qint64, row);
        QFETCH(qint64, col);
        QFETCH(std::optional<SheetRange>, merge);
        QFETCH(QRect, expected);
        QCOMPARE(laidOut(layoutSheet(0, frozenCols)).rect(row, col, merge, QPoint(1000, 500)), expected);
    }

    void locate_data()
    {
        QTest::addColumn<qint64>("frozenCols");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<SheetHit>("hit");
        const QRect top(0, 0, 800, 600);
        QTest::newRow("row header") << qint64(0) << top << QPoint(30, 40) << SheetHit {qint64(0), none()};
        QTest::newRow("column header") << qint64(0) << top << QPoint(60, 10) << SheetHit {none(), qint64(0)};
        QTest::newRow("corner") << qint64(0) << top << QPoint(10, 10) << SheetHit {none(), none()};
        // Column D (3) is hidden: its edge is column E's.
        QTest::newRow("at a hidden column") << qint64(0) << top << QPoint(56 + 250, 30) << SheetHit {qint64(0), qint64(4)};
        // The point lies 95 into the rows and row 2 spans 56 to 96, so this is its last pixel.
        QTest::newRow("sized row") << qint64(0) << top << QPoint(60, 28 + 56 + 39) << SheetHit {qint64(2), qint64(0)};
        // The point is 30734 into the columns, beyond their total of 19850, and the hit is held at
        // the last column.
        QTest::newRow("past the last column") << qint64(0) << QRect(30000, 0, 800, 600) << QPoint(30000 + 790, 40)
                                              << SheetHit {qint64(0), qint64(199)};
        // Two frozen columns (150 wide), scrolled far right.
        const QRect right(5000, 0, 800, 600);
        // Inside the band the scroll offset does not count: 120 falls in column 1, which spans 100
        // to 150.
        QTest::newRow("in the frozen band") << qint64(2) << right << QPoint(5000 + 56 + 120, 40)
                                            << SheetHit {qint64(0), qint64(1)};
        // Past the band it does count: 5000 + 151 = 5151, and column 53 starts at 53 * 100 - 150 =
        // 5150.
        QTest::newRow("just right of the frozen band") << qint64(2) << right << QPoint(5000 + 56 + 151, 40)
                                                       << SheetHit {qint64(0), qint64(53)};
    }

    void locate()
    {
        QFETCH(qint64, frozenCols);
        QFETCH(QRect, visible);
        QFETCH(QPoint, point);
        QFETCH(SheetHit, hit);
        QCOMPARE(laidOut(layoutSheet(0, frozenCols)).locate(point, visible), hit);
    }

    void reveal_data()
    {
        QTest::addColumn<qint64>("frozenRows");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<SheetRange>("extent");
        QTest::addColumn<QPoint>("origin");
        const QRect top(0, 0, 800, 600);
        QTest::newRow("already visible") << qint64(0) << top << SheetRange {3, 2, 3, 2} << QPoint(0, 0);
        // Row 40's bottom edge lands on the visible rectangle's bottom edge.
        const int row40Bottom = 28 + 41 * 28 + 12 - 28;
        QTest::newRow("below") << qint64(0) << top << SheetRange {40, 0, 40, 0} << QPoint(0, row40Bottom - 600);
        // Column 20 ends at 21 * 100 - 150 = 1950. Adding the header's 56 and taking off the
        // view's 800 gives 1206, the smallest scroll that shows it whole.
        QTest::newRow("right") << qint64(0) << top << SheetRange {0, 20, 0, 20} << QPoint(56 + 1950 - 800, 0);
        // Above the scrolled area under two frozen rows: the row's top lands under them.
        QTest::newRow("above, under frozen rows")
            << qint64(2) << QRect(0, 5000, 800, 600) << SheetRange {30, 0, 30, 0}
            << QPoint(0, 30 * 28 + 12 - 28 - 56);
        QTest::newRow("a frozen cell never scrolls")
            << qint64(2) << QRect(0, 5000, 800, 600) << SheetRange {1, 0, 1, 0} << QPoint(0, 5000);
        // Rows 100 to 130 are 31 * 28 = 868 high and cannot fit in 300, so the top edge wins over
        // the bottom one.
        QTest::newRow("a merge taller than the view keeps its top")
            << qint64(0) << QRect(0, 5000, 800, 300) << SheetRange {100, 0, 130, 0}
            << QPoint(0, 100 * 28 + 12 - 28);
        // Thirty frozen rows take 30 * 28 - 16 = 824, more than the 572 left under the header, so
        // the origin stays although row 200 is out of view.
        QTest::newRow("no room beside the frozen band")
            << qint64(30) << QRect(0, 0, 800, 600) << SheetRange {200, 0, 200, 0} << QPoint(0, 0);
    }

    void reveal()
    {
        QFETCH(qint64, frozenRows);
        QFETCH(QRect, visible);
        QFETCH(SheetRange, extent);
        QFETCH(QPoint, origin);
        QCOMPARE(laidOut(layoutSheet(frozenRows, 0)).reveal(extent, visible), origin);
    }

    void visibleLinesKeepAMarginAndSkipHiddenOnes()
    {
        const SheetGridLayout layout = laidOut(layoutSheet(1, 0));
        // Rows 0 to 8 show (row 1 frozen); one more below, hidden row 5 left out.
        const QList<qint64> rows = layout.scrolledRows(QRect(0, 0, 800, 250));
        QCOMPARE(rows, (QList<qint64> {1, 2, 3, 4, 6, 7, 8, 9, 10}));
        // Frozen rows have a list of their own, so the scrolled rows start at 1 and row 0 is not
        // in both.
        QCOMPARE(layout.frozenRowList(), QList<qint64> {0});
        const QList<qint64> last = layout.scrolledRows(QRect(0, layout.size().height() - 250, 800, 250));
        QCOMPARE(last.last(), 9999);
        // The header leaves 400 - 56 = 344, which ends inside column 4 (250 to 350); column 5 is
        // the margin.
        const QList<qint64> cols = layout.scrolledCols(QRect(0, 0, 400, 600));
        QCOMPARE(cols, (QList<qint64> {0, 1, 2, 4, 5}));
    }
};

IVRA_TEST(TestSheetGridLayout)

namespace {

SheetCellView blockView(const QString &text)
{
    SheetCellView view;
    view.text = text;
    view.kind = QStringLiteral("s");
    return view;
}

struct Asked {
    SheetLogic::Lines rows;
    SheetLogic::Lines cols;
};

} // namespace

// The cache of the engine's cell views in blocks of 32 by 32.
class TestSheetViewBlocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fetchesEachBlockOnceAndStaysInTheGrid()
    {
        QList<Asked> asked;
        // The callback fills just the first cell of a block, so "corner" marks where a block
        // starts and its other cells read as empty text.
        SheetViewBlocks blocks([&asked](const SheetViewStamp &, SheetLogic::Lines rows, SheetLogic::Lines cols) {
            asked.append({rows, cols});
            QHash<SheetPos, SheetCellView> views;
            views.insert(SheetPos {rows.first, cols.first}, blockView(QStringLiteral("corner")));
            return views;
        });
        blocks.restamp({1, QStringLiteral("s1"), {}, {}});
        // Blocks start at multiples of 32: row 9990 gives 312 * 32 = 9984 and column 195 gives 6 *
        // 32 = 192. A full block would end at 10015 and 223, so the request is cut to 9999 and
        // 199.
        QCOMPARE(blocks.view(9990, 195).text, QString());
        QCOMPARE(blocks.view(9984, 192).text, QStringLiteral("corner"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].rows.first, 9984);
        QCOMPARE(asked[0].rows.last, 9999);
        QCOMPARE(asked[0].cols.first, 192);
        QCOMPARE(asked[0].cols.last, 199);

        QCOMPARE(blocks.view(40, 33).text, QString());
        QCOMPARE(blocks.view(32, 32).text, QStringLiteral("corner"));
        QCOMPARE(blocks.view(9985, 193).text, QString());
        QCOMPARE(blocks.fetches(), 2);
        // Outside the grid: no engine call.
        QCOMPARE(blocks.view(10000, 0).text, QString());
        QCOMPARE(blocks.fetches(), 2);
    }

    void aChangedStampEmptiesTheCache_data()
    {
        QTest::addColumn<SheetViewStamp>("next");
        QTest::addColumn<bool>("emptied");
        // Each row below the "same" one changes a single part of this stamp, so a part left out of
        // the comparison fails under its own name.
        const SheetViewStamp first {1, QStringLiteral("s1"), {}, {}};
        SheetConditionalFormat scale;
        scale.range = {0, 0, 9, 0};
        scale.rule.kind = QStringLiteral("scale");
        SheetValidation list;
        list.rule.kind = QStringLiteral("list");
        QTest::newRow("same") << first << false;
        QTest::newRow("version") << SheetViewStamp {2, QStringLiteral("s1"), {}, {}} << true;
        QTest::newRow("sheet") << SheetViewStamp {1, QStringLiteral("s2"), {}, {}} << true;
        QTest::newRow("rules") << SheetViewStamp {1, QStringLiteral("s1"), {scale}, {}} << true;
        QTest::newRow("validations") << SheetViewStamp {1, QStringLiteral("s1"), {}, {list}} << true;
    }

    void aChangedStampEmptiesTheCache()
    {
        QFETCH(SheetViewStamp, next);
        QFETCH(bool, emptied);
        qint64 calls = 0;
        SheetViewBlocks blocks([&calls](const SheetViewStamp &stamp, SheetLogic::Lines, SheetLogic::Lines) {
            ++calls;
            QHash<SheetPos, SheetCellView> views;
            views.insert(SheetPos {0, 0}, blockView(QString::number(stamp.version)));
            return views;
        });
        blocks.restamp({1, QStringLiteral("s1"), {}, {}});
        QCOMPARE(blocks.view(0, 0).text, QStringLiteral("1"));
        QCOMPARE(blocks.restamp(next), emptied);
        // The text is the stamp's version, so it stays "1" when the sheet, rules or validations
        // change. For those rows the call count below is what proves a new fetch.
        QCOMPARE(blocks.view(0, 0).text, QString::number(next.version));
        QCOMPARE(calls, emptied ? 2 : 1);
    }
};

IVRA_TEST(TestSheetViewBlocks)

#include "tst_sheetgridlayout.moc"

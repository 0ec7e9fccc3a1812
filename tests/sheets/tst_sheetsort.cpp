/*
 * Drives a SheetWorkbook, held by a WorkbookRig, through sorting, block detection, the header
 * guess and the filter toggle. A test seeds cells from small tables of typed inputs, selects or
 * passes a range, calls the book, and then reads back inputs, the error text, the filter or the
 * undo stack. Positions count from zero, and a SheetRange lists first row, first column, last row
 * and last column, both ends included. The error text stays on the book between calls, so tests
 * clear it where a later check depends on it.
 */
#include <QLocale>
#include <QTest>

#include "WorkbookRig.h"
#include "SheetMetaTypes.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using SortKey = SheetLogic::SortKey;

namespace {


// Rows of inputs from row 0, column 0 on; "" leaves a cell out.
QList<SheetCellDTO> table(const QList<QStringList> &rows, qint64 top = 0, qint64 left = 0)
{
    QList<SheetCellDTO> cells;
    // The column bound is taken from each row, so rows may differ in length. An input's place in
    // the list plus top and left gives its cell: with top 3 and left 2, the second row's first
    // input lands on row 4, column 2.
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                cells.append(cellDTO(QStringLiteral("s1"), top + r, left + c, rows[r][c]));
    return cells;
}

// Both ends count, so column(book, 0, 0, 8) returns nine inputs, one for each row from 0 to 8.
QStringList column(const SheetWorkbook &book, qint64 col, qint64 from, qint64 to)
{
    QStringList inputs;
    for (qint64 row = from; row <= to; ++row)
        inputs.append(inputAt(book, row, col));
    return inputs;
}

} // namespace

// Sorting, the block around a cell, the header guess and the filter commands.
class TestSheetSort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every test function and every data row. The default
    // locale belongs to the whole process, so it is put back afterwards.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void usedPartAndGuard()
    {
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        // Rows 0 to 9999 are the full height of the grid and count as whole columns, so the end is
        // cut back to the last used row, here 0. One row less, 0 to 9998, is an ordinary range and
        // stays as given.
        QCOMPARE(book.usedSel(SheetRange {0, 2, 9999, 3}), (SheetRange {0, 2, 0, 3}));
        QCOMPARE(book.usedSel(SheetRange {0, 2, 9998, 3}), (SheetRange {0, 2, 9998, 3}));
        // A value in column 5 moves the last used column there. The selection then spans columns 0
        // to 199, the full width, so it is cut to columns 0 to 5 while rows 3 and 4 stay.
        rig.type(41, 5, "x");
        select(book, 3, 0, 4, 199);
        QCOMPARE(book.usedSel(), (SheetRange {3, 0, 4, 5}));

        // 200 rows by 100 columns is exactly 20,000 cells and passes without an error; one more
        // row makes 20,100. The last check passes because the value typed on row 41 leaves 42 used
        // rows, and 42 by 200 is 8,400.
        QVERIFY(!book.tooMany(SheetRange {0, 0, 199, 99}));
        QCOMPARE(book.error(), std::nullopt);
        QVERIFY(book.tooMany(SheetRange {0, 0, 200, 99}));
        QCOMPARE(book.error(), QStringLiteral("Select at most 20,000 cells at a time."));
        // Whole columns count only the used rows.
        QVERIFY(!book.tooMany(SheetRange {0, 0, 9999, 199}));
    }

    void currentRegion_data()
    {
        // QFETCH finds a column by this name and needs the same type, so both must match the
        // variables in currentRegion().
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<SheetPos>("from");
        QTest::addColumn<SheetRange>("region");
        QTest::newRow("a lone cell") << QList<QStringList> {{"", ""}, {"", "x"}} << SheetPos {1, 1}
                                     << SheetRange {1, 1, 1, 1};
        QTest::newRow("an empty cell without neighbours") << QList<QStringList> {{"x"}} << SheetPos {5, 5}
                                                          << SheetRange {5, 5, 5, 5};
        // Cells d at (1, 1) and e at (2, 2) share only a corner, yet the region is the rectangle
        // around both, empty cells included.
        QTest::newRow("a block touching at a corner joins")
            << QList<QStringList> {{"a", "b", "", ""}, {"c", "d", "", ""}, {"", "", "e", "f"}} << SheetPos {0, 0}
            << SheetRange {0, 0, 2, 3};
        // The start cell (1, 2) is empty but stays in the result, which is why the region reaches
        // column 2 though the data ends in column 1.
        QTest::newRow("from an empty cell beside a block")
            << QList<QStringList> {{"a", "b", ""}, {"c", "d", ""}} << SheetPos {1, 2} << SheetRange {0, 0, 1, 2};
        QTest::newRow("a gap row ends it") << QList<QStringList> {{"a"}, {"b"}, {""}, {"c"}} << SheetPos {0, 0}
                                           << SheetRange {0, 0, 1, 0};
    }
    void currentRegion()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(SheetPos, from);
        QFETCH(SheetRange, region);
        WorkbookRig rig(workbook(table(rows)));
        QCOMPARE(rig.book->currentRegion(from), region);
    }

    void regionStopsAtTheGridAndIgnoresFormats()
    {
        QList<SheetCellDTO> cells;
        // Filling all 10,000 rows leaves no empty row to end the block, so only the edge of the
        // grid can stop it at row 9999.
        for (qint64 row = 0; row < 10000; ++row)
            cells.append(cellDTO(s1, row, 0, "1"));
        // The neighbour in column 1 has a format but no input, so the region must not widen past
        // column 0.
        cells.append(formattedDTO(s1, 0, 1, QString(), format("{'bold':true}")));
        cells.append(cellDTO(s1, 0, 2, QString(), "a note"));
        WorkbookRig rig(workbook(cells));
        QCOMPARE(rig.book->currentRegion({5, 0}), (SheetRange {0, 0, 9999, 0}));
    }

    void looksLikeHeader_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<bool>("header");
        // One column is enough: column 0 is text over text, while column 1 has text over the
        // number 12.
        QTest::newRow("texts over a text and a number") << QList<QStringList> {{"Name", "Amount"}, {"Asha", "12"}} << true;
        QTest::newRow("texts over texts") << QList<QStringList> {{"Name", "City"}, {"Asha", "Pune"}} << false;
        QTest::newRow("a number in the first row") << QList<QStringList> {{"Name", "2024"}, {"Asha", "12"}} << false;
        QTest::newRow("an empty cell in the first row") << QList<QStringList> {{"Name", ""}, {"Asha", "12"}} << false;
        // TRUE counts as a truth value, not as text, so the first row is not all text and the
        // guess is no.
        QTest::newRow("a truth value in the first row") << QList<QStringList> {{"Name", "TRUE"}, {"1", "12"}} << false;
        // With a single row there is nothing below to compare the texts with.
        QTest::newRow("one row") << QList<QStringList> {{"Name", "Amount"}} << false;
    }
    void looksLikeHeader()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(bool, header);
        WorkbookRig rig(workbook(table(rows)));
        QCOMPARE(rig.book->looksLikeHeader(SheetRange {0, 0, qint64(rows.size()) - 1, 1}), header);
    }

    void quickSortKeepsTheHeaderAndMovesFormulas()
    {
        QList<QStringList> rows {{"Item", "Double"}};
        // rows.size() is the zero-based row about to be added and cell references count from one,
        // so adding 1 points each formula at its own row. The last value, 25, goes to row 8 beside
        // =A9*2.
        for (const QString &value : QStringList {"10", "20", "30", "40", "50", "60", "70", "25"})
            rows.append({value, QStringLiteral("=A%1*2").arg(rows.size() + 1)});
        QList<SheetCellDTO> cells = table(rows);
        // The note sits on the cell holding 25, the one value out of order, so it shows whether
        // notes travel with their row.
        for (SheetCellDTO &cell : cells)
            if (cell.row == 8 && cell.col == 0)
                cell.note = QStringLiteral("moves along");
        WorkbookRig rig(workbook(cells));
        SheetWorkbook &book = *rig.book;
        // One cell inside the block: the block, its first row taken for a header.
        select(book, 4, 0, 4, 0);
        book.quickSort(false, std::nullopt);
        QCOMPARE(column(book, 0, 0, 8), (QStringList {"Item", "10", "20", "25", "30", "40", "50", "60", "70"}));
        // The formula of row 8 lands on row 3, shifted by -5 rows.
        QCOMPARE(inputAt(book, 3, 1), QStringLiteral("=A4*2"));
        // The row of 70 moves down from row 7 to row 8, so its =A8*2 becomes =A9*2.
        QCOMPARE(inputAt(book, 8, 1), QStringLiteral("=A9*2"));
        QCOMPARE(book.cell(s1, 3, 0)->note, QStringLiteral("moves along"));
        QCOMPARE(book.cell(s1, 8, 0)->note, std::nullopt);
        // One step, without the header and the rows that kept their place.
        QCOMPARE(book.undoStack().size(), 1);
        // 10 and 20 are already in place on rows 1 and 2, so the first changed row is 3, where 25
        // lands.
        for (const CellState &state : lastCells(book)->after)
            QVERIFY2(state.row >= 3, qPrintable(QString::number(state.row)));

        // Descending by a given column.
        book.quickSort(true, 0);
        QCOMPARE(column(book, 0, 0, 3), (QStringList {"Item", "70", "60", "50"}));
        // 70 goes from row 8 to row 1, a shift of -7, which turns =A9*2 into =A2*2.
        QCOMPARE(inputAt(book, 1, 1), QStringLiteral("=A2*2"));
        // Undo puts the rows back in one step.
        TestSupport::awaitTask(book.history(true));
        // Only the descending sort is taken back: 25 on row 3 is the result of the first sort,
        // which still holds.
        QCOMPARE(column(book, 0, 0, 3), (QStringList {"Item", "10", "20", "25"}));
    }

    void sortRefusals()
    {
        WorkbookDTO dto = workbook(table({{"3", "a"}, {"1", "b"}, {"2", "c"}}));
        // The merge covers rows 1 and 2 of column 1. A sort of column 0 alone does not touch it
        // and goes through; a range that takes in column 1 is refused and moves nothing.
        dto.workbook.sheets[0].merges = {{1, 1, 2, 1}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        book.sortRange({0, 0, 2, 0}, {SortKey {0, false}}, false);
        QCOMPARE(book.error(), std::nullopt);
        QCOMPARE(column(book, 0, 0, 2), (QStringList {"1", "2", "3"}));
        book.sortRange({0, 0, 2, 1}, {SortKey {0, true}}, false);
        QCOMPARE(book.error(), QStringLiteral("Unmerge the cells in the range before sorting."));
        QCOMPARE(column(book, 0, 0, 2), (QStringList {"1", "2", "3"}));

        // A header and one row: nothing to sort, nothing said.
        book.setError(std::nullopt);
        book.sortRange({0, 0, 1, 0}, {SortKey {0, true}}, true);
        QCOMPARE(column(book, 0, 0, 1), (QStringList {"1", "2"}));
        QCOMPARE(book.error(), std::nullopt);
        // No keys, or a viewer: nothing.
        book.sortRange({0, 0, 2, 0}, {}, false);
        WorkbookRig viewer(workbook(table({{"2"}, {"1"}}), QStringLiteral("view")));
        viewer.book->sortRange({0, 0, 1, 0}, {SortKey {0, false}}, false);
        // An ascending sort would have put 1 here, so finding 2 shows that view access left the
        // sheet alone.
        QCOMPARE(inputAt(*viewer.book, 0, 0), QStringLiteral("2"));
    }

    void sortLimit()
    {
        QList<SheetCellDTO> cells;
        for (qint64 row = 0; row < 6667; ++row)
            for (qint64 col = 0; col < 3; ++col)
                cells.append(cellDTO(s1, row, col, "1"));
        WorkbookRig rig(workbook(cells));
        SheetWorkbook &book = *rig.book;
        // 6,667 rows of 3 columns are 20,001 cells; without the header row 19,998.
        book.sortRange({0, 0, 6666, 2}, {SortKey {0, false}}, false);
        QCOMPARE(book.error(), QStringLiteral("Sort at most 20,000 cells at a time."));
        // The refusal would otherwise still be there, and the null error below has to speak for
        // the second sort alone.
        book.setError(std::nullopt);
        book.sortRange({0, 0, 6666, 2}, {SortKey {0, false}}, true);
        QCOMPARE(book.error(), std::nullopt);
    }

    void quickSortInAFilteredTable()
    {
        WorkbookDTO dto = workbook(table({{"Item"}, {"3"}, {"1"}, {"2"}, {"0"}}));
        // The filter ends at row 2 while the column is filled to row 4, so the values 2 and 0 lie
        // below it.
        dto.workbook.sheets[0].filter = SheetFilter {{0, 0, 2, 0}, {}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        select(book, 1, 0, 1, 0);
        book.quickSort(false, std::nullopt);
        // Below the header, down to the data that grew past the filter's last row.
        QCOMPARE(column(book, 0, 0, 4), (QStringList {"Item", "0", "1", "2", "3"}));
    }

    void filterCommands()
    {
        WorkbookRig rig(workbook(table({{"a", "b"}, {"1", "2"}, {"3", "4"}})));
        SheetWorkbook &book = *rig.book;
        // One empty cell with nothing around: a filter on that cell.
        select(book, 6, 6, 6, 6);
        book.toggleFilter();
        QCOMPARE(book.sheet().filter, (SheetFilter {{6, 6, 6, 6}, {}}));
        QVERIFY(lastMeta(book));
        // The filter in a patch is an optional inside an optional. The outer one being set means
        // the step covers the filter; the inner one being empty means there was none before.
        QVERIFY(lastMeta(book)->before.filter && !*lastMeta(book)->before.filter);
        book.toggleFilter();
        QCOMPARE(book.sheet().filter, std::nullopt);

        // Whole columns: down to the last used row.
        select(book, 0, 0, 9999, 1);
        book.toggleFilter();
        QCOMPARE(book.sheet().filter, (SheetFilter {{0, 0, 2, 1}, {}}));

        const SheetCriterion hidden {QStringList {"1"}, std::nullopt};
        book.setCriterion(0, hidden);
        QCOMPARE(book.sheet().filter->criteria.value("0"), hidden);
        // Row 0 is the filter's header, so hiding the value 1 in column 0 hides row 1.
        QCOMPARE(book.filtered(), (QSet<qint64> {1}));
        const qsizetype steps = book.undoStack().size();
        // Removing a criterion that is not there still sends the filter.
        book.setCriterion(1, std::nullopt);
        QCOMPARE(book.undoStack().size(), steps + 1);
        QCOMPARE(book.sheet().filter->criteria.size(), 1);
        book.setCriterion(0, std::nullopt);
        QVERIFY(book.sheet().filter->criteria.isEmpty());
        QVERIFY(book.filtered().isEmpty());

        // Without a filter the criterion does nothing.
        book.toggleFilter();
        const qsizetype before = book.undoStack().size();
        book.setCriterion(0, hidden);
        // The undo stack keeps its size, so a criterion set without a filter records no step.
        QCOMPARE(book.undoStack().size(), before);
    }
};

IVRA_TEST(TestSheetSort)
#include "tst_sheetsort.moc"

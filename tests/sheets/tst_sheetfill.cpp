/*
 * Checks what fills, resizes, fits and hides do to a workbook's cells, formats, sizes, cursor and
 * undo steps. A test builds a workbook from given cells, calls one operation of the book directly,
 * without a panel, and reads the result back from the book. Many tests run several operations in a
 * row on one book, so later expectations build on the selection, the hidden lines and the undo
 * steps left by earlier ones. Positions and ranges count from 0 and include both ends: {4, 1, 5,
 * 1} is B5:B6. Texts are measured by a function that the test supplies, so the fitted sizes do not
 * depend on fonts.
 */
#include <QLocale>
#include <QTest>

#include "WorkbookRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using Axis = SheetWorkbook::Axis;

namespace {


// Keeps the order of `cells`, so a result can be compared with a plain list of texts.
QStringList inputs(const SheetWorkbook &book, const QList<SheetPos> &cells)
{
    QStringList found;
    for (const SheetPos pos : cells)
        found.append(inputAt(book, pos.r, pos.c));
    return found;
}

// Both ends are included: from 2 to 5 gives four cells. It gives none when `from` is above `to`.
QList<SheetPos> down(qint64 col, qint64 from, qint64 to)
{
    QList<SheetPos> cells;
    for (qint64 row = from; row <= to; ++row)
        cells.append({row, col});
    return cells;
}

} // namespace

// Fill series, sizes, fitting and hidden rows and columns.
class TestSheetFill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale for each test, so the results do not change with the machine's own
    // settings.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void fillsDownAndUpWithTheSourceFormats()
    {
        const SheetFormat first = format("{'bold':true}");
        const SheetFormat second = format("{'italic':true}");
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "1", first), formattedDTO(s1, 1, 0, "2", second),
                                  formattedDTO(s1, 4, 2, "5", first), formattedDTO(s1, 5, 2, "6", second)}));
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 1, 0);
        // No source is passed, so the selection A1:A2 set just above is the source. The range
        // covers source and target together.
        book.fill({0, 0, 5, 0});
        QCOMPARE(inputs(book, down(0, 2, 5)), (QStringList {"3", "4", "5", "6"}));
        QCOMPARE(formatAt(book, 2, 0), first);
        // The two formats take turns along with the source: row 2 takes that of row 0, row 3 that
        // of row 1, and so on.
        QCOMPARE(formatAt(book, 3, 0), second);
        QCOMPARE(formatAt(book, 4, 0), first);
        QCOMPARE(formatAt(book, 5, 0), second);
        QCOMPARE(book.anchor(), (SheetPos {0, 0}));
        // The selection grows over the filled range: the anchor stays and the active cell goes to
        // the far end.
        QCOMPARE(book.rawActive(), (SheetPos {5, 0}));
        QCOMPARE(book.undoStack().size(), 1);
        // Only the four new cells are in the step; the two source cells are not written again.
        QCOMPARE(lastCells(book)->after.size(), 4);

        // Upward the series runs back and the formats repeat outward from the source.
        book.fill({0, 2, 5, 2}, SheetRange {4, 2, 5, 2});
        QCOMPARE(inputs(book, down(2, 0, 3)), (QStringList {"1", "2", "3", "4"}));
        // Row 3 lies next to the source and takes the format of row 5, two rows further down, and
        // row 2 that of row 4. Counting from the top instead would swap the formats only if the
        // number of filled rows were odd.
        QCOMPARE(formatAt(book, 3, 2), second);
        QCOMPARE(formatAt(book, 2, 2), first);
        QCOMPARE(formatAt(book, 1, 2), second);
        QCOMPARE(formatAt(book, 0, 2), first);
        // One undo takes back the upward fill as a whole and nothing more: column A keeps its 6.
        TestSupport::awaitTask(book.history(true));
        QCOMPARE(book.cell(s1, 0, 2), std::nullopt);
        QCOMPARE(inputAt(book, 5, 0), QStringLiteral("6"));
    }

    void fillsRightLineByLine()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 1, "Mon"), cellDTO(s1, 0, 2, "Tue"), cellDTO(s1, 1, 1, "x1"),
                                  cellDTO(s1, 1, 2, "x2")}));
        SheetWorkbook &book = *rig.book;
        // Each row is a series of its own: Mon, Tue goes on to Fri in column F, while x1, x2 below
        // it goes on to x5. Both rows together make one undo step.
        book.fill({0, 1, 1, 5}, SheetRange {0, 1, 1, 2});
        QCOMPARE(inputAt(book, 0, 5), QStringLiteral("Fri"));
        QCOMPARE(inputAt(book, 1, 3), QStringLiteral("x3"));
        QCOMPARE(inputAt(book, 1, 5), QStringLiteral("x5"));
        QCOMPARE(book.undoStack().size(), 1);
    }

    void singleAndEmptySources()
    {
        const SheetFormat fill = format("{'fill':'yellow'}");
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "7", fill), formattedDTO(s1, 1, 4, "old", fill)}));
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 0, 0);
        book.fill({0, 0, 3, 0});
        for (qint64 row = 1; row <= 3; ++row)
            QCOMPARE(formatAt(book, row, 0), fill);

        // An empty source writes empty cells without a format.
        book.fill({0, 4, 2, 4}, SheetRange {0, 4, 0, 4});
        // The cell held "old" on yellow. Empty and without a format it is not kept at all, so the
        // lookup finds nothing.
        QCOMPARE(book.cell(s1, 1, 4), std::nullopt);
    }

    void fillRefusals()
    {
        WorkbookDTO dto = workbook({cellDTO(s1, 0, 0, "1"), cellDTO(s1, 1, 0, "2")});
        // The merge is A5:B6, which the fill down to row index 6 below would cross.
        dto.workbook.sheets[0].merges = {{4, 0, 5, 1}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        // A target inside the source: nothing, not even the selection moves.
        select(book, 0, 0, 1, 0);
        book.fill({0, 0, 1, 0});
        QCOMPARE(book.rawActive(), (SheetPos {1, 0}));
        QCOMPARE(book.error(), std::nullopt);

        book.fill({0, 0, 6, 0});
        QCOMPARE(book.error(), QStringLiteral("Unmerge the cells first; filling does not cross merged cells."));
        // A refused fill writes nothing, not even the cells that lie before the merge.
        QCOMPARE(inputAt(book, 2, 0), QString());
        QCOMPARE(book.rawActive(), (SheetPos {1, 0}));

        // 10 lines of 2,001 cells are too many; 10 of 2,000 are not.
        book.setError(std::nullopt);
        // 10 rows of 2,001 new columns make 20,010 cells. The range reaches far past the last
        // column, and the count is taken before it is cut to the grid.
        book.fill({0, 10, 9, 2011}, SheetRange {0, 10, 9, 10});
        QCOMPARE(book.error(), QStringLiteral("Fill at most 20,000 cells at a time."));
        book.setError(std::nullopt);
        // 2,000 new rows of 10 columns make exactly 20,000, which is still allowed. The source row
        // does not count.
        book.fill({20, 0, 2020, 9}, SheetRange {20, 0, 20, 9});
        QCOMPARE(book.error(), std::nullopt);
        QCOMPARE(book.rawActive(), (SheetPos {2020, 9}));

        // A viewer's fill does nothing.
        WorkbookRig viewer(workbook({cellDTO(s1, 0, 0, "1")}, QStringLiteral("view")));
        // The viewer gets neither a new cell nor a moved selection.
        viewer.book->fill({0, 0, 3, 0}, SheetRange {0, 0, 0, 0});
        QCOMPARE(viewer.book->cells().size(), 1);
        QCOMPARE(viewer.book->rawActive(), (SheetPos {0, 0}));
    }

    void targetBesideADownwardFillStaysInsideIt()
    {
        // The target reaches below and to the left of B5:B6: the series goes down, never above.
        WorkbookRig rig(workbook({cellDTO(s1, 0, 1, "top"), cellDTO(s1, 4, 1, "1"), cellDTO(s1, 5, 1, "2")}));
        SheetWorkbook &book = *rig.book;
        book.fill({4, 0, 9, 1}, SheetRange {4, 1, 5, 1});
        // The series 1, 2 goes on below its own column, in rows 6 to 9.
        QCOMPARE(inputs(book, down(1, 6, 9)), (QStringList {"3", "4", "5", "6"}));
        QCOMPARE(inputAt(book, 0, 1), QStringLiteral("top"));
        QCOMPARE(inputAt(book, 3, 1), QString());

        // A target past the last column ends at the grid.
        rig.type(30, 198, "1");
        // Columns 199 to 205 are asked for and only 199 exists, so a single cell is written. A
        // lone number is repeated, not counted up.
        book.fill({30, 198, 30, 205}, SheetRange {30, 198, 30, 198});
        QCOMPARE(inputAt(book, 30, 199), QStringLiteral("1"));
        QCOMPARE(lastCells(book)->after.size(), 1);
    }

    void resizeAndFitColumns()
    {
        WorkbookDTO dto = workbook({cellDTO(s1, 0, 1, "wide"), formattedDTO(s1, 1, 1, "narrow", format("{'indent':2}")),
                                    formattedDTO(s1, 2, 1, "wrapped huge", format("{'wrap':'wrap'}")),
                                    cellDTO(s1, 3, 1, "hidden huge"), cellDTO(s1, 0, 4, "huge")});
        dto.workbook.sheets[0].colWidths = SheetMap<qint64> {{"0", 60}};
        dto.workbook.sheets[0].hiddenRows = {3};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        // Stands in for the text measuring. The width of 1000 marks texts that must not count or
        // must hit the maximum: if the wrapped or the hidden cell were counted, column 1 would
        // come out at 800 and not at 336.
        book.setMeasure([](const QString &text, const std::optional<SheetFormat> &) {
            return text.endsWith(QStringLiteral("huge")) ? 1000.0 : text == QStringLiteral("wide") ? 250.0 : 300.0;
        });
        book.resize(Axis::col, 3, 150);
        QCOMPARE(book.sheet().colWidths, (SheetMap<qint64> {{"0", 60}, {"3", 150}}));

        // "narrow" with indent 2: 300 + 16 + 20; the wrapped and the hidden row do not count.
        book.autoFit(Axis::col, 1);
        QCOMPARE(book.sheet().colWidths.value("1"), 336);
        book.autoFit(Axis::col, 4);
        // The text measures 1000, but a fitted column ends at 800.
        QCOMPARE(book.sheet().colWidths.value("4"), 800);
        book.autoFit(Axis::col, 2);
        // With no text to measure, the column gets 100.
        QCOMPARE(book.sheet().colWidths.value("2"), 100);

        // The same size again is still a step.
        const qsizetype steps = book.undoStack().size();
        book.resize(Axis::col, 3, 150);
        QCOMPARE(book.undoStack().size(), steps + 1);
    }

    void fitRows_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("height");
        QTest::newRow("an empty row") << "" << "" << 28LL;
        QTest::newRow("one line of the default size") << "text" << "" << 28LL;
        QTest::newRow("size 18") << "text" << "{'size':18}" << 33LL;
        // A cell without text still sets the row's height through the size in its format.
        QTest::newRow("size 40 without text") << "" << "{'size':40}" << 62LL;
        QTest::newRow("three wrapped lines in 100 points") << "long text" << "{'wrap':'wrap'}" << 62LL;
        // The result stops at 302 however many lines the text would take.
        QTest::newRow("size 72 wrapped, capped") << "long text" << "{'wrap':'wrap','size':72}" << 302LL;
    }
    void fitRows()
    {
        QFETCH(QString, input);
        QFETCH(QString, json);
        QFETCH(qint64, height);
        const std::optional<SheetFormat> start =
            json.isEmpty() ? std::nullopt : std::optional<SheetFormat>(format(json.toUtf8().constData()));
        WorkbookRig rig(workbook({{s1, 0, 2, input, start, std::nullopt, std::nullopt}, cellDTO(s1, 1, 3, "x")}));
        SheetWorkbook &book = *rig.book;
        // Each text measures 200, whatever it says, so in the wrapped rows the height follows from
        // the format alone.
        book.setMeasure([](const QString &, const std::optional<SheetFormat> &) { return 200.0; });
        book.autoFit(Axis::row, 0);
        QCOMPARE(book.sheet().rowHeights.value("0"), height);
    }

    void hideMovesTheCursor()
    {
        WorkbookDTO dto = workbook({cellDTO(s1, 0, 0, "x")});
        dto.workbook.sheets[0].hiddenRows = {6};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        // Rows 3 to 5 (indexes 2 to 4) hidden from B3: the cursor goes to B6; from there, hiding
        // B6 takes it past the hidden row 7 to B8.
        select(book, 2, 1, 2, 1);
        // The new rows join the already hidden row 6 in one sorted list.
        book.setHidden(Axis::row, 2, 4, true);
        QCOMPARE(book.sheet().hiddenRows, (QList<qint64> {2, 3, 4, 6}));
        QCOMPARE(book.anchor(), (SheetPos {5, 1}));
        book.setHidden(Axis::row, 5, 5, true);
        QCOMPARE(book.rawActive(), (SheetPos {7, 1}));

        // Nothing follows a range that reaches the last row, so the cursor ends on the last index,
        // 9999.
        book.setHidden(Axis::row, 9990, 9999, true);
        QCOMPARE(book.rawActive(), (SheetPos {9999, 1}));

        // Reversed ends hide the first only; showing takes indexes out.
        book.setHidden(Axis::col, 5, 3, true);
        QCOMPARE(book.sheet().hiddenCols, (QList<qint64> {5}));
        // Before this the rows 2 to 6 and 9990 to 9999 are hidden. Taking out 0 to 9995 leaves the
        // last four, and rows that were not hidden are passed over.
        book.setHidden(Axis::row, 0, 9995, false);
        QCOMPARE(book.sheet().hiddenRows, (QList<qint64> {9996, 9997, 9998, 9999}));

        // The last visible column stays.
        const qsizetype steps = book.undoStack().size();
        // This would hide all 200 columns. It is refused as a whole: the list stays as it was and
        // no undo step is added.
        book.setHidden(Axis::col, 0, 199, true);
        QCOMPARE(book.error(), QStringLiteral("At least one column stays visible."));
        QCOMPARE(book.sheet().hiddenCols, (QList<qint64> {5}));
        QCOMPARE(book.undoStack().size(), steps);
        book.setHidden(Axis::row, 0, 9999, true);
        QCOMPARE(book.error(), QStringLiteral("At least one row stays visible."));
    }

    void hideMovesPastMergesAndHiddenColumns()
    {
        WorkbookDTO dto = workbook();
        dto.workbook.sheets[0].merges = {{1, 0, 3, 1}};
        dto.workbook.sheets[0].hiddenCols = {3};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        // Column C hidden from C2: past hidden D to E.
        select(book, 1, 2, 1, 2);
        // The cursor leaves column 2, finds column 3 hidden already and stops at 4.
        book.setHidden(Axis::col, 2, 2, true);
        QCOMPARE(book.rawActive(), (SheetPos {1, 4}));
        // Row 1 hidden from A1: the merge A2:B4 holds the next row, so the cursor takes its corner.
        select(book, 0, 0, 0, 0);
        book.setHidden(Axis::row, 0, 0, true);
        QCOMPARE(book.rawActive(), (SheetPos {1, 0}));
        // Hiding row 2 inside the merge from its corner: past the merge's last row.
        book.setHidden(Axis::row, 1, 1, true);
        QCOMPARE(book.rawActive(), (SheetPos {4, 0}));
    }
};

IVRA_TEST(TestSheetFill)
#include "tst_sheetfill.moc"

/*
 * Checks what the formatting commands do to the cells of a selection, to row heights and to the
 * undo stack. A test builds a WorkbookRig from a DTO, selects a range where the starting cell A1
 * is not enough, runs commands on the rig's book and reads the outcome back through cell,
 * formatAt, inputAt or undoStack. The error and the picked-up painter format stay in the book
 * between commands, so a test that expects a fresh error, or none, clears the old one first. Small
 * helpers turn edges and borders into short strings that can be compared in one go.
 */
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "WorkbookRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using Edges = SheetWorkbook::Edges;

namespace {


// An empty string stands for "no format at all", which lets the data tables write both a missing
// start format and a missing result as "".
std::optional<SheetFormat> formatOrNone(const QString &json)
{
    // The byte array made by toUtf8 lives until the end of the full expression, so the pointer
    // stays valid while format reads it.
    return json.isEmpty() ? std::nullopt : std::optional<SheetFormat>(format(json.toUtf8().constData()));
}

// The edges a cell was visited with, written into its font so that they can be read back.
QString edgeText(const Edges &edges)
{
    // The letters are appended in the fixed order t, b, l, r, so a top-left corner reads "tl" and
    // a bottom-right one "br".
    QString text;
    if (edges.top)
        text += u't';
    if (edges.bottom)
        text += u'b';
    if (edges.left)
        text += u'l';
    if (edges.right)
        text += u'r';
    // The dash tells a visited cell that touches no side from a cell that was not visited, for
    // which fontAt returns an empty string.
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// A cell without a format and a format without a font both give an empty string.
QString fontAt(const SheetWorkbook &book, qint64 row, qint64 col)
{
    const std::optional<SheetFormat> found = formatAt(book, row, col);
    return found && found->font ? *found->font : QString();
}

// The edge keys of a cell's borders, "absent" without a map.
QString borderKeys(const SheetWorkbook &book, qint64 row, qint64 col)
{
    // Three outcomes stay apart here: "absent" for no border map, an empty string for a map
    // without edges, and letters for the edges present.
    const std::optional<SheetFormat> found = formatAt(book, row, col);
    if (!found || !found->borders)
        return QStringLiteral("absent");
    QString keys;
    // Asking for the keys in this order fixes the order of the result, whatever order the map
    // itself keeps.
    for (const char *key : {"t", "b", "l", "r"})
        if (found->borders->contains(QString::fromLatin1(key)))
            keys += QLatin1StringView(key);
    return keys;
}

} // namespace

// The formatting commands of the workbook store and the format painter.
class TestSheetFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row. The default locale is
    // process-wide, and en_US groups digits with a comma, as the expected "20,000" in the error
    // text does.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Counts the callback's calls to show which cells a selection of whole columns or rows really
    // reaches.
    void visitsTheWorkedRange()
    {
        // The single cell C12 sets the used part of the sheet: rows 0 to 11 and columns 0 to 2.
        WorkbookRig rig(workbook({cellDTO(s1, 11, 2, "x")}));
        SheetWorkbook &book = *rig.book;
        int visits = 0;
        // The counter is captured by reference, so setting it to 0 between commands gives each
        // command its own count.
        const auto bold = [&visits](SheetFormat &f, const Edges &) {
            ++visits;
            f.bold = true;
        };

        // Whole column A stops at the last used row; whole rows at the last used column.
        select(book, 0, 0, 9999, 0);
        book.formatSelection(bold);
        // Rows 0 to 11 of column A make 12 visits; the two checks that follow pin the border
        // between row 11 and row 12.
        QCOMPARE(visits, 12);
        QVERIFY(formatAt(book, 11, 0));
        QVERIFY(!formatAt(book, 12, 0));
        visits = 0;
        select(book, 3, 0, 4, 199);
        book.formatSelection(bold);
        // Two rows times the three used columns 0 to 2, not times the 200 selected ones.
        QCOMPARE(visits, 6);

        // On an empty sheet only A1 is visited; it becomes a cell holding just the format.
        WorkbookRig empty;
        visits = 0;
        select(*empty.book, 0, 0, 9999, 0);
        empty.book->formatSelection(bold);
        QCOMPARE(visits, 1);
        QCOMPARE(empty.book->cell(s1, 0, 0), (SheetCell {QString(), format("{'bold':true}"), std::nullopt}));
    }

    // Tests both sides of the limit: 201 rows by 100 columns are 20,100 cells and are refused, 200
    // by 100 are exactly 20,000 and pass.
    void refusesMoreThanTheLimit()
    {
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        const auto bold = [](SheetFormat &f) { f.bold = true; };
        select(book, 0, 0, 200, 99);
        book.setFormat(bold);
        QCOMPARE(book.error(), QStringLiteral("Select at most 20,000 cells at a time."));
        // A refusal must come before the first write: no cell is created, no undo step is recorded
        // and nothing becomes pending.
        QVERIFY(book.cells().isEmpty());
        QVERIFY(book.undoStack().isEmpty());
        QVERIFY(book.pending().isEmpty());

        // The error stays set until it is replaced or cleared, so without this the check after the
        // second command could see the first one's message.
        book.setError(std::nullopt);
        select(book, 0, 0, 199, 99);
        book.setFormat(bold);
        QCOMPARE(book.error(), std::nullopt);
        // The sheet was empty, yet all 20,000 cells come into being: a range that does not span
        // whole rows or columns is not cut to the used part.
        QCOMPARE(book.cells().size(), 20000);
        QCOMPARE(book.undoStack().size(), 1);
    }

    // The edges passed to the callback describe the sides of the selection, and a merge counts
    // with its whole extent.
    void edgesFollowMerges()
    {
        WorkbookDTO dto = workbook();
        dto.workbook.sheets[0].merges = {{1, 1, 2, 2}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        const auto mark = [](SheetFormat &f, const Edges &edges) { f.font = edgeText(edges); };
        select(book, 0, 0, 3, 3);
        book.formatSelection(mark);
        QCOMPARE(fontAt(book, 0, 0), QStringLiteral("tl"));
        // The merge covers rows and columns 1 to 2 inside a selection of 0 to 3, so it touches no
        // side.
        QCOMPARE(fontAt(book, 1, 1), QStringLiteral("-"));
        QCOMPARE(fontAt(book, 3, 3), QStringLiteral("br"));
        // The merge is visited once, at its top-left cell.
        QCOMPARE(book.cell(s1, 2, 2), std::nullopt);
        // 16 selected cells, less the 4 of the merge, plus 1 for its top-left cell.
        QCOMPARE(lastCells(book)->after.size(), 13);

        // A merge that reaches the last column is on the right side.
        dto.workbook.sheets[0].merges = {{1, 2, 2, 3}};
        // A second rig is needed because the first one was built before the merge in the DTO was
        // changed.
        WorkbookRig right(dto);
        select(*right.book, 0, 0, 3, 3);
        right.book->formatSelection(mark);
        // The top-left cell lies in column 2, but the merge extends to column 3, the last selected
        // one, and that decides the edge.
        QCOMPARE(fontAt(*right.book, 1, 2), QStringLiteral("r"));
    }

    // Each row names one cell of the selected 3 by 3 block and the edge keys expected there, in
    // the order t, b, l, r.
    void borders_data()
    {
        QTest::addColumn<QString>("mode");
        // The LL suffixes in the rows are needed: Qt Test checks the type of each value against
        // its column, and a plain int would not match qint64.
        QTest::addColumn<qint64>("row");
        QTest::addColumn<qint64>("col");
        QTest::addColumn<QString>("keys");
        QTest::newRow("outer, top-left") << "outer" << 0LL << 0LL << "tl";
        QTest::newRow("outer, middle: an empty map") << "outer" << 1LL << 1LL << "";
        QTest::newRow("outer, bottom-right") << "outer" << 2LL << 2LL << "br";
        // An inner line is stored once, on the cell above it or to the left of it. The corner
        // therefore has "br", while the middle cell of the bottom row has only "r" and no "l".
        QTest::newRow("inner, top-left") << "inner" << 0LL << 0LL << "br";
        QTest::newRow("inner, bottom-right") << "inner" << 2LL << 2LL << "";
        QTest::newRow("inner, bottom row") << "inner" << 2LL << 1LL << "r";
        QTest::newRow("inner, right column") << "inner" << 0LL << 2LL << "b";
        QTest::newRow("horizontal") << "horizontal" << 0LL << 2LL << "b";
        QTest::newRow("vertical") << "vertical" << 2LL << 0LL << "r";
        QTest::newRow("left, on the left side") << "left" << 1LL << 0LL << "l";
        QTest::newRow("left, elsewhere") << "left" << 1LL << 1LL << "";
        QTest::newRow("all") << "all" << 1LL << 1LL << "tblr";
        // A mode that matches no edge still leaves a map behind, an empty one; only "none" takes
        // the map away.
        QTest::newRow("an unknown mode") << "diagonal" << 0LL << 0LL << "";
        QTest::newRow("none") << "none" << 0LL << 0LL << "absent";
    }
    void borders()
    {
        QFETCH(QString, mode);
        QFETCH(qint64, row);
        QFETCH(qint64, col);
        QFETCH(QString, keys);
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 2, 2);
        // Drawing everything and then clearing it proves that "none" leaves no edge behind.
        // Otherwise the "outer, top-left" row would read "tblr" instead of "tl".
        book.applyBorders(QStringLiteral("all"), QStringLiteral("thin"), QStringLiteral("#000000"));
        book.applyBorders(QStringLiteral("none"), QStringLiteral("thin"), QStringLiteral("#000000"));
        book.applyBorders(mode, QStringLiteral("thin"), QStringLiteral("#ff0000"));
        QCOMPARE(borderKeys(book, row, col), keys);
    }

    // A border command replaces just the edges it draws and leaves the others on the cell alone.
    void bordersKeepOtherEdges()
    {
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 2, 2);
        const SheetBorderEdge thin {QStringLiteral("thin"), QStringLiteral("#ff0000")};
        const SheetBorderEdge thick {QStringLiteral("thick"), QStringLiteral("#0000ff")};
        book.applyBorders(QStringLiteral("inner"), thin.style, thin.color);
        book.applyBorders(QStringLiteral("outer"), thick.style, thick.color);
        // The map is copied out of the temporary that formatAt returns, so it stays usable in the
        // lines below.
        const SheetMap<SheetBorderEdge> corner = *formatAt(book, 0, 0)->borders;
        // The corner cell keeps the thin bottom and right edges from "inner" and gains the thick
        // top and left ones from "outer".
        QCOMPARE(corner, (SheetMap<SheetBorderEdge> {{"t", thick}, {"l", thick}, {"b", thin}, {"r", thin}}));
        book.applyBorders(QStringLiteral("all"), QStringLiteral("dashed"), QStringLiteral("#00ff00"));
        const SheetBorderEdge dashed {QStringLiteral("dashed"), QStringLiteral("#00ff00")};
        QCOMPARE(*formatAt(book, 0, 0)->borders,
                 (SheetMap<SheetBorderEdge> {{"t", dashed}, {"l", dashed}, {"b", dashed}, {"r", dashed}}));
        QCOMPARE(book.undoStack().size(), 3);
    }

    // The state of the active cell alone decides whether the whole selection is switched on or
    // off. The last two arguments of select give the active cell, so selecting from C1 back to A1
    // makes A1 the one that counts.
    void toggleFollowsTheActiveCell()
    {
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "a", format("{'bold':true,'italic':true}")),
                                  cellDTO(s1, 0, 1, "b")}));
        SheetWorkbook &book = *rig.book;
        // The active cell A1 is bold: every cell goes plain, B1 included.
        select(book, 0, 2, 0, 0);
        book.toggle(SheetWorkbook::TextStyle::bold);
        QCOMPARE(formatAt(book, 0, 0), format("{'italic':true}"));
        // A format with nothing left in it is stored as no format, so B1 and C1 do not end up with
        // an empty one.
        QCOMPARE(formatAt(book, 0, 1), std::nullopt);
        QCOMPARE(formatAt(book, 0, 2), std::nullopt);
        // A1 is no longer bold: every cell goes bold.
        book.toggle(SheetWorkbook::TextStyle::bold);
        QCOMPARE(formatAt(book, 0, 1), format("{'bold':true}"));
        QCOMPARE(formatAt(book, 0, 2), format("{'bold':true}"));
        QCOMPARE(inputAt(book, 0, 1), QStringLiteral("b"));
        book.toggle(SheetWorkbook::TextStyle::strike);
        QCOMPARE(formatAt(book, 0, 2), format("{'bold':true,'strike':true}"));
    }

    // Each row gives the format of A1 before a command, the command's key in the table of
    // numberCommands, and the format expected after it.
    void numberCommands_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("after");
        // A currency without a stored value counts as having separators, so the toggle has to
        // write an explicit false.
        QTest::newRow("thousands off on currency") << "{'type':'currency'}" << "thousands"
                                                   << "{'type':'currency','thousands':false}";
        QTest::newRow("thousands on again") << "{'type':'number','thousands':false}" << "thousands"
                                            << "{'type':'number','thousands':true}";
        QTest::newRow("thousands on an untyped cell") << "" << "thousands"
                                                      << "{'type':'number','decimals':0,'thousands':true}";
        // A type that takes no separators becomes a number, but decimals already stored are kept,
        // here 3.
        QTest::newRow("thousands on a date") << "{'type':'date','decimals':3}" << "thousands"
                                             << "{'type':'number','decimals':3,'thousands':true}";
        // Missing decimals count as 0 for percent, so one step up gives 1.
        QTest::newRow("decimals up on percent") << "{'type':'percent'}" << "decimals+"
                                                << "{'type':'percent','decimals':1}";
        // Without a type the count starts from 2, so one step up gives 3; on text, one step down
        // gives 1, and both become numbers.
        QTest::newRow("decimals up untyped") << "" << "decimals+" << "{'type':'number','decimals':3}";
        // Decimals stay within 0 and 10: a step past either end leaves the stored value as it is.
        QTest::newRow("decimals down at 0") << "{'type':'number','decimals':0}" << "decimals-"
                                            << "{'type':'number','decimals':0}";
        QTest::newRow("decimals up at 10") << "{'type':'scientific','decimals':10}" << "decimals+"
                                           << "{'type':'scientific','decimals':10}";
        QTest::newRow("decimals down on text") << "{'type':'text'}" << "decimals-"
                                               << "{'type':'number','decimals':1}";
        QTest::newRow("indent down from none: stored 0") << "" << "indent-" << "{'indent':0}";
        QTest::newRow("indent up at 10") << "{'indent':10}" << "indent+" << "{'indent':10}";
        QTest::newRow("accounting fills the organisation's currency")
            << "" << "accounting" << "{'type':'accounting','currency':'EUR'}";
        QTest::newRow("accounting keeps a currency") << "{'currency':'USD'}" << "accounting"
                                                     << "{'type':'accounting','currency':'USD'}";
        QTest::newRow("percent takes no currency") << "" << "percent" << "{'type':'percent'}";
        QTest::newRow("no type keeps the currency") << "{'type':'currency','currency':'USD'}" << "untyped"
                                                    << "{'currency':'USD'}";
    }
    void numberCommands()
    {
        QFETCH(QString, before);
        QFETCH(QString, command);
        QFETCH(QString, after);
        const std::optional<SheetFormat> start = formatOrNone(before);
        WorkbookRig rig(workbook({{s1, 0, 0, "1234.5", start, std::nullopt, std::nullopt}}));
        SheetWorkbook &book = *rig.book;
        // The accounting row without a currency of its own takes EUR from here; the row with USD
        // shows that a stored currency wins.
        book.setOrgCurrency(QStringLiteral("EUR"));
        const QHash<QString, std::function<void()>> commands {
            {"thousands", [&book] { book.toggleThousands(); }},
            {"decimals+", [&book] { book.stepDecimals(1); }},
            {"decimals-", [&book] { book.stepDecimals(-1); }},
            {"indent+", [&book] { book.indent(1); }},
            {"indent-", [&book] { book.indent(-1); }},
            {"accounting", [&book] { book.setNumberType(QStringLiteral("accounting")); }},
            {"percent", [&book] { book.setNumberType(QStringLiteral("percent")); }},
            {"untyped", [&book] { book.setNumberType(std::nullopt); }},
        };
        // The key must be in the table: for an unknown one value returns an empty function, and
        // calling that throws std::bad_function_call.
        commands.value(command)();
        QCOMPARE(formatAt(book, 0, 0), formatOrNone(after));
        QCOMPARE(inputAt(book, 0, 0), QStringLiteral("1234.5"));
    }

    // One command makes one undo step, however many cells it changes, and that step holds the full
    // state of each cell before and after.
    void oneStepPerCommand()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "1", "kept"), cellDTO(s1, 1, 0, "2")}));
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 2, 0);
        book.setFormat([](SheetFormat &f) { f.fill = QStringLiteral("yellow"); });
        const UndoEntry::Cells *step = lastCells(book);
        // Stops the test here when the last step is not a cell step; the lines below read through
        // the pointer.
        QVERIFY(step);
        QCOMPARE(book.undoStack().size(), 1);
        // Row 2 had no cell, but it is part of the selection, so it is formatted and recorded too.
        QCOMPARE(step->after.size(), 3);
        QCOMPARE(step->before[0], (CellState {s1, 0, 0, "1", std::nullopt, "kept"}));
        QCOMPARE(step->after[0], (CellState {s1, 0, 0, "1", format("{'fill':'yellow'}"), "kept"}));
        QCOMPARE(book.pending().size(), 3);

        // The same change again writes nothing and records nothing.
        book.setFormat([](SheetFormat &f) { f.fill = QStringLiteral("yellow"); });
        QCOMPARE(book.undoStack().size(), 1);

        // Clearing the format keeps inputs and notes.
        book.formatSelection(SheetWorkbook::clearing());
        QCOMPARE(book.cell(s1, 0, 0), (SheetCell {"1", std::nullopt, "kept"}));
        // This cell held nothing but its fill, so clearing the format removes the cell itself.
        QCOMPARE(book.cell(s1, 2, 0), std::nullopt);
        QCOMPARE(book.undoStack().size(), 2);

        // A viewer's commands change nothing.
        WorkbookRig viewer(workbook({cellDTO(s1, 0, 0, "1")}, QStringLiteral("view")));
        viewer.book->toggle(SheetWorkbook::TextStyle::bold);
        viewer.book->applyBorders(QStringLiteral("all"), QStringLiteral("thin"), QStringLiteral("#000000"));
        QCOMPARE(formatAt(*viewer.book, 0, 0), std::nullopt);
        QVERIFY(viewer.book->undoStack().isEmpty());
    }

    // Setting a font size also raises rows that are too low for it, and both changes form a single
    // undo step.
    void setSizeRaisesRowsInOneStep()
    {
        WorkbookDTO dto = workbook({formattedDTO(s1, 0, 0, "a", format("{'size':20}")), cellDTO(s1, 2, 0, "c")});
        dto.workbook.sheets[0].rowHeights = SheetMap<qint64> {{"1", 40}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        // 5 and 73 are the first values outside the allowed range on either side.
        book.setSize(5);
        QCOMPARE(book.error(), QStringLiteral("Font sizes run from 6 to 72."));
        book.setError(std::nullopt);
        book.setSize(73);
        QCOMPARE(book.error(), QStringLiteral("Font sizes run from 6 to 72."));
        QVERIFY(book.undoStack().isEmpty());

        // Whole column A: rows 0 to 2 are used; row 1 is already taller than 29.
        select(book, 0, 0, 9999, 0);
        book.setSize(14);
        QCOMPARE(formatAt(book, 1, 0), format("{'size':14}"));
        // Heights are kept under the row number as text, counted from 0. Rows only grow: 0 and 2
        // rise to 29, while row 1 stays at 40.
        QCOMPARE(book.sheet().rowHeights, (SheetMap<qint64> {{"0", 29}, {"1", 40}, {"2", 29}}));
        QCOMPARE(book.undoStack().size(), 1);
        const auto *group = std::get_if<UndoEntry::Group>(&book.undoStack().last().step);
        QVERIFY(group);
        // The group holds the cell change first and the change of heights second; the variant
        // checks rely on that order.
        QCOMPARE(group->entries.size(), size_t(2));
        QVERIFY(std::holds_alternative<UndoEntry::Cells>(group->entries[0].step));
        QVERIFY(std::holds_alternative<UndoEntry::Meta>(group->entries[1].step));

        // One undo takes back the sizes and the heights.
        TestSupport::awaitTask(book.history(true));
        QCOMPARE(formatAt(book, 0, 0), format("{'size':20}"));
        QCOMPARE(formatAt(book, 1, 0), std::nullopt);
        // Undo writes the former height out as 28 for rows 0 and 2, although they had no entry
        // before.
        QCOMPARE(book.sheet().rowHeights, (SheetMap<qint64> {{"0", 28}, {"1", 40}, {"2", 28}}));

        // 13 is the default: no size stored and no row touched; 20 needs exactly 37.
        book.setSize(13);
        QCOMPARE(formatAt(book, 0, 0), std::nullopt);
        // A plain cell step instead of a group shows that no height was recorded along with it.
        QCOMPARE(std::get_if<UndoEntry::Cells>(&book.undoStack().last().step) != nullptr, true);
        select(book, 0, 0, 0, 0);
        book.setSize(20);
        QCOMPARE(book.sheet().rowHeights.value("0"), 37);

        // Over the cell limit nothing changes, the rows neither.
        select(book, 0, 0, 200, 99);
        book.setSize(30);
        QCOMPARE(book.error(), QStringLiteral("Select at most 20,000 cells at a time."));
        // Size 30 needs a taller row than size 20 did, so an unchanged 37 shows that the refusal
        // stopped the heights as well.
        QCOMPARE(book.sheet().rowHeights.value("0"), 37);
    }

    // The painter holds an optional format: togglePainter fills or empties it, and paint applies
    // it to the current selection and empties it.
    void painterPaintsOneSelection()
    {
        const SheetFormat picked = format("{'bold':true,'fill':'yellow','borders':{'t':{'style':'thin','color':'#000000'}}}");
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "a", picked), formattedDTO(s1, 0, 3, "d", format("{'italic':true}"))}));
        SheetWorkbook &book = *rig.book;
        QSignalSpy changed(&book, &SheetWorkbook::painterChanged);
        select(book, 0, 0, 0, 0);
        book.togglePainter();
        QCOMPARE(book.painter(), picked);

        select(book, 0, 3, 1, 4);
        book.paint();
        QCOMPARE(book.painter(), std::nullopt);
        // One signal for picking the format up and one for putting it down after painting.
        QCOMPARE(changed.size(), 2);
        // The picked format replaces the old one completely: D1 loses its italic instead of mixing
        // it with the new values.
        for (const SheetPos pos : {SheetPos {0, 3}, SheetPos {0, 4}, SheetPos {1, 3}, SheetPos {1, 4}})
            QCOMPARE(formatAt(book, pos.r, pos.c), picked);
        QCOMPARE(inputAt(book, 0, 3), QStringLiteral("d"));
        QCOMPARE(book.undoStack().size(), 1);

        // One selection per pick-up.
        select(book, 5, 5, 5, 5);
        book.paint();
        QCOMPARE(formatAt(book, 5, 5), std::nullopt);

        // Picking up an unformatted cell paints the empty format; the button again puts it down.
        book.togglePainter();
        // An empty format is still a value here, distinct from std::nullopt, which means that the
        // painter is not in use.
        QCOMPARE(book.painter(), SheetFormat());
        book.togglePainter();
        QCOMPARE(book.painter(), std::nullopt);

        // A selection over the limit puts the painter down and paints nothing.
        select(book, 0, 0, 0, 0);
        book.togglePainter();
        select(book, 0, 0, 200, 99);
        book.paint();
        QCOMPARE(book.painter(), std::nullopt);
        QCOMPARE(book.error(), QStringLiteral("Select at most 20,000 cells at a time."));
        // The count is still that of the first painting; neither the idle paint nor the refused
        // one recorded a step.
        QCOMPARE(book.undoStack().size(), 1);
    }
};

// The moc include after this line is required because the Q_OBJECT class is defined in a source
// file and not in a header.
IVRA_TEST(TestSheetFormat)
#include "tst_sheetformat.moc"

/*
 * Puts a workbook store through loads, edits and server replies, and compares the cells it keeps,
 * the values its engine shows and the changes still pending. Edits arrive through the rig, through
 * write(), or through an open edit that commit() closes; server replies arrive through apply().
 * Two counters tell outcomes apart: the version steps when contents change here, while the
 * revision comes from the server's data. Rows and columns count from 0, and areas read top, left,
 * bottom, right with both ends included. A new rig in each test keeps state from passing between
 * tests.
 */
#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "WorkbookRig.h"
#include "sheets/SheetLogic.h"
#include "support/TestMain.h"

using namespace SheetTests;
using Status = SheetWorkbook::Status;

namespace {


QString shown(SheetWorkbook &book, const QString &sheet, qint64 row, qint64 col)
{
    const QList<SheetLogic::ReadValue> values = book.logic().read(sheet, {SheetPos {row, col}});
    return values.isEmpty() ? QStringLiteral("<none>") : values.first().text;
}

// A format that sets the type alone. It is also used to build a cell that holds a format but no
// input.
SheetFormat textFormat()
{
    SheetFormat format;
    format.type = QStringLiteral("text");
    return format;
}

} // namespace

// The workbook store: loading, merging server changes, and editing.
class TestSheetWorkbook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Expected messages contain numbers grouped as in "50,000", which is how en_US writes them.
    // QtTest calls this before each test function and each data row, so the machine's own locale
    // has no say.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    // Runs after a failed test as well, so the default locale does not leak into the next one.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void loadsIntoTheEngine()
    {
        // Five cells are sent and four are stored: A2 has neither input nor note and is left out.
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "3"), cellDTO(s1, 0, 1, "=A1*2"), cellDTO(s1, 1, 0, "", ""),
                                  cellDTO(s1, 2, 0, "", "a note"), cellDTO(s2, 3, 4, "x", "")}));
        SheetWorkbook &book = *rig.book;
        // The version starts at 1 once loading is done, independent of the revision 5 that came
        // with the workbook.
        QCOMPARE(book.version(), 1);
        QCOMPARE(book.status(), Status::saved);
        QCOMPARE(book.revision(), 5);
        QCOMPARE(book.activeId(), s1);
        QVERIFY(book.pending().isEmpty());
        // Nothing at all is not stored; a note alone is; an empty note reads as none.
        QCOMPARE(book.cells().size(), 4);
        QVERIFY(!book.cell(s1, 1, 0));
        QCOMPARE(book.cell(s1, 2, 0)->note, QStringLiteral("a note"));
        QCOMPARE(book.cell(s2, 3, 4)->note, std::nullopt);
        QCOMPARE(shown(book, s1, 0, 1), QStringLiteral("6"));

        // The engine follows every write.
        rig.type(0, 0, "21");
        // B1 was not written itself. 21 * 2 = 42 shows that a write to A1 recalculates the cells
        // that depend on it.
        QCOMPARE(shown(book, s1, 0, 1), QStringLiteral("42"));
        QCOMPARE(book.version(), 2);
        // An extent is a count, one more than the highest index. On s1 the note in row 2 gives 3
        // rows and the formula in column 1 gives 2 columns, so a cell with a note alone counts as
        // used.
        QCOMPARE(book.usedExtent(s1), (SheetLogic::Extent {3, 2}));
        QCOMPARE(book.usedExtent(s2), (SheetLogic::Extent {4, 5}));
    }

    // The compute function returns how often it has run, so the returned number shows whether
    // derive() took the kept value or worked it out again. One value is kept per kind, and it
    // holds for one key and one version.
    void derivedValuesAreKeptPerVersion()
    {
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        int computed = 0;
        const std::function<int()> compute = [&computed] { return ++computed; };
        QCOMPARE(book.derive<int>("k", "a", compute), 1);
        QCOMPARE(book.derive<int>("k", "a", compute), 1);
        QCOMPARE(book.derive<int>("k", "b", compute), 2);
        // "b" replaced "a" in its kind.
        QCOMPARE(book.derive<int>("k", "a", compute), 3);
        // The write steps the version, so the value kept for the same kind and key no longer
        // counts and the fourth run follows.
        rig.type(0, 0, "x");
        QCOMPARE(book.derive<int>("k", "a", compute), 4);

        // Numbers are written as JavaScript writes them: no fraction for a whole number, and an
        // exponent from 1e21 upwards.
        QCOMPARE(SheetWorkbook::jsNumber(3.0), QStringLiteral("3"));
        QCOMPARE(SheetWorkbook::jsNumber(2.5), QStringLiteral("2.5"));
        QCOMPARE(SheetWorkbook::jsNumber(1e21), QStringLiteral("1e+21"));
    }

    // The raw active position is the one that was set; active() turns a position inside a merged
    // area into the area's top-left cell.
    void activeCellAndSheets()
    {
        WorkbookDTO dto = workbook();
        // Covers rows 2 to 4 and columns 1 to 3. Position (3, 2) lies inside and reads as (2, 1),
        // while (5, 2) is one row below the area and stays as it is.
        dto.workbook.sheets[0].merges = {{2, 1, 4, 3}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        book.setRawActive({3, 2});
        QCOMPARE(book.active(), (SheetPos {2, 1}));
        book.setRawActive({5, 2});
        QCOMPARE(book.active(), (SheetPos {5, 2}));

        // Switching commits the open edit in place and resets the selection.
        book.beginEditing(QStringLiteral("typed"), QStringLiteral("cell"));
        // The open edit belongs to s1, so its text has to be written before the active sheet
        // changes; otherwise it would land in the same position on s2.
        book.switchSheet(s2);
        QCOMPARE(book.cell(s1, 5, 2)->input, QStringLiteral("typed"));
        QCOMPARE(book.activeId(), s2);
        QCOMPARE(book.rawActive(), (SheetPos {0, 0}));
        QCOMPARE(book.anchor(), (SheetPos {0, 0}));

        // A replaced workbook keeps the active sheet while it exists, else takes the first.
        book.replace(workbook());
        QCOMPARE(book.activeId(), s2);
        WorkbookDTO without = workbook();
        without.workbook.sheets.removeLast();
        book.replace(without);
        QCOMPARE(book.activeId(), s1);
    }

    // In each row the server sends "theirs" for a cell loaded as "old". The flags say whether the
    // user typed "mine" first and whether the cell's key is in the forced or the own set. An empty
    // base means that no base revision is recorded for the cell.
    void applyMergesCellByCell_data()
    {
        QTest::addColumn<bool>("localEdit");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("stillPending");
        QTest::addColumn<std::optional<qint64>>("base");

        QTest::newRow("no local change: the server's value") << false << false << false << "theirs" << false
                                                             << std::optional<qint64>();
        // The edit was made on top of revision 5, the one loaded. That number is kept as the base
        // although the reply moves the workbook to revision 9.
        QTest::newRow("local change: kept, based on the older revision")
            << true << false << false << "mine" << true << std::optional<qint64>(5);
        // The edit survives as in the row above, but a key in the own set gets no base revision.
        QTest::newRow("own: kept as it is") << true << false << true << "mine" << true << std::optional<qint64>();
        QTest::newRow("forced without a newer edit: the server's value")
            << false << true << false << "theirs" << false << std::optional<qint64>();
        // A cell edited again while its refused batch was out keeps the newer edit on screen.
        QTest::newRow("forced with a newer edit: the newer edit")
            << true << true << false << "mine" << true << std::optional<qint64>();
    }
    // Checks one merge from all sides: stored cell, engine value, pending change, its base
    // revision and both counters.
    void applyMergesCellByCell()
    {
        QFETCH(bool, localEdit);
        QFETCH(bool, forced);
        QFETCH(bool, own);
        QFETCH(QString, shown);
        QFETCH(bool, stillPending);
        QFETCH(std::optional<qint64>, base);

        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "old")}));
        SheetWorkbook &book = *rig.book;
        if (localEdit)
            rig.type(0, 0, "mine");
        const CellKey key {s1, 0, 0};
        // Taken after the local edit, so the step checked at the end is the one made by apply()
        // alone.
        const qint64 version = book.version();
        book.apply(syncDTO(9, {cellDTO(s1, 0, 0, "theirs")}), forced ? QSet<CellKey> {key} : QSet<CellKey> {},
                   own ? QSet<CellKey> {key} : QSet<CellKey> {});
        QCOMPARE(book.cell(s1, 0, 0)->input, shown);
        // The leading colons are needed: QFETCH declares a local variable of the same name, which
        // hides the helper function.
        QCOMPARE(::shown(book, s1, 0, 0), shown);
        QCOMPARE(book.pending().contains(key), stillPending);
        // value() gives a default number for a missing key, so contains() is asked first to tell
        // "no base" from a real one.
        QCOMPARE(book.pending().bases().contains(key) ? std::optional<qint64>(book.pending().bases().value(key))
                                                      : std::nullopt,
                 base);
        QCOMPARE(book.revision(), 9);
        QCOMPARE(book.meta().revision, 9);
        // One step in each row, also where the cell still shows "mine" after the merge.
        QCOMPARE(book.version(), version + 1);
    }

    void applyFollowsTheSheetList()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a"), cellDTO(s2, 0, 0, "b")}));
        SheetWorkbook &book = *rig.book;
        // Leaves an unsent change on s2, so that dropping the sheet later has something pending to
        // remove.
        rig.type(1, 1, "draft", s2);
        book.switchSheet(s2);

        // An older reply never lowers the revision; a width alone does not step the version.
        SheetSyncDTO widths = syncDTO(3);
        // Sizes are stored under the column's index written as text.
        widths.sheets[0].colWidths = SheetMap<qint64> {{"0", 150}};
        const qint64 version = book.version();
        book.apply(widths, {}, {});
        // The reply carries revision 3, below the 5 already known. Its sheet list is taken all the
        // same, as the width of 150 shows.
        QCOMPARE(book.revision(), 5);
        QCOMPARE(book.version(), version);
        QCOMPARE(book.sheet().id, s2);
        QCOMPARE(book.meta().sheets[0].colWidths.value("0"), 150);

        // A remote cell that holds nothing removes the cell.
        book.apply(syncDTO(6, {cellDTO(s1, 0, 0, "", "")}), {}, {});
        QVERIFY(!book.cell(s1, 0, 0));

        // Dropping the active sheet drops its cells and pending changes and moves to the first.
        SheetSyncDTO dropped = syncDTO(7);
        // The reply names the sheets that exist, so leaving s2 out of it means that s2 was
        // deleted.
        dropped.sheets.removeLast();
        book.apply(dropped, {}, {});
        QCOMPARE(book.activeId(), s1);
        QVERIFY(!book.cell(s2, 0, 0));
        // The draft typed into B2 of s2 went with its sheet. Had it stayed, a change would be
        // waiting for a sheet that no longer exists.
        QVERIFY(book.pending().isEmpty());
        // One step for the removed cell and one for the dropped sheet; the reply with the width
        // added none.
        QCOMPARE(book.version(), version + 2);
        // The engine has to let go of the sheet too. What it shows for an unknown sheet is left
        // open here; it just must not be the old value.
        QVERIFY(shown(book, s2, 0, 0) != QStringLiteral("b"));
    }

    // The two numbers given to commit() are the rows and columns to move after the write.
    void commitChecksAndMoves()
    {
        // A1 holds a text format and no input, which is enough for it to be stored and to decide
        // how typed digits are kept.
        WorkbookDTO dto = workbook({{s1, 0, 0, "", textFormat(), std::nullopt, std::nullopt}});
        // Rows 3 to 5 are merged and row 6 is hidden, so that one move has to get past both.
        dto.workbook.sheets[0].merges = {{3, 0, 5, 1}};
        dto.workbook.sheets[0].hiddenRows = {6};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;

        // 5,000 characters are the most a cell holds; the edit stays open past them.
        book.beginEditing(std::nullopt, QStringLiteral("cell"));
        // One character over the limit. The text is refused as a whole and not cut to fit.
        book.commit(QString(5001, u'x'), 1, 0);
        QCOMPARE(book.error(), QStringLiteral("A cell holds at most 5,000 characters."));
        QCOMPARE(book.editing()->pos, (SheetPos {0, 0}));

        // A number typed into a text cell stays text.
        book.commit(QStringLiteral("123"), 1, 0);
        // This closes the edit that the refused text left open; no second beginEditing() was
        // needed.
        QVERIFY(!book.editing());
        // The leading apostrophe in the stored input marks the digits as text.
        QCOMPARE(book.cell(s1, 0, 0)->input, QStringLiteral("'123"));
        QCOMPARE(book.active(), (SheetPos {1, 0}));

        // Enter in a merge leaves from its bottom edge and skips hidden rows.
        book.setRawActive({3, 0});
        book.beginEditing(QStringLiteral("m"), QStringLiteral("cell"));
        book.commit(QStringLiteral("m"), 1, 0);
        // The move starts at the area's last row: 5 + 1 = 6 is hidden, so it ends at row 7.
        // Counting from row 3 would have ended at row 4, still inside the merge.
        QCOMPARE(book.rawActive(), (SheetPos {7, 0}));

        // The open edit's own text may be handed in: it outlives the closing of the edit.
        book.setRawActive({8, 0});
        const QString typed = QStringLiteral("=CONCAT(\"handed in\", ") + QString(40, u'x') + u')';
        // The edit's text is its own, not shared with `typed`.
        book.beginEditing(QString(typed.constData(), typed.size()), QStringLiteral("bar"));
        // A listener that allocates as the edit closes would take over the memory of a text
        // already let go.
        QStringList taken;
        const QMetaObject::Connection listener = connect(&book, &SheetWorkbook::editingChanged, this, [&] {
            if (!book.editing())
                taken.append(QString(typed.size(), u'z'));
        });
        // The argument is read from the edit that this very call closes, so the text must survive
        // until it is written. Moves of 0 leave the active cell in place.
        book.commit(book.editing()->text, 0, 0);
        // Later commits in this test would otherwise run the listener again.
        disconnect(listener);
        QCOMPARE(book.cell(s1, 8, 0)->input, typed);

        // An unchanged text writes nothing but still moves; the last row stays put.
        const qint64 version = book.version();
        const qsizetype undo = book.undoStack().size();
        // Row 9999 is the last one, so a move of one row down has nowhere to go.
        book.setRawActive({9999, 0});
        book.beginEditing(std::nullopt, QStringLiteral("cell"));
        book.commit(QString(), 1, 0);
        QCOMPARE(book.version(), version);
        QCOMPARE(book.undoStack().size(), undo);
        QCOMPARE(book.rawActive(), (SheetPos {9999, 0}));
    }

    void filteredRowsAreSkipped()
    {
        // Rows 1 to 3 hold "keep", "drop", "drop"; the filter on A1:A4 hides the "drop" rows.
        WorkbookDTO dto = workbook({cellDTO(s1, 0, 0, "Head"), cellDTO(s1, 1, 0, "keep"), cellDTO(s1, 2, 0, "drop"),
                                    cellDTO(s1, 3, 0, "drop"), cellDTO(s2, 0, 0, "red"), cellDTO(s2, 1, 0, "blue")});
        // A criterion lists the values to hide, so a value that is not listed stays visible.
        SheetCriterion hide;
        hide.hidden = QStringList {"drop"};
        dto.workbook.sheets[0].filter = SheetFilter {{0, 0, 3, 0}, SheetMap<SheetCriterion> {{"0", hide}}};
        SheetValidationRule fromCells;
        fromCells.kind = QStringLiteral("listRange");
        // The choices are read from cells of the other sheet, where A1 and A2 hold "red" and
        // "blue".
        fromCells.source = QStringLiteral("Lists!A1:A2");
        dto.workbook.sheets[0].validations = {{{0, 3, 9, 3}, fromCells, false, std::nullopt}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        QCOMPARE(book.filtered(), (QSet<qint64> {2, 3}));
        QCOMPARE(book.optionsOf(book.sheet().validations.first()), (QStringList {"red", "blue"}));
        // optionsOf() answers for validations the active sheet really has. This copy differs in
        // one field, so it matches none of them and gets an empty list.
        SheetValidation stranger = book.sheet().validations.first();
        stranger.reject = true;
        QVERIFY(book.optionsOf(stranger).isEmpty());

        book.setRawActive({1, 0});
        book.beginEditing(QStringLiteral("keep"), QStringLiteral("cell"));
        book.commit(QStringLiteral("keep"), 1, 0);
        // From row 1 the next row would be 2, but 2 and 3 are filtered out, so the move ends at 4,
        // just below the filter's area.
        QCOMPARE(book.rawActive(), (SheetPos {4, 0}));
        // A write gives a new version, and the filter is asked again.
        rig.type(2, 0, "keep");
        // A3 now reads "keep" and comes back into view, which leaves row 3 as the one hidden row.
        QCOMPARE(book.filtered(), (QSet<qint64> {3}));
    }

    void validationsRejectOrWarn()
    {
        WorkbookDTO dto = workbook();
        SheetValidationRule list;
        list.kind = QStringLiteral("list");
        list.values = QStringList {"yes", "no"};
        // The same list guards two columns in two ways: column A rejects other values, column B
        // accepts them and shows its own message.
        dto.workbook.sheets[0].validations = {{{0, 0, 9, 0}, list, true, std::nullopt},
                                              {{0, 1, 9, 1}, list, false, QStringLiteral("Pick yes or no.")}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        QCOMPARE(book.optionsOf(*book.validation(2, 0)), (QStringList {"yes", "no"}));
        QVERIFY(!book.validation(2, 2));

        book.setRawActive({1, 0});
        book.beginEditing(QStringLiteral("maybe"), QStringLiteral("cell"));
        book.commit(QStringLiteral("maybe"), 1, 0);
        QCOMPARE(book.error(), QStringLiteral("Not saved: A2 takes only a value from its list."));
        QVERIFY(!book.cell(s1, 1, 0));
        // Unlike a text that is too long, a rejected value closes the edit. The typed text is
        // dropped and the active cell does not move.
        QVERIFY(!book.editing());
        QCOMPARE(book.rawActive(), (SheetPos {1, 0}));

        book.setRawActive({1, 1});
        book.beginEditing(QStringLiteral("maybe"), QStringLiteral("cell"));
        book.commit(QStringLiteral("maybe"), 1, 0);
        // The rule's own message appears as a notice, not as an error, because the value was
        // written.
        QCOMPARE(book.notice(), QStringLiteral("Pick yes or no."));
        QCOMPARE(book.cell(s1, 1, 1)->input, QStringLiteral("maybe"));

        // Formulas are not validated.
        book.setRawActive({1, 0});
        // "=1" is not in the list and A2 is under the rejecting rule, so this would fail if
        // formulas were checked.
        book.beginEditing(QStringLiteral("=1"), QStringLiteral("cell"));
        book.commit(QStringLiteral("=1"), 0, 0);
        QCOMPARE(book.cell(s1, 1, 0)->input, QStringLiteral("=1"));
    }

    void filledCellLimits()
    {
        QList<SheetCellDTO> cells;
        // Ten cells short of the limit of 50,000. They fill 100 columns from row 0 to row 499,
        // which leaves row 9000 empty for the new values.
        for (qint64 i = 0; i < 49990; ++i)
            cells.append(cellDTO(s1, i / 100, i % 100, "1"));
        WorkbookRig rig(workbook(cells));
        SheetWorkbook &book = *rig.book;
        QList<SheetEdit> eleven;
        for (qint64 i = 0; i < 11; ++i)
            eleven.append({9000, i, "v", std::nullopt, std::nullopt});
        // 49,990 + 11 = 50,001 is one too many. The write is refused whole: not even the ten
        // values that would fit are stored.
        book.write(eleven, s1, true);
        QCOMPARE(book.error(),
                 QStringLiteral("That would fill 11 more cells, past the limit of 50,000 filled cells per sheet and "
                                "100,000 per workbook. Select fewer cells."));
        QCOMPARE(book.cells().size(), 49990);
        QVERIFY(book.pending().isEmpty());

        // Exactly the limit is allowed, and rewriting filled cells never counts.
        eleven.removeLast();
        book.write(eleven, s1, true);
        QCOMPARE(book.cells().size(), 50000);
        // The sheet is full, but A1 is filled already, so this write adds 0 cells.
        book.write({{0, 0, "2", std::nullopt, std::nullopt}}, s1, true);
        QCOMPARE(book.cell(s1, 0, 0)->input, QStringLiteral("2"));
    }

    // The column count picks the shape. With 2, the area is one row of two cells and one value is
    // left out; with 5, it is two rows of five, and nine of ten values are left out.
    void mergedAreasKeepValuesOut_data()
    {
        QTest::addColumn<qint64>("cols");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << qint64(2) << "1 value was not put in: cells inside a merged area stay empty. Unmerge first.";
        QTest::newRow("many") << qint64(5)
                              << "9 values were not put in: cells inside a merged area stay empty. Unmerge first.";
    }
    void mergedAreasKeepValuesOut()
    {
        QFETCH(qint64, cols);
        QFETCH(QString, message);
        WorkbookDTO dto = workbook();
        // The merge covers exactly the cells that get a value below, so the top-left one alone can
        // take its value.
        dto.workbook.sheets[0].merges = {{0, 0, cols == 2 ? 0 : 1, cols - 1}};
        WorkbookRig rig(dto);
        SheetWorkbook &book = *rig.book;
        QList<SheetEdit> edits;
        for (qint64 r = 0; r < (cols == 2 ? 1 : 2); ++r)
            for (qint64 c = 0; c < cols; ++c)
                edits.append({r, c, QString::number(r * 10 + c), std::nullopt, std::nullopt});
        SheetFormat bold;
        bold.bold = true;
        edits.append({0, 1, QString(), bold, std::nullopt});  // no input: applied inside the merge
        // Without a sheet id the write goes to the active sheet, here s1.
        book.write(edits, std::nullopt, true);
        QCOMPARE(book.error(), message);
        QCOMPARE(book.cell(s1, 0, 0)->input, QStringLiteral("0"));
        QCOMPARE(book.cell(s1, 0, 1)->format, bold);
        // The top-left value and the cell holding just the bold format. The values left out leave
        // no empty cells behind.
        QCOMPARE(book.cells().size(), 2);
        QCOMPARE(book.undoStack().size(), 1);
    }

    void notesAndClearing()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a", "keep"), cellDTO(s1, 0, 1, "b", "drop"),
                                  {s1, 1, 0, "", textFormat(), std::nullopt, std::nullopt}}));
        SheetWorkbook &book = *rig.book;
        // A missing note leaves the cell's note alone, while an empty one removes it.
        book.write({{0, 0, "a2", std::nullopt, std::nullopt}, {0, 1, "b", std::nullopt, QString()}}, s1, true);
        QCOMPARE(book.cell(s1, 0, 0)->note, QStringLiteral("keep"));
        QCOMPARE(book.cell(s1, 0, 1)->note, std::nullopt);
        // The pending change keeps the empty note, because a missing one would mean that the note
        // did not change.
        QCOMPARE(book.pending().changes().value({s1, 0, 1}).note, QString());

        // Clearing empties inputs only; a format-only cell is left alone.
        book.setAnchor({0, 0});
        // With the anchor at (0, 0) this selects A1:B2.
        book.setRawActive({1, 1});
        const qint64 version = book.version();
        book.clear();
        QCOMPARE(book.cell(s1, 0, 0)->input, QString());
        QCOMPARE(book.cell(s1, 0, 0)->note, QStringLiteral("keep"));
        // B1 lost its note in the write above, so nothing is left of it once its input is cleared.
        // A1 stays because of its note.
        QVERIFY(!book.cell(s1, 0, 1));
        QCOMPARE(book.cell(s1, 1, 0)->format, textFormat());
        QCOMPARE(book.version(), version + 1);
        const auto &entry = std::get<UndoEntry::Cells>(book.undoStack().last().step);
        // A1 and B1 had an input to clear. The cell with a format alone and the empty B2 are not
        // recorded for undo.
        QCOMPARE(entry.before.size(), 2);
    }

    // The engine normalises each distinct format of a write once, gets no call for absent formats,
    // and every edit ends with its own format's normalised form.
    void writeNormalisesEachFormatOnce()
    {
        // The bundled engine, listing the calls it gets through "test.calls".
        Logic host(Logic::shared().script() + QStringLiteral(R"(
(function () {
    var inner = IVRALogic.call, calls = [];
    IVRALogic.call = function (name, args) {
        if (name === "test.calls") { var list = JSON.stringify(calls); calls = []; return list; }
        calls.push([name, JSON.parse(args)]);
        return inner.call(IVRALogic, name, args);
    };
})();)"));
        // Fetches the calls recorded since the last fetch and returns the arguments of those for
        // one operation. Fetching empties the record, so calls of other operations are lost with
        // it.
        const auto calls = [&host](const QString &operation) {
            QJsonArray found;
            for (const QJsonValue call : JSON::parse(host.raw(QStringLiteral("test.calls"), {})).toArray())
                if (call[0] == operation)
                    found.append(call[1]);
            return found;
        };
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 3, "old", format("{'italic':true}"))}), host);
        SheetWorkbook &book = *rig.book;
        // Throws away what loading the workbook recorded, so that the next fetch holds the calls
        // of the write alone.
        calls(QString());
        const SheetFormat boldDefault = format("{'bold':true,'size':13}");
        book.write({{0, 0, "a", boldDefault, std::nullopt}, {0, 1, "b", std::nullopt, std::nullopt},
                    {0, 2, "c", format("{'align':'sideways','underline':true}"), std::nullopt},
                    {0, 3, "d", boldDefault, std::nullopt}},
                   s1, true);
        // The brackets stand for the calls, the arguments of one call and its list of formats. A1
        // and D1 share a format, so three formats in the write make two in the list, in order of
        // first use.
        QCOMPARE(calls(QStringLiteral("sheetNormalizeFormats")),
                 JSON::parse(R"([[[{"bold":true,"size":13},{"align":"sideways","underline":true}]]])").toArray());
        QCOMPARE(book.cell(s1, 0, 0)->format, format("{'bold':true}"));
        QCOMPARE(book.cell(s1, 0, 1)->format, std::nullopt);
        QCOMPARE(book.cell(s1, 0, 2)->format, format("{'underline':true}"));
        // The new format replaces the old one whole; nothing of D1's italic is merged in.
        QCOMPARE(book.cell(s1, 0, 3)->format, format("{'bold':true}"));
        const auto &entry = std::get<UndoEntry::Cells>(book.undoStack().last().step);
        QCOMPARE(entry.before.at(3).format, format("{'italic':true}"));
        // The undo entry holds the normalised form as well, so it agrees with what the cell
        // stores.
        QCOMPARE(entry.after.at(3).format, format("{'bold':true}"));
        QCOMPARE(book.pending().changes().value({s1, 0, 2}).format, format("{'underline':true}"));

        // Values alone: no format to ask about.
        book.write({{1, 0, "1", std::nullopt, std::nullopt}, {1, 1, "2", std::nullopt, std::nullopt}}, s1, true);
        QVERIFY(calls(QStringLiteral("sheetNormalizeFormats")).isEmpty());
        QCOMPARE(shown(book, s1, 1, 1), QStringLiteral("2"));
    }

    void viewersChangeNothing()
    {
        WorkbookRig rig(workbook({}, QStringLiteral("view")));
        SheetWorkbook &book = *rig.book;
        // A refused change is silent for a viewer, so the spy must count no error signal at all.
        QSignalSpy errors(&book, &SheetWorkbook::errorChanged);
        book.beginEditing(QStringLiteral("x"), QStringLiteral("cell"));
        QVERIFY(!book.editing());
        rig.type(0, 0, "x");
        QVERIFY(book.cells().isEmpty());
        QCOMPARE(book.version(), 1);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(book.status(), Status::saved);
    }

    void historyRecordsAndGroups()
    {
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        for (int i = 0; i < 101; ++i)
            rig.type(0, 0, QString::number(i));
        QCOMPARE(book.undoStack().size(), 100);
        // The history holds 100 steps. 101 writes, from "0" to "100", push out the oldest, so the
        // first one left is "1".
        QCOMPARE(std::get<UndoEntry::Cells>(book.undoStack().first().step).after.first().input, QStringLiteral("1"));
        // Nothing changed, nothing recorded.
        rig.type(0, 0, "100");
        QCOMPARE(std::get<UndoEntry::Cells>(book.undoStack().last().step).after.first().input, QStringLiteral("100"));

        // Put there by hand, so that the next recorded change can be seen to clear the redo stack.
        book.history().redoStack().append(book.undoStack().last());
        book.history().grouped([&rig] { rig.type(1, 0, "one"); });
        // A group that recorded a single step is stored as that step, without a group around it.
        QVERIFY(std::holds_alternative<UndoEntry::Cells>(book.undoStack().last().step));
        QVERIFY(book.redoStack().isEmpty());
        book.history().grouped([&rig] {
            rig.type(2, 0, "a");
            rig.type(3, 0, "b");
        });
        QCOMPARE(std::get<UndoEntry::Group>(book.undoStack().last().step).entries.size(), size_t(2));
        book.history().grouped([] {});
        // The stack was full already. A group takes one place however many steps it holds, and the
        // empty group adds none.
        QCOMPARE(book.undoStack().size(), 100);
    }
};

// The include after this is needed because a Q_OBJECT class defined in a .cpp file has its
// generated code compiled with that file.
IVRA_TEST(TestSheetWorkbook)
#include "tst_sheetworkbook.moc"

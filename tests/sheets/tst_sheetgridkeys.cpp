/*
 * Drives the sheet grid with real key events and checks what reaches the store: the active cell,
 * the selection, cell inputs, undo steps and the clipboard. Keys go to whichever widget has the
 * focus, the grid at first and the in-cell field once an edit opens there, so the tests also
 * follow how focus moves between the two. The window must be active before keys are sent, which
 * `ready` reports. The step, home, page and field width calculations are tested first as plain
 * functions, and the later key tests rely on the same numbers.
 */
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetCellEditor.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetGridMoves.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

using namespace SheetTests;

namespace {

// The grid of a workbook on screen, holding the keyboard.
struct KeysGrid {
    explicit KeysGrid(SheetWorkbook &book) : grid(book)
    {
        grid.setPalette(Theme::lightPalette());
        grid.resize(800, 600);
        grid.show();
        grid.activateWindow();
        // Exposure alone is not enough, because keyboard focus needs an active window as well.
        // Tests verify the result before they send keys.
        ready = QTest::qWaitForWindowExposed(&grid) && QTest::qWaitForWindowActive(&grid);
        grid.setFocus();
    }
    // Keys go where the keyboard is, as a user's would.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    void type(const QString &text)
    {
        // The focus widget is looked up again for each character. With "=1+1" the "=" goes to the
        // grid and opens the field, which then receives the rest. Characters outside Latin-1
        // cannot be typed this way.
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }
    // The pointer is used without a check. The formula bar test calls this before an in-cell edit
    // has begun, so the grid must already have its field by then.
    SheetCellEditor &editor() { return *grid.cellEditor(); }

    SheetGrid grid;
    bool ready = false;
};

// A sheet with B2:B4 merged, rows 6 and 7 hidden, column D hidden.
SheetMeta movesSheet()
{
    SheetMeta sheet = sheetMeta(s1, QStringLiteral("Budget"));
    // The numbers are first row, first column, last row, last column, counted from zero.
    sheet.merges = {SheetRange {1, 1, 3, 1}};
    // These are indices from zero too: row 5 is the last visible one before the gap and row 8 the
    // first after it. The expected positions in step_data depend on this.
    sheet.hiddenRows = {6, 7};
    sheet.hiddenCols = {3};
    return sheet;
}

} // namespace

// The in-cell editor and the grid's keys, driven through key events against the store and engine.
class TestSheetGridKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void step_data()
    {
        QTest::addColumn<SheetPos>("from");
        QTest::addColumn<qint64>("dr");
        QTest::addColumn<qint64>("dc");
        QTest::addColumn<QList<qint64>>("filtered");
        QTest::addColumn<SheetPos>("expected");
        // The filtered rows are passed separately from the sheet's hidden rows, so most cases
        // start from this empty list.
        const QList<qint64> none;
        QTest::newRow("right") << SheetPos {0, 0} << qint64(0) << qint64(1) << none << SheetPos {0, 1};
        // Column 199 is the last one. A step over the edge stays where it is and does not wrap to
        // the next row.
        QTest::newRow("right edge stays") << SheetPos {0, 199} << qint64(0) << qint64(1) << none << SheetPos {0, 199};
        QTest::newRow("top edge stays") << SheetPos {0, 5} << qint64(-1) << qint64(0) << none << SheetPos {0, 5};
        // The merge covers rows 1 to 3, so one step down from its top-left cell lands on row 4.
        // Stopping at row 2 would leave the active cell inside the same merge.
        QTest::newRow("down out of a merge") << SheetPos {1, 1} << qint64(1) << qint64(0) << none << SheetPos {4, 1};
        QTest::newRow("up into a merge") << SheetPos {4, 1} << qint64(-1) << qint64(0) << none << SheetPos {1, 1};
        // The step from (2, 0) arrives at (2, 1), inside the merge, and moves on to its top-left
        // cell (1, 1). The row changes although the step was sideways.
        QTest::newRow("right into a merge") << SheetPos {2, 0} << qint64(0) << qint64(1) << none << SheetPos {1, 1};
        QTest::newRow("over hidden rows") << SheetPos {5, 0} << qint64(1) << qint64(0) << none << SheetPos {8, 0};
        // Rows 6 and 7 are hidden by the sheet, 8 and 9 by the filter. Both kinds are passed in
        // one go, so the step ends at 10.
        QTest::newRow("over hidden and filtered rows") << SheetPos {5, 0} << qint64(1) << qint64(0) << QList<qint64> {8, 9}
                                                       << SheetPos {10, 0};
        QTest::newRow("over a hidden column") << SheetPos {0, 2} << qint64(0) << qint64(1) << none << SheetPos {0, 4};
        QTest::newRow("back over a hidden column") << SheetPos {0, 4} << qint64(0) << qint64(-1) << none << SheetPos {0, 2};
        // The sheet's last row, 9999, is filtered out and there is nothing visible beyond it. The
        // step must then give up and keep its start, not end on a hidden row.
        QTest::newRow("all below hidden stays") << SheetPos {9998, 0} << qint64(1) << qint64(0) << QList<qint64> {9999}
                                                << SheetPos {9998, 0};
        // The distance counts hidden rows too: 0 + 15 is row 15. Counting visible rows alone would
        // pass over 6 and 7 and end at 17.
        QTest::newRow("page down") << SheetPos {0, 0} << qint64(15) << qint64(0) << none << SheetPos {15, 0};
    }

    void step()
    {
        QFETCH(SheetPos, from);
        QFETCH(qint64, dr);
        QFETCH(qint64, dc);
        QFETCH(QList<qint64>, filtered);
        QFETCH(SheetPos, expected);
        QCOMPARE(SheetGridMoves::step(movesSheet(), QSet<qint64>(filtered.cbegin(), filtered.cend()), from, dr, dc),
                 expected);
    }

    void homeAndPages()
    {
        SheetMeta sheet = movesSheet();
        QCOMPARE(SheetGridMoves::home(sheet, {5, 7}, false), (SheetPos {5, 0}));
        QCOMPARE(SheetGridMoves::home(sheet, {5, 7}, true), (SheetPos {0, 0}));
        // The merge covers rows 4 to 6 from column A on. The start of row 5 lies inside it, so
        // Home goes to the merge's top-left cell, one row higher.
        sheet.merges = {SheetRange {4, 0, 6, 2}};
        QCOMPARE(SheetGridMoves::home(sheet, {5, 7}, false), (SheetPos {4, 0}));
        // The results fit one row less than the whole rows below a header of 28: (500 - 28) / 28
        // gives 16, so 15, and (140 - 28) / 28 gives 4, so 3. A very low or empty view still moves
        // by 1, or the key would seem dead.
        QCOMPARE(SheetGridMoves::pageRows(500), 15);
        QCOMPARE(SheetGridMoves::pageRows(140), 3);
        QCOMPARE(SheetGridMoves::pageRows(90), 1);
        QCOMPARE(SheetGridMoves::pageRows(0), 1);
    }

    void editorWidth_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<qsizetype>("characters");
        QTest::addColumn<int>("expected");
        // The expected widths follow 8 per character plus 24, at most 480, and no less than the
        // cell. One character needs 32, so the cell's 100 stands; 40 need 344; 60 would need 504
        // and stop at 480; a cell of 600 keeps its width.
        QTest::newRow("short text keeps the cell") << 100 << qsizetype(1) << 100;
        QTest::newRow("40 characters widen") << 100 << qsizetype(40) << 344;
        QTest::newRow("60 characters stop at 480") << 100 << qsizetype(60) << 480;
        QTest::newRow("a wide cell never narrows") << 600 << qsizetype(60) << 600;
    }

    void editorWidth()
    {
        QFETCH(int, cell);
        QFETCH(qsizetype, characters);
        QFETCH(int, expected);
        QCOMPARE(SheetCellEditor::widthFor(cell, characters), expected);
    }

    // Typing starts an edit in the field over the cell; Return commits and moves down.
    void typingEditsInTheFieldAndReturnCommits()
    {
        WorkbookRig rig;
        select(*rig.book, 2, 1, 2, 1);
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        // The first character both opens the edit and becomes its text. If it were lost on the way
        // from the grid to the field, the text checked below would lack the "=".
        screen.type(QStringLiteral("=1+1"));
        QVERIFY(rig.book->editing());
        QCOMPARE(rig.book->editing()->text, QStringLiteral("=1+1"));
        QCOMPARE(rig.book->editing()->place, QStringLiteral("cell"));
        QVERIFY(screen.editor().isVisible());
        QVERIFY(screen.editor().hasFocus());
        QCOMPARE(screen.editor().text(), QStringLiteral("=1+1"));
        const QRect cell = screen.grid.cellRect(2, 1).translated(-screen.grid.visibleRect().topLeft());
        // Four characters need 8 * 4 + 24 = 56, less than the cell's 100, so the field is exactly
        // as large as the cell.
        QCOMPARE(screen.editor().geometry(), QRect(cell.topLeft(), QSize(100, cell.height())));

        screen.press(Qt::Key_Return);
        QVERIFY(!rig.book->editing());
        // What is stored is the formula as typed, not its result.
        QCOMPARE(inputAt(*rig.book, 2, 1), QStringLiteral("=1+1"));
        QCOMPARE(rig.book->active(), (SheetPos {3, 1}));
        QVERIFY(screen.editor().isHidden());
        // Focus has to come back to the grid, or the next key would go to the hidden field.
        QVERIFY(screen.grid.hasFocus());
    }

    void endKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<SheetPos>("active");
        QTest::addColumn<bool>("open");
        QTest::newRow("Shift+Return moves up") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                               << QStringLiteral("7") << SheetPos {4, 2} << false;
        // The keypad's Enter arrives with a modifier of its own, which must not keep it from
        // acting like a plain Return.
        QTest::newRow("Enter moves down") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                          << QStringLiteral("7") << SheetPos {6, 2} << false;
        QTest::newRow("Tab moves right") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << QStringLiteral("7")
                                         << SheetPos {5, 3} << false;
        // Qt reports Shift+Tab as a key of its own, Backtab, so code that looks just for Tab with
        // Shift would miss it.
        QTest::newRow("Shift+Tab moves left") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                              << QStringLiteral("7") << SheetPos {5, 1} << false;
        QTest::newRow("Escape writes nothing") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << QStringLiteral("old")
                                               << SheetPos {5, 2} << false;
        // The cell still holds "old" and the edit stays open, so neither the commit nor the move
        // took place.
        QTest::newRow("Alt+Return neither commits nor moves")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << QStringLiteral("old") << SheetPos {5, 2}
            << true;
    }

    void endKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(QString, stored);
        QFETCH(SheetPos, active);
        QFETCH(bool, open);
        WorkbookRig rig(workbook({cellDTO(s1, 5, 2, "old")}));
        select(*rig.book, 5, 2, 5, 2);
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        // Typing over a filled cell starts with the typed text alone: the commits store "7", not
        // "old7".
        screen.type(QStringLiteral("7"));
        QVERIFY(screen.editor().hasFocus());
        screen.press(Qt::Key(key), mods);
        QCOMPARE(inputAt(*rig.book, 5, 2), stored);
        QCOMPARE(rig.book->active(), active);
        QCOMPARE(bool(rig.book->editing()), open);
        QCOMPARE(screen.editor().isVisible(), open);
        // Field and grid take turns: the grid has the focus exactly when the edit is closed.
        QCOMPARE(screen.grid.hasFocus(), !open);
    }

    // Return and F2 open the stored input with the caret at its end; over a merge the field
    // covers the merge.
    void returnEditsTheStoredInputOverTheMerge()
    {
        WorkbookDTO dto = workbook({cellDTO(s1, 1, 1, "hello")});
        // The merge is set in the data before the rig is built. It covers B2 and B3, and the text
        // belongs to its top-left cell.
        dto.workbook.sheets[0].merges = {SheetRange {1, 1, 2, 1}};
        WorkbookRig rig(dto);
        select(*rig.book, 1, 1, 1, 1);
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        screen.press(Qt::Key_F2);
        QCOMPARE(screen.editor().text(), QStringLiteral("hello"));
        // The caret is after the fifth letter of "hello", and nothing is selected. With the text
        // selected, the typing below would replace it.
        QCOMPARE(screen.editor().cursorPosition(), 5);
        QVERIFY(!screen.editor().hasSelectedText());
        QCOMPARE(screen.editor().height(), screen.grid.cellRect(1, 1).height() + screen.grid.cellRect(2, 1).height());
        // A long text widens the field as it is typed.
        screen.type(QString(35, u'x'));
        // The 5 stored letters and 35 typed ones make 40, so the width is 344, as in
        // editorWidth_data.
        QCOMPARE(screen.editor().width(), 8 * 40 + 24);
    }

    // An edit in the formula bar never shows the field; one that moves there hides it.
    void barEditsStayOutOfTheGrid()
    {
        WorkbookRig rig;
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        rig.book->beginEditing(QStringLiteral("x"), QStringLiteral("bar"));
        QVERIFY(screen.editor().isHidden());
        // The cell and the text are the same in both edits; the place alone decides whether the
        // field shows.
        rig.book->setEditing(SheetWorkbook::Editing {{0, 0}, QStringLiteral("x"), QStringLiteral("cell")});
        QVERIFY(screen.editor().isVisible());
        rig.book->setEditing(SheetWorkbook::Editing {{0, 0}, QStringLiteral("x"), QStringLiteral("bar")});
        QVERIFY(screen.editor().isHidden());
        // Hiding a widget that has the focus makes Qt pass it on, so this checks that it ends up
        // on the grid.
        QVERIFY(screen.grid.hasFocus());
    }

    // A commit the store refuses keeps the edit and the field.
    void aRefusedCommitKeepsTheField()
    {
        WorkbookRig rig;
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        // The text is long enough for the store to refuse it. Setting it directly avoids 5001 key
        // events.
        rig.book->beginEditing(QString(5001, u'a'), QStringLiteral("cell"));
        QVERIFY(screen.editor().isVisible());
        screen.press(Qt::Key_Return);
        QVERIFY(rig.book->editing());
        QVERIFY(screen.editor().isVisible());
        // The refusal is reported through the store's error, the typed text is kept for
        // correction, and the cell stays empty.
        QVERIFY(rig.book->error());
        QCOMPARE(inputAt(*rig.book, 0, 0), QString());
    }
    // Keys on the grid from B2:C3 with the active cell at C3: where the selection ends.
    void selectionKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<SheetPos>("anchor");
        QTest::addColumn<SheetPos>("active");
        using M = Qt::KeyboardModifiers;
        // Tab starts from the active cell C3, not from the range's corner, and leaves a single
        // cell selected: anchor and active are both D3.
        QTest::newRow("Tab collapses to the right") << int(Qt::Key_Tab) << M() << SheetPos {2, 3} << SheetPos {2, 3};
        // Shift means "back" with Tab, while with arrows and Home it keeps the anchor at B2 and
        // extends the selection.
        QTest::newRow("Shift+Tab collapses to the left") << int(Qt::Key_Backtab) << M(Qt::ShiftModifier) << SheetPos {2, 1}
                                                         << SheetPos {2, 1};
        QTest::newRow("Down collapses") << int(Qt::Key_Down) << M() << SheetPos {3, 2} << SheetPos {3, 2};
        QTest::newRow("Shift+Down extends") << int(Qt::Key_Down) << M(Qt::ShiftModifier) << SheetPos {1, 1}
                                            << SheetPos {3, 2};
        QTest::newRow("Alt+Down without a list moves") << int(Qt::Key_Down) << M(Qt::AltModifier) << SheetPos {3, 2}
                                                       << SheetPos {3, 2};
        // Ctrl with an arrow does not jump to the end of the data; it moves one column like the
        // plain key.
        QTest::newRow("Ctrl+Right moves one column") << int(Qt::Key_Right) << M(Qt::ControlModifier) << SheetPos {2, 3}
                                                     << SheetPos {2, 3};
        QTest::newRow("Shift+Left extends") << int(Qt::Key_Left) << M(Qt::ShiftModifier) << SheetPos {1, 1}
                                            << SheetPos {2, 1};
        QTest::newRow("Up") << int(Qt::Key_Up) << M() << SheetPos {1, 2} << SheetPos {1, 2};
        // The expected positions are those of the starting selection, B2 to C3, so the key left
        // both ends alone.
        QTest::newRow("Alt+Up does nothing") << int(Qt::Key_Up) << M(Qt::AltModifier) << SheetPos {1, 1} << SheetPos {2, 2};
        QTest::newRow("Shift+Home extends to column A") << int(Qt::Key_Home) << M(Qt::ShiftModifier) << SheetPos {1, 1}
                                                        << SheetPos {2, 0};
        QTest::newRow("Ctrl+Home goes to A1") << int(Qt::Key_Home) << M(Qt::ControlModifier) << SheetPos {0, 0}
                                              << SheetPos {0, 0};
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << M() << SheetPos {2 + 15, 2} << SheetPos {2 + 15, 2};
        // The far corner (9999, 199) is the last cell of a sheet with 10000 rows and 200 columns.
        QTest::newRow("Ctrl+A selects the sheet") << int(Qt::Key_A) << M(Qt::ControlModifier) << SheetPos {0, 0}
                                                  << SheetPos {9999, 199};
        QTest::newRow("F5 does nothing") << int(Qt::Key_F5) << M() << SheetPos {1, 1} << SheetPos {2, 2};
    }

    void selectionKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(SheetPos, anchor);
        QFETCH(SheetPos, active);
        WorkbookRig rig;
        select(*rig.book, 1, 1, 2, 2);
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        // Page Down in a viewport 500 high moves 15 rows.
        screen.grid.resize(screen.grid.width(), screen.grid.height() - screen.grid.viewport()->height() + 500);
        // Frame and scroll bars take part of the widget's height, so the resize above adds that
        // difference. The height is confirmed here because the Page Down row is right only for
        // 500.
        QCOMPARE(screen.grid.viewport()->height(), 500);
        screen.press(Qt::Key(key), mods);
        QCOMPARE(rig.book->anchor(), anchor);
        QCOMPARE(rig.book->rawActive(), active);
        QVERIFY(!rig.book->editing());
    }

    // The keys that change cells: Delete clears the selection, Ctrl+B flips bold after the
    // active cell, Ctrl+D fills down, Ctrl+Z takes the last change back.
    void editingKeys()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "1"), cellDTO(s1, 0, 1, "2"), cellDTO(s1, 1, 1, "x")}));
        select(*rig.book, 1, 1, 1, 1);
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        screen.press(Qt::Key_Delete);
        QCOMPARE(inputAt(*rig.book, 1, 1), QString());
        screen.press(Qt::Key_Z, Qt::ControlModifier);
        // The undone value may arrive after the key event has returned, so the check waits for it.
        QTRY_COMPARE(inputAt(*rig.book, 1, 1), QStringLiteral("x"));

        select(*rig.book, 0, 0, 0, 1);
        screen.press(Qt::Key_B, Qt::ControlModifier);
        // A cell without a format is read as a default one. The comparison then fails with a clear
        // message where reading a missing format would be an error.
        QCOMPARE(rig.book->cell(s1, 0, 0)->format.value_or(SheetFormat()).bold, std::optional<bool>(true));
        QCOMPARE(rig.book->cell(s1, 0, 1)->format.value_or(SheetFormat()).bold, std::optional<bool>(true));

        // One row: Ctrl+D is handled and fills nothing.
        QVERIFY(screen.grid.shortcut(QStringLiteral("d"), false));
        select(*rig.book, 0, 0, 2, 1);
        // The size is noted before the fill, so the last check can show that filling four cells
        // adds one undo step, not four.
        const qsizetype steps = rig.book->undoStack().size();
        screen.press(Qt::Key_D, Qt::ControlModifier);
        // A1's "1" goes down to row 3 and B1's "2" replaces the "x" in B2: the fill overwrites
        // values already there.
        QCOMPARE(inputAt(*rig.book, 2, 0), QStringLiteral("1"));
        QCOMPARE(inputAt(*rig.book, 1, 1), QStringLiteral("2"));
        QCOMPARE(rig.book->undoStack().size(), steps + 1);

        // Escape puts an armed painter down.
        rig.book->setPainter(SheetFormat());
        screen.press(Qt::Key_Escape);
        QVERIFY(!rig.book->painter());
    }

    // A viewer moves and copies, but typing, Delete and formatting keys do nothing; Ctrl+H finds.
    void viewerKeys()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "keep")}, QStringLiteral("view")));
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        QList<SheetFloating> asked;
        // Returning null records the request without opening a pop-up, so the keyboard focus stays
        // on the grid for the keys that follow.
        screen.grid.setMakeFloating([&asked](const SheetFloating &floating, std::function<void()>) -> QWidget * {
            asked.append(floating);
            return nullptr;
        });
        screen.type(QStringLiteral("a"));
        screen.press(Qt::Key_Return);
        screen.press(Qt::Key_Delete);
        QVERIFY(!rig.book->editing());
        QCOMPARE(inputAt(*rig.book, 0, 0), QStringLiteral("keep"));
        // False tells the caller that the key was not taken, in contrast to Ctrl+D on one row,
        // which is taken without effect.
        QVERIFY(!screen.grid.shortcut(QStringLiteral("b"), false));
        screen.press(Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(std::get<SheetFloating::Panel>(asked[0].request).name, QStringLiteral("find"));
        // The count stays at 1, so for a viewer this key asks for no pop-up.
        screen.press(Qt::Key_F2, Qt::ShiftModifier);
        QCOMPARE(asked.size(), 1);
        screen.press(Qt::Key_Down);
        QCOMPARE(rig.book->active(), (SheetPos {1, 0}));
    }

    // Copy puts tab-separated text on the clipboard; paste takes it, else the store's own copy.
    void clipboard()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a"), cellDTO(s1, 0, 1, "b")}));
        select(*rig.book, 0, 0, 0, 1);
        KeysGrid screen(*rig.book);
        QVERIFY(screen.ready);
        screen.press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a\tb"));
        select(*rig.book, 3, 0, 3, 0);
        screen.press(Qt::Key_V, Qt::ControlModifier);
        // The pasted text is split at the tab, so the second value goes one column to the right of
        // the active cell.
        QCOMPARE(inputAt(*rig.book, 3, 1), QStringLiteral("b"));

        // With the system clipboard empty, the paste below has just the store's copy from the
        // earlier Ctrl+C to draw on, and that still holds "a".
        QApplication::clipboard()->clear();
        select(*rig.book, 5, 0, 5, 0);
        screen.press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(inputAt(*rig.book, 5, 0), QStringLiteral("a"));

        select(*rig.book, 0, 0, 0, 0);
        screen.press(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a"));
        // Cutting empties the source cell at once and does not wait for a paste.
        QCOMPARE(inputAt(*rig.book, 0, 0), QString());
    }
};

IVRA_TEST(TestSheetGridKeys)

#include "tst_sheetgridkeys.moc"

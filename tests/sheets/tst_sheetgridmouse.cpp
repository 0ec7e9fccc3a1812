/*
 * Drives a SheetGrid with synthetic mouse events and checks what reaches the workbook behind it:
 * selection, painting, filling, line sizes, hidden lines, edits and context menus. Each screen
 * test builds a WorkbookRig, then a MouseGrid on its book, and must see the window exposed before
 * it sends events. Points come from the grid's current layout, events are handled before the
 * sending call returns, and the results are read back from the book. Two table tests call the
 * SheetGridMoves arithmetic directly, without a window.
 */
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetGridMoves.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

using namespace SheetTests;

namespace {

// The grid on screen, clicked and dragged through mouse events on its viewport.
struct MouseGrid {
    // QVERIFY only leaves the function it stands in, so the wait's result is kept in `ready` for
    // each test to check itself.
    explicit MouseGrid(SheetWorkbook &book) : grid(book)
    {
        grid.setPalette(Theme::lightPalette());
        grid.resize(800, 600);
        grid.show();
        grid.activateWindow();
        ready = QTest::qWaitForWindowExposed(&grid);
    }
    // A point of the viewport `offset` from the cell's top-left corner.
    QPoint at(qint64 row, qint64 col, QPoint offset = {50, 14}) const
    {
        // cellRect() is in content coordinates, so the visible origin is taken off to get a
        // viewport point. The default offset is the middle of a 100 by 28 cell. The layout is read
        // at call time, so points taken before a resize or scroll can be stale.
        return grid.cellRect(row, col).topLeft() - grid.visibleRect().topLeft() + offset;
    }
    // `button` is the one that caused the event and `held` the ones down after it. A move
    // therefore passes NoButton as `button`, and a release passes NoButton as `held`.
    void send(QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *view = grid.viewport();
        QMouseEvent event(type, QPointF(point), QPointF(view->mapToGlobal(point)), button, held, mods);
        // sendEvent() delivers directly instead of queueing, so a test can check the effect on its
        // next line.
        QApplication::sendEvent(view, &event);
    }
    void click(QPoint point, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton, mods);
    }
    void doubleClick(QPoint point)
    {
        // Qt reports a double-click as press, release, double-click, release. The grid thus
        // handles a plain click at the point first, with whatever that click does.
        click(point);
        send(QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
    }
    void drag(QPoint from, QPoint to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // A stop halfway gives the grid a move before the final one, as a real drag would.
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // Right-clicks and answers the labels of the menu that opens, closing it.
    QStringList rightClick(QPoint point)
    {
        QStringList labels;
        // Queued before the press because the open menu runs its own event loop inside send(). The
        // timer fires in that loop, reads the labels and closes the menu, which lets send()
        // return. With no menu open the labels stay empty.
        QTimer::singleShot(0, [&labels] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    if (!action->isSeparator())
                        labels.append(action->text());
                menu->close();
            }
        });
        send(QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
        return labels;
    }

    SheetGrid grid;
    bool ready = false;
};

} // namespace

// The grid's mouse against the store and engine.
class TestSheetGridMouse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fillTarget_data()
    {
        QTest::addColumn<SheetRange>("selection");
        QTest::addColumn<SheetPos>("to");
        QTest::addColumn<SheetRange>("expected");
        // Ranges read first row, first column, last row, last column, so this is A1:A2.
        const SheetRange a1a2 {0, 0, 1, 0};
        QTest::newRow("down") << a1a2 << SheetPos {5, 0} << SheetRange {0, 0, 5, 0};
        QTest::newRow("right") << a1a2 << SheetPos {1, 3} << SheetRange {0, 0, 1, 3};
        // The target is 4 rows below the selection and 2 columns to its right. The longer way
        // wins, and the fill runs along one axis only.
        QTest::newRow("farther down than right") << a1a2 << SheetPos {5, 2} << SheetRange {0, 0, 5, 0};
        QTest::newRow("a tie runs down") << a1a2 << SheetPos {2, 1} << SheetRange {0, 0, 2, 0};
        QTest::newRow("inside") << a1a2 << SheetPos {1, 0} << a1a2;
        QTest::newRow("up") << SheetRange {3, 0, 4, 0} << SheetPos {0, 0} << SheetRange {0, 0, 4, 0};
        QTest::newRow("left") << SheetRange {0, 3, 0, 4} << SheetPos {0, 0} << SheetRange {0, 0, 0, 4};
    }

    void fillTarget()
    {
        QFETCH(SheetRange, selection);
        QFETCH(SheetPos, to);
        QFETCH(SheetRange, expected);
        QCOMPARE(SheetGridMoves::fillTarget(selection, to.r, to.c), expected);
    }

    void resized_data()
    {
        QTest::addColumn<bool>("column");
        QTest::addColumn<double>("moved");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("half rounds away from zero") << true << 30.5 << qint64(131);
        // The distance is rounded, not the resulting size: -30.5 becomes -31 and gives 69, while
        // rounding 69.5 would give 70.
        QTest::newRow("and to the left") << true << -30.5 << qint64(69);
        QTest::newRow("column floor") << true << -500.0 << qint64(24);
        QTest::newRow("column ceiling") << true << 5000.0 << qint64(800);
        QTest::newRow("row floor") << false << -500.0 << qint64(12);
        QTest::newRow("row ceiling") << false << 5000.0 << qint64(600);
    }

    void resized()
    {
        QFETCH(bool, column);
        QFETCH(double, moved);
        QFETCH(qint64, expected);
        QCOMPARE(SheetGridMoves::resized(column, 100, moved), expected);
    }

    // Clicks on cells, the corner, and headers with Shift.
    void clicksSelect()
    {
        WorkbookRig rig;
        // A selection away from A1 shows that the click on the corner leaves it alone.
        select(*rig.book, 4, 4, 4, 4);
        MouseGrid screen(*rig.book);
        QVERIFY(screen.ready);
        screen.click(QPoint(10, 10));
        QCOMPARE(rig.book->anchor(), (SheetPos {4, 4}));
        QVERIFY(!screen.grid.drag());

        screen.click(screen.at(2, 1));
        QCOMPARE(rig.book->anchor(), (SheetPos {2, 1}));
        QCOMPARE(rig.book->rawActive(), (SheetPos {2, 1}));
        QVERIFY(!screen.grid.drag());
        // An x of 20 lies in the row header, 56 wide. The whole row is selected, from column 0 to
        // 199.
        screen.click(QPoint(20, screen.at(3, 0).y()));
        QCOMPARE(rig.book->anchor(), (SheetPos {3, 0}));
        QCOMPARE(rig.book->rawActive(), (SheetPos {3, 199}));
        // The row click left the anchor in column A, so it is put back in column B for Shift to
        // extend from.
        select(*rig.book, 2, 1, 2, 1);
        // Shift on column E's header: columns B to E in full.
        screen.click(QPoint(screen.at(0, 4).x(), 14), Qt::ShiftModifier);
        QCOMPARE(rig.book->anchor(), (SheetPos {0, 1}));
        QCOMPARE(rig.book->rawActive(), (SheetPos {9999, 4}));
        // The view stays at the top: the active cell of whole columns is on the last row.
        QCOMPARE(screen.grid.visibleRect().top(), 0);
    }

    // A drag over B2:C3 with the painter armed paints the four cells and puts it down.
    void dragSelectsAndPaints()
    {
        WorkbookRig rig;
        MouseGrid screen(*rig.book);
        QVERIFY(screen.ready);
        // The painter has to be armed before the drag, since the release both applies the format
        // and clears it.
        rig.book->setPainter(format("{'bold':true}"));
        screen.drag(screen.at(1, 1), screen.at(2, 2));
        QCOMPARE(rig.book->anchor(), (SheetPos {1, 1}));
        QCOMPARE(rig.book->rawActive(), (SheetPos {2, 2}));
        QVERIFY(!rig.book->painter());
        for (const SheetPos pos : {SheetPos {1, 1}, SheetPos {1, 2}, SheetPos {2, 1}, SheetPos {2, 2}})
            QCOMPARE(rig.book->cell(s1, pos.r, pos.c).value_or(SheetCell()).format.value_or(SheetFormat()).bold,
                     std::optional<bool>(true));
        // A cell below the dragged range still does not exist, so the paint stayed inside the
        // selection.
        QVERIFY(!rig.book->cell(s1, 3, 1));
    }

    // The fill handle of A1:A2 dragged to A6 fills A3:A6; a viewer's click there selects.
    void fillHandleFills()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "1"), cellDTO(s1, 1, 0, "2")}));
        select(*rig.book, 0, 0, 1, 0);
        MouseGrid screen(*rig.book);
        QVERIFY(screen.ready);
        // The offset {100, 28} is the bottom-right corner of A2, where the selection ends and its
        // handle sits.
        screen.drag(screen.at(1, 0, {100, 28}), screen.at(5, 0));
        // The series 1, 2 goes on, so each filled cell holds its row index plus one.
        QCOMPARE(inputAt(*rig.book, 5, 0), QStringLiteral("6"));
        QCOMPARE(inputAt(*rig.book, 2, 0), QStringLiteral("3"));
        QVERIFY(!screen.grid.drag());

        WorkbookRig viewing(workbook({}, QStringLiteral("view")));
        select(*viewing.book, 0, 0, 1, 0);
        MouseGrid viewer(*viewing.book);
        QVERIFY(viewer.ready);
        // One pixel inside A2's corner, because {100, 28} itself already belongs to B3. The anchor
        // moving from A1 to A2 shows a plain selection instead of a fill.
        viewer.click(viewer.at(1, 0, {99, 27}));
        QCOMPARE(viewing.book->anchor(), (SheetPos {1, 0}));
    }

    // Header edges: a drag resizes (once, on release), a double-click fits; none for a viewer.
    void headerEdgesResizeAndFit()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 1, "A rather long text for a narrow column")}));
        MouseGrid screen(*rig.book);
        QVERIFY(screen.ready);
        const int edge = screen.at(0, 0, {100, 0}).x();
        screen.send(QEvent::MouseButtonPress, {edge, 14}, Qt::LeftButton, Qt::LeftButton);
        screen.send(QEvent::MouseMove, {edge + 31, 14}, Qt::NoButton, Qt::LeftButton);
        // During the drag the new width, 100 + 31, lives in the grid's layout alone. The book
        // keeps 100 until the release.
        QCOMPARE(screen.grid.cellRect(0, 0).width(), 131);
        QCOMPARE(rig.book->lineSize(SheetWorkbook::Axis::col, 0), 100);
        screen.send(QEvent::MouseButtonRelease, {edge + 31, 14}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(rig.book->lineSize(SheetWorkbook::Axis::col, 0), 131);

        // 3 points inside column C's left edge: the column to its left, B, is fitted.
        screen.doubleClick({screen.at(0, 2, {3, 0}).x(), 14});
        QVERIFY(rig.book->lineSize(SheetWorkbook::Axis::col, 1) > 100);
        // A row's bottom edge.
        const int bottom = screen.at(2, 0, {0, 28}).y();
        // Dragging up 500 would make the size negative, so it is held at the row minimum of 12.
        // The end point is above the viewport, and the grid still gets it because events are sent
        // straight to it.
        screen.drag({20, bottom}, {20, bottom - 500});
        QCOMPARE(rig.book->lineSize(SheetWorkbook::Axis::row, 2), 12);
    }

    // A click just inside a header next to hidden lines shows them again, in one undo step.
    void clicksShowHiddenLines()
    {
        WorkbookDTO dto = workbook();
        dto.workbook.sheets[0].hiddenCols = {1, 2};
        dto.workbook.sheets[0].hiddenRows = {4};
        WorkbookRig rig(dto);
        MouseGrid screen(*rig.book);
        QVERIFY(screen.ready);
        const qsizetype steps = rig.book->undoStack().size();
        // The point is 5 into column 3, the first one shown after hidden columns 1 and 2. Both
        // come back from one click, and the undo stack grows by one step, not two.
        screen.click({screen.at(0, 3, {5, 0}).x(), 14});
        QCOMPARE(rig.book->sheet().hiddenCols, QList<qint64>());
        QCOMPARE(rig.book->undoStack().size(), steps + 1);
        screen.click({20, screen.at(5, 0, {0, 5}).y()});
        QCOMPARE(rig.book->sheet().hiddenRows, QList<qint64>());
    }

    // A double-click commits the open edit in place, then edits the clicked cell.
    void doubleClickCommitsThenEdits()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 3, 3, "there")}));
        MouseGrid screen(*rig.book);
        QVERIFY(screen.ready);
        // The edit opens on A1, the active cell of a new rig, which is why the text is expected
        // there after the double-click on D4.
        rig.book->beginEditing(QStringLiteral("typed"), QStringLiteral("cell"));
        screen.doubleClick(screen.at(3, 3));
        QCOMPARE(inputAt(*rig.book, 0, 0), QStringLiteral("typed"));
        QVERIFY(rig.book->editing());
        QCOMPARE(rig.book->editing()->pos, (SheetPos {3, 3}));
        QCOMPARE(rig.book->editing()->text, QStringLiteral("there"));
        // The editor may become visible only after more events are processed, so this polls
        // instead of checking once.
        QTRY_VERIFY(screen.grid.cellEditor()->isVisible());
    }

    // A right-click inside the selection keeps it; outside selects; headers give their menus.
    void rightClicksOpenTheMenus()
    {
        WorkbookRig rig;
        select(*rig.book, 1, 1, 3, 3);
        MouseGrid screen(*rig.book);
        QVERIFY(screen.ready);
        // The menu opens on the press; rightClick() sends no release.
        const QStringList cellMenu = screen.rightClick(screen.at(2, 2));
        QVERIFY(!cellMenu.isEmpty());
        QCOMPARE(rig.book->anchor(), (SheetPos {1, 1}));
        QCOMPARE(rig.book->rawActive(), (SheetPos {3, 3}));

        screen.rightClick(screen.at(6, 6));
        QCOMPARE(rig.book->anchor(), (SheetPos {6, 6}));
        QCOMPARE(rig.book->rawActive(), (SheetPos {6, 6}));

        const QStringList colMenu = screen.rightClick({screen.at(0, 2).x(), 14});
        QCOMPARE(rig.book->anchor(), (SheetPos {0, 2}));
        QCOMPARE(rig.book->rawActive(), (SheetPos {9999, 2}));
        // Differing labels show that the header has a menu of its own, which the corner check
        // below then relies on.
        QVERIFY(colMenu != cellMenu);
        // The corner: the column menu for the current selection.
        QCOMPARE(screen.rightClick({10, 10}), colMenu);
        QCOMPARE(rig.book->anchor(), (SheetPos {0, 2}));
    }
};

IVRA_TEST(TestSheetGridMouse)

#include "tst_sheetgridmouse.moc"

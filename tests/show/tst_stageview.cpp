// The editing canvas: hit boxes and the handle, clicks, drags and resizes through the bundled
// script's box fitting, the key table with Tab, the pointer's cursor and hover, the accessibility
// children, and the bridge that turns the canvas's requests into editor operations.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "ShowRig.h"
#include "show/ShowImages.h"
#include "show/ShowStage.h"
#include "show/StageView.h"
#include "support/TestMain.h"

using namespace ShowTests;

namespace {

using Box = QList<qint64>;

// Lists the sides as x, y, w, h, the order the Box literals in this file use, so one QCOMPARE
// checks a whole box.
Box boxOf(const ShowElement &element) { return {element.x, element.y, element.w, element.h}; }

// Takes the rig's box() with the kind "shape" and makes it a rectangle. The tests need one beside
// the text boxes because a double click or Return opens the content editor on a text box but not
// on a shape.
ShowElement shape(const QString &id, qint64 x, qint64 y, qint64 w, qint64 h)
{
    ShowElement element = box(id, x, y, w, h, QStringLiteral("shape"));
    element.shape = QStringLiteral("rect");
    return element;
}

// A canvas 800 by 450 (half a pixel per slide unit) whose host takes every request at once and
// writes it down: "select a", "select none", "change a 106 100 200 100", "remove a", "edit".
struct StageHost {
    StageView view;
    // Holds the requests in the order the view made them. Comparing the whole list therefore also
    // catches a request sent twice or one too many.
    QStringList log;

    // The slide, colours, selection and logic go in before the callbacks, so nothing the set-up
    // does can reach the log. The size matters to the numbers below: 800 pixels for 1600 slide
    // units make a scale of 0.5.
    explicit StageHost(const QList<ShowElement> &elements, const std::optional<QString> &selected = std::nullopt)
    {
        view.resize(800, 450);
        view.setSlide(slide(QStringLiteral("s0"), elements));
        view.setColors(ShowLogic::fallbackColors({QStringLiteral("aurora"), std::nullopt}));
        view.setSelected(selected);
        view.setLogic(&ShowLogic::shared());
        // The view asks and the host answers: the new selection goes back through setSelected
        // inside the callback, so it is in place when the event that caused it returns.
        view.onSelect = [this](const std::optional<QString> &id) {
            log.append(QStringLiteral("select ") + id.value_or(QStringLiteral("none")));
            view.setSelected(id);
        };
        // Copies the slide, swaps in the element with the same id and hands the copy back. An id
        // that is not on the slide leaves the copy as it was. References into the old slide should
        // not be read after this has run.
        view.onChange = [this](const ShowElement &element) {
            log.append(QStringLiteral("change %1 %2 %3 %4 %5").arg(element.id).arg(element.x).arg(element.y).arg(element.w).arg(element.h));
            ShowSlide changed = *view.slide();
            for (ShowElement &held : changed.elements)
                if (held.id == element.id)
                    held = element;
            view.setSlide(changed);
        };
        // Logged without touching the slide, so the element is still there after a remove request.
        view.onRemove = [this](const QString &id) { log.append(QStringLiteral("remove ") + id); };
        view.onEditContent = [this] { log.append(QStringLiteral("edit")); };
    }

    // Sends the event straight to the view, so its effects can be checked on the next line.
    // `buttons` are those held after the event, which is why a release passes Qt::NoButton.
    void mouse(QEvent::Type type, const QPointF &point, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // Qt reports no causing button for a move; the held ones are in `buttons`.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, view.mapToGlobal(point), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    void press(const QPointF &point) { mouse(QEvent::MouseButtonPress, point); }
    // Follows Qt's own order of press, release and double click. The last release is left out, so
    // a caller can look at the drag state while the button is still down.
    void doubleClick(const QPointF &point)
    {
        press(point);
        mouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, point);
    }
    void moveTo(const QPointF &point, Qt::MouseButtons buttons = Qt::LeftButton) { mouse(QEvent::MouseMove, point, buttons); }
    void release(const QPointF &point) { mouse(QEvent::MouseButtonRelease, point, Qt::NoButton); }

    // Whether the canvas kept the key.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A new key event starts out accepted, so a false result means that the view let the key
        // go on.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }
};

} // namespace

// Has no members of its own: each test builds its canvas afresh, and a function ending in _data
// fills the rows for the test of the same name.
class TestStageView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hitBoxesAndHandles_data()
    {
        QTest::addColumn<Box>("element");
        QTest::addColumn<QRectF>("hitBox");
        QTest::addColumn<QRectF>("handle");
        // Half of the element's box, with the 16 pixel handle inside the lower right corner: 150 -
        // 16 = 134 and 100 - 16 = 84.
        QTest::newRow("scaled") << Box {100, 100, 200, 100} << QRectF(50, 50, 100, 50) << QRectF(134, 84, 16, 16);
        // 10 units are 5 pixels, below the least side of 12. The centre stays at 52.5, so the box
        // runs from 46.5 to 58.5. The handle keeps its 16 pixels and its right edge at 58.5, so it
        // starts at 42.5, outside the box.
        QTest::newRow("narrow widened about its centre")
            << Box {100, 100, 10, 100} << QRectF(46.5, 50, 12, 50) << QRectF(42.5, 84, 16, 16);
        // The same rule for the height: 2 pixels around 401 become 12, from 395 to 407, and the
        // handle starts at 407 - 16 = 391.
        QTest::newRow("low heightened about its centre")
            << Box {0, 800, 400, 4} << QRectF(0, 395, 200, 12) << QRectF(184, 391, 16, 16);
        // A height of zero still gives something to click. At the slide's top the box and the
        // handle reach above the canvas, to -6 and -10, and are not pushed back inside.
        QTest::newRow("a line without height") << Box {1500, 0, 100, 0} << QRectF(750, -6, 50, 12) << QRectF(784, -10, 16, 16);
    }
    void hitBoxesAndHandles()
    {
        QFETCH(Box, element);
        QFETCH(QRectF, hitBox);
        QFETCH(QRectF, handle);
        StageHost host({box("a", element[0], element[1], element[2], element[3])});
        const ShowElement &shown = host.view.slide()->elements.first();
        QCOMPARE(host.view.frame(shown), hitBox);
        QCOMPARE(host.view.handle(shown), handle);
        // The static function takes the scale as an argument and must agree with frame(), which
        // here gets 0.5 from the view's width.
        QCOMPARE(StageView::hitBox(shown, 0.5), hitBox);
    }

    void clicksSelect_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<bool>("resize");
        // a: view box (50,50)-(150,100), handle (134,84)-(150,100); b above it: (100,60)-(200,110);
        // c apart: (500,250)-(600,300).
        QTest::newRow("the topmost of two") << QString() << QPointF(120, 70) << QStringList {"select b"} << "b" << false;
        // The point (60, 60) lies left of b, which starts at x 100, so the search goes on down to
        // a.
        QTest::newRow("only the lower one") << QString() << QPointF(60, 60) << QStringList {"select a"} << "a" << false;
        QTest::newRow("empty space clears") << "a" << QPointF(600, 400) << QStringList {"select none"} << QString() << false;
        // The point (140, 90) is inside b as well as on a's handle. With a selected, the press
        // starts a resize and sends no select request.
        QTest::newRow("the handle wins over the element above")
            << "a" << QPointF(140, 90) << QStringList() << "a" << true;
        // The point is inside the last 16 pixels of c, from (584, 284) to (600, 300). A handle
        // counts for the selected element, so this press selects c and starts a move instead of a
        // resize.
        QTest::newRow("the handle area of an unselected element selects it")
            << QString() << QPointF(590, 290) << QStringList {"select c"} << "c" << false;
    }
    void clicksSelect()
    {
        QFETCH(QString, selected);
        QFETCH(QPointF, point);
        QFETCH(QStringList, log);
        QFETCH(QString, dragged);
        QFETCH(bool, resize);
        StageHost host({box("a", 100, 100, 200, 100), box("b", 200, 120, 200, 100), box("c", 1000, 500, 200, 100)},
                       selected.isEmpty() ? std::nullopt : std::optional<QString>(selected));
        host.press(point);
        QCOMPARE(host.log, log);
        // A row without a dragged id expects no drag at all; the other rows go on to check the id
        // and whether it is a resize.
        QCOMPARE(host.view.dragging().has_value(), !dragged.isEmpty());
        if (host.view.dragging()) {
            QCOMPARE(host.view.dragging()->el.id, dragged);
            QCOMPARE(host.view.dragging()->resize, resize);
        }
        // The release comes without a move, so it also covers a plain click: the drag that the
        // press began must end.
        host.release(point);
        QVERIFY(!host.view.dragging());
    }

    void doubleClicksOpenTheContentEditorExceptOnShapes()
    {
        StageHost host({box("t", 100, 100, 200, 100), shape("s", 800, 400, 200, 100)});
        host.doubleClick(QPointF(100, 75));
        // The first press and the double click each send a select request, and the edit request
        // comes after both, when the element is already selected.
        QCOMPARE(host.log, (QStringList {"select t", "select t", "edit"}));
        QVERIFY(!host.view.dragging());
        // The double click on a text box left no drag behind, so this move must not add a change
        // to the three entries.
        host.moveTo(QPointF(150, 120));
        QCOMPARE(host.log.size(), 3);
        host.release(QPointF(150, 120));

        host.log.clear();
        // The middle of the shape, whose frame is (400, 200) to (500, 250). Here the second press
        // is an ordinary one, so it begins a move and asks for no editing.
        host.doubleClick(QPointF(450, 225));
        QCOMPARE(host.log, (QStringList {"select s", "select s"}));
        QVERIFY(host.view.dragging());
        QCOMPARE(host.view.dragging()->resize, false);
    }

    // Drags start at a's centre (100, 75) or on its handle (140, 90), in a canvas 800 wide.
    void dragsMoveAndResizeThroughBoxFitting_data()
    {
        QTest::addColumn<Box>("element");
        QTest::addColumn<bool>("onHandle");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("3 points are 6 units") << Box {100, 100, 200, 100} << false << QPointF(3, 0)
                                              << QStringList {"select a", "change a 106 100 200 100"};
        // -1.3 pixels are -2.6 units, rounded to -3, so 100 becomes 97; 2.2 pixels are 4.4 units,
        // rounded to 4, so 100 becomes 104.
        QTest::newRow("rounded to whole units") << Box {100, 100, 200, 100} << false << QPointF(-1.3, 2.2)
                                                << QStringList {"select a", "change a 97 104 200 100"};
        // 0.2 pixels are 0.4 units, which round to 0. The fitted box equals the old one, and a
        // drag sends no request for that.
        QTest::newRow("less than a unit changes nothing") << Box {100, 100, 200, 100} << false << QPointF(0.2, 0.2) << QStringList {"select a"};
        // The offset is -400 and 1600 units. x stops at 0 and y at 900 - 100 = 800, while the
        // width and height stay as they were.
        QTest::newRow("a move keeps the size inside the slide")
            << Box {100, 100, 200, 100} << false << QPointF(-200, 800) << QStringList {"select a", "change a 0 800 200 100"};
        QTest::newRow("the handle 50 left is 100 narrower")
            << Box {100, 100, 200, 100} << true << QPointF(-50, 0) << QStringList {"change a 100 100 100 100"};
        // The offset of -600 units would turn both sides negative; they stop at 16 and the upper
        // left corner does not move.
        QTest::newRow("a resize keeps the position and the least side")
            << Box {100, 100, 200, 100} << true << QPointF(-300, -300) << QStringList {"change a 100 100 16 16"};
        // Both sides would grow by 800 units. The width stops at 1600 - 1300 = 300 and the height
        // at 900 - 700 = 200.
        QTest::newRow("a resize stops at the slide's edge")
            << Box {1300, 700, 200, 100} << true << QPointF(400, 400) << QStringList {"change a 1300 700 300 200"};
    }
    void dragsMoveAndResizeThroughBoxFitting()
    {
        QFETCH(Box, element);
        QFETCH(bool, onHandle);
        QFETCH(QPointF, by);
        QFETCH(QStringList, log);
        // The element is selected from the start, since otherwise the handle could not be grabbed.
        // A press on its body still sends "select a", as the rows without the handle expect.
        StageHost host({box("a", element[0], element[1], element[2], element[3])}, QStringLiteral("a"));
        const ShowElement &shown = host.view.slide()->elements.first();
        // Worked out before the move, because an accepted change puts a new slide into the view.
        // For the usual box the starting points are (100, 75) on the body and (142, 92) on the
        // handle.
        const QPointF start = onHandle ? host.view.handle(shown).center() : host.view.frame(shown).center();
        host.press(start);
        host.moveTo(start + by);
        QCOMPARE(host.log, log);
        // Holding still sends nothing more.
        host.moveTo(start + by);
        QCOMPARE(host.log, log);
    }

    // Each step is measured from the press and applied to the box of that moment: 6.4 pixels are
    // 12.8 units, so x becomes 113. Adding that offset to the 106 already accepted would give 119.
    void dragOffsetsCountFromTheMouseDown()
    {
        StageHost host({box("a", 100, 100, 200, 100)});
        host.press(QPointF(100, 75));
        host.moveTo(QPointF(103, 75));
        host.moveTo(QPointF(106.4, 75));
        // Back at the start: the element as it was at the mouse-down.
        host.moveTo(QPointF(100.1, 75));
        QCOMPARE(host.log, (QStringList {"select a", "change a 106 100 200 100", "change a 113 100 200 100",
                                         "change a 100 100 200 100"}));
        host.release(QPointF(100, 75));
        // After the release the same kind of event is a mere pointer move and must add nothing to
        // the four entries.
        host.moveTo(QPointF(300, 300), Qt::NoButton);
        QCOMPARE(host.log.size(), 4);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("kept");
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        // Arrows move by 10 units, or by 1 with Alt. With Shift they change the width or height by
        // the same steps and leave the position alone.
        QTest::newRow("right") << "a" << int(Qt::Key_Right) << none << QStringList {"change a 110 100 200 100"} << true;
        QTest::newRow("up moves 10 higher") << "a" << int(Qt::Key_Up) << none << QStringList {"change a 100 90 200 100"} << true;
        QTest::newRow("alt left") << "a" << int(Qt::Key_Left) << alt << QStringList {"change a 99 100 200 100"} << true;
        QTest::newRow("alt down") << "a" << int(Qt::Key_Down) << alt << QStringList {"change a 100 101 200 100"} << true;
        QTest::newRow("shift right widens") << "a" << int(Qt::Key_Right) << shift << QStringList {"change a 100 100 210 100"} << true;
        QTest::newRow("shift up shortens") << "a" << int(Qt::Key_Up) << shift << QStringList {"change a 100 100 200 90"} << true;
        QTest::newRow("alt shift right widens by 1")
            << "a" << int(Qt::Key_Right) << (shift | alt) << QStringList {"change a 100 100 201 100"} << true;
        // Unlike a drag, an arrow key sends its request even when the fitted box is the same as
        // before.
        QTest::newRow("sent at the edge too") << "e" << int(Qt::Key_Left) << none << QStringList {"change e 0 0 100 100"} << true;
        QTest::newRow("return edits a text box") << "a" << int(Qt::Key_Return) << none << QStringList {"edit"} << true;
        // Qt marks keypad keys with KeypadModifier. It must not count as a modifier here, or Enter
        // on the keypad would do nothing.
        QTest::newRow("keypad enter edits") << "a" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringList {"edit"} << true;
        // There is no content to edit, yet the canvas keeps the key so that it does not travel on.
        QTest::newRow("return on a shape is kept") << "s" << int(Qt::Key_Return) << none << QStringList() << true;
        QTest::newRow("backspace removes") << "a" << int(Qt::Key_Backspace) << none << QStringList {"remove a"} << true;
        QTest::newRow("delete removes") << "s" << int(Qt::Key_Delete) << none << QStringList {"remove s"} << true;
        QTest::newRow("escape clears") << "a" << int(Qt::Key_Escape) << none << QStringList {"select none"} << true;
        QTest::newRow("escape without a selection goes on") << QString() << int(Qt::Key_Escape) << none << QStringList() << false;
        QTest::newRow("an arrow without a selection goes on") << QString() << int(Qt::Key_Right) << none << QStringList() << false;
        // An id that is not on the slide counts as no selection, so nothing is removed and the key
        // goes on.
        QTest::newRow("a gone selection is none") << "gone" << int(Qt::Key_Delete) << none << QStringList() << false;
        QTest::newRow("other keys go on") << "a" << int(Qt::Key_A) << none << QStringList() << false;
        QTest::newRow("ctrl arrows go on") << "a" << int(Qt::Key_Right) << int(Qt::ControlModifier) << QStringList() << false;
    }
    void keys()
    {
        QFETCH(QString, selected);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, log);
        QFETCH(bool, kept);
        StageHost host({box("e", 0, 0, 100, 100), box("a", 100, 100, 200, 100), shape("s", 800, 400, 200, 100)},
                       selected.isEmpty() ? std::nullopt : std::optional<QString>(selected));
        // The canvas's keys win over window shortcuts of the same keys.
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::KeyboardModifiers(modifiers));
        // The event starts out accepted, so it is cleared first; otherwise a view that did not
        // react would look as if it had claimed the key.
        override.ignore();
        QApplication::sendEvent(&host.view, &override);
        QCOMPARE(override.isAccepted(), kept);
        QCOMPARE(host.key(key, Qt::KeyboardModifiers(modifiers)), kept);
        // Checked after both events, so it also shows that the question alone triggers no request:
        // one key gives at most one entry.
        QCOMPARE(host.log, log);
    }

    void keysWithoutASlideGoOn()
    {
        StageHost host({});
        host.view.setSlide(std::nullopt);
        // The selected id is set although there is no slide to hold it. Escape then has nothing to
        // clear and must go on.
        host.view.setSelected(QStringLiteral("a"));
        QVERIFY(!host.key(Qt::Key_Escape));
        QVERIFY(host.log.isEmpty());
    }

    void tabWalksThroughTheElements_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("then");
        QTest::newRow("first") << QString() << false << "e";
        QTest::newRow("last") << QString() << true << "s";
        // The order is that of the slide's element list: e, a, s.
        QTest::newRow("next") << "e" << false << "a";
        QTest::newRow("previous") << "s" << true << "a";
        QTest::newRow("a gone one starts over") << "gone" << false << "e";
    }
    void tabWalksThroughTheElements()
    {
        QFETCH(QString, selected);
        QFETCH(bool, back);
        QFETCH(QString, then);
        StageHost host({box("e", 0, 0, 100, 100), box("a", 100, 100, 200, 100), shape("s", 800, 400, 200, 100)},
                       selected.isEmpty() ? std::nullopt : std::optional<QString>(selected));
        // Qt sends Shift+Tab as Key_Backtab with Shift held, so the test does the same.
        QVERIFY(host.key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier));
        QCOMPARE(host.log, QStringList {QStringLiteral("select ") + then});
    }

    void tabPastTheEndClearsAndHandsTheFocusOn()
    {
        // A real, active window is needed because keyboard focus does not move without one. The
        // three children take their places in the tab order as they are created, so the stage sits
        // between the two fields.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        auto *stage = new StageView(&window);
        auto *after = new QLineEdit(&window);
        column->addWidget(before);
        column->addWidget(stage);
        column->addWidget(after);
        stage->setMinimumSize(160, 90);
        stage->setSlide(slide(QStringLiteral("s0"), {box("a"), box("b", 400)}));
        QStringList log;
        stage->onSelect = [&log, stage](const std::optional<QString> &id) {
            log.append(id.value_or(QStringLiteral("none")));
            stage->setSelected(id);
        };
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        stage->setFocus();
        QTest::keyClick(stage, Qt::Key_Tab);
        QTest::keyClick(stage, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), stage);
        // The selection is on b, the last element. This Tab clears it and moves the focus in one
        // step; the two before kept the focus on the stage.
        QTest::keyClick(stage, Qt::Key_Tab);
        QCOMPARE(log, (QStringList {"a", "b", "none"}));
        QCOMPARE(QApplication::focusWidget(), after);

        stage->setFocus();
        // This slide is given no elements, so the first Backtab has nowhere to go inside the
        // canvas and leads to the field before it.
        stage->setSlide(slide(QStringLiteral("s1")));
        QTest::keyClick(stage, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(log.last(), QStringLiteral("none"));
        QCOMPARE(QApplication::focusWidget(), before);
    }

    void thePointerShowsWhatADragWouldDo()
    {
        StageHost host({box("a", 100, 100, 200, 100), box("b", 1000, 500, 200, 100)}, QStringLiteral("a"));
        // In order: the body of the selected element shows the open hand, its handle the cross,
        // and an element that is not selected the plain arrow, though hover() names it.
        host.moveTo(QPointF(60, 60), Qt::NoButton);
        QCOMPARE(host.view.cursor().shape(), Qt::OpenHandCursor);
        QCOMPARE(host.view.hover(), QStringLiteral("a"));
        host.moveTo(QPointF(145, 95), Qt::NoButton);
        QCOMPARE(host.view.cursor().shape(), Qt::CrossCursor);
        host.moveTo(QPointF(550, 270), Qt::NoButton);
        QCOMPARE(host.view.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(host.view.hover(), QStringLiteral("b"));
        // Not followed during a drag.
        host.press(QPointF(60, 60));
        host.moveTo(QPointF(560, 280));
        QCOMPARE(host.view.hover(), QStringLiteral("b"));
        host.release(QPointF(560, 280));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&host.view, &leave);
        QVERIFY(!host.view.hover());
        QCOMPARE(host.view.cursor().shape(), Qt::ArrowCursor);
    }

    void theSelectionAndItsHandleArePaintedOnTop()
    {
        StageHost host({box("a", 100, 100, 200, 100), box("b", 200, 120, 200, 100)}, QStringLiteral("a"));
        // grab() paints without showing the widget. The coordinates below are image pixels, which
        // equal the view's own at a device pixel ratio of 1.
        const QImage painted = host.view.grab().toImage();
        const QColor accent = host.view.palette().color(QPalette::Highlight);
        // The middle of a's handle, a spot that b's frame, (100, 60) to (200, 110), also covers.
        // The accent colour there shows that the handle is painted after the elements.
        QCOMPARE(painted.pixelColor(142, 92), accent);
        // The outline runs 2 pixels outside the hit box.
        QCOMPARE(painted.pixelColor(48, 75), accent);
    }

    void elementsAreButtonsForAssistiveTechnologies()
    {
        StageHost host({box("a"), shape("s", 400, 400, 100, 100), box("t", 800, 100, 200, 100, QStringLiteral("table"))},
                       QStringLiteral("s"));
        host.view.setAccessibleName(QStringLiteral("Slide 1"));
        QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(&host.view);
        QVERIFY(canvas);
        QCOMPARE(canvas->role(), QAccessible::Grouping);
        QCOMPARE(canvas->text(QAccessible::Name), QStringLiteral("Slide 1"));
        QCOMPARE(canvas->childCount(), 3);
        QStringList names;
        int selected = 0;
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface *element = canvas->child(i);
            QCOMPARE(element->role(), QAccessible::Button);
            QCOMPARE(element->parent(), canvas);
            // parent(), child() and indexOfChild() must agree, since assistive technologies walk
            // the tree in both directions.
            QCOMPARE(canvas->indexOfChild(element), i);
            names.append(element->text(QAccessible::Name));
            selected += element->state().selected ? 1 : 0;
        }
        QCOMPARE(names, (QStringList {"Text box: empty", "Rectangle", "Table, 1 rows"}));
        QCOMPARE(selected, 1);
        QVERIFY(canvas->child(1)->state().selected);
        // 100 units at half a pixel each. The rectangle is in screen coordinates, so the size is
        // compared and not the position.
        QCOMPARE(canvas->child(1)->rect().size(), QSize(50, 50));
        // childAt() takes screen coordinates, hence the mapping. The point (220, 220) lies in the
        // shape's frame, (200, 200) to (250, 250).
        QCOMPARE(canvas->childAt(host.view.mapToGlobal(QPoint(220, 220)).x(), host.view.mapToGlobal(QPoint(220, 220)).y()),
                 canvas->child(1));

        // Pressing one selects it; an element that left the slide drops out.
        canvas->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(host.log, QStringList {"select t"});
        host.view.setSlide(slide(QStringLiteral("s0"), {box("a")}));
        QCOMPARE(canvas->childCount(), 1);
        // An index past the new end gives null, while the interface of the element that stayed
        // remains valid.
        QVERIFY(!canvas->child(1));
        QVERIFY(canvas->child(0)->isValid());
    }
};

// The canvas bound to an editor (bundled script, fake server, hand-moved time).
class TestShowStage : public QObject {
    Q_OBJECT

    struct Rig {
        // The order of these members matters: each is built from ones above it, and the stage is
        // destroyed first, while the editor and images it was given still exist.
        std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
        APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
        ManualTimers timers;
        ShowImages images {api};
        ShowEditor editor;
        ShowStage stage {editor, images};

        explicit Rig(const QList<ShowSlide> &slides)
            : editor(api, presentation(slides), std::chrono::milliseconds(1200), {}, &ShowLogic::shared(), &timers)
        {
            // This size leaves the view exactly 800 by 450 at (1, 1), so the pixel sums are the
            // same as with StageHost.
            stage.resize(802, 454);
            stage.show();
        }
        StageView &view() const { return *stage.view(); }
    };

private Q_SLOTS:
    void theCanvasShowsTheEditorsSlideAndSelection()
    {
        ShowElement titled = box("t2");
        titled.paragraphs = {ShowParagraph {{ShowRun {QStringLiteral("Goals"), {}}}, false}};
        Rig rig({slide("s0", {box("a")}), slide("s1", {box("b"), titled})});
        QCOMPARE(rig.view().geometry(), QRect(1, 1, 800, 450));
        QCOMPARE(rig.view().slide()->id, QStringLiteral("s0"));
        QVERIFY(rig.view().editing());
        QCOMPARE(rig.view().colors(), ShowLogic::shared().colors(rig.editor.deck().theme));
        // Selected while slide s0 is still current. The switch to s1 must keep the selection,
        // since b is an element of that slide.
        rig.editor.setSelected(QStringLiteral("b"));
        rig.editor.setCurrent(1);
        QCOMPARE(rig.view().slide()->id, QStringLiteral("s1"));
        QCOMPARE(rig.view().selected(), QStringLiteral("b"));
        // The number counts from 1, so index 1 reads as 2, and the words come from the paragraph
        // of t2.
        QCOMPARE(rig.view().accessibleName(), QStringLiteral("Slide 2: Goals"));
    }

    void theCanvasRequestsBecomeEditorOperations()
    {
        Rig rig({slide("s0", {box("a", 100, 100, 200, 100), box("b", 1000, 500, 200, 100)})});
        // Starts on another tab and remembers the counter, so that the double click's effect on
        // both can be seen.
        rig.editor.setTab(QStringLiteral("design"));
        const qint64 before = rig.editor.editContent();
        const auto send = [&rig](QEvent::Type type, const QPointF &point) {
            QMouseEvent event(type, point, point, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&rig.view(), &event);
        };
        // One whole double click. Its two presses may raise the edit counter just once, by the
        // request that also opens the "edit" tab.
        send(QEvent::MouseButtonPress, QPointF(100, 75));
        send(QEvent::MouseButtonRelease, QPointF(100, 75));
        send(QEvent::MouseButtonDblClick, QPointF(100, 75));
        send(QEvent::MouseButtonRelease, QPointF(100, 75));
        QCOMPARE(rig.editor.selected(), QStringLiteral("a"));
        QCOMPARE(rig.editor.tab(), QStringLiteral("edit"));
        QCOMPARE(rig.editor.editContent(), before + 1);

        send(QEvent::MouseButtonPress, QPointF(550, 275));
        send(QEvent::MouseMove, QPointF(560, 265));
        // Pressed at b's centre and moved by (10, -10) pixels, which is (20, -20) units: 1000
        // becomes 1020 and 500 becomes 480. The editor holds the new box before the button is
        // released.
        QCOMPARE(boxOf(*rig.editor.element()), (Box {1020, 480, 200, 100}));
        QCOMPARE(rig.editor.status(), ShowEditor::Status::pending);
        send(QEvent::MouseButtonRelease, QPointF(560, 265));

        QTest::keyClick(&rig.view(), Qt::Key_Delete);
        QCOMPARE(rig.editor.deck().slides[0].elements.size(), 1);
        // The removal must clear the selection in the editor and, through the stage, in the view;
        // otherwise both would name an element that is gone.
        QVERIFY(!rig.editor.selected());
        QVERIFY(!rig.view().selected());
    }
};

// The classes carry Q_OBJECT in a .cpp file, so the .moc include has to come after both of them.
IVRA_TEST(TestStageView)
IVRA_TEST(TestShowStage)
#include "tst_stageview.moc"

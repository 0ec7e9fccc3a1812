/*
 * Puts a sheet grid on screen and checks it through what it shows: grabbed pixels, scroll bar
 * values, block fetch counts, pop-ups and accessible text. A rig turns workbook data into a live
 * store, the grid is built on that store, and tests change the store or the scroll bars and look
 * at the grid again. Pixel checks need the window exposed first, so they verify `ready` before
 * grabbing. Fonts, fills, alignment, colour parsing and border drawing are then tested as plain
 * functions without a grid. Functions ending in `_data` supply the rows that Qt Test feeds to the
 * function of the same name.
 */
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetCellPaint.h"
#include "sheets/SheetFonts.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetHex.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

using namespace SheetTests;

// Both types serve as test data columns below, which go through Qt's meta-type system. The macro
// has to stand outside namespaces, hence its place above the anonymous one.
Q_DECLARE_METATYPE(SheetFonts::Choice)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The grid of the rig's workbook, 800 by 600 on screen, in the light palette.
struct GridOnScreen {
    // The tests declare their rig before this object, so the grid is destroyed first and the
    // workbook outlives it. Keep that order in new tests.
    explicit GridOnScreen(SheetWorkbook &book) : grid(book)
    {
        // A fixed palette keeps the expected colours independent of the desktop's theme.
        grid.setPalette(Theme::lightPalette());
        grid.resize(800, 600);
        grid.show();
        // The wait gives up after a timeout and returns false. A failed check inside this
        // constructor would not end the calling test, so the result is stored and the test
        // verifies it itself.
        ready = QTest::qWaitForWindowExposed(&grid);
    }
    // Grabbing renders the viewport at once. Some tests call this just to force a frame and ignore
    // the image.
    QImage image() { return grid.viewport()->grab().toImage(); }
    // A point inside the cell, in the viewport's coordinates.
    QPoint at(qint64 row, qint64 col, QPoint offset) const
    {
        // Cell rectangles are in the coordinates of the whole sheet, so the scrolled origin is
        // taken off. With the view scrolled down by 280, a cell whose top is at 308 lies 28 below
        // the viewport's top.
        return grid.cellRect(row, col).topLeft() - grid.visibleRect().topLeft() + offset;
    }

    SheetGrid grid;
    bool ready = false;
};

QColor pixel(const QImage &image, QPoint point)
{
    // A point outside the image gives an invalid colour and a warning from Qt, not a crash.
    return image.pixelColor(point);
}

// Whether some pixel of the rectangle passes the test.
bool anyPixel(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &test)
{
    // QRect's bottom and right are the last pixels inside it, so both loops include them. A
    // rectangle of 99 by 27 at the origin covers x 0 to 98 and y 0 to 26. An empty rectangle
    // yields false.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

WorkbookDTO paintedWorkbook()
{
    // The same label goes into A6 and A7, so the two rows differ just in their right-hand
    // neighbour: B6 is empty and lets the text run on, B7 holds "stop" and ends it.
    const QString longText = QStringLiteral("A long label that runs well past its cell");
    // Rows and columns count from zero, so (5, 0) is A6. The pixel tests address these cells by
    // position; moving one means changing their rows and offsets too.
    return workbook({
        formattedDTO(s1, 1, 1, "x", format("{'fill':'blue'}")),
        formattedDTO(s1, 1, 2, "", format("{'fill':'#ff0000'}")),
        formattedDTO(s1, 1, 3, "", format("{'fill':'teal'}")),
        cellDTO(s1, 3, 1, "noted", QStringLiteral("Check this")),
        cellDTO(s1, 5, 0, longText),
        cellDTO(s1, 6, 0, longText),
        cellDTO(s1, 6, 1, "stop"),
        formattedDTO(s1, 8, 0, "Light", format("{'fill':'#000000','size':20,'bold':true}")),
        formattedDTO(s1, 8, 1, "Red", format("{'fill':'#000000','color':'#ff0000','size':20,'bold':true}")),
        formattedDTO(s1, 9, 1, "", format("{'borders':{'b':{'style':'double','color':'#0000ff'}}}")),
    });
}

} // namespace

// The grid on screen: its pixels, its scrolling after the store, its cache, its requests and
// the store's `visible`.
class TestSheetGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paintsCellsAtTheirPixels_data()
    {
        // Offsets are measured from the cell's top-left corner. Cells here are 100 wide and 28
        // high, so x 99 is the right-hand line and y 27 the bottom one.
        QTest::addColumn<qint64>("row");
        QTest::addColumn<qint64>("col");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QColor>("expected");
        const QColor white(Qt::white);
        // The probe sits near the right end because the cell also holds an "x", which is aligned
        // left and would disturb a probe there.
        QTest::newRow("named fill") << qint64(1) << qint64(1) << QPoint(90, 4) << QColor(0xd0, 0xeb, 0xff);
        QTest::newRow("colour fill") << qint64(1) << qint64(2) << QPoint(50, 14) << QColor(0xff, 0, 0);
        // A fill name that cannot be resolved counts as no fill, so the cell keeps the white
        // background instead of failing or turning black.
        QTest::newRow("unknown fill name") << qint64(1) << qint64(3) << QPoint(50, 14) << white;
        // The mark sits in the top right corner, so the probe is one pixel left of the cell's
        // right-hand line. The next row probes the same spot in a cell without a note, which shows
        // that the colour comes from the mark.
        QTest::newRow("note mark") << qint64(3) << qint64(1) << QPoint(98, 1)
                                   << Theme::color(Theme::SystemColor::orange, Theme::lightPalette());
        QTest::newRow("no note mark elsewhere") << qint64(3) << qint64(2) << QPoint(98, 1) << white;
        // The text of A6 runs over B6: B6's own right-hand line is covered; A7 stops at B7.
        QTest::newRow("spill covers the neighbour's line") << qint64(5) << qint64(1) << QPoint(99, 2) << white;
        // A double border takes the last three pixel rows of the cell: blue at 27, white at 26,
        // blue at 25. The gap is checked as well, since one line three pixels thick would pass the
        // two outer checks.
        QTest::newRow("double border, outer line") << qint64(9) << qint64(1) << QPoint(50, 27) << QColor(Qt::blue);
        QTest::newRow("double border, gap") << qint64(9) << qint64(1) << QPoint(50, 26) << white;
        QTest::newRow("double border, inner line") << qint64(9) << qint64(1) << QPoint(50, 25) << QColor(Qt::blue);
    }

    void paintsCellsAtTheirPixels()
    {
        QFETCH(qint64, row);
        QFETCH(qint64, col);
        QFETCH(QPoint, offset);
        QFETCH(QColor, expected);
        WorkbookRig rig(paintedWorkbook());
        // Anchor and active cell are both moved, which collapses the selection to one cell away
        // from the probed rows 1 to 9. Otherwise the selection's own painting could change the
        // colours under test.
        rig.book->setAnchor({20, 5});
        rig.book->setRawActive({20, 5});
        GridOnScreen screen(*rig.book);
        QVERIFY(screen.ready);
        // Comparing rgb() values looks at the eight-bit channels. QColor's own comparison also
        // weighs the colour model and the alpha, which do not matter here.
        QCOMPARE(pixel(screen.image(), screen.at(row, col, offset)).rgb(), expected.rgb());
    }

    void textStopsAtAFilledNeighbourAndTakesItsColour()
    {
        WorkbookRig rig(paintedWorkbook());
        GridOnScreen screen(*rig.book);
        QVERIFY(screen.ready);
        const QImage image = screen.image();
        // B7 holds a value, so A7 does not spill: B7's right-hand line stays.
        QVERIFY(pixel(image, screen.at(6, 1, QPoint(99, 2))) != QColor(Qt::white));
        // Without a colour the text on a black fill is light; a format colour wins.
        const QRect light(screen.at(8, 0, QPoint(0, 0)), QSize(99, 27));
        // Light text means a lightness above 200. Black has 0 and pure red 127, so neither the
        // fill nor red letters can pass. White or grey edge pixels fail the red test, as their
        // green is as high as their red.
        QVERIFY(anyPixel(image, light, [](const QColor &c) { return c.lightness() > 200; }));
        QVERIFY(!anyPixel(image, light, [](const QColor &c) { return c.red() > 150 && c.green() < 80; }));
        const QRect red(screen.at(8, 1, QPoint(0, 0)), QSize(99, 27));
        QVERIFY(anyPixel(image, red, [](const QColor &c) { return c.red() > 150 && c.green() < 80; }));
        // Text blended from red to black stays at a lightness of 127 or less, so a hit above 200
        // would mean that the default light colour was used in spite of the format.
        QVERIFY(!anyPixel(image, red, [](const QColor &c) { return c.lightness() > 200; }));
    }

    void fillHandle_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("shown");
        // The handle needs both the right to write and no open edit. Each of the two other rows
        // changes one of these conditions from the owner's row.
        QTest::newRow("owner") << QStringLiteral("owner") << false << true;
        QTest::newRow("viewer") << QStringLiteral("view") << false << false;
        QTest::newRow("while editing") << QStringLiteral("owner") << true << false;
    }

    void fillHandle()
    {
        QFETCH(QString, access);
        QFETCH(bool, editing);
        QFETCH(bool, shown);
        WorkbookRig rig(workbook({}, access));
        select(*rig.book, 1, 1, 2, 2);
        // The edit is placed in the formula bar, so the in-cell field stays hidden and cannot
        // cover the corner. What hides the handle is then the edit itself.
        if (editing)
            rig.book->setEditing(SheetWorkbook::Editing {{1, 1}, QStringLiteral("x"), QStringLiteral("bar")});
        GridOnScreen screen(*rig.book);
        QVERIFY(screen.ready);
        // The handle overhangs the selection's bottom-right corner by 3 points.
        const QColor corner = pixel(screen.image(), screen.at(2, 2, QPoint(101, 29)));
        // The last pixel of the selection's corner cell is at offset (99, 27). The probe at (101,
        // 29) is therefore two pixels outside it in both directions, where the selection's fill
        // does not reach but the handle does.
        QCOMPARE(corner == Theme::lightPalette().color(QPalette::Highlight), shown);
    }

    void frozenRowsStayOnTop()
    {
        // The frozen row is set in the data before the rig is built, so the grid starts out with
        // it. The red fill makes row 0 easy to tell from the rows scrolled under it.
        WorkbookDTO dto = workbook({formattedDTO(s1, 0, 1, "head", format("{'fill':'#ff0000'}"))});
        dto.workbook.sheets[0].frozenRows = 1;
        WorkbookRig rig(dto);
        GridOnScreen screen(*rig.book);
        QVERIFY(screen.ready);
        // At 5000 the rows from about 178 on come into view. The last check adds 28 for the header
        // and 40 more: 5068 less the header is 5040, and 5040 / 28 gives row 180, well over 150.
        screen.grid.verticalScrollBar()->setValue(5000);
        const QImage image = screen.image();
        // These are viewport coordinates: the row header is 56 wide and the column header 28 high.
        // The point (206, 38) is thus 50 into column B and 10 into the first row below the header,
        // whatever the scroll position.
        QCOMPARE(pixel(image, QPoint(56 + 150, 28 + 10)), QColor(Qt::red));
        // The freeze line under the frozen row.
        QCOMPARE(pixel(image, QPoint(400, 28 + 28)).rgb(), Theme::tertiaryText(Theme::lightPalette()).rgb());
        // Below it, a scrolled row far down the sheet.
        QVERIFY(screen.grid.locate(QPoint(206, 5000 + 28 + 40)).row > 150);
    }

    void scrollsForTheActiveCellAndSheet()
    {
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        // The cell is chosen before the grid exists and lies outside an 800 by 600 view in both
        // directions, so it can be visible only if showing the grid scrolls to it.
        select(book, 200, 30, 200, 30);
        GridOnScreen screen(book);
        QVERIFY(screen.ready);
        QScrollBar *down = screen.grid.verticalScrollBar();
        QScrollBar *across = screen.grid.horizontalScrollBar();
        // The first showing reveals the active cell.
        QVERIFY(screen.grid.visibleRect().contains(screen.grid.cellRect(200, 30)));

        // On the same sheet a move only reveals the cell: row 5 lands at the top, not the origin.
        select(book, 5, 30, 5, 30);
        // Row 5 begins 5 * 28 = 140 below the first row, so a scroll of 140 puts it right under
        // the column header. This is the smallest move up that shows it; the horizontal bar keeps
        // its place for column 30.
        QCOMPARE(down->value(), 5 * 28);
        QVERIFY(across->value() > 0);

        // A change that moves neither the active cell nor the sheet does not scroll.
        down->setValue(3000);
        // The new value in A1 changes the store while row 5 stays active. If each change revealed
        // the active cell, the view would jump from 3000 back to 140 and the user would lose their
        // place.
        rig.type(0, 0, "1");
        QCOMPARE(down->value(), 3000);

        // Another sheet starts at its top-left corner.
        book.switchSheet(s2);
        QCOMPARE(down->value(), 0);
        QCOMPARE(across->value(), 0);
        // ... even when the active cell is (0, 0) on both.
        down->setValue(3000);
        // The bar was moved by hand just before. Without that it would still be at 0 from the
        // first switch, and the check below would pass even if this switch did nothing.
        book.switchSheet(s1);
        QCOMPARE(down->value(), 0);
    }

    void aNewVersionFetchesTheVisibleBlocksAgain()
    {
        WorkbookRig rig;
        GridOnScreen screen(*rig.book);
        QVERIFY(screen.ready);
        // The frame is forced here because painting is what asks for the visible blocks. The count
        // taken next is the baseline for the rest of the test.
        screen.image();
        const qint64 first = screen.grid.blocks().fetches();
        QVERIFY(first > 0);
        // Scrolling within the fetched blocks asks the engine nothing.
        screen.grid.verticalScrollBar()->setValue(100);
        // Setting the scroll bar merely schedules a repaint. The count has to be read after a real
        // frame, or it would be unchanged whether or not the blocks were reused.
        screen.image();
        QCOMPARE(screen.grid.blocks().fetches(), first);

        rig.type(0, 0, "42");
        screen.image();
        // The count is a running total. If the first frame took 4 fetches, it must now be 8: each
        // visible block fetched once more, none kept from before the change and none fetched
        // twice.
        QCOMPARE(screen.grid.blocks().fetches(), 2 * first);
        QCOMPARE(screen.grid.accessibleValue(), QStringLiteral("A1, 42"));
    }

    void fetchesAheadOfTheScrollBetweenFrames()
    {
        WorkbookRig rig;
        GridOnScreen screen(*rig.book);
        QVERIFY(screen.ready);
        SheetViewBlocks &blocks = screen.grid.blocks();
        // Row 10 comes to the top, and a view 600 high holds about 20 rows, so the frame needs
        // rows 10 to about 30. These lie before row 32, where the next block begins.
        screen.grid.verticalScrollBar()->setValue(28 * 10);
        screen.image();
        const qint64 shown = blocks.fetches();
        // Rows 32 to 63 lie a screen below: fetched while the event loop is idle.
        QTRY_VERIFY(blocks.fetches() > shown);
        screen.grid.verticalScrollBar()->setValue(28 * 40);
        // The count is taken after the scroll but before the frame. Rows 40 to about 60 lie inside
        // the block fetched ahead, so painting them must add nothing.
        const qint64 ahead = blocks.fetches();
        screen.image();
        QCOMPARE(blocks.fetches(), ahead);
    }

    void accessibleValueNamesTheActiveCell()
    {
        // The value is empty but the cell has a note, so the accessible text must say both "empty"
        // and the note's words.
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "", QStringLiteral("Check"))}));
        SheetGrid grid(*rig.book);
        QCOMPARE(grid.accessibleName(), QStringLiteral("Sheet Budget"));
        QCOMPARE(grid.accessibleValue(), QStringLiteral("A1, empty, note: Check"));
        // Column 27 counted from zero is AB, because A to Z take 0 to 25 and AA is 26. Row 2 is
        // shown as 3.
        select(*rig.book, 2, 27, 2, 27);
        QCOMPARE(grid.accessibleValue(), QStringLiteral("AB3, empty"));
    }

    void visibleFollowsTheWindow()
    {
        WorkbookRig rig;
        // Starting from false makes sure that the true found below was set by showing the grid.
        rig.book->setVisible(false);
        GridOnScreen screen(*rig.book);
        QVERIFY(screen.ready);
        QVERIFY(rig.book->visible());
        screen.grid.hide();
        QVERIFY(!rig.book->visible());
        screen.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen.grid));
        QVERIFY(rig.book->visible());
    }

    void servesRequestsWithPopups()
    {
        WorkbookRig rig;
        select(*rig.book, 3, 2, 3, 2);
        GridOnScreen screen(*rig.book);
        QVERIFY(screen.ready);
        QList<SheetFloating> asked;
        bool give = true;
        std::function<void()> closeLast;
        // The factory notes the request, keeps the matching close function and returns a label
        // without a parent. The grid takes the label over, and the checks below expect it to be
        // deleted together with its pop-up.
        screen.grid.setMakeFloating([&](const SheetFloating &floating, std::function<void()> close) -> QWidget * {
            asked.append(floating);
            closeLast = close;
            return give ? new QLabel(QStringLiteral("content")) : nullptr;
        });

        screen.grid.serve(SheetGridRequest::note);
        QCOMPARE(asked.size(), 1);
        // get_if returns null when the request is of another kind, so the pointer is verified
        // before its position is read.
        const auto *note = std::get_if<SheetFloating::Note>(&asked[0].request);
        QVERIFY(note);
        QCOMPARE(note->pos, (SheetPos {3, 2}));
        // A QPointer turns null when its widget is deleted, so the test can watch the pop-up go
        // without touching freed memory.
        QPointer<QWidget> first = screen.grid.floatingWidget();
        QVERIFY(first && first->isVisible());
        // Below the active cell, whatever rectangle the request carried.
        const QRect cell = screen.grid.cellRect(3, 2).translated(-screen.grid.visibleRect().topLeft());
        // The cell's corner is mapped to the screen because a pop-up is a window of its own and
        // its geometry is in screen coordinates.
        QVERIFY(first->geometry().top() >= screen.grid.viewport()->mapToGlobal(cell.bottomLeft()).y());

        // The next pop-up takes the first one's place; the first content's close no longer acts.
        const std::function<void()> closeFirst = closeLast;
        // Both the close function and the label are saved before the next request: serving it
        // overwrites `closeLast` and replaces the pop-up that holds the label.
        QPointer<QLabel> firstContent = first->findChild<QLabel *>();
        screen.grid.serve(SheetGridRequest::list);
        QVERIFY(std::get_if<SheetFloating::List>(&asked[1].request));
        // The macro keeps the event loop running while it waits, which lets a deferred deletion
        // take place. A plain check could come too early.
        QTRY_VERIFY(!firstContent);
        QPointer<QWidget> second = screen.grid.floatingWidget();
        QVERIFY(second && second->isVisible());
        // Content may call its close function late, after its pop-up was replaced. Such a call
        // must not shut the pop-up that now has the place.
        closeFirst();
        QVERIFY(second->isVisible());
        closeLast();
        QTRY_VERIFY(!second);

        // No content: nothing shows.
        give = false;
        screen.grid.serve(SheetGridRequest::note);
        QVERIFY(!screen.grid.floatingWidget());
    }

    void focusRequestNeedsAShownGrid()
    {
        WorkbookRig rig;
        SheetGrid grid(*rig.book);
        // The grid was never shown, so the request has to pass without effect: no focus taken and
        // no crash.
        grid.serve(SheetGridRequest::focus);
        QVERIFY(!grid.hasFocus());
    }

    void installsTheMeasurer()
    {
        WorkbookRig rig;
        const SheetGrid grid(*rig.book);
        // Building the grid is enough to install the measurer; it needs no showing. An empty
        // function here would make the calls below throw.
        QVERIFY(rig.book->measure());
        QCOMPARE(rig.book->measure()(QStringLiteral("Total"), std::nullopt),
                 SheetFonts::measure(QStringLiteral("Total"), std::nullopt));
        // Comparing the two results alone would also pass if both were zero, so a real width is
        // required too.
        QVERIFY(rig.book->measure()(QStringLiteral("Total"), std::nullopt) > 10);
    }
};

IVRA_TEST(TestSheetGrid)

// Fonts from format keys, and the measurer.
class TestSheetFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choose_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<SheetFonts::Choice>("choice");
        using SheetFonts::Design;
        // The two helpers build the possible outcomes: a design without a family name, or a family
        // name with the design left at sans.
        const auto generic = [](Design design) { return SheetFonts::Choice {std::nullopt, design}; };
        const auto family = [](const char *name) { return SheetFonts::Choice {QString::fromLatin1(name), Design::sans}; };
        QTest::newRow("no key") << std::optional<QString>() << QStringList {"Inter"} << generic(Design::sans);
        QTest::newRow("serif") << std::optional<QString>("serif") << QStringList {} << generic(Design::serif);
        // Keys whose families are missing fall back to a design of their own: code to mono, slab
        // to serif, casual to sans. The text thus keeps some of its character.
        QTest::newRow("code without its families") << std::optional<QString>("code") << QStringList {"Inter"}
                                                   << generic(Design::mono);
        QTest::newRow("casual without its families") << std::optional<QString>("casual") << QStringList {}
                                                     << generic(Design::sans);
        QTest::newRow("slab falls back to serif") << std::optional<QString>("slab") << QStringList {}
                                                  << generic(Design::serif);
        // Both families are installed, and the test hands them over as a set, which has no order.
        // "First" therefore means first in the key's own list of preferences, not first in this
        // column.
        QTest::newRow("narrow takes the first installed") << std::optional<QString>("narrow")
                                                          << QStringList {"Roboto Condensed", "Nimbus Sans Narrow"}
                                                          << family("Nimbus Sans Narrow");
        QTest::newRow("unknown key") << std::optional<QString>("fancy") << QStringList {"Inter"}
                                     << generic(Design::sans);
    }

    void choose()
    {
        QFETCH(std::optional<QString>, key);
        QFETCH(QStringList, installed);
        QFETCH(SheetFonts::Choice, choice);
        QCOMPARE(SheetFonts::choose(key, QSet<QString>(installed.begin(), installed.end())), choice);
    }

    void facesAreCachedAndStyled()
    {
        // The reference is kept while more faces are requested below, so cached faces must not
        // move in memory when others are added.
        const SheetFonts::Face &plain = SheetFonts::face(std::nullopt);
        QCOMPARE(plain.font.pixelSize(), 13);
        QVERIFY(!plain.font.bold());
        const SheetFormat serif = format("{'font':'serif','size':20,'bold':true}");
        const SheetFonts::Face &bold = SheetFonts::face(serif);
        QCOMPARE(bold.font.pixelSize(), 20);
        QVERIFY(bold.font.bold());
        // Comparing addresses shows that the same format gets the same cached object, not just an
        // equal one.
        QCOMPARE(&SheetFonts::face(serif), &bold);
        // The condensed stretch is expected whichever fonts the machine has, so this holds even
        // where no narrow family is installed.
        QCOMPARE(SheetFonts::face(format("{'font':'narrow'}")).font.stretch(), int(QFont::Condensed));
        QVERIFY(SheetFonts::face(format("{'italic':true}")).font.italic());
    }

    void measuresTexts()
    {
        // Empty text has no width, however large the font.
        QCOMPARE(SheetFonts::measure(QString(), format("{'size':40}")), 0.0);
        const double small = SheetFonts::measure(QStringLiteral("Quarter"), format("{'size':10}"));
        QVERIFY(small > 0);
        // Three times the font size should give about three times the width. Asking for more than
        // twice leaves room for hinting and rounding at small sizes.
        QVERIFY(SheetFonts::measure(QStringLiteral("Quarter"), format("{'size':30}")) > 2 * small);
    }
};

IVRA_TEST(TestSheetFonts)

// What a cell is filled and aligned with, and its borders.
class TestSheetCellPaint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fillText_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("format");
        QTest::addColumn<std::optional<QString>>("fill");
        QTest::newRow("none") << QString() << QString() << std::optional<QString>();
        QTest::newRow("named") << QString() << QStringLiteral("{'fill':'blue'}") << std::optional<QString>("#d0ebff");
        QTest::newRow("colour") << QString() << QStringLiteral("{'fill':'#123456'}") << std::optional<QString>("#123456");
        QTest::newRow("unknown name") << QString() << QStringLiteral("{'fill':'teal'}") << std::optional<QString>();
        // A conditional rule's fill goes before the cell's own: green wins over blue. The next row
        // has a rule that just sets bold, so the cell's red comes through as #ffe3e3.
        QTest::newRow("rule wins") << QStringLiteral("{'fill':'#00ff00'}") << QStringLiteral("{'fill':'blue'}") << std::optional<QString>("#00ff00");
        QTest::newRow("rule without fill") << QStringLiteral("{'bold':true}") << QStringLiteral("{'fill':'red'}") << std::optional<QString>("#ffe3e3");
    }

    void fillText()
    {
        QFETCH(QString, rule);
        QFETCH(QString, format);
        QFETCH(std::optional<QString>, fill);
        // The test data uses single quotes to stay readable, and JSON needs double ones. The
        // replacement changes the fetched local copy, not the data row.
        const auto style = rule.isEmpty() ? std::optional<SheetConditionalStyle>()
                                          : JSON::decode<SheetConditionalStyle>(rule.replace(u'\'', u'"').toUtf8());
        // The namespace is spelled out because the local variable `format` hides the helper of
        // that name. The temporary UTF-8 bytes live until the full expression ends, so the pointer
        // stays valid during the call.
        const auto stored = format.isEmpty() ? std::optional<SheetFormat>() : SheetTests::format(format.toUtf8().constData());
        QCOMPARE(SheetCellPaint::fillText(style, stored), fill);
    }

    void alignment_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("align");
        // Without a format the kind of value decides: text goes left, numbers right, booleans and
        // errors to the centre. The last row gives a number the format "left" and expects the
        // format to win.
        QTest::newRow("text") << QString() << QStringLiteral("s") << QStringLiteral("left");
        QTest::newRow("number") << QString() << QStringLiteral("n") << QStringLiteral("right");
        QTest::newRow("boolean") << QString() << QStringLiteral("b") << QStringLiteral("center");
        QTest::newRow("error") << QString() << QStringLiteral("e") << QStringLiteral("center");
        QTest::newRow("format wins") << QStringLiteral("{'align':'left'}") << QStringLiteral("n") << QStringLiteral("left");
    }

    void alignment()
    {
        QFETCH(QString, format);
        QFETCH(QString, kind);
        QFETCH(QString, align);
        const auto stored = format.isEmpty() ? std::optional<SheetFormat>() : SheetTests::format(format.toUtf8().constData());
        QCOMPARE(SheetCellPaint::alignment(stored, kind), align);
    }

    void parsesOnlySixDigitColours_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("parsed");
        QTest::newRow("six digits") << std::optional<QString>("#A0b1C2") << true;
        QTest::newRow("three digits") << std::optional<QString>("#abc") << false;
        // Seven characters, as many as a valid colour has, so a check of the length alone would
        // accept it. The missing hash must be noticed by itself.
        QTest::newRow("no hash") << std::optional<QString>("a0b1c2f") << false;
        QTest::newRow("not hexadecimal") << std::optional<QString>("#a0b1cg") << false;
        // Qt's number parsing accepts a leading plus sign, so "+0b1c2" could pass as a number. The
        // digits have to be checked one by one or the sign ruled out.
        QTest::newRow("a sign") << std::optional<QString>("#+0b1c2") << false;
        // One character longer than a valid colour. A parser that stopped after six digits would
        // let it through.
        QTest::newRow("eight digits") << std::optional<QString>("#ff80001") << false;
        QTest::newRow("none") << std::optional<QString>() << false;
    }

    void parsesOnlySixDigitColours()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, parsed);
        const std::optional<QColor> color = SheetHex::color(text);
        QCOMPARE(color.has_value(), parsed);
        // The text comes back in lower case; transparency is dropped.
        if (color) {
            // "#A0b1C2" comes back as "#a0b1c2", so text that went through a colour is equal to
            // the original only apart from case.
            QCOMPARE(SheetHex::text(*color), text->toLower());
            QColor faint = *color;
            faint.setAlphaF(0.5);
            QCOMPARE(SheetHex::text(faint), text->toLower());
        }
    }

    void drawsBorderEdgesInsideTheCell()
    {
        // A new QImage has undefined contents, so it is filled first; the checks for untouched
        // pixels depend on that white.
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        SheetMap<SheetBorderEdge> borders;
        borders.insert(QStringLiteral("l"), {QStringLiteral("thick"), QStringLiteral("#ff0000")});
        borders.insert(QStringLiteral("t"), {QStringLiteral("thin"), QStringLiteral("#abc")});
        {
            // The inner block ends the painter before the pixels are read, so that its drawing is
            // complete and the image is no longer in use.
            QPainter painter(&image);
            SheetCellPaint::drawBorders(painter, borders, QRect(0, 0, 40, 30));
        }
        // A thick edge covers three pixels, x 0 to 2, and x 3 is white again. It starts at the
        // cell's first column, so the line grows inwards and not over the neighbour.
        for (int x = 0; x < 3; ++x)
            QCOMPARE(image.pixelColor(x, 15), QColor(Qt::red));
        QCOMPARE(image.pixelColor(3, 15), QColor(Qt::white));
        // A colour of three digits is not drawn.
        QCOMPARE(image.pixelColor(20, 0), QColor(Qt::white));
    }
};

IVRA_TEST(TestSheetCellPaint)

#include "tst_sheetgrid.moc"

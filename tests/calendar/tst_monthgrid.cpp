/*
 * Tests the month view in two ways: by taking plain geometry from the static MonthGrid::layout()
 * at a chosen size, and by driving a real MonthGrid widget with clicks and keys. A test usually
 * fills the model through serve(), finds a day's cell with cellOf(), then compares its chips,
 * texts and rects, or what the input did to the model's sheet, view and cursor. Events have to be
 * served before a layout is taken into a local value. Every test builds its own CalendarRig, so no
 * state passes from one to the next.
 */
#include <QTest>

#include "CalendarRig.h"
#include "calendar/MonthGrid.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

namespace {

const MonthGrid::Metrics metrics {22, 14};

// Rows `rowHeight` tall under the headings.
QSizeF sizeFor(qreal rowHeight)
{
    // Works backwards from the row height: layout() takes the heading and 1 px off the total and
    // splits the rest over six week rows. The same `metrics` must go to layout(), or the row
    // height would not come back as asked.
    return {700, metrics.heading + 1 + 6 * rowHeight};
}

void serve(CalendarRig &rig, const QList<CalendarEvent> &events)
{
    // The answer has to be registered before load() asks for it. Callers lay out right after this
    // returns, without waiting, so the events must be in the model by then.
    rig.on(QStringLiteral("GET /calendar/events"), rangeData(events));
    rig.load();
}

QList<CalendarEvent> meetingsOn(int month, int day, int count)
{
    QList<CalendarEvent> events;
    // Back-to-back hours from 08:00, so meetings never overlap: a count of 5 gives 08:00 to 09:00
    // up to 12:00 to 13:00. The id ends in the index, so "m5-22-0" is the earliest one on 22 May.
    for (int i = 0; i < count; ++i)
        events.append(makeEvent(QStringLiteral("m%1-%2-%3").arg(month).arg(day).arg(i), local(month, day, 8 + i),
                                local(month, day, 9 + i)));
    return events;
}

// The cell of a day in the May 2024 grid, which starts on Monday 29 April.
int cellOf(const MonthGrid::Layout &layout, const QDateTime &day)
{
    // Compares whole date-times, so `day` must be local midnight; 22 May at 09:00 would match no
    // cell. Counting from 29 April as 0, 15 May is cell 16 and 22 May is cell 23.
    for (int i = 0; i < layout.cells.size(); ++i)
        if (layout.cells.at(i).day == day)
            return i;
    // Callers hand the result straight to at(), which needs a valid index, so they may only ask
    // for days the grid shows.
    return -1;
}

} // namespace

class TestMonthGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chipsFitTheRowHeight_data()
    {
        // QFETCH finds a column by its name and type, so both must match the test body. The
        // heights are written as 100.0 because an int streamed into a qreal column is rejected.
        QTest::addColumn<qreal>("rowHeight");
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("chips");
        QTest::addColumn<QString>("more");
        // The chips shown are the room held to between 1 and 3, and no more than there are events;
        // the link counts the rest. Here room 3 of 5 events leaves "2 more". At 40 px room is 0,
        // yet one chip stays, and at 200 px room is 8 but three is the limit.
        QTest::newRow("100 px, five events") << 100.0 << 5 << 3 << 3 << QStringLiteral("2 more");
        QTest::newRow("60 px, three events") << 60.0 << 3 << 1 << 1 << QStringLiteral("2 more");
        QTest::newRow("below 49 px still one chip") << 40.0 << 2 << 0 << 1 << QStringLiteral("1 more");
        QTest::newRow("68 px") << 68.0 << 4 << 2 << 2 << QStringLiteral("2 more");
        QTest::newRow("200 px keeps three at most") << 200.0 << 4 << 8 << 3 << QStringLiteral("1 more");
        QTest::newRow("all fit, no link") << 100.0 << 3 << 3 << 3 << QString();
    }
    void chipsFitTheRowHeight()
    {
        QFETCH(qreal, rowHeight);
        QFETCH(int, events);
        QFETCH(int, room);
        QFETCH(int, chips);
        QFETCH(QString, more);
        CalendarRig rig;
        serve(rig, meetingsOn(5, 22, events));
        const MonthGrid::Layout layout = MonthGrid::layout(*rig.model, sizeFor(rowHeight), QPalette(), metrics);
        QCOMPARE(layout.rowHeight, rowHeight);
        QCOMPARE(layout.room, room);
        const MonthGrid::Cell &cell = layout.cells.at(cellOf(layout, local(5, 22)));
        QCOMPARE(cell.chips.size(), chips);
        QCOMPARE(cell.moreText, more);
        // The link has an area exactly when some events are left out, so a cell where all fit
        // offers nothing to click.
        QCOMPARE(cell.more.isEmpty(), more.isEmpty());
        // Chips keep the server's order and stay inside the cell's width.
        QCOMPARE(cell.chips.first().item.event.id, QStringLiteral("m5-22-0"));
        for (const EventChip &chip : cell.chips)
            QVERIFY(chip.rect.left() >= cell.rect.left() && chip.rect.right() <= cell.rect.right());
        // The link is never cut off by the row below.
        QVERIFY(cell.more.isEmpty() || cell.rect.contains(cell.more));
    }

    void daysFlagsAndHeadings_data()
    {
        QTest::addColumn<QDateTime>("cursor");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("today");
        QTest::addColumn<bool>("todayOutside");
        // The grid starts on the Monday on or before the 1st. 1 May 2024 is a Wednesday, so it
        // begins on 29 April; 1 July is itself a Monday, so no days of June come first.
        QTest::newRow("May, today inside") << local(5, 15) << local(5, 15, 10, 20) << local(4, 29) << local(5, 15) << false;
        QTest::newRow("May, today in the next month's days")
            << local(5, 15) << local(6, 2, 23, 59) << local(4, 29) << local(6, 2) << true;
        QTest::newRow("July begins on a Monday") << local(7, 20) << local(7, 1) << local(7, 1) << local(7, 1) << false;
    }
    void daysFlagsAndHeadings()
    {
        QFETCH(QDateTime, cursor);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, today);
        QFETCH(bool, todayOutside);
        CalendarRig rig(now);
        rig.model->go(std::nullopt, cursor);
        const MonthGrid::Layout layout = MonthGrid::layout(*rig.model, sizeFor(90), QPalette(), metrics);
        QCOMPARE(layout.cells.size(), 42);
        QCOMPARE(layout.cells.first().day, first);
        // Six full weeks whatever the month's length: 29 April plus 41 days is 9 June, and 1 July
        // plus 41 days is 11 August.
        QCOMPARE(layout.cells.last().day, first.addDays(41));
        const int cursorMonth = cursor.date().month();
        int todays = 0;
        for (const MonthGrid::Cell &cell : layout.cells) {
            QCOMPARE(cell.outside, cell.day.date().month() != cursorMonth);
            QCOMPARE(cell.number, QString::number(cell.day.date().day()));
            if (cell.today) {
                ++todays;
                QCOMPARE(cell.day, today);
                QCOMPARE(cell.outside, todayOutside);
            }
        }
        // The checks on today run only for a flagged cell, so without this count a grid that
        // marked no day at all would pass.
        QCOMPARE(todays, 1);
        QCOMPARE(layout.headings, QList<QString>({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    }

    void eventOverSeveralDaysInEachCell()
    {
        CalendarRig rig;
        // Monday 13 May 14:00 to Wednesday 15 May 11:00, and an all-day event Friday to Sunday.
        CalendarEvent trip = makeEvent(QStringLiteral("trip"), local(5, 13, 14), local(5, 15, 11));
        // All-day events are held as UTC midnights with the end excluded: 17 to 20 May means
        // Friday to Sunday. They must be read as dates. Taken as an instant, the end would fall
        // some hours into the 20th in a zone ahead of UTC and give that day a chip too.
        CalendarEvent weekend = makeEvent(QStringLiteral("weekend"), QDateTime(QDate(2024, 5, 17), QTime(0, 0), QTimeZone::utc()),
                                          QDateTime(QDate(2024, 5, 20), QTime(0, 0), QTimeZone::utc()));
        weekend.allDay = true;
        serve(rig, {trip, weekend});
        const MonthGrid::Layout layout = MonthGrid::layout(*rig.model, sizeFor(100), QPalette(), metrics);
        auto ids = [&](int day) {
            QStringList found;
            for (const EventChip &chip : layout.cells.at(cellOf(layout, local(5, day))).chips)
                found.append(chip.item.event.id);
            return found;
        };
        for (int day : {13, 14, 15})
            QCOMPARE(ids(day), QStringList {QStringLiteral("trip")});
        QVERIFY(ids(16).isEmpty());
        for (int day : {17, 18, 19})
            QCOMPARE(ids(day), QStringList {QStringLiteral("weekend")});
        QVERIFY(ids(20).isEmpty());
    }

    void clicksCreateGoAndOpen()
    {
        CalendarRig rig;
        serve(rig, meetingsOn(5, 22, 5));
        // The widget is not given this file's metrics, so the click points below come from its own
        // currentLayout() and not from fixed numbers.
        MonthGrid grid(rig.model.get());
        grid.resize(sizeFor(100).toSize());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const MonthGrid::Layout &layout = grid.currentLayout();
        const MonthGrid::Cell &cell = layout.cells.at(cellOf(layout, local(5, 22)));

        // The day number starts a new event on that day at 09:00.
        QTest::mouseClick(&grid, Qt::LeftButton, {}, cell.circle.center().toPoint());
        QVERIFY(rig.model->sheet() && rig.model->sheet()->editor());
        QCOMPARE(rig.model->sheet()->editor()->draft.start, local(5, 22, 9));
        // The sheet is cleared after each step so that the next check sees only what its own click
        // did.
        rig.model->setSheet(std::nullopt);

        // A chip opens its item.
        const CalendarItem second = cell.chips.at(1).item;
        QTest::mouseClick(&grid, Qt::LeftButton, {}, cell.chips.at(1).rect.center().toPoint());
        QCOMPARE(rig.model->open(), std::optional<CalendarItem>(second));
        rig.model->setSheet(std::nullopt);

        // An empty part of the cell does nothing.
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(int(cell.rect.right()) - 3, int(cell.circle.center().y())));
        QVERIFY(!rig.model->sheet());

        // "2 more" shows the day view of that day.
        QTest::mouseClick(&grid, Qt::LeftButton, {}, cell.more.center().toPoint());
        QCOMPARE(rig.model->view(), CalendarViewKind::day);
        QCOMPARE(rig.model->cursor(), local(5, 22));
        QVERIFY(!rig.model->sheet());
    }

    void followsThePaletteAtRunTime()
    {
        CalendarRig rig;
        CalendarEvent blue = makeEvent(QStringLiteral("blue"), local(5, 16, 9), local(5, 16, 10));
        blue.color = QStringLiteral("blue");
        serve(rig, {blue});
        MonthGrid grid(rig.model.get());
        grid.setPalette(Theme::lightPalette());
        grid.resize(sizeFor(100).toSize());
        // Asks for the layout anew on every call, so the second reading shows the colours after
        // the palette change. rgb() has an alpha of 0xFF on top, which the mask removes to match
        // the plain colour values. The grid is never shown here, so the change must take effect
        // without a paint.
        const auto colour = [&] {
            const MonthGrid::Layout &layout = grid.currentLayout();
            return layout.cells.at(cellOf(layout, local(5, 16))).chips.first().color.rgb() & 0xFFFFFF;
        };
        QCOMPARE(colour(), QRgb(0x2563EB));
        grid.setPalette(Theme::darkPalette());
        QCOMPARE(colour(), QRgb(0x93C5FD));
    }

    void tooltipsAndKeyboard()
    {
        CalendarRig rig;
        serve(rig, meetingsOn(5, 16, 1));
        MonthGrid grid(rig.model.get());
        grid.resize(sizeFor(100).toSize());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(MonthGrid::newEventText(local(5, 15), rig.model->math()), QStringLiteral("New event on Wednesday, 15 May 2024"));

        // Focus starts on today; the arrows move it by days and weeks, Tab reaches the chips.
        grid.setFocus(Qt::OtherFocusReason);
        QVERIFY(grid.hasFocus());
        const MonthGrid::Layout &layout = grid.currentLayout();
        // The last field is the chip's index within the cell, and -1 when the day number itself
        // has the focus.
        QCOMPARE(grid.focusTarget(), (MonthGrid::Target {MonthGrid::Part::number, cellOf(layout, local(5, 15)), -1}));
        QVERIFY(grid.accessibleDescription().endsWith(QLatin1String(", today")));
        QTest::keyClick(&grid, Qt::Key_Right);
        QCOMPARE(grid.focusTarget().cell, cellOf(layout, local(5, 16)));
        QTest::keyClick(&grid, Qt::Key_Tab);
        QCOMPARE(grid.focusTarget(), (MonthGrid::Target {MonthGrid::Part::chip, cellOf(layout, local(5, 16)), 0}));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(rig.model->open()->event.id, QStringLiteral("m5-16-0"));
        rig.model->setSheet(std::nullopt);
        // Up from a chip goes back to a day number, one week earlier: cell 17 (16 May) to cell 10
        // (9 May). Space there creates an event just as a click on the number does.
        QTest::keyClick(&grid, Qt::Key_Up);
        QTest::keyClick(&grid, Qt::Key_Space);
        QVERIFY(rig.model->sheet() && rig.model->sheet()->editor());
        QCOMPARE(rig.model->sheet()->editor()->draft.start, local(5, 9, 9));
    }
};

IVRA_TEST(TestMonthGrid)
#include "tst_monthgrid.moc"

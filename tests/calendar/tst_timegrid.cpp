/*
 * Tests the day and week view, both as geometry from the static TimeGrid::layout() and as a live
 * TimeGrid with its header, all-day row and scrolled hour area. Events are served into the model,
 * and layout() turns them and a list of days into columns of timed and all-day chips, which the
 * tests compare with positions worked out from `hour` and `gutter`. The widget tests aim their
 * clicks at rects from currentLayout() and read the result from the model's sheet or open item.
 * Every test has its own CalendarRig, so they do not depend on their order.
 */
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "CalendarRig.h"
#include "calendar/TimeGrid.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

namespace {

// Height of one hour in px, so a minute is 0.8 px and half an hour 24 px. Expected positions are
// built from it, which keeps them tied to the value given to the grid.
constexpr qreal hour = 48;
// Width in px left of the first day column. A layout 456 px wide therefore leaves 400 px for its
// columns.
constexpr qreal gutter = 56;

QList<QDateTime> weekOf(const QDateTime &monday)
{
    QList<QDateTime> days;
    // addDays() keeps the local time of day, so every entry stays at midnight even if the clocks
    // change within the week; adding 24 hours would not.
    for (int i = 0; i < 7; ++i)
        days.append(monday.addDays(i));
    return days;
}

void serveTimed(CalendarRig &rig, const QList<CalendarEvent> &events)
{
    rig.on(QStringLiteral("GET /calendar/events"), rangeData(events));
    rig.load();
}

// `afterLast` is the first day no longer covered: 14 to 17 May covers the 14th, 15th and 16th.
// Both ends are UTC midnights, standing for dates and not for local times.
CalendarEvent allDayEvent(const QString &id, QDate first, QDate afterLast)
{
    CalendarEvent event = makeEvent(id, QDateTime(first, QTime(0, 0), QTimeZone::utc()),
                                    QDateTime(afterLast, QTime(0, 0), QTimeZone::utc()));
    event.allDay = true;
    return event;
}

QStringList idsOf(const QList<EventChip> &chips)
{
    QStringList ids;
    for (const EventChip &chip : chips)
        ids.append(chip.item.event.id);
    return ids;
}

} // namespace

class TestTimeGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clickInAnHourRowCreatesAtThatHour_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("startHour");
        // 504 px at 48 px an hour is 10.5, which is rounded down to 10:00 and not to the nearest
        // hour. The last pixel, 1151, is 23.98 hours down and still belongs to 23:00.
        QTest::newRow("10.5 hours down") << 504 << 10;
        QTest::newRow("first pixel") << 0 << 0;
        QTest::newRow("last pixel") << int(24 * hour) - 1 << 23;
    }
    void clickInAnHourRowCreatesAtThatHour()
    {
        QFETCH(int, y);
        QFETCH(int, startHour);
        CalendarRig rig;
        TimeGrid grid(rig.model.get(), weekOf(local(5, 13)), hour, gutter);
        grid.resize(760, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const TimeGrid::Layout &layout = grid.currentLayout();
        // Thursday's column.
        const int x = int(layout.columns.at(3).left + layout.columnWidth / 2);
        // `y` counts from the top of the whole 24-hour area, not from the part scrolled into view.
        QTest::mouseClick(grid.hourArea(), Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY(rig.model->sheet() && rig.model->sheet()->editor());
        QCOMPARE(rig.model->sheet()->editor()->draft.start, local(5, 16, startHour));
        // Positions outside the day are held to its first and last hour: 1162 px would be hour 24,
        // which no event can start at, so it becomes 23.
        QCOMPARE(TimeGrid::hourAt(-3, hour), 0);
        QCOMPARE(TimeGrid::hourAt(24 * hour + 10, hour), 23);
    }

    void clickOnTheHeaderOrAChip()
    {
        CalendarRig rig;
        serveTimed(rig, {makeEvent(QStringLiteral("review"), local(5, 14, 8), local(5, 14, 9))});
        TimeGrid grid(rig.model.get(), weekOf(local(5, 13)), hour, gutter);
        grid.resize(760, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const TimeGrid::Layout &layout = grid.currentLayout();

        // Friday's header: a day that is not today starts at 09:00.
        QTest::mouseClick(grid.header(), Qt::LeftButton, {}, QPoint(int(layout.columns.at(4).left + 20), 20));
        QCOMPARE(rig.model->sheet()->editor()->draft.start, local(5, 17, 9));
        // Today's header: the next full hour.
        QTest::mouseClick(grid.header(), Qt::LeftButton, {}, QPoint(int(layout.columns.at(2).left + 20), 20));
        // The expected 11:00 depends on the rig's default clock, which stands on Wednesday 15 May
        // during the morning; other days do not look at the clock.
        QCOMPARE(rig.model->sheet()->editor()->draft.start, local(5, 15, 11));
        QVERIFY(layout.columns.at(2).today && !layout.columns.at(1).today);

        // The chip opens its item, not a new event.
        const EventChip &chip = layout.columns.at(1).timed.first();
        // Chip rects are in the hour area's own coordinates, so the centre can be used as the
        // click point without any mapping.
        QTest::mouseClick(grid.hourArea(), Qt::LeftButton, {}, chip.rect.center().toPoint());
        QCOMPARE(rig.model->open(), std::optional<CalendarItem>(chip.item));
        rig.model->setSheet(std::nullopt);

        // The keyboard reaches the same: a day of the header, then a chip.
        grid.header()->setFocus(Qt::TabFocusReason);
        // One step right gives Tuesday the 14th, so the header's focus begins at Monday, the first
        // day shown, and not at today as in the month grid.
        QTest::keyClick(grid.header(), Qt::Key_Right);
        QTest::keyClick(grid.header(), Qt::Key_Space);
        QCOMPARE(rig.model->sheet()->editor()->draft.start, local(5, 14, 9));
        grid.hourArea()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid.hourArea(), Qt::Key_Return);
        QCOMPARE(rig.model->open(), std::optional<CalendarItem>(chip.item));
        QVERIFY(grid.hourArea()->accessibleDescription().startsWith(QLatin1String("review, ")));
    }

    void overlappingEventsShareTheDayInLanes()
    {
        CalendarRig rig;
        serveTimed(rig, {makeEvent(QStringLiteral("a"), local(5, 15, 9), local(5, 15, 10)),
                    makeEvent(QStringLiteral("b"), local(5, 15, 9, 30), local(5, 15, 11)),
                    makeEvent(QStringLiteral("c"), local(5, 15, 14), local(5, 15, 15))});
        // `a` and `b` overlap from 09:30 to 10:00, so the day needs two lanes of 400 / 2 = 200 px,
        // each less 2 px for the inset. The number of lanes holds for the whole day: `c` overlaps
        // nothing but still gets only the first lane.
        const TimeGrid::Layout layout = TimeGrid::layout(*rig.model, {local(5, 15)}, 456, hour, gutter, QPalette());
        QCOMPARE(layout.columnWidth, 400.0);
        const QList<EventChip> &chips = layout.columns.first().timed;
        QCOMPARE(idsOf(chips), QStringList({"a", "b", "c"}));
        // Half the column each, inset by 1 px; the lone afternoon event is narrowed too.
        QCOMPARE(chips.at(0).rect, QRectF(gutter + 1, 9 * hour + 1, 198, hour - 2));
        // Second lane: 200 px along plus the 1 px inset. Its top is 9.5 * 48 + 1 = 457 and its
        // height 1.5 * 48 - 2 = 70.
        QCOMPARE(chips.at(1).rect, QRectF(gutter + 201, 9.5 * hour + 1, 198, 1.5 * hour - 2));
        QCOMPARE(chips.at(2).rect, QRectF(gutter + 1, 14 * hour + 1, 198, hour - 2));
        QVERIFY(chips.at(0).tall);
    }

    // Three events side by side in a day of the week: each still begins with its title's first
    // letters, the start time giving way.
    void narrowLanesKeepTheTitle()
    {
        CalendarRig rig;
        QList<CalendarEvent> events {makeEvent(QStringLiteral("a"), local(5, 15, 9), local(5, 15, 9, 30)),
                                     makeEvent(QStringLiteral("b"), local(5, 15, 9), local(5, 15, 10)),
                                     makeEvent(QStringLiteral("c"), local(5, 15, 9, 15), local(5, 15, 10))};
        const QStringList titles {"Design review", "Budget", "Weekly planning"};
        for (int i = 0; i < events.size(); ++i)
            events[i].title = titles[i];
        serveTimed(rig, events);
        // All three overlap from 09:15 to 09:30. The week's columns are (820 - 56) / 7 = 109 px
        // wide, a third of that is about 36 px, and the inset leaves some 34 px for text.
        const TimeGrid::Layout layout = TimeGrid::layout(*rig.model, weekOf(local(5, 13)), 820, hour, gutter, QPalette());
        const QList<EventChip> &chips = layout.columns.at(2).timed;
        QCOMPARE(chips.size(), 3);
        for (const EventChip &chip : chips) {
            QVERIFY(chip.rect.width() < 40);
            // value(0) gives an empty string when a chip has no lines at all, so that case fails
            // the check below instead of reading past the list.
            const QString first = chip.lines().value(0);
            QVERIFY2(first.size() >= 2 && first.startsWith(chip.item.event.title.first(1)), qPrintable(first));
        }
    }

    void eventOverMidnightIsCutAndContinues()
    {
        CalendarRig rig;
        serveTimed(rig, {makeEvent(QStringLiteral("late"), local(5, 15, 23, 50), local(5, 16, 0, 30)),
                    makeEvent(QStringLiteral("long"), local(5, 14, 12), local(5, 17, 12))});
        const TimeGrid::Layout layout = TimeGrid::layout(*rig.model, weekOf(local(5, 13)), 756, hour, gutter, QPalette());
        const TimeGrid::Column &wednesday = layout.columns.at(2);
        const TimeGrid::Column &thursday = layout.columns.at(3);
        // A missing chip comes back as a null rect with top and height 0, which none of the
        // comparisons below expect, so it shows up as a failure.
        const auto find = [](const TimeGrid::Column &column, const QString &id) {
            for (const EventChip &chip : column.timed)
                if (chip.item.event.id == id)
                    return chip.rect;
            return QRectF();
        };
        // At least 20 minutes (16 px), so its lower half lies below the column's 24 hours.
        const QRectF first = find(wednesday, QStringLiteral("late"));
        // 23:50 is minute 1430, or 1144 px down. The 10 minutes left in the day would be 8 px,
        // raised to 16, so the chip runs from 1145 to 1159 while the column ends at 1152.
        QCOMPARE(first.top(), 1430 / 60.0 * hour + 1);
        QCOMPARE(first.height(), 16.0 - 2);
        QVERIFY(first.bottom() > 24 * hour);
        // The rest starts at the top of the next day: 30 minutes make 24 px, less the inset. The
        // minimum height is not needed here.
        const QRectF next = find(thursday, QStringLiteral("late"));
        QCOMPARE(next.top(), 1.0);
        QCOMPARE(next.height(), 24.0 - 2);
        // A timed event over whole days fills the middle day and stays out of the all-day row.
        QCOMPARE(find(thursday, QStringLiteral("long")).height(), 24 * hour - 2);
        for (const TimeGrid::Column &column : layout.columns)
            QVERIFY(column.allDay.isEmpty());
        // With no all-day events the row keeps a height of 28 px instead of closing up.
        QCOMPARE(layout.allDayHeight, 28.0);
    }

    void allDayEventInEachOfItsDays()
    {
        CalendarRig rig;
        serveTimed(rig, {allDayEvent(QStringLiteral("offsite"), QDate(2024, 5, 14), QDate(2024, 5, 17)),
                    allDayEvent(QStringLiteral("holiday"), QDate(2024, 5, 16), QDate(2024, 5, 17)),
                    makeEvent(QStringLiteral("call"), local(5, 15, 9), local(5, 15, 10))});
        const TimeGrid::Layout layout = TimeGrid::layout(*rig.model, weekOf(local(5, 13)), 756, hour, gutter, QPalette());
        // Thursday the 16th has both events; neither reaches Friday the 17th, as the end day is
        // excluded. The ids are sorted before comparing because this check is about which days
        // have a chip, not their order.
        const QList<QStringList> expected {{}, {"offsite"}, {"offsite"}, {"holiday", "offsite"}, {}, {}, {}};
        for (int i = 0; i < 7; ++i) {
            QStringList got = idsOf(layout.columns.at(i).allDay);
            got.sort();
            QCOMPARE(got, expected.at(i));
            for (const EventChip &chip : layout.columns.at(i).timed)
                QVERIFY(!chip.item.event.allDay);
        }
        // The row grows with the busiest day: two one-line chips, 2 px apart, padded 3 px.
        QCOMPARE(layout.allDayHeight, 3 + 2 * EventChip::lineHeight + 2 + 3);
        QCOMPARE(layout.columns.at(1).allDay.first().color.rgb() & 0xFFFFFF, QRgb(0x4F46E5));
        const EventChip &second = layout.columns.at(3).allDay.at(1);
        QCOMPARE(second.rect.top(), 3 + EventChip::lineHeight + 2);
        QVERIFY(!second.tall);
    }

    void hourLabelsInTheLocalesShortTime_data()
    {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QString>("at2");
        QTest::newRow("ordinary day") << local(5, 13) << QStringLiteral("02:00");
        // 02:00 does not exist on the spring change: the next time that does is shown.
        QTest::newRow("spring change") << local(3, 31) << QStringLiteral("03:00");
    }
    void hourLabelsInTheLocalesShortTime()
    {
        QFETCH(QDateTime, day);
        QFETCH(QString, at2);
        CalendarRig rig;
        const TimeGrid::Layout layout = TimeGrid::layout(*rig.model, {day}, 456, hour, gutter, QPalette());
        // Labels run from 01:00 to 23:00, so index i belongs to hour i + 1 and midnight has none.
        // Each sits 7 px above its hour's position. The spring change keeps all 23, although one
        // of the hours is missing that day.
        QCOMPARE(layout.hours.size(), 23);
        QCOMPARE(layout.hours.first().text, QStringLiteral("01:00"));
        QCOMPARE(layout.hours.first().top, hour - 7);
        QCOMPARE(layout.hours.at(1).text, at2);
        QCOMPARE(layout.hours.last().text, QStringLiteral("23:00"));
    }

    void newItemsAndPaletteRelayTheGrid()
    {
        CalendarRig rig;
        TimeGrid grid(rig.model.get(), weekOf(local(5, 13)), hour, gutter);
        grid.setPalette(Theme::lightPalette());
        grid.resize(760, 600);
        // The row's widget is 1 px taller than the layout's allDayHeight, which is rounded up
        // first because widget heights are whole pixels.
        QCOMPARE(grid.allDayRow()->height(), 28 + 1);
        // Served after the grid was built and without showing it, so the grid itself has to notice
        // the model's change and lay out again.
        serveTimed(rig, {allDayEvent(QStringLiteral("a"), QDate(2024, 5, 14), QDate(2024, 5, 15)),
                    allDayEvent(QStringLiteral("b"), QDate(2024, 5, 14), QDate(2024, 5, 15))});
        // Two all-day chips on one day: the row grows with them.
        QCOMPARE(grid.allDayRow()->height(), int(std::ceil(3 + 2 * EventChip::lineHeight + 2 + 3)) + 1);
        QCOMPARE(grid.currentLayout().columns.at(1).allDay.first().color.rgb() & 0xFFFFFF, QRgb(0x4F46E5));
        grid.setPalette(Theme::darkPalette());
        QCOMPARE(grid.currentLayout().columns.at(1).allDay.first().color.rgb() & 0xFFFFFF, QRgb(0xA5B4FC));
    }

    void opensAt0730AndKeepsTheScrollOnNewDays()
    {
        CalendarRig rig;
        TimeGrid grid(rig.model.get(), weekOf(local(5, 13)), hour, gutter);
        grid.resize(760, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QScrollBar *bar = grid.scrollArea()->verticalScrollBar();
        // 7.5 * 48 = 360 px. The opening scroll may come only once the event loop has run after
        // show(), so the check is repeated until it holds or times out.
        QTRY_COMPARE(bar->value(), int(7.5 * hour));
        QCOMPARE(grid.hourArea()->height(), int(24 * hour));

        bar->setValue(500);
        grid.setDays(weekOf(local(5, 20)));
        QCOMPARE(grid.currentLayout().columns.first().day, local(5, 20));
        // Gives a late scroll back to 07:30 time to happen; compared at once, the value would
        // still be 500 and the test would miss it.
        QTest::qWait(200);
        QCOMPARE(bar->value(), 500);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated meta-object code has to be
// included below; without it the test slots could not be found or linked.
IVRA_TEST(TestTimeGrid)
#include "tst_timegrid.moc"

/*
 * Checks the calendar's date arithmetic with neither a server nor a model. Small helpers build
 * Berlin times in May 2024 and events around them; the tests hand these to a CalendarMath made
 * with an explicit zone and compare what comes back. The chain runs from a server range to sorted
 * items, then to the items of one day, then to minute slots laid out in lanes. The last test
 * covers wall times on the days when clocks change.
 */
#include <QTest>

#include "calendar/CalendarMath.h"
#include "service/JSON.h"
#include "support/TestMain.h"

namespace {

// Berlin is two hours ahead of UTC in May, so local midnight falls on the previous UTC date and a
// mix-up of zones shows as a wrong day.
const QTimeZone mathBerlin("Europe/Berlin");
using Spans = QList<std::pair<int, int>>;

// The day counts within May 2024, where the 6th is a Monday and the 12th a Sunday.
QDateTime at(int day, int hour, int minute = 0, const QTimeZone &zone = mathBerlin)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute), zone);
}

// The title repeats the id. The event's own times stay unset, since the tests take times from
// occurrences and items.
CalendarEvent mathEvent(const QString &id, bool allDay = false)
{
    CalendarEvent event;
    event.id = id;
    event.title = id;
    event.allDay = allDay;
    return event;
}

// Makes a timed item; an all-day one has to be built from mathEvent with its flag set.
CalendarItem item(const QString &id, const QDateTime &start, const QDateTime &end)
{
    return {mathEvent(id), start, end};
}

}

// Qt Test runs the private slots. A slot whose name ends in _data fills a table, and its namesake
// then runs once for each row.
class TestCalendarMath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Weeks begin on Monday, whatever the locale's first weekday.
    void startOfWeek_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("monday");
        // Sunday closes the week that began on the 6th; it does not open the next one.
        QTest::newRow("sunday afternoon") << at(12, 15) << at(6, 0);
        QTest::newRow("monday morning") << at(6, 8) << at(6, 0);
        QTest::newRow("saturday") << at(11, 23, 59) << at(6, 0);
        // 23:30 UTC on Sunday the 5th is already 01:30 on Monday in Berlin. Taking the weekday
        // before converting would give 29 April.
        QTest::newRow("instant in another zone") << at(5, 23, 30, QTimeZone::utc()) << at(6, 0);
    }
    void startOfWeek()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, monday);
        // These two locales disagree about the first weekday, Sunday against Monday, so a result
        // that followed the locale would fail for one of them.
        for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)})
            QCOMPARE(CalendarMath(mathBerlin, locale).startOfWeek(date), monday);
        QCOMPARE(CalendarMath(mathBerlin, QLocale()).firstOfMonth(at(17, 12)), at(1, 0));
    }

    // The server marks an all-day day by its date in UTC; it is shown as that local date.
    void utcDate()
    {
        // Los Angeles is seven hours behind UTC in June. Converting the instant would give 31 May
        // at 17:00, so the date itself has to be carried over.
        const CalendarMath math(QTimeZone("America/Los_Angeles"), QLocale::c());
        const QDateTime sent(QDate(2024, 6, 1), QTime(0, 0), QTimeZone::utc());
        QCOMPARE(math.utcDate(sent), QDateTime(QDate(2024, 6, 1), QTime(0, 0), QTimeZone("America/Los_Angeles")));
    }

    void items()
    {
        const CalendarMath math(mathBerlin, QLocale::c());
        CalendarRange range;
        CalendarEvent first = mathEvent(QStringLiteral("a"));
        // Two events share the id "a" and differ only in title, which shows below which of them
        // the lookup keeps.
        CalendarEvent twin = first;
        twin.title = QStringLiteral("second a");
        range.events = {first, twin, mathEvent(QStringLiteral("b")), mathEvent(QStringLiteral("day"), true)};
        const QDateTime nine = at(6, 9);
        // Deliberately out of order. "missing" names no event in the range and must yield no item,
        // so five occurrences become four items.
        range.occurrences = {
            {QStringLiteral("b"), nine, at(6, 10)},
            {QStringLiteral("missing"), at(6, 7), at(6, 8)},
            {QStringLiteral("a"), nine, at(6, 11)},
            {QStringLiteral("day"), QDateTime(QDate(2024, 5, 6), QTime(0, 0), QTimeZone::utc()),
             QDateTime(QDate(2024, 5, 7), QTime(0, 0), QTimeZone::utc())},
            {QStringLiteral("a"), at(6, 8), at(6, 9)},
        };
        const QList<CalendarItem> items = math.items(range);
        QStringList order;
        // The all-day item reads hour 0 only if its UTC date became a local one; plain conversion
        // would give 2.
        for (const CalendarItem &item : items)
            order << item.event.id + QLatin1Char('@') + QString::number(item.start.toTimeZone(mathBerlin).time().hour());
        // All-day first, then by start; equal starts keep the server's order.
        QCOMPARE(order, (QStringList {"day@0", "a@8", "b@9", "a@9"}));
        // For a repeated id the first event wins.
        QCOMPARE(items[1].event.title, QStringLiteral("a"));
        QCOMPARE(items[0].start, at(6, 0));
        QCOMPARE(items[0].end, at(7, 0));
        QVERIFY(math.items({}).isEmpty());
    }

    void onTheDay()
    {
        const CalendarMath math(mathBerlin, QLocale::c());
        // A day is half-open: an item that ends exactly at its midnight is out, and so is one that
        // starts at the next. The result keeps the input order, so "across" comes last although it
        // starts first.
        const QList<CalendarItem> items {item("ends at midnight", at(5, 22), at(6, 0)),
                                         item("starts next day", at(7, 0), at(7, 1)),
                                         item("inside", at(6, 9), at(6, 10)),
                                         item("across", at(5, 22), at(6, 1, 30))};
        QStringList ids;
        for (const CalendarItem &shown : math.on(items, at(6, 0)))
            ids << shown.event.id;
        QCOMPARE(ids, (QStringList {"inside", "across"}));
    }

    void timed_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Slots count minutes from the day's midnight: 22 * 60 = 1320, and an end at the next
        // midnight is 1440, not 0.
        QTest::newRow("to midnight") << at(6, 22) << at(7, 0) << 1320 << 1440;
        // Ten o'clock is 600 and the true end 605; a slot is stretched to at least 20 minutes,
        // hence 620.
        QTest::newRow("five minutes") << at(6, 10) << at(6, 10, 5) << 600 << 620;
        QTest::newRow("from the day before") << at(5, 22) << at(6, 1, 30) << 0 << 90;
        // The end is first cut to 1440, then the 20-minute minimum applies: 1430 + 20 = 1450. A
        // slot can therefore end past 1440.
        QTest::newRow("late start") << at(6, 23, 50) << at(7, 0, 30) << 1430 << 1450;
    }
    void timed()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, from);
        QFETCH(int, to);
        const CalendarMath math(mathBerlin, QLocale::c());
        const QList<CalendarMath::Slot> slots = math.timed({item("e", start, end)}, at(6, 0));
        QCOMPARE(slots.size(), 1);
        QCOMPARE(slots[0].start, from);
        QCOMPARE(slots[0].end, to);
        QCOMPARE(slots[0].lanes, 1);
    }

    void lanes_data()
    {
        QTest::addColumn<Spans>("spans");
        QTest::addColumn<QList<int>>("lane");
        QTest::addColumn<int>("count");
        // The second span overlaps the first and takes lane 1. The third starts at 660, just as
        // the first ends, so lane 0 is free again.
        QTest::newRow("overlap then reuse") << Spans {{600, 660}, {630, 690}, {660, 720}}
                                            << QList<int> {0, 1, 0} << 2;
        QTest::newRow("apart") << Spans {{600, 660}, {700, 760}} << QList<int> {0, 0} << 1;
        // With nothing to place the count is still 1, not 0.
        QTest::newRow("none") << Spans {} << QList<int> {} << 1;
    }
    void lanes()
    {
        QFETCH(Spans, spans);
        QFETCH(QList<int>, lane);
        QFETCH(int, count);
        const CalendarMath::Lanes placed = CalendarMath::lanes(spans);
        QCOMPARE(placed.lane, lane);
        QCOMPARE(placed.count, count);
    }

    // One overlap in the morning gives every slot of the day two lanes, the lone one too; all-day
    // items take no slot.
    void oneLaneCountPerDay()
    {
        const CalendarMath math(mathBerlin, QLocale::c());
        // Given with "b" before "a", so the order checked below shows that timed() sorts by start.
        QList<CalendarItem> items {item("b", at(6, 9, 30), at(6, 10, 30)), item("a", at(6, 9), at(6, 10)),
                                   item("c", at(6, 15), at(6, 16))};
        CalendarItem allDay {mathEvent(QStringLiteral("d"), true), at(6, 0), at(7, 0)};
        items.prepend(allDay);
        const QList<CalendarMath::Slot> slots = math.timed(items, at(6, 0));
        QCOMPARE(slots.size(), 3);
        QCOMPARE(slots[0].item.event.id, QStringLiteral("a"));
        QCOMPARE((QList<int> {slots[0].lane, slots[1].lane, slots[2].lane}), (QList<int> {0, 1, 0}));
        for (const CalendarMath::Slot &slot : slots)
            QCOMPARE(slot.lanes, 2);
    }

    // A wall time on a day: a time that occurs twice (autumn) gives the first of the two, a time
    // that the spring change skips gives the first time after the gap.
    void wallTime_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("utc");
        QTest::newRow("ordinary") << "Europe/Berlin" << QDate(2024, 5, 15) << QTime(9, 30) << "2024-05-15T07:30:00.000Z";
        // 02:30 comes at 00:30 UTC in summer time and again at 01:30 UTC; the earlier is wanted.
        QTest::newRow("twice, Berlin") << "Europe/Berlin" << QDate(2024, 10, 27) << QTime(2, 30) << "2024-10-27T00:30:00.000Z";
        // 03:00 occurs once, after the change, so the offset is already one hour.
        QTest::newRow("after the repeat") << "Europe/Berlin" << QDate(2024, 10, 27) << QTime(3, 0) << "2024-10-27T02:00:00.000Z";
        QTest::newRow("twice, New York") << "America/New_York" << QDate(2024, 11, 3) << QTime(1, 15) << "2024-11-03T05:15:00.000Z";
        // Sydney is still 11 hours ahead at the first 02:45, which puts the instant on the
        // previous UTC date.
        QTest::newRow("twice, Sydney") << "Australia/Sydney" << QDate(2024, 4, 7) << QTime(2, 45) << "2024-04-06T15:45:00.000Z";
        // The gap runs from 02:00 to 03:00. The answer is its end, 03:00 local or 01:00 UTC, not
        // 03:30.
        QTest::newRow("skipped, Berlin") << "Europe/Berlin" << QDate(2024, 3, 31) << QTime(2, 30) << "2024-03-31T01:00:00.000Z";
    }
    void wallTime()
    {
        QFETCH(QString, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(QString, utc);
        const QTimeZone tz(zone.toUtf8());
        const CalendarMath math(tz, QLocale());
        // Any instant of the day names the day, its evening included.
        const QDateTime date = day.startOfDay(tz).addSecs(22 * 3600);
        // Compared as UTC text because both passes of a repeated hour read the same in local time.
        QCOMPARE(JSON::writeDate(math.at(date, time.hour(), time.minute())), utc);
    }
};

IVRA_TEST(TestCalendarMath)
#include "tst_calendarmath.moc"

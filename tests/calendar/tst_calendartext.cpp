/*
 * Checks the wording the calendar shows: response and reminder labels, times, time zones,
 * recurrence rules, join links, the text of an event's details and the header titles. Small
 * helpers build events and items in May 2024, data rows pair them with the expected text, and the
 * functions under test get their zone and locale through a CalendarMath or a viewer's zone.
 * Formatted results pass through plain() before they are compared, so expected strings use
 * ordinary spaces. The default locale is British for the whole run, because not every function is
 * handed a locale. Only the titles need a model, which a CalendarRig supplies.
 */
#include <QTest>

#include "CalendarRig.h"
#include "calendar/CalendarText.h"
#include "support/TestMain.h"

namespace {

using Days = QList<int>;

// Fixes weeks that start on Monday, the 24-hour clock and the day before the month. It stands
// before math, since objects in one source file are initialised in the order of their declaration.
const QLocale britain(QStringLiteral("en_GB"));
const CalendarMath math(berlin, britain);

// ICU writes thin and narrow no-break spaces around dashes and before AM/PM; the tests read them
// as plain spaces.
QString plain(QString text)
{
    // Replaces one character for one, so doubled or missing spaces still fail a test. Dashes are
    // left alone: expected strings must contain the real en dash.
    text.replace(QChar(0x2009), QLatin1Char(' '));
    text.replace(QChar(0x202F), QLatin1Char(' '));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

// The zone is only a label on the event; start and end stay the same instants. An item at 15:00 in
// Berlin labelled America/New_York is the one that reads 09:00 there.
CalendarItem timedItem(const QDateTime &start, const QDateTime &end, const QString &zone = QStringLiteral("Europe/Berlin"))
{
    CalendarEvent event = makeEvent(QStringLiteral("Planning"), start, end);
    event.timeZone = zone;
    return {event, start, end};
}

// An all-day item as the grids hold it: from local midnight of the first day to that of the day
// after the last.
CalendarItem allDayItem(int month, int firstDay, int days)
{
    // The event itself runs between UTC midnights while the item runs between local ones, both
    // with an exclusive end. For allDayItem(5, 15, 3) both end at midnight on 18 May, and the last
    // day is the 17th.
    const QDateTime first = QDate(2024, month, firstDay).startOfDay(QTimeZone::utc());
    CalendarEvent event = makeEvent(QStringLiteral("Offsite"), first, first.addDays(days));
    event.allDay = true;
    // addDays() moves the calendar date and not a number of hours, so the end stays at midnight
    // even when the clocks change in between.
    return {event, local(month, firstDay), local(month, firstDay).addDays(days)};
}

// Weekdays count from 0 for Sunday. The default end is the last millisecond of 30 June in Berlin,
// which is two hours ahead of UTC in summer: 21:59:59.999Z is 23:59:59.999 there.
CalendarEvent repeating(const QString &frequency, qint64 interval, const Days &weekdays,
                        const QString &until = QStringLiteral("2024-06-30T21:59:59.999Z"))
{
    CalendarEvent event = makeEvent(QStringLiteral("Standup"), local(5, 15, 9), local(5, 15, 9, 15));
    event.recurrence = CalendarRecurrence {frequency, interval, weekdays, until};
    return event;
}

}

class TestCalendarText : public QObject {
    Q_OBJECT

    QLocale saved;

private Q_SLOTS:
    // The time in the event's own zone follows the user's locale.
    void initTestCase()
    {
        // A default-constructed QLocale is a copy of the current default, so it must be taken
        // before the next line changes it. cleanupTestCase() puts it back.
        saved = QLocale();
        QLocale::setDefault(britain);
    }
    void cleanupTestCase() { QLocale::setDefault(saved); }

    void labels()
    {
        QCOMPARE(CalendarText::response(QStringLiteral("accepted")), QStringLiteral("Going"));
        QCOMPARE(CalendarText::response(QStringLiteral("tentative")), QStringLiteral("Maybe"));
        QCOMPARE(CalendarText::response(QStringLiteral("needs_action")), QStringLiteral("No reply"));
        QCOMPARE(CalendarText::response(QStringLiteral("declined")), QStringLiteral("Declined"));
        // Lookup goes by the stored code and not by the label shown; an unknown code gives an
        // empty string and not the code itself.
        QCOMPARE(CalendarText::response(QStringLiteral("maybe")), QString());
        // A fifth response breaks this check, as a reminder to give it an expected label above.
        QCOMPARE(CalendarText::responseLabel().size(), 4);
        // Every preset has its own label.
        for (const int minutes : CalendarText::reminders())
            QCOMPARE(CalendarText::reminder(minutes), CalendarText::reminderLabel().value(minutes));
    }

    void reminder_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("at the start") << 0 << "When it starts";
        QTest::newRow("preset") << 15 << "15 minutes before";
        QTest::newRow("an hour") << 60 << "1 hour before";
        QTest::newRow("a day") << 1440 << "1 day before";
        QTest::newRow("other") << 45 << "45 minutes before";
        // Only presets get wording in hours or days. 120 is not one of them, so it stays in
        // minutes although it is a whole number of hours.
        QTest::newRow("two hours") << 120 << "120 minutes before";
    }
    void reminder()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(CalendarText::reminder(minutes), text);
    }

    void joinURL_data()
    {
        QTest::addColumn<QString>("meetingUrl");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("link");
        // The sources are tried in order: the meeting field, then the description, then the
        // location.
        QTest::newRow("the field wins") << "https://meet.example.com/a" << "See https://doc.example.com/b"
                                        << "https://room.example.com/c" << "https://meet.example.com/a";
        // Without a scheme the field is not accepted as a link, and the search moves on to the
        // description.
        QTest::newRow("an invalid field falls through")
            << "meet.example.com/a" << "Dial in: https://doc.example.com/b" << "" << "https://doc.example.com/b";
        QTest::newRow("full stop left out") << "" << "Join at https://meet.example.com/x." << ""
                                            << "https://meet.example.com/x";
        QTest::newRow("stops at a parenthesis")
            << "" << "Call (https://meet.example.com/x) at ten" << "" << "https://meet.example.com/x";
        // Both marks are taken off the end, although a question mark could also begin a query.
        QTest::newRow("question and exclamation marks")
            << "" << "Ready? https://meet.example.com/x?!" << "" << "https://meet.example.com/x";
        QTest::newRow("inside quotes and angle brackets")
            << "" << "<a href=\"https://meet.example.com/x\">" << "" << "https://meet.example.com/x";
        // The scheme and host come out in lower case, as QUrl normalises them, while the path
        // keeps its capital X.
        QTest::newRow("capital scheme in text") << "" << "HTTPS://Meet.example.com/X" << ""
                                                << "https://meet.example.com/X";
        QTest::newRow("first of two") << "" << "https://one.example.com and https://two.example.com" << ""
                                      << "https://one.example.com";
        QTest::newRow("location last") << "" << "No link here" << "Room 4, https://room.example.com/4;"
                                       << "https://room.example.com/4";
        QTest::newRow("a bare host is no link") << "" << "https://." << "ftp://files.example.com" << "";
        QTest::newRow("nothing") << "" << "" << "Room 4" << "";
    }
    void joinURL()
    {
        QFETCH(QString, meetingUrl);
        QFETCH(QString, description);
        QFETCH(QString, location);
        QFETCH(QString, link);
        CalendarEvent event = makeEvent(QStringLiteral("e"), local(5, 15, 10), local(5, 15, 11));
        event.meetingUrl = meetingUrl;
        event.description = description;
        event.location = location;
        const std::optional<QUrl> url = CalendarText::joinURL(event);
        // No link compares as an empty string, which is why rows without one expect "".
        QCOMPARE(url ? url->toString() : QString(), link);
    }

    // Joining opens ten minutes before the start and closes at the end.
    void joinable_data()
    {
        QTest::addColumn<bool>("call");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("fromStart");  // seconds from the start, the end is at 3600
        QTest::addColumn<bool>("joinable");
        // The window includes its first second and excludes its last: for a start at 10:00 and an
        // end at 11:00, 9:50:00 is in and 11:00:00 is out.
        QTest::newRow("call, too early") << true << "" << -601 << false;
        QTest::newRow("call, ten minutes before") << true << "" << -600 << true;
        QTest::newRow("call, last second") << true << "" << 3599 << true;
        QTest::newRow("call, at the end") << true << "" << 3600 << false;
        // A link is enough without a call, and a call without a link; only an event with neither
        // cannot be joined.
        QTest::newRow("link in the description") << false << "https://meet.example.com/x" << 0 << true;
        QTest::newRow("neither") << false << "" << 0 << false;
    }
    void joinable()
    {
        QFETCH(bool, call);
        QFETCH(QString, link);
        QFETCH(int, fromStart);
        QFETCH(bool, joinable);
        CalendarItem item = timedItem(local(5, 15, 10), local(5, 15, 11));
        if (call)
            item.event.callConversationId = QStringLiteral("c-1");
        item.event.description = link;
        QCOMPARE(CalendarText::joinable(item, item.start.addSecs(fromStart)), joinable);
    }

    void when_data()
    {
        QTest::addColumn<CalendarItem>("item");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("timed") << timedItem(local(5, 15, 9), local(5, 15, 10, 30)) << britain
                               << "Wed, 15 May, 09:00–10:30";
        // The date is repeated after the dash only when the end falls on another day.
        QTest::newRow("across midnight") << timedItem(local(5, 15, 22), local(5, 16, 1)) << britain
                                         << "Wed, 15 May, 22:00 – Thu, 16 May, 01:00";
        // The locale changes both the order of the date and the clock, and here the morning and
        // afternoon markers differ, so both are written.
        QTest::newRow("timed, US") << timedItem(local(5, 15, 9), local(5, 15, 14)) << QLocale(QStringLiteral("en_US"))
                                   << "Wed, May 15, 9:00 AM – 2:00 PM";
        QTest::newRow("one day") << allDayItem(5, 15, 1) << britain << "Wed, 15 May, all day";
        // The item ends at midnight on 18 May, so the last day named is one earlier, Friday the
        // 17th. The month appears once when both days share it and twice when they do not, as in
        // the next row.
        QTest::newRow("three days") << allDayItem(5, 15, 3) << britain << "Wed 15 – Fri 17 May, all day";
        QTest::newRow("into the next month") << allDayItem(5, 31, 2) << britain << "Fri 31 May – Sat 1 Jun, all day";
    }
    void when()
    {
        QFETCH(CalendarItem, item);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        // The math is built for each row because the locale varies; the zone stays Berlin.
        QCOMPARE(plain(CalendarText::when(item, CalendarMath(berlin, locale))), text);
    }

    void zoneTime_data()
    {
        QTest::addColumn<CalendarItem>("item");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("text");  // empty: no zone line
        // 15:00 in Berlin is 13:00 UTC in summer, which is 09:00 in New York.
        QTest::newRow("summer in New York") << timedItem(local(5, 15, 15), local(5, 15, 16), "America/New_York")
                                            << "Europe/Berlin" << "09:00–10:00 Eastern Daylight Time";
        // In January 15:00 in Berlin is 14:00 UTC and again 09:00 in New York, but the zone's name
        // changes to standard time. The name must follow the event's date and not the day the test
        // runs.
        QTest::newRow("winter in New York") << timedItem(local(1, 15, 15), local(1, 15, 16), "America/New_York")
                                            << "Europe/Berlin" << "09:00–10:00 Eastern Standard Time";
        // An offset that is not in whole hours: 09:00 in Berlin is 07:00 UTC, and India is five
        // and a half hours ahead of that.
        QTest::newRow("India") << timedItem(local(5, 15, 9), local(5, 15, 10), "Asia/Kolkata") << "Europe/Berlin"
                               << "12:30–13:30 India Standard Time";
        // The line is dropped when the event's zone is the viewer's, wherever that is, not only in
        // Berlin.
        QTest::newRow("seen from its own zone")
            << timedItem(local(5, 15, 9), local(5, 15, 10), "America/New_York") << "America/New_York" << "";
        QTest::newRow("same zone") << timedItem(local(5, 15, 9), local(5, 15, 10)) << "Europe/Berlin" << "";
        // An all-day event is about dates, so it gets no zone line even though its zone differs
        // from the viewer's.
        CalendarItem allDay = allDayItem(5, 15, 1);
        allDay.event.timeZone = QStringLiteral("America/New_York");
        QTest::newRow("all day") << allDay << "Europe/Berlin" << "";
        // A zone name the system does not know gives no line and no error.
        QTest::newRow("unknown zone") << timedItem(local(5, 15, 9), local(5, 15, 10), "Mars/Olympus") << "Europe/Berlin"
                                      << "";
    }
    void zoneTime()
    {
        QFETCH(CalendarItem, item);
        QFETCH(QString, viewer);
        QFETCH(QString, text);
        // Only a zone is passed in, so the times are formatted with the default locale that
        // initTestCase() sets.
        const std::optional<QString> zone = CalendarText::zoneTime(item, QTimeZone(viewer.toUtf8()));
        // Presence is checked first, so that a missing line fails here and the text is read only
        // when there is one.
        QCOMPARE(zone.has_value(), !text.isEmpty());
        if (zone)
            QCOMPARE(plain(*zone), text);
    }

    void repeats_data()
    {
        QTest::addColumn<CalendarEvent>("event");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("no rule") << makeEvent(QStringLiteral("e"), local(5, 15, 9), local(5, 15, 10)) << britain << "";
        QTest::newRow("daily") << repeating(QStringLiteral("daily"), 1, {}) << britain << "Every day until 30 Jun 2024";
        // The list {0, 3, 1, 3, 9} is cleaned up on the way: 9 is no weekday and is dropped, the
        // second 3 is merged, and Sunday, stored as 0, moves to the end because the week starts on
        // Monday.
        QTest::newRow("every other week, days in order")
            << repeating(QStringLiteral("weekly"), 2, {0, 3, 1, 3, 9}) << britain
            << "Every 2 weeks on Mon, Wed, Sun until 30 Jun 2024";
        // The event starts on a Wednesday, and Wednesday is the only day chosen, so no weekday is
        // named.
        QTest::newRow("one weekday") << repeating(QStringLiteral("weekly"), 1, {3}) << britain
                                     << "Every week until 30 Jun 2024";
        // Weekdays belong to weekly rules; a daily rule ignores them.
        QTest::newRow("weekdays of a daily rule") << repeating(QStringLiteral("daily"), 3, {1, 2}) << britain
                                                  << "Every 3 days until 30 Jun 2024";
        // The interval is shown as stored. Only 1 gets the short form without a number, so 0 takes
        // the plural.
        QTest::newRow("interval zero") << repeating(QStringLiteral("monthly"), 0, {}) << britain
                                       << "Every 0 months until 30 Jun 2024";
        // An unknown frequency is put into the sentence as it stands.
        QTest::newRow("unknown frequency") << repeating(QStringLiteral("yearly"), 1, {}) << britain
                                           << "Every yearly until 30 Jun 2024";
        // When the end cannot be read, the date shown is the day the event starts, 15 May.
        QTest::newRow("unreadable end") << repeating(QStringLiteral("daily"), 1, {}, QString()) << britain
                                        << "Every day until 15 May 2024";
        // The end of an all-day rule is read in UTC. In Berlin this instant is already 01:59 on 1
        // July, so converting it would show a day too many.
        CalendarEvent allDay = repeating(QStringLiteral("weekly"), 1, {1, 5}, QStringLiteral("2024-06-30T23:59:59.999Z"));
        allDay.allDay = true;
        QTest::newRow("all-day end is its UTC date") << allDay << britain << "Every week on Mon, Fri until 30 Jun 2024";
        // Day and month names come from the locale, while the words around them stay English.
        QTest::newRow("German names") << repeating(QStringLiteral("weekly"), 1, {6, 1}) << QLocale(QStringLiteral("de_DE"))
                                      << "Every week on Mo., Sa. until 30. Juni 2024";
    }
    void repeats()
    {
        QFETCH(CalendarEvent, event);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QCOMPARE(plain(CalendarText::repeats(event, CalendarMath(berlin, locale))), text);
    }

    void details_data()
    {
        QTest::addColumn<CalendarItem>("item");
        QTest::addColumn<QString>("text");
        CalendarItem full = timedItem(local(5, 15, 15), local(5, 15, 16), QStringLiteral("America/New_York"));
        full.event.recurrence = CalendarRecurrence {QStringLiteral("daily"), 1, {}, QStringLiteral("2024-06-30T21:59:59.999Z")};
        full.event.location = QStringLiteral("Room 4");
        full.event.meetingUrl = QStringLiteral("https://meet.example.com/x");
        full.event.description = QStringLiteral("Agenda: https://doc.example.com/y");
        // Fixes the order of the lines: title, time, zone, recurrence, location, call. The
        // description's own link does not appear.
        QTest::newRow("every line") << full
                                    << "Planning\nWed, 15 May, 15:00–16:00\n09:00–10:00 Eastern Daylight Time\n"
                                       "Every day until 30 Jun 2024\nLocation: Room 4\nVideo call: https://meet.example.com/x";
        // A link found only in the description is not repeated, and absent lines leave no gap.
        CalendarItem bare = timedItem(local(5, 15, 9), local(5, 15, 10));
        // An empty title keeps its line, so the expected text begins with a line break.
        bare.event.title.clear();
        // Not a valid link, so there is no video call line, although the description holds a link
        // that joinURL() would find.
        bare.event.meetingUrl = QStringLiteral("not a link");
        bare.event.description = QStringLiteral("https://doc.example.com/y");
        QTest::newRow("title and time only") << bare << "\nWed, 15 May, 09:00–10:00";
        QTest::newRow("all day") << allDayItem(5, 15, 2) << "Offsite\nWed 15 – Thu 16 May, all day";
    }
    void details()
    {
        QFETCH(CalendarItem, item);
        QFETCH(QString, text);
        QCOMPARE(plain(CalendarText::details(item, math)), text);
    }

    // The header names the visible period; a week runs to its last visible day.
    void titles_data()
    {
        QTest::addColumn<CalendarViewKind>("view");
        QTest::addColumn<QDateTime>("cursor");
        QTest::addColumn<QString>("title");
        QTest::newRow("day") << CalendarViewKind::day << local(5, 15, 13) << "Wednesday, 15 May 2024";
        QTest::newRow("month") << CalendarViewKind::month << local(5, 15) << "May 2024";
        QTest::newRow("week") << CalendarViewKind::week << local(5, 15) << "13–19 May 2024";
        // 29 May 2024 is a Wednesday, so its week runs from Monday 27 May to Sunday 2 June, and
        // both months are named.
        QTest::newRow("week across months") << CalendarViewKind::week << local(5, 29) << "27 May – 2 Jun 2024";
        // 31 December is a Tuesday; its week ends on 5 January, so the year is written on both
        // sides.
        QTest::newRow("week across years") << CalendarViewKind::week << local(12, 31) << "30 Dec 2024 – 5 Jan 2025";
        // Berlin's clocks go back on 27 October 2024, which makes that Sunday 25 hours long. The
        // week must still end on it and not run into Monday.
        QTest::newRow("week of the autumn change") << CalendarViewKind::week << local(10, 27, 12) << "21–27 Oct 2024";
    }
    void titles()
    {
        QFETCH(CalendarViewKind, view);
        QFETCH(QDateTime, cursor);
        QFETCH(QString, title);
        // A fresh model for each row, so the view and cursor of one row cannot affect the next.
        CalendarRig rig;
        rig.model->go(view, cursor);
        QCOMPARE(plain(rig.model->title()), title);
    }
};

IVRA_TEST(TestCalendarText)
#include "tst_calendartext.moc"

/*
 * Converts between the server's events and what the calendar draws and edits, all in one time
 * zone. For display, items() joins occurrences to events, on() picks a day's items, and timed()
 * turns them into minutes and side-by-side lanes. For editing, draft() fills the form,
 * keepEndAfterStart() repairs its times and input() builds the request. Timed events are instants,
 * but all-day events are UTC dates whose end is the day after the last; drafts hold the last day
 * itself.
 */
#include "calendar/CalendarMath.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "service/JSON.h"

CalendarMath::CalendarMath() : CalendarMath(QTimeZone::systemTimeZone(), QLocale()) { }

CalendarMath::CalendarMath(QTimeZone zone, QLocale locale) : m_zone(std::move(zone)), m_locale(std::move(locale)) { }

// Where a clock change skips midnight, startOfDay gives the first time that exists on that date.
QDateTime CalendarMath::midnight(QDate date) const
{
    return date.startOfDay(m_zone);
}

QDateTime CalendarMath::startOfWeek(const QDateTime &date) const
{
    const QDate day = date.toTimeZone(m_zone).date();
    // Weeks start on Monday whatever the locale: dayOfWeek runs from 1 for Monday to 7 for Sunday,
    // so Sunday the 9th moves by 1 - 7 = -6 days to Monday the 3rd.
    return midnight(day.addDays(1 - day.dayOfWeek()));
}

QDateTime CalendarMath::firstOfMonth(const QDateTime &date) const
{
    const QDate day = date.toTimeZone(m_zone).date();
    return midnight(QDate(day.year(), day.month(), 1));
}

// Keeps the date and drops the instant: midnight UTC on the 2nd is still the evening of the 1st at
// UTC-5, yet this gives local midnight of the 2nd.
QDateTime CalendarMath::utcDate(const QDateTime &date) const
{
    return midnight(date.toUTC().date());
}

QList<CalendarItem> CalendarMath::items(const CalendarRange &range) const
{
    // Points into range.events, which stays unchanged during the call; for a repeated id the first
    // event wins.
    QHash<QString, const CalendarEvent *> events;
    for (const CalendarEvent &event : range.events) {
        if (!events.contains(event.id))
            events.insert(event.id, &event);
    }
    QList<CalendarItem> items;
    items.reserve(range.occurrences.size());
    for (const CalendarOccurrence &occurrence : range.occurrences) {
        const CalendarEvent *event = events.value(occurrence.eventId);
        // An occurrence whose event isn't in the range is left out.
        if (!event)
            continue;
        if (event->allDay)
            items.append({*event, utcDate(occurrence.start), utcDate(occurrence.end)});
        else
            items.append({*event, occurrence.start, occurrence.end});
    }
    // All-day items come first, then the rest by start; equal ones keep the order of the range.
    std::stable_sort(items.begin(), items.end(), [](const CalendarItem &a, const CalendarItem &b) {
        if (a.event.allDay != b.event.allDay)
            return a.event.allDay;
        return a.start < b.start;
    });
    return items;
}

// Expects `day` to be the start of a day. Both limits are strict, so an item from 23:00 to
// midnight belongs to the first day only. addDays in the zone keeps the wall time, which makes 23
// and 25 hour days work.
QList<CalendarItem> CalendarMath::on(const QList<CalendarItem> &items, const QDateTime &day) const
{
    const QDateTime next = day.toTimeZone(m_zone).addDays(1);
    QList<CalendarItem> shown;
    for (const CalendarItem &item : items) {
        if (item.start < next && item.end > day)
            shown.append(item);
    }
    return shown;
}

QList<CalendarMath::Slot> CalendarMath::timed(const QList<CalendarItem> &items, const QDateTime &day) const
{
    const QDateTime next = day.toTimeZone(m_zone).addDays(1);
    const auto minuteOf = [this](const QDateTime &at) {
        const QTime time = at.toTimeZone(m_zone).time();
        return time.hour() * 60 + time.minute();
    };
    QList<Slot> slots;
    for (const CalendarItem &item : on(items, day)) {
        if (item.event.allDay)
            continue;
        // An item from 22:30 to 01:15 becomes 1350 to 1440 on its first day and 0 to 75 on the
        // second. An end at the next midnight has to be set to 1440, as minuteOf would give 0.
        const int start = item.start < day ? 0 : minuteOf(item.start);
        const int end = item.end >= next ? 1440 : minuteOf(item.end);
        // Short items are stretched to 20 minutes, so 10:00 to 10:05 becomes 600 to 620, and
        // lanes() sees the stretched length.
        slots.append({item, start, std::max(end, start + 20), 0, 1});
    }
    // lanes() relies on spans in order of start.
    std::stable_sort(slots.begin(), slots.end(), [](const Slot &a, const Slot &b) { return a.start < b.start; });
    QList<std::pair<int, int>> spans;
    spans.reserve(slots.size());
    for (const Slot &slot : std::as_const(slots))
        spans.append({slot.start, slot.end});
    const Lanes placed = lanes(spans);
    // Slots and spans share their order, so the indexes match; every slot of the day gets the same
    // lane count, even one that overlaps nothing.
    for (qsizetype i = 0; i < slots.size(); ++i) {
        slots[i].lane = placed.lane[i];
        slots[i].lanes = placed.count;
    }
    return slots;
}

// Puts each span in the first lane that is free at its start, where `ends` holds the last end per
// lane. The spans 540-600, 570-630 and 600-660 get lanes 0, 1 and 0 with a count of 2, as touching
// spans may share a lane. An empty list gives a count of 1.
CalendarMath::Lanes CalendarMath::lanes(const QList<std::pair<int, int>> &spans)
{
    QList<int> ends;
    Lanes result;
    for (const auto &[start, end] : spans) {
        const auto free = std::find_if(ends.begin(), ends.end(), [start](int laneEnd) { return laneEnd <= start; });
        if (free != ends.end()) {
            *free = end;
            result.lane.append(int(free - ends.begin()));
        } else {
            ends.append(end);
            result.lane.append(int(ends.size() - 1));
        }
    }
    result.count = std::max<int>(int(ends.size()), 1);
    return result;
}

QDateTime CalendarMath::startOfDay(const QDateTime &date) const
{
    return midnight(date.toTimeZone(m_zone).date());
}

QDateTime CalendarMath::at(const QDateTime &date, int hour, int minute) const
{
    const QDate day = date.toTimeZone(m_zone).date();
    const QTime time(hour, minute);
    // The wall time read as UTC, less each offset in force around it; of the readings that show
    // that wall time again, the earliest wins (the first of the two in an autumn change).
    const QDateTime naive(day, time, QTimeZone::utc());
    QDateTime first;
    // Take a zone at +1 in winter and +2 in summer: 02:30 on the autumn day reads as 00:30 UTC or
    // 01:30 UTC, both show 02:30, and 00:30 UTC is kept.
    for (const qint64 probe : {-86400, 0, 86400}) {
        const int offset = m_zone.offsetFromUtc(naive.addSecs(probe));
        const QDateTime candidate = naive.addSecs(-offset).toTimeZone(m_zone);
        if (candidate.date() == day && candidate.time() == time && (!first.isValid() || candidate < first))
            first = candidate;
    }
    if (first.isValid())
        return first;
    // A wall time that a daylight-saving gap skips becomes the first time after the gap.
    const QDateTime wall(day, time, m_zone);
    // On the spring day in that zone neither offset shows 02:30 again, so the first transition
    // after midnight gives 03:00.
    const QTimeZone::OffsetData gap = m_zone.nextTransition(midnight(day));
    return gap.atUtc.isValid() ? gap.atUtc.toTimeZone(m_zone) : wall;
}

CalendarDraft CalendarMath::draft(const CalendarEvent &event, const QString &me) const
{
    CalendarDraft draft;
    if (event.allDay) {
        // The hours 9 and 10 give the form usable times if all-day is switched off. An event
        // stored from the 3rd to the 5th becomes a draft from the 3rd to the 4th.
        draft.start = at(utcDate(event.start), 9, 0);
        draft.end = at(utcDate(event.end).addDays(-1), 10, 0);
    } else {
        draft.start = event.start;
        draft.end = event.end;
    }
    draft.title = event.title;
    draft.description = event.description;
    draft.location = event.location;
    draft.meetingUrl = event.meetingUrl;
    draft.reminders = event.reminders;
    draft.color = event.color;
    draft.allDay = event.allDay;
    for (const CalendarAttendee &attendee : event.attendees) {
        if (attendee.userId != me)
            draft.attendeeUserIds.append(attendee.userId);
    }
    draft.call = event.callConversationId.has_value();
    draft.guests = event.guestEmails.join(QStringLiteral(", "));
    if (event.recurrence) {
        draft.frequency = event.recurrence->frequency;
        draft.interval = event.recurrence->interval;
        draft.weekdays = event.recurrence->weekdays;
        draft.until = startOfDay(untilOf(event, *event.recurrence));
    }
    return draft;
}

// An end date that can't be read falls back to the event's own end. For all-day events the UTC
// date counts, as 23:59:59.999 UTC is already the next day in zones east of it.
QDateTime CalendarMath::untilOf(const CalendarEvent &event, const CalendarRecurrence &rule) const
{
    QDateTime until;
    try {
        until = JSON::detail::readDate(rule.until);
    } catch (const DecodeError &) {
        until = event.end;
    }
    return event.allDay ? utcDate(until) : until;
}

// An all-day draft may end on its start day; an earlier end moves to that day and keeps its time.
// A timed end at or before the start becomes one hour after it.
CalendarDraft CalendarMath::keepEndAfterStart(CalendarDraft draft) const
{
    if (draft.allDay) {
        const QDate startDay = draft.start.toTimeZone(m_zone).date();
        const QDateTime end = draft.end.toTimeZone(m_zone);
        if (end.date() < startDay)
            draft.end = at(draft.start, end.time().hour(), end.time().minute());
    } else if (draft.end <= draft.start) {
        draft.end = draft.start.addSecs(3600);
    }
    return draft;
}

CalendarEventInput CalendarMath::input(const CalendarDraft &draft) const
{
    CalendarEventInput input;
    // A call needs real times, so it overrides all-day, and the checks below use this result, not
    // the draft's flag.
    input.allDay = draft.allDay && !draft.call;
    if (draft.frequency) {
        // Without an end date the rule ends on the start day.
        const QDate base = (draft.until ? *draft.until : draft.start).toTimeZone(m_zone).date();
        CalendarRecurrence rule;
        rule.frequency = *draft.frequency;
        rule.interval = draft.interval;
        if (*draft.frequency == QLatin1String("weekly"))
            rule.weekdays = draft.weekdays;
        if (input.allDay) {
            rule.until = QStringLiteral("%1-%2-%3T23:59:59.999Z")
                             .arg(base.year(), 4, 10, QLatin1Char('0'))
                             .arg(base.month(), 2, 10, QLatin1Char('0'))
                             .arg(base.day(), 2, 10, QLatin1Char('0'));
        } else {
            // Adding 59999 milliseconds to 23:59 gives 23:59:59.999 in the calendar's zone, so the
            // last day is included.
            rule.until = JSON::writeDate(at(midnight(base), 23, 59).addMSecs(59999));
        }
        input.recurrence = rule;
    }
    if (draft.call) {
        // Splits at any run of commas, semicolons and white space, which also undoes the ", " that
        // draft() joins with.
        static const QRegularExpression separators(QStringLiteral("[,;\\s]+"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
        input.guestEmails = draft.guests.split(separators, Qt::SkipEmptyParts);
    } else {
        input.meetingUrl = draft.meetingUrl;
    }
    input.timeZone = QString::fromUtf8(m_zone.id());
    if (input.allDay) {
        const QDate first = draft.start.toTimeZone(m_zone).date();
        // Reverses the step in draft(): a last day of the 4th is sent as midnight UTC on the 5th.
        const QDate afterLast = draft.end.toTimeZone(m_zone).date().addDays(1);
        input.start = JSON::writeDate(first.startOfDay(QTimeZone::utc()));
        input.end = JSON::writeDate(afterLast.startOfDay(QTimeZone::utc()));
    } else {
        input.start = JSON::writeDate(draft.start);
        input.end = JSON::writeDate(draft.end);
    }
    input.title = draft.title;
    input.description = draft.description;
    input.location = draft.location;
    input.reminders = draft.reminders;
    input.color = draft.color;
    input.attendeeUserIds = draft.attendeeUserIds;
    input.call = draft.call;
    return input;
}

// CalendarMath: the calendar's arithmetic in the user's time zone: week and month starts, all-day
// dates, the server's occurrences joined to their events in display order, the items of a day, and
// the minutes and side-by-side lanes of a day's timed items. Weeks begin on Monday whatever the
// locale says.
#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QTimeZone>
#include <utility>

#include "service/CalendarRecords.h"

class CalendarMath {
public:
    // A timed item placed in a day column, in minutes from the day's midnight.
    struct Slot {
        CalendarItem item;
        int start = 0;  // 0…1439
        int end = 0;    // at least start + 20; 1440 when the item runs past the day
        int lane = 0;
        int lanes = 1;  // the same in every slot of a day

        friend bool operator==(const Slot &, const Slot &) = default;
    };
    struct Lanes {
        QList<int> lane;  // per span, in span order
        int count = 1;
    };

    // The system's time zone and locale.
    CalendarMath();
    CalendarMath(QTimeZone zone, QLocale locale);

    const QTimeZone &zone() const { return m_zone; }
    const QLocale &locale() const { return m_locale; }

    // Local midnight of the Monday on or before `date`.
    QDateTime startOfWeek(const QDateTime &date) const;
    // Local midnight of the first day of `date`'s month.
    QDateTime firstOfMonth(const QDateTime &date) const;
    // Local midnight of the date that the instant has in UTC: how an all-day date becomes a day.
    QDateTime utcDate(const QDateTime &date) const;
    // The occurrences joined to their events (the first of a repeated id wins; an occurrence
    // without its event is dropped), all-day items first, then by start, otherwise in reply order.
    QList<CalendarItem> items(const CalendarRange &range) const;
    // The items that touch the day that starts at `day`, in the given order.
    QList<CalendarItem> on(const QList<CalendarItem> &items, const QDateTime &day) const;
    // The day's timed items in minutes and lanes, ordered by start.
    QList<Slot> timed(const QList<CalendarItem> &items, const QDateTime &day) const;
    // First-fit lanes of spans given in ascending order of start; a span that starts when another
    // ends shares its lane.
    static Lanes lanes(const QList<std::pair<int, int>> &spans);

    // The editor's working copy of a stored event; `me` is left out of the attendees.
    CalendarDraft draft(const CalendarEvent &event, const QString &me) const;
    // The last moment of a series as the client shows it: the rule's end, or the event's end when
    // that text cannot be read; an all-day event's as its local day.
    QDateTime untilOf(const CalendarEvent &event, const CalendarRecurrence &rule) const;
    // The draft with its end moved after its start when an edit left it before.
    CalendarDraft keepEndAfterStart(CalendarDraft draft) const;
    // The create and update body of a draft.
    CalendarEventInput input(const CalendarDraft &draft) const;
    // `date`'s local day at hour:minute:00; a time that the day skips gives the next that exists.
    QDateTime at(const QDateTime &date, int hour, int minute) const;
    // Local midnight of `date`'s day.
    QDateTime startOfDay(const QDateTime &date) const;

private:
    QDateTime midnight(QDate date) const;

    QTimeZone m_zone;
    QLocale m_locale;
};

#include "calendar/CalendarMath.h"

#include <QHash>
#include <algorithm>

CalendarMath::CalendarMath() : CalendarMath(QTimeZone::systemTimeZone(), QLocale()) { }

CalendarMath::CalendarMath(QTimeZone zone, QLocale locale) : m_zone(std::move(zone)), m_locale(std::move(locale)) { }

QDateTime CalendarMath::midnight(QDate date) const
{
    return date.startOfDay(m_zone);
}

QDateTime CalendarMath::startOfWeek(const QDateTime &date) const
{
    const QDate day = date.toTimeZone(m_zone).date();
    return midnight(day.addDays(1 - day.dayOfWeek()));
}

QDateTime CalendarMath::firstOfMonth(const QDateTime &date) const
{
    const QDate day = date.toTimeZone(m_zone).date();
    return midnight(QDate(day.year(), day.month(), 1));
}

QDateTime CalendarMath::utcDate(const QDateTime &date) const
{
    return midnight(date.toUTC().date());
}

QList<CalendarItem> CalendarMath::items(const CalendarRange &range) const
{
    QHash<QString, const CalendarEvent *> events;
    for (const CalendarEvent &event : range.events) {
        if (!events.contains(event.id))
            events.insert(event.id, &event);
    }
    QList<CalendarItem> items;
    items.reserve(range.occurrences.size());
    for (const CalendarOccurrence &occurrence : range.occurrences) {
        const CalendarEvent *event = events.value(occurrence.eventId);
        if (!event)
            continue;
        if (event->allDay)
            items.append({*event, utcDate(occurrence.start), utcDate(occurrence.end)});
        else
            items.append({*event, occurrence.start, occurrence.end});
    }
    std::stable_sort(items.begin(), items.end(), [](const CalendarItem &a, const CalendarItem &b) {
        if (a.event.allDay != b.event.allDay)
            return a.event.allDay;
        return a.start < b.start;
    });
    return items;
}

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
        const int start = item.start < day ? 0 : minuteOf(item.start);
        const int end = item.end >= next ? 1440 : minuteOf(item.end);
        slots.append({item, start, std::max(end, start + 20), 0, 1});
    }
    std::stable_sort(slots.begin(), slots.end(), [](const Slot &a, const Slot &b) { return a.start < b.start; });
    QList<std::pair<int, int>> spans;
    spans.reserve(slots.size());
    for (const Slot &slot : std::as_const(slots))
        spans.append({slot.start, slot.end});
    const Lanes placed = lanes(spans);
    for (qsizetype i = 0; i < slots.size(); ++i) {
        slots[i].lane = placed.lane[i];
        slots[i].lanes = placed.count;
    }
    return slots;
}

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

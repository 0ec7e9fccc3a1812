/*
 * Applies the form's edits to one set of fields and restores the rules between them within the
 * same call, so a caller can read fields() right after a setter. Start and all-day edits pass the
 * whole draft through m_math, whose result replaces it.
 */
#include "calendar/EventDraft.h"

#include <algorithm>

#include "service/Blanks.h"

void EventDraft::setStart(const QDateTime &start)
{
    m_d.start = start;
    m_d = m_math.keepEndAfterStart(m_d);
}

void EventDraft::setAllDay(bool allDay)
{
    m_d.allDay = allDay;
    m_d = m_math.keepEndAfterStart(m_d);
}

void EventDraft::setCall(bool call)
{
    m_d.call = call;
    // Cleared when the call is switched off too, so an earlier all-day choice does not come back.
    m_d.allDay = false;
}

void EventDraft::setFrequency(const std::optional<QString> &frequency)
{
    if (!frequency || frequency->isEmpty()) {
        m_d.frequency.reset();
        return;
    }
    m_d.frequency = frequency;
    if (!m_d.until) {
        const QDate first = m_math.startOfDay(m_d.start).toTimeZone(m_math.zone()).date();
        setUntil(first.addMonths(3));
    }
}

void EventDraft::setUntil(QDate date)
{
    m_d.until = m_math.startOfDay(QDateTime(date, QTime(12, 0), m_math.zone()));
}

void EventDraft::toggleWeekday(int weekday)
{
    if (m_d.weekdays.contains(weekday))
        m_d.weekdays.removeAll(weekday);
    else
        m_d.weekdays.append(weekday);
}

void EventDraft::addReminder(int minutes)
{
    if (m_d.reminders.contains(minutes))
        return;
    m_d.reminders.append(minutes);
    std::sort(m_d.reminders.begin(), m_d.reminders.end());
}

void EventDraft::removeReminder(int minutes)
{
    m_d.reminders.removeAll(minutes);
}

void EventDraft::invite(const QString &userId)
{
    if (!m_d.attendeeUserIds.contains(userId))
        m_d.attendeeUserIds.append(userId);
}

void EventDraft::uninvite(const QString &userId)
{
    m_d.attendeeUserIds.removeAll(userId);
}

bool EventDraft::canSave() const
{
    return !Blanks::trimmedUnicodeSpaces(m_d.title).isEmpty();
}

QDateTime EventDraft::toWall(const QDateTime &date) const
{
    const QDateTime local = date.toTimeZone(m_math.zone());
    // The result is a label, not the same instant: 07:00 UTC in a zone two hours ahead becomes
    // 09:00 marked UTC.
    return QDateTime(local.date(), local.time(), QTimeZone::utc());
}

QDateTime EventDraft::fromWall(const QDateTime &wall) const
{
    // Noon only picks the day, clear of clock changes around midnight; hour and minute follow, and
    // seconds are dropped.
    return m_math.at(QDateTime(wall.date(), QTime(12, 0), m_math.zone()), wall.time().hour(), wall.time().minute());
}

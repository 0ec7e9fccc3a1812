// EventDraft: the event editor's working copy and its rules, without the form: the fields, the
// rules between start, end, all day, call and repetition, whether it may be saved, the wall-clock
// values the date fields show, and the request body.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include "calendar/CalendarMath.h"
#include "service/CalendarRecords.h"

class EventDraft {
public:
    EventDraft(CalendarDraft fields, CalendarMath math) : m_d(std::move(fields)), m_math(std::move(math)) { }

    const CalendarDraft &fields() const { return m_d; }
    const CalendarMath &math() const { return m_math; }

    // Texts as typed; the body trims none of them.
    void setTitle(const QString &title) { m_d.title = title; }
    void setDescription(const QString &text) { m_d.description = text; }
    void setLocation(const QString &text) { m_d.location = text; }
    void setMeetingUrl(const QString &text) { m_d.meetingUrl = text; }
    void setGuests(const QString &text) { m_d.guests = text; }
    void setColor(const std::optional<QString> &color) { m_d.color = color; }

    // A new start moves the end after it when it would lie before.
    void setStart(const QDateTime &start);
    // The end as chosen, also before the start: only start edits repair it.
    void setEnd(const QDateTime &end) { m_d.end = end; }
    // All day on or off; the end then stays after the start.
    void setAllDay(bool allDay);
    // A call is never all day.
    void setCall(bool call);

    // None ends the repetition; its end date stays for a later change of mind. The first
    // repetition gets an end three months after the start's day.
    void setFrequency(const std::optional<QString> &frequency);
    void setInterval(qint64 interval) { m_d.interval = interval; }
    // The series ends with the local day of `date`.
    void setUntil(QDate date);
    // A weekday (Monday 1 … Saturday 6, Sunday 0) in or out of a weekly rule.
    void toggleWeekday(int weekday);

    // Reminders stay in ascending order of minutes.
    void addReminder(int minutes);
    void removeReminder(int minutes);
    void invite(const QString &userId);
    void uninvite(const QString &userId);

    // A draft saves once its title holds more than blanks (tabs and every Unicode space).
    bool canSave() const;
    // The create and update body.
    QJsonObject body() const { return m_math.input(m_d).toJson(); }

    // An instant as the wall-clock value the date fields show: the calendar zone's date and time
    // read as UTC, so that the machine's own zone plays no part.
    QDateTime toWall(const QDateTime &date) const;
    // A wall-clock value from a field as the instant it names in the calendar's zone.
    QDateTime fromWall(const QDateTime &wall) const;

private:
    CalendarDraft m_d;
    CalendarMath m_math;
};

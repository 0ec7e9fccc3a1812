// CalendarText: the calendar's wording and link rules in one place: answer and reminder labels,
// web and meeting links, the date texts of an occurrence, the repetition summary, the time in the
// event's own zone and the plain-text summary a user copies.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <optional>

#include "calendar/CalendarMath.h"
#include "service/CalendarRecords.h"

namespace CalendarText {

// Answer wire values and their labels: "accepted" "Going", "tentative" "Maybe",
// "needs_action" "No reply", "declined" "Declined".
const QMap<QString, QString> &responseLabel();
// The label of an answer, empty for a value without one.
QString response(const QString &wire);
// Minutes before the start and their labels.
const QMap<int, QString> &reminderLabel();
// The reminder presets in the order offered: 0, 5, 10, 15, 30, 60, 1440.
const QList<int> &reminders();
// The colour names offered for events, in order: "blue", "green", "amber", "red", "violet",
// "pink", "teal", "slate".
const QStringList &colors();

// "When it starts", "1 hour before", …; any other number "<n> minutes before".
QString reminder(int minutes);
// The meeting link field, else the first link in the description, else in the location.
std::optional<QUrl> joinURL(const CalendarEvent &event);
// A call or a meeting link, from ten minutes before the start until the end.
bool joinable(const CalendarItem &item, const QDateTime &now);
// The occurrence's dates in the math's locale and zone, the parts both ends share written once:
// "Mon, 3 Jun, all day", "Mon 3 – Wed 5 Jun, all day" or "Mon, 3 Jun, 09:00–10:00".
QString when(const CalendarItem &item, const CalendarMath &math);
// The time in the event's own zone with the zone's name in the user's locale ("09:00–10:00
// Eastern Daylight Time"); none for an all-day event, an event in the viewer's zone or an unknown
// zone.
std::optional<QString> zoneTime(const CalendarItem &item, const QTimeZone &viewer);
// "Every 2 weeks on Mon, Wed until 30 Jun 2026" (weekdays only for a weekly rule with two or more,
// Monday first); empty without a rule.
QString repeats(const CalendarEvent &event, const CalendarMath &math);
// The copied summary, one line each when present: title, dates, zone time, repetition,
// "Location: …", "Video call: …" (the meeting link field only).
QString details(const CalendarItem &item, const CalendarMath &math);

// `date` by an ICU skeleton ("EEEEdMMMMy"; blanks are ignored) in the math's zone and locale.
QString date(const QDateTime &date, const QString &skeleton, const CalendarMath &math);
// The interval from `from` to `to` by an ICU skeleton, the parts both share written once.
QString interval(const QDateTime &from, const QDateTime &to, const QString &skeleton, const CalendarMath &math);

} // namespace CalendarText

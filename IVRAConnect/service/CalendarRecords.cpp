/*
 * Turns an event's input into the JSON body of a save and gives each shown appearance of an event
 * an id of its own.
 */
#include "service/CalendarRecords.h"

#include <QJsonValue>
#include <QLocale>

QJsonObject CalendarEventInput::toJson() const
{
    QJsonObject object = JsonWriter()
                             .set("title", title)
                             .set("description", description)
                             .set("location", location)
                             .set("meetingUrl", meetingUrl)
                             .set("call", call)
                             .set("guestEmails", guestEmails)
                             .set("reminders", reminders)
                             .set("allDay", allDay)
                             .set("timeZone", timeZone)
                             .set("start", start)
                             .set("end", end)
                             .set("attendeeUserIds", attendeeUserIds)
                             .object();
    // Inserted by hand so that an absent color still appears as an explicit null; the same holds
    // for the recurrence below.
    object.insert(QLatin1StringView("color"), color ? QJsonValue(*color) : QJsonValue(QJsonValue::Null));
    object.insert(QLatin1StringView("recurrence"),
                  recurrence ? JSON::write(*recurrence) : QJsonValue(QJsonValue::Null));
    return object;
}

// The start is part of the id because the appearances of a repeating event share one event id.
QString CalendarItem::id() const
{
    // Dividing by 1000.0 keeps the milliseconds: 1714554000500 becomes 1714554000.5, which passes
    // through the steps below unchanged.
    const double seconds = double(start.toMSecsSinceEpoch()) / 1000.0;
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    // Whole numbers can come out in exponent form; write them plainly.
    if (text.contains(QLatin1Char('e')))
        text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    // A whole second such as 1714554000 has no point yet and ends up as "1714554000.0".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return event.id + QLatin1Char('-') + text;
}

/*
 * Ties each section of the event editor to the server's error paths and picks the one message it
 * shows. error() walks the list from paths() in order and stops at the first match, so the order
 * of a list is its priority. The lists are built once and returned by reference, valid for the
 * rest of the program. A new section needs an entry in all(), paths() and name() alike.
 */
#include "calendar/CalendarField.h"

namespace CalendarFields {

const QList<CalendarField> &all()
{
    static const QList<CalendarField> fields {CalendarField::title,     CalendarField::time,     CalendarField::repeats,
                                              CalendarField::call,      CalendarField::link,     CalendarField::location,
                                              CalendarField::reminders, CalendarField::description, CalendarField::people};
    return fields;
}

const QStringList &paths(CalendarField field)
{
    static const QStringList title {QStringLiteral("title")};
    static const QStringList time {QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("allDay")};
    // If both the end date and the interval are rejected, only the end date's message shows.
    static const QStringList repeats {QStringLiteral("recurrence.until"), QStringLiteral("recurrence.weekdays"),
                                      QStringLiteral("recurrence.interval")};
    // Invitations fail for the call and the people alike.
    static const QStringList call {QStringLiteral("attendeeUserIds"), QStringLiteral("guestEmails")};
    static const QStringList link {QStringLiteral("meetingUrl")};
    static const QStringList location {QStringLiteral("location")};
    static const QStringList reminders {QStringLiteral("reminders")};
    static const QStringList description {QStringLiteral("description")};
    static const QStringList people {QStringLiteral("attendeeUserIds")};
    switch (field) {
    case CalendarField::title: return title;
    case CalendarField::time: return time;
    case CalendarField::repeats: return repeats;
    case CalendarField::call: return call;
    case CalendarField::link: return link;
    case CalendarField::location: return location;
    case CalendarField::reminders: return reminders;
    case CalendarField::description: return description;
    case CalendarField::people: return people;
    }
    // Reached only with a value outside the enum; a reference has to be returned, so it falls back
    // to the title's paths.
    return title;
}

std::optional<QString> error(CalendarField field, const std::optional<APIError> &problem)
{
    if (!problem)
        return std::nullopt;
    // With an error under "guestEmails" alone, the call section misses on "attendeeUserIds" and
    // then returns the guest text, while people finds nothing. An error under "attendeeUserIds"
    // shows in both.
    for (const QString &path : paths(field)) {
        const auto found = problem->fieldErrors.constFind(path);
        // Looking up by iterator tells a missing path from one whose text is empty, which still
        // counts as an error.
        if (found != problem->fieldErrors.cend())
            return *found;
    }
    return std::nullopt;
}

QString name(CalendarField field)
{
    switch (field) {
    case CalendarField::title: return QStringLiteral("title");
    case CalendarField::time: return QStringLiteral("time");
    case CalendarField::repeats: return QStringLiteral("repeats");
    case CalendarField::call: return QStringLiteral("call");
    case CalendarField::link: return QStringLiteral("link");
    case CalendarField::location: return QStringLiteral("location");
    case CalendarField::reminders: return QStringLiteral("reminders");
    case CalendarField::description: return QStringLiteral("description");
    case CalendarField::people: return QStringLiteral("people");
    }
    return {};
}

} // namespace CalendarFields

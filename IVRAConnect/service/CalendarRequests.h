// CalendarRequests: the calendar endpoints (a range of events, one event, saving, deleting and
// answering one, its iCalendar file, the people to invite), each written once.
#pragma once

#include <QDateTime>
#include <QString>

#include "service/Endpoint.h"

namespace CalendarRequests {

// GET /calendar/events?from&to, both as JSON dates.
Endpoint range(const QDateTime &from, const QDateTime &to);
// GET /calendar/events/<id>.
Endpoint event(const QString &id);
// POST /calendar/events with the event's input.
Endpoint create(const JSONValue &input);
// PATCH /calendar/events/<id> with the event's input.
Endpoint update(const QString &id, const JSONValue &input);
// DELETE /calendar/events/<id>.
Endpoint remove(const QString &id);
// POST /calendar/events/<id>/response {"response"}.
Endpoint respond(const QString &id, const QString &response);
// GET /calendar/people.
Endpoint people();
// Where the event's iCalendar file is downloaded from, from the server's root.
QString ics(const QString &id);

} // namespace CalendarRequests

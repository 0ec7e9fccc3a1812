/*
 * Describes each calendar call as an Endpoint of method, path, query and body, in that order;
 * nothing is sent here. Paths to a single event go through eventPath, which passes the id through
 * APIClient::segment.
 */
#include "service/CalendarRequests.h"

#include "service/JSON.h"

namespace {

// Built during static initialization, so static initializers in other source files must not call
// these functions.
const QString eventsPath = QStringLiteral("/calendar/events");

QString eventPath(const QString &id)
{
    return eventsPath + u'/' + APIClient::segment(id);
}

} // namespace

Endpoint CalendarRequests::range(const QDateTime &from, const QDateTime &to)
{
    const APIClient::Query query {{QStringLiteral("from"), JSON::writeDate(from)}, {QStringLiteral("to"), JSON::writeDate(to)}};
    return {Endpoint::Method::get, eventsPath, query, {}};
}

Endpoint CalendarRequests::event(const QString &id)
{
    return {Endpoint::Method::get, eventPath(id), {}, {}};
}

Endpoint CalendarRequests::create(const JSONValue &input)
{
    return {Endpoint::Method::post, eventsPath, {}, input};
}

Endpoint CalendarRequests::update(const QString &id, const JSONValue &input)
{
    return {Endpoint::Method::patch, eventPath(id), {}, input};
}

// The method is spelled del because delete is a C++ keyword.
Endpoint CalendarRequests::remove(const QString &id)
{
    return {Endpoint::Method::del, eventPath(id), {}, {}};
}

Endpoint CalendarRequests::respond(const QString &id, const QString &response)
{
    return {Endpoint::Method::post, eventPath(id) + QStringLiteral("/response"), {},
            JSONValue::Object {{QStringLiteral("response"), response}}};
}

Endpoint CalendarRequests::people()
{
    return {Endpoint::Method::get, QStringLiteral("/calendar/people"), {}, {}};
}

// Returns a bare path rather than an Endpoint, so it spells out the "/api/v1" prefix that the
// endpoint paths here leave out.
QString CalendarRequests::ics(const QString &id)
{
    return QStringLiteral("/api/v1") + eventPath(id) + QStringLiteral("/ics");
}

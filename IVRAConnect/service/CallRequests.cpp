/*
 * Builds the Endpoint for each call action without sending it. Actions on an existing call go
 * through postToCall, which joins the path in callPath and supplies an empty object when there is
 * no body. Starting or finding a call goes by conversation instead, and scheduling one creates a
 * calendar event through CalendarRequests.
 */
#include "service/CallRequests.h"

#include <QTimeZone>

#include "service/Blanks.h"
#include "service/CalendarRequests.h"
#include "service/MessagingRequests.h"

namespace {

JSONValue emptyCallBody()
{
    return JSONValue::Object {};
}

JSONValue oneMember(const QString &key, JSONValue value)
{
    return JSONValue::Object {{key, std::move(value)}};
}

// Converting to UTC first makes Qt end the text in "Z": 11:00 at UTC+2 becomes "09:00:00.000Z"
// after the date.
QString isoUtc(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Only the call id is passed through segment. The rest is appended as it is because it may hold
// slashes, so a caller that puts an id in it must pass that id through segment first, as
// decideGuest does.
QString callPath(const QString &callId, const QString &rest)
{
    return QStringLiteral("/messaging/calls/") + APIClient::segment(callId) + u'/' + rest;
}

Endpoint postToCall(const QString &callId, const QString &rest, JSONValue body = emptyCallBody())
{
    return {Endpoint::Method::post, callPath(callId, rest), {}, std::move(body)};
}

} // namespace

Endpoint CallRequests::config()
{
    return {Endpoint::Method::get, QStringLiteral("/messaging/calls/config"), {}, {}};
}

// The limit is sent as given, with no range check.
Endpoint CallRequests::history(int limit, const std::optional<QDateTime> &before)
{
    APIClient::Query query {{QStringLiteral("limit"), QString::number(limit)}};
    // The key is left out entirely for the first page instead of being sent empty.
    if (before)
        query.insert(QStringLiteral("before"), JSON::writeDate(*before));
    return {Endpoint::Method::get, QStringLiteral("/messaging/calls/history"), query, {}};
}

// Starting posts to the plural "/calls", while running below reads the singular "/call"; the two
// paths are easy to mix up.
Endpoint CallRequests::start(const QString &conversationId, const QString &kind)
{
    return {Endpoint::Method::post, MessagingRequests::conversationPath(conversationId) + QStringLiteral("/calls"), {},
            oneMember(QStringLiteral("kind"), kind)};
}

Endpoint CallRequests::running(const QString &conversationId)
{
    return {Endpoint::Method::get, MessagingRequests::conversationPath(conversationId) + QStringLiteral("/call"), {}, {}};
}

Endpoint CallRequests::join(const QString &callId)
{
    return postToCall(callId, QStringLiteral("join"));
}

Endpoint CallRequests::decline(const QString &callId)
{
    return postToCall(callId, QStringLiteral("decline"));
}

Endpoint CallRequests::leave(const QString &callId)
{
    return postToCall(callId, QStringLiteral("leave"));
}

Endpoint CallRequests::heartbeat(const QString &callId)
{
    return postToCall(callId, QStringLiteral("heartbeat"));
}

// The guest id sits inside the rest of the path, so it is passed through segment here.
Endpoint CallRequests::decideGuest(const QString &callId, const QString &guestId, bool admit)
{
    return postToCall(callId, QStringLiteral("guests/") + APIClient::segment(guestId)
                                  + (admit ? QStringLiteral("/admit") : QStringLiteral("/deny")));
}

Endpoint CallRequests::inviteGuests(const QString &callId, const QStringList &emails)
{
    return postToCall(callId, QStringLiteral("guests"), oneMember(QStringLiteral("emails"), JSONValue::strings(emails)));
}

Endpoint CallRequests::shareNotice(const QString &callId, bool controllable)
{
    return postToCall(callId, QStringLiteral("control/share"), oneMember(QStringLiteral("controllable"), controllable));
}

Endpoint CallRequests::requestControl(const QString &callId)
{
    return postToCall(callId, QStringLiteral("control/request"));
}

Endpoint CallRequests::releaseControl(const QString &callId)
{
    return postToCall(callId, QStringLiteral("control/release"));
}

Endpoint CallRequests::denyControl(const QString &callId, const QString &userId)
{
    return postToCall(callId, QStringLiteral("control/deny"), oneMember(QStringLiteral("userId"), userId));
}

Endpoint CallRequests::approveControl(const QString &callId, const QString &userId)
{
    return postToCall(callId, QStringLiteral("control/approve"), oneMember(QStringLiteral("userId"), userId));
}

// Start and end are sent as UTC instants, which lose the local zone, so the system's zone id
// travels beside them. Only these keys are written, not the full set of CalendarEventInput. A
// title of blanks alone is not rejected here.
JSONValue CallRequests::scheduleBody(const Scheduled &call)
{
    // The minutes are widened to 64 bits before multiplying, so a large int cannot overflow; the
    // default 30 adds 1800 seconds to the start.
    return JSONValue::Object {
        {QStringLiteral("title"), Blanks::trimmed(call.title)},
        {QStringLiteral("start"), isoUtc(call.start)},
        {QStringLiteral("end"), isoUtc(call.start.addSecs(qint64(call.minutes) * 60))},
        {QStringLiteral("timeZone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())},
        {QStringLiteral("call"), true},
        {QStringLiteral("attendeeUserIds"), JSONValue::strings(call.attendeeUserIds)},
        {QStringLiteral("guestEmails"), JSONValue::strings(call.guestEmails)},
    };
}

Endpoint CallRequests::schedule(const Scheduled &call)
{
    return CalendarRequests::create(scheduleBody(call));
}

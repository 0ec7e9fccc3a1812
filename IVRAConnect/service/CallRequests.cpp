#include "service/CallRequests.h"

#include <QTimeZone>

#include "service/Blanks.h"
#include "service/MessagingRequests.h"

namespace {

JSONValue emptyObject()
{
    return JSONValue::Object {};
}

JSONValue oneMember(const QString &key, JSONValue value)
{
    return JSONValue::Object {{key, std::move(value)}};
}

QString isoUtc(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QString conversationCallsPath(const QString &conversationId, const QString &rest)
{
    return MessagingRequests::conversationPath(conversationId) + QLatin1Char('/') + rest;
}

} // namespace

QString CallRequests::callPath(const QString &callId, const QString &rest)
{
    return QStringLiteral("/messaging/calls/") + APIClient::segment(callId) + QLatin1Char('/') + rest;
}

QCoro::Task<std::optional<CallRequests::Config>> CallRequests::config(APIClient &api)
{
    return api.get<std::optional<Config>>(QStringLiteral("/messaging/calls/config"));
}

QCoro::Task<std::optional<QList<CallHistoryItem>>> CallRequests::history(APIClient &api, int limit,
                                                                         const std::optional<QDateTime> &before)
{
    APIClient::Query query {{QStringLiteral("limit"), QString::number(limit)}};
    if (before)
        query.insert(QStringLiteral("before"), JSON::writeDate(*before));
    return api.get<std::optional<QList<CallHistoryItem>>>(QStringLiteral("/messaging/calls/history"), query);
}

QCoro::Task<Call> CallRequests::start(APIClient &api, const QString &conversationId, const QString &kind)
{
    return api.post<Call>(conversationCallsPath(conversationId, QStringLiteral("calls")),
                          oneMember(QStringLiteral("kind"), kind));
}

QCoro::Task<std::optional<Call>> CallRequests::running(APIClient &api, const QString &conversationId)
{
    return api.get<std::optional<Call>>(conversationCallsPath(conversationId, QStringLiteral("call")));
}

QCoro::Task<CallJoin> CallRequests::join(APIClient &api, const QString &callId)
{
    return api.post<CallJoin>(callPath(callId, QStringLiteral("join")), emptyObject());
}

QCoro::Task<std::optional<Call>> CallRequests::decline(APIClient &api, const QString &callId)
{
    return api.post<std::optional<Call>>(callPath(callId, QStringLiteral("decline")), emptyObject());
}

QCoro::Task<std::optional<Call>> CallRequests::leave(APIClient &api, const QString &callId)
{
    return api.post<std::optional<Call>>(callPath(callId, QStringLiteral("leave")), emptyObject());
}

QCoro::Task<Call> CallRequests::heartbeat(APIClient &api, const QString &callId)
{
    return api.post<Call>(callPath(callId, QStringLiteral("heartbeat")), emptyObject());
}

QCoro::Task<Call> CallRequests::decideGuest(APIClient &api, const QString &callId, const QString &guestId, bool admit)
{
    const QString rest = QStringLiteral("guests/") + APIClient::segment(guestId)
        + (admit ? QStringLiteral("/admit") : QStringLiteral("/deny"));
    return api.post<Call>(callPath(callId, rest), emptyObject());
}

QCoro::Task<CallRequests::Invited> CallRequests::inviteGuests(APIClient &api, const QString &callId,
                                                              const QStringList &emails)
{
    return api.post<Invited>(callPath(callId, QStringLiteral("guests")),
                             oneMember(QStringLiteral("emails"), JSONValue::strings(emails)));
}

QCoro::Task<std::optional<Call>> CallRequests::shareNotice(APIClient &api, const QString &callId, bool controllable)
{
    return api.post<std::optional<Call>>(callPath(callId, QStringLiteral("control/share")),
                                         oneMember(QStringLiteral("controllable"), controllable));
}

QCoro::Task<Call> CallRequests::requestControl(APIClient &api, const QString &callId)
{
    return api.post<Call>(callPath(callId, QStringLiteral("control/request")), emptyObject());
}

QCoro::Task<Call> CallRequests::releaseControl(APIClient &api, const QString &callId)
{
    return api.post<Call>(callPath(callId, QStringLiteral("control/release")), emptyObject());
}

QCoro::Task<Call> CallRequests::denyControl(APIClient &api, const QString &callId, const QString &userId)
{
    return api.post<Call>(callPath(callId, QStringLiteral("control/deny")), oneMember(QStringLiteral("userId"), userId));
}

QCoro::Task<Call> CallRequests::approveControl(APIClient &api, const QString &callId, const QString &userId)
{
    return api.post<Call>(callPath(callId, QStringLiteral("control/approve")),
                          oneMember(QStringLiteral("userId"), userId));
}

JSONValue CallRequests::scheduleBody(const Scheduled &call)
{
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

QCoro::Task<CallRequests::ScheduledEvent> CallRequests::schedule(APIClient &api, const Scheduled &call)
{
    return api.post<ScheduledEvent>(QStringLiteral("/calendar/events"), scheduleBody(call));
}

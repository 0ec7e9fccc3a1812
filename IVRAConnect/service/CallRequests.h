// CallRequests: each request of the calls (the organization's setting, the history, starting,
// answering and leaving a call, its guests and remote control, scheduling a call): its method,
// path and body written once, with the record its reply carries.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/APIClient.h"
#include "service/CallRecords.h"

namespace CallRequests {

// The organization's call setting.
struct Config {
    bool enabled = false;
    static constexpr auto fields = JSON::fields(JSON::required("enabled", &Config::enabled));
};

// How many guests an invitation reached.
struct Invited {
    qint64 invited = 0;
    static constexpr auto fields = JSON::fields(JSON::required("invited", &Invited::invited));
};

// A call scheduled as a calendar event.
struct Scheduled {
    QString title;  // trimmed of spaces and tabs when sent
    QDateTime start;
    int minutes = 30;
    QStringList attendeeUserIds;
    QStringList guestEmails;
};

// The reply to scheduling: the start that the server stored.
struct ScheduledEvent {
    QDateTime start;
    static constexpr auto fields = JSON::fields(JSON::required("start", &ScheduledEvent::start));
};

// "/messaging/calls/<id>/<rest>".
QString callPath(const QString &callId, const QString &rest);

// GET "/messaging/calls/config".
QCoro::Task<std::optional<Config>> config(APIClient &api);
// GET "/messaging/calls/history" with "limit" and, for a later page, "before" the last entry's time.
// Null data is no entries.
QCoro::Task<std::optional<QList<CallHistoryItem>>> history(APIClient &api, int limit,
                                                           const std::optional<QDateTime> &before);
// POST "/messaging/conversations/<id>/calls" {"kind"}.
QCoro::Task<Call> start(APIClient &api, const QString &conversationId, const QString &kind);
// GET "/messaging/conversations/<id>/call": the call running there, if any.
QCoro::Task<std::optional<Call>> running(APIClient &api, const QString &conversationId);
// POST ".../join", ".../decline", ".../leave" and ".../heartbeat", each {}.
QCoro::Task<CallJoin> join(APIClient &api, const QString &callId);
QCoro::Task<std::optional<Call>> decline(APIClient &api, const QString &callId);
QCoro::Task<std::optional<Call>> leave(APIClient &api, const QString &callId);
QCoro::Task<Call> heartbeat(APIClient &api, const QString &callId);
// POST ".../guests/<guestId>/admit" or ".../deny" {}.
QCoro::Task<Call> decideGuest(APIClient &api, const QString &callId, const QString &guestId, bool admit);
// POST ".../guests" {"emails"}.
QCoro::Task<Invited> inviteGuests(APIClient &api, const QString &callId, const QStringList &emails);
// POST ".../control/share" {"controllable"}.
QCoro::Task<std::optional<Call>> shareNotice(APIClient &api, const QString &callId, bool controllable);
// POST ".../control/request" {}, ".../control/release" {}, ".../control/deny" and
// ".../control/approve" {"userId"}.
QCoro::Task<Call> requestControl(APIClient &api, const QString &callId);
QCoro::Task<Call> releaseControl(APIClient &api, const QString &callId);
QCoro::Task<Call> denyControl(APIClient &api, const QString &callId, const QString &userId);
QCoro::Task<Call> approveControl(APIClient &api, const QString &callId, const QString &userId);

// The body of a scheduled call's event: the trimmed title, start and end in UTC, the system's
// time zone, the call flag, the attendees and the guests.
JSONValue scheduleBody(const Scheduled &call);
// POST "/calendar/events" with scheduleBody.
QCoro::Task<ScheduledEvent> schedule(APIClient &api, const Scheduled &call);

} // namespace CallRequests

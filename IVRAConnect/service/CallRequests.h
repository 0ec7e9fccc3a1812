// CallRequests: the calls endpoints (the organization's setting, the history, starting, answering
// and leaving a call, its guests and remote control, scheduling a call), each written once, and
// the records their replies carry.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/CallRecords.h"
#include "service/Endpoint.h"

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

// GET /messaging/calls/config; null data is no setting.
Endpoint config();
// GET /messaging/calls/history?limit and, for a later page, "before" the last entry's time. Null
// data is no entries.
Endpoint history(int limit, const std::optional<QDateTime> &before);
// POST /messaging/conversations/<id>/calls {"kind"}.
Endpoint start(const QString &conversationId, const QString &kind);
// GET /messaging/conversations/<id>/call: the call running there, if any.
Endpoint running(const QString &conversationId);
// POST /messaging/calls/<id>/join, /decline, /leave and /heartbeat, each {}.
Endpoint join(const QString &callId);
Endpoint decline(const QString &callId);
Endpoint leave(const QString &callId);
Endpoint heartbeat(const QString &callId);
// POST /messaging/calls/<id>/guests/<guestId>/admit or /deny {}.
Endpoint decideGuest(const QString &callId, const QString &guestId, bool admit);
// POST /messaging/calls/<id>/guests {"emails"}.
Endpoint inviteGuests(const QString &callId, const QStringList &emails);
// POST /messaging/calls/<id>/control/share {"controllable"}.
Endpoint shareNotice(const QString &callId, bool controllable);
// POST /messaging/calls/<id>/control/request {} and /control/release {}.
Endpoint requestControl(const QString &callId);
Endpoint releaseControl(const QString &callId);
// POST /messaging/calls/<id>/control/deny and /control/approve {"userId"}.
Endpoint denyControl(const QString &callId, const QString &userId);
Endpoint approveControl(const QString &callId, const QString &userId);

// The body of a scheduled call's event: the trimmed title, start and end in UTC, the system's
// time zone, the call flag, the attendees and the guests.
JSONValue scheduleBody(const Scheduled &call);
// POST /calendar/events with scheduleBody.
Endpoint schedule(const Scheduled &call);

} // namespace CallRequests

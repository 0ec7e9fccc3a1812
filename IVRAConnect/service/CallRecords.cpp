/*
 * Converts call records between JSON and structs, one key per member. Reading nests: a join reply
 * reads its Call, which in turn reads its guests and its control state. The designated
 * initializers must follow the order in which the header declares the members, and a member left
 * out of one would silently keep its default. Where a record is also written, both directions must
 * use the same keys.
 */
#include "service/CallRecords.h"

// The state stays plain text, so a value this client does not know survives reading and writing.
Call::Guest Call::Guest::fromJson(const JsonObject &json)
{
    return {
        .id = json.required<QString>("id"),
        .name = json.required<QString>("name"),
        .state = json.required<QString>("state"),
    };
}

QJsonObject Call::Guest::toJson() const
{
    return JsonWriter().set("id", id).set("name", name).set("state", state).object();
}

// The list of requesters is required even when nobody has asked, while the controller and the
// grant time may be absent.
Call::Control Call::Control::fromJson(const JsonObject &json)
{
    return {
        .sharerUserId = json.required<QString>("sharerUserId"),
        .controllerUserId = json.optional<QString>("controllerUserId"),
        .requestedByUserIds = json.required<QStringList>("requestedByUserIds"),
        .grantedAt = json.optional<QDateTime>("grantedAt"),
    };
}

// Hands the optionals to the writer as they are, without replacing an empty one by a default text
// or date.
QJsonObject Call::Control::toJson() const
{
    return JsonWriter()
        .set("sharerUserId", sharerUserId)
        .set("controllerUserId", controllerUserId)
        .set("requestedByUserIds", requestedByUserIds)
        .set("grantedAt", grantedAt)
        .object();
}

// Guests are the one list that may be missing: the {} fallback then yields an empty list, so
// callers need no separate case for it. The answer time, end time and control stay empty optionals
// when absent, which keeps "not answered yet" distinct from any real date.
Call Call::fromJson(const JsonObject &json)
{
    return {
        .id = json.required<QString>("id"),
        .conversationId = json.required<QString>("conversationId"),
        .kind = json.required<QString>("kind"),
        .status = json.required<QString>("status"),
        .startedByUserId = json.required<QString>("startedByUserId"),
        .invitedUserIds = json.required<QStringList>("invitedUserIds"),
        .declinedUserIds = json.required<QStringList>("declinedUserIds"),
        .connectedUserIds = json.required<QStringList>("connectedUserIds"),
        .guests = json.optional<QList<Guest>>("guests", {}),
        .createdAt = json.required<QDateTime>("createdAt"),
        .answeredAt = json.optional<QDateTime>("answeredAt"),
        .endedAt = json.optional<QDateTime>("endedAt"),
        .control = json.optional<Control>("control"),
    };
}

// Passes the guests on even when the list is empty, so a call read without that key does not keep
// the difference.
QJsonObject Call::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("conversationId", conversationId)
        .set("kind", kind)
        .set("status", status)
        .set("startedByUserId", startedByUserId)
        .set("invitedUserIds", invitedUserIds)
        .set("declinedUserIds", declinedUserIds)
        .set("connectedUserIds", connectedUserIds)
        .set("guests", guests)
        .set("createdAt", createdAt)
        .set("answeredAt", answeredAt)
        .set("endedAt", endedAt)
        .set("control", control)
        .object();
}

// The only record here that is read but not written, in line with the rule that its tokens stay in
// memory.
CallJoin CallJoin::fromJson(const JsonObject &json)
{
    return {
        .call = json.required<Call>("call"),
        .appId = json.required<QString>("appId"),
        .channel = json.required<QString>("channel"),
        .uid = json.required<QString>("uid"),
        .token = json.required<QString>("token"),
        .screenUid = json.required<QString>("screenUid"),
        .screenToken = json.required<QString>("screenToken"),
    };
}

// Duration and missed are taken as sent and not worked out from the times, so nothing here makes
// them agree with each other.
CallHistoryItem CallHistoryItem::fromJson(const JsonObject &json)
{
    return {
        .id = json.required<QString>("id"),
        .conversationId = json.required<QString>("conversationId"),
        .kind = json.required<QString>("kind"),
        .startedByUserId = json.required<QString>("startedByUserId"),
        .joinedUserIds = json.required<QStringList>("joinedUserIds"),
        .createdAt = json.required<QDateTime>("createdAt"),
        .answeredAt = json.optional<QDateTime>("answeredAt"),
        .endedAt = json.optional<QDateTime>("endedAt"),
        .durationSeconds = json.optional<qint64>("durationSeconds"),
        .missed = json.required<bool>("missed"),
    };
}

// Uses the same ten keys as the reader above; a new member must be added to both.
QJsonObject CallHistoryItem::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("conversationId", conversationId)
        .set("kind", kind)
        .set("startedByUserId", startedByUserId)
        .set("joinedUserIds", joinedUserIds)
        .set("createdAt", createdAt)
        .set("answeredAt", answeredAt)
        .set("endedAt", endedAt)
        .set("durationSeconds", durationSeconds)
        .set("missed", missed)
        .object();
}

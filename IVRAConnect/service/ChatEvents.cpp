/*
 * Reads the payloads of chat events and notifications from JSON, key by key. Only a notification
 * can also be written back, and only it has optional members.
 */
#include "service/ChatEvents.h"

// The initializers here and below must keep the header's member order, as C++ demands of
// designated initializers.
Activity Activity::fromJson(const JsonObject &json)
{
    return {
        .conversationId = json.required<QString>("conversationId"),
        .seq = json.required<qint64>("seq"),
        .senderId = json.required<QString>("senderId"),
        .preview = json.required<QString>("preview"),
        .at = json.required<QDateTime>("at"),
    };
}

TypingEvent TypingEvent::fromJson(const JsonObject &json)
{
    return {
        .conversationId = json.required<QString>("conversationId"),
        .userId = json.required<QString>("userId"),
        .isTyping = json.required<bool>("isTyping"),
    };
}

ReadUpdate ReadUpdate::fromJson(const JsonObject &json)
{
    return {
        .conversationId = json.required<QString>("conversationId"),
        .lastReadSeq = json.required<qint64>("lastReadSeq"),
    };
}

// A missing link or read time becomes an empty optional; for the read time that is what marks the
// entry as unread, so it must not be given a default date.
NotificationItem NotificationItem::fromJson(const JsonObject &json)
{
    return {
        .id = json.required<QString>("id"),
        .type = json.required<QString>("type"),
        .title = json.required<QString>("title"),
        .body = json.required<QString>("body"),
        .link = json.optional<QString>("link"),
        .readAt = json.optional<QDateTime>("readAt"),
        .createdAt = json.required<QDateTime>("createdAt"),
    };
}

// Mirrors the reader's keys, so a change to one needs the same change in the other.
QJsonObject NotificationItem::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("type", type)
        .set("title", title)
        .set("body", body)
        .set("link", link)
        .set("readAt", readAt)
        .set("createdAt", createdAt)
        .object();
}

Count Count::fromJson(const JsonObject &json)
{
    return {.count = json.required<qint64>("count")};
}

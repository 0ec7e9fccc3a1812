#include "service/ChatRecords.h"

ConversationMember ConversationMember::fromJson(const JsonObject &json)
{
    return {
        .userId = json.required<QString>("userId"),
        .name = json.required<QString>("name"),
        .avatarUrl = json.optional<QString>("avatarUrl"),
        .role = json.required<QString>("role"),
    };
}

QJsonObject ConversationMember::toJson() const
{
    return JsonWriter().set("userId", userId).set("name", name).set("avatarUrl", avatarUrl).set("role", role).object();
}

MemberRead MemberRead::fromJson(const JsonObject &json)
{
    return {
        .conversationId = json.required<QString>("conversationId"),
        .userId = json.required<QString>("userId"),
        .lastReadSeq = json.required<qint64>("lastReadSeq"),
        .readAt = json.optional<QDateTime>("readAt"),
    };
}

QJsonObject MemberRead::toJson() const
{
    return JsonWriter()
        .set("conversationId", conversationId)
        .set("userId", userId)
        .set("lastReadSeq", lastReadSeq)
        .set("readAt", readAt)
        .object();
}

QString Conversation::title() const
{
    return kind == ConversationKind::channel ? QLatin1Char('#') + name : name;
}

bool Conversation::isPrivateChannel() const
{
    return kind == ConversationKind::channel && visibility == QLatin1StringView("private");
}

Conversation Conversation::fromJson(const JsonObject &json)
{
    return {
        .id = json.required<QString>("id"),
        .kind = json.required<ConversationKind>("kind"),
        .otherUserId = json.optional<QString>("otherUserId"),
        .name = json.required<QString>("name"),
        .avatarUrl = json.optional<QString>("avatarUrl"),
        .topic = json.required<QString>("topic"),
        .visibility = json.optional<QString>("visibility"),
        .isAdmin = json.optional<bool>("isAdmin"),
        .lastSeq = json.required<qint64>("lastSeq"),
        .lastMessageAt = json.optional<QDateTime>("lastMessageAt"),
        .lastMessagePreview = json.optional<QString>("lastMessagePreview"),
        .unreadCount = json.required<qint64>("unreadCount"),
        .lastReadSeq = json.required<qint64>("lastReadSeq"),
        .members = json.optional<QList<ConversationMember>>("members"),
        .readCursors = json.optional<QList<MemberRead>>("readCursors"),
        .memberCount = json.required<qint64>("memberCount"),
        .joined = json.required<bool>("joined"),
    };
}

QJsonObject Conversation::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("kind", kind)
        .set("otherUserId", otherUserId)
        .set("name", name)
        .set("avatarUrl", avatarUrl)
        .set("topic", topic)
        .set("visibility", visibility)
        .set("isAdmin", isAdmin)
        .set("lastSeq", lastSeq)
        .set("lastMessageAt", lastMessageAt)
        .set("lastMessagePreview", lastMessagePreview)
        .set("unreadCount", unreadCount)
        .set("lastReadSeq", lastReadSeq)
        .set("members", members)
        .set("readCursors", readCursors)
        .set("memberCount", memberCount)
        .set("joined", joined)
        .object();
}

Reaction Reaction::fromJson(const JsonObject &json)
{
    return {
        .emoji = json.required<QString>("emoji"),
        .count = json.required<qint64>("count"),
        .userIds = json.required<QStringList>("userIds"),
    };
}

QJsonObject Reaction::toJson() const
{
    return JsonWriter().set("emoji", emoji).set("count", count).set("userIds", userIds).object();
}

Attachment Attachment::fromJson(const JsonObject &json)
{
    return {
        .id = json.required<QString>("id"),
        .fileName = json.required<QString>("fileName"),
        .contentType = json.required<QString>("contentType"),
        .size = json.required<qint64>("size"),
    };
}

QJsonObject Attachment::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("fileName", fileName)
        .set("contentType", contentType)
        .set("size", size)
        .object();
}

Message::Sender Message::Sender::fromJson(const JsonObject &json)
{
    return {
        .id = json.required<QString>("id"),
        .name = json.required<QString>("name"),
        .avatarUrl = json.optional<QString>("avatarUrl"),
    };
}

QJsonObject Message::Sender::toJson() const
{
    return JsonWriter().set("id", id).set("name", name).set("avatarUrl", avatarUrl).object();
}

Message::SystemNote Message::SystemNote::fromJson(const JsonObject &json)
{
    return {
        .action = json.required<QString>("action"),
        .userIds = json.required<QStringList>("userIds"),
    };
}

QJsonObject Message::SystemNote::toJson() const
{
    return JsonWriter().set("action", action).set("userIds", userIds).object();
}

Message Message::fromJson(const JsonObject &json)
{
    return {
        .id = json.required<QString>("id"),
        .conversationId = json.required<QString>("conversationId"),
        .seq = json.required<qint64>("seq"),
        .sender = json.required<Sender>("sender"),
        .body = json.required<QString>("body"),
        .clientMessageId = json.optional<QString>("clientMessageId"),
        .replyToMessageId = json.optional<QString>("replyToMessageId"),
        .editedAt = json.optional<QDateTime>("editedAt"),
        .deleted = json.required<bool>("deleted"),
        .reactions = json.required<QList<Reaction>>("reactions"),
        .attachments = json.required<QList<Attachment>>("attachments"),
        .system = json.optional<SystemNote>("system"),
        .mentions = json.optional<QStringList>("mentions"),
        .mentionsEveryone = json.optional<bool>("mentionsEveryone"),
        .createdAt = json.required<QDateTime>("createdAt"),
    };
}

QJsonObject Message::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("conversationId", conversationId)
        .set("seq", seq)
        .set("sender", sender)
        .set("body", body)
        .set("clientMessageId", clientMessageId)
        .set("replyToMessageId", replyToMessageId)
        .set("editedAt", editedAt)
        .set("deleted", deleted)
        .set("reactions", reactions)
        .set("attachments", attachments)
        .set("system", system)
        .set("mentions", mentions)
        .set("mentionsEveryone", mentionsEveryone)
        .set("createdAt", createdAt)
        .object();
}

DirectoryPerson DirectoryPerson::fromJson(const JsonObject &json)
{
    return {
        .userId = json.required<QString>("userId"),
        .name = json.required<QString>("name"),
        .kind = json.required<QString>("kind"),
    };
}

QJsonObject DirectoryPerson::toJson() const
{
    return JsonWriter().set("userId", userId).set("name", name).set("kind", kind).object();
}

// The chat records as the REST API and the realtime connection deliver them: conversations with
// their members and read positions, messages with reactions and attachments, directory people.
// Sequence numbers and read positions are never negative; one that is fails the record.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/JSON.h"

enum class ConversationKind { direct, group, channel };

template <>
struct WireNames<ConversationKind> {
    static constexpr std::array names {std::pair {ConversationKind::direct, "direct"},
                                       std::pair {ConversationKind::group, "group"},
                                       std::pair {ConversationKind::channel, "channel"}};
};

// One member of a conversation, as its details list them.
struct ConversationMember {
    QString userId;
    QString name;
    std::optional<QString> avatarUrl;
    QString role;  // "owner" marks an administrator of the conversation

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &ConversationMember::userId),
        JSON::required("name", &ConversationMember::name),
        JSON::optional("avatarUrl", &ConversationMember::avatarUrl),
        JSON::required("role", &ConversationMember::role));
    friend bool operator==(const ConversationMember &, const ConversationMember &) = default;
};

// How far one member has read in one conversation; also the payload of "conversation:read".
struct MemberRead {
    QString conversationId;
    QString userId;
    qint64 lastReadSeq = 0;
    std::optional<QDateTime> readAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("conversationId", &MemberRead::conversationId),
        JSON::required("userId", &MemberRead::userId),
        JSON::required("lastReadSeq", &MemberRead::lastReadSeq, JSON::nonNegative),
        JSON::optional("readAt", &MemberRead::readAt));
    friend bool operator==(const MemberRead &, const MemberRead &) = default;
};

// A direct conversation, a group or a channel.
struct Conversation {
    QString id;
    ConversationKind kind = ConversationKind::direct;
    std::optional<QString> otherUserId;
    QString name;
    std::optional<QString> avatarUrl;
    QString topic;
    std::optional<QString> visibility;  // a channel's "public" or "private"
    std::optional<bool> isAdmin;
    qint64 lastSeq = 0;
    std::optional<QDateTime> lastMessageAt;
    std::optional<QString> lastMessagePreview;
    qint64 unreadCount = 0;
    qint64 lastReadSeq = 0;
    std::optional<QList<ConversationMember>> members;  // only when the reply carries them
    std::optional<QList<MemberRead>> readCursors;
    qint64 memberCount = 0;
    bool joined = false;

    // "#name" for a channel, the name itself otherwise.
    QString title() const;
    // A channel whose visibility is exactly "private".
    bool isPrivateChannel() const;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &Conversation::id),
        JSON::required("kind", &Conversation::kind),
        JSON::optional("otherUserId", &Conversation::otherUserId),
        JSON::required("name", &Conversation::name),
        JSON::optional("avatarUrl", &Conversation::avatarUrl),
        JSON::required("topic", &Conversation::topic),
        JSON::optional("visibility", &Conversation::visibility),
        JSON::optional("isAdmin", &Conversation::isAdmin),
        JSON::required("lastSeq", &Conversation::lastSeq, JSON::nonNegative),
        JSON::optional("lastMessageAt", &Conversation::lastMessageAt),
        JSON::optional("lastMessagePreview", &Conversation::lastMessagePreview),
        JSON::required("unreadCount", &Conversation::unreadCount),
        JSON::required("lastReadSeq", &Conversation::lastReadSeq, JSON::nonNegative),
        JSON::optional("members", &Conversation::members),
        JSON::optional("readCursors", &Conversation::readCursors),
        JSON::required("memberCount", &Conversation::memberCount),
        JSON::required("joined", &Conversation::joined));
    friend bool operator==(const Conversation &, const Conversation &) = default;
};

// One emoji's reactions on a message.
struct Reaction {
    QString emoji;
    qint64 count = 0;
    QStringList userIds;

    static constexpr auto fields = JSON::fields(
        JSON::required("emoji", &Reaction::emoji),
        JSON::required("count", &Reaction::count),
        JSON::required("userIds", &Reaction::userIds));
    friend bool operator==(const Reaction &, const Reaction &) = default;
};

// One file attached to a message; also the reply to an upload.
struct Attachment {
    QString id;
    QString fileName;
    QString contentType;
    qint64 size = 0;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &Attachment::id),
        JSON::required("fileName", &Attachment::fileName),
        JSON::required("contentType", &Attachment::contentType),
        JSON::required("size", &Attachment::size));
    friend bool operator==(const Attachment &, const Attachment &) = default;
};

// One message of a conversation, from the server or a placeholder the client made while sending.
struct Message {
    struct Sender {
        QString id;
        QString name;
        std::optional<QString> avatarUrl;

        static constexpr auto fields = JSON::fields(
            JSON::required("id", &Sender::id),
            JSON::required("name", &Sender::name),
            JSON::optional("avatarUrl", &Sender::avatarUrl));
        friend bool operator==(const Sender &, const Sender &) = default;
    };

    // What a system message reports.
    struct SystemNote {
        QString action;
        QStringList userIds;

        static constexpr auto fields = JSON::fields(
            JSON::required("action", &SystemNote::action),
            JSON::required("userIds", &SystemNote::userIds));
        friend bool operator==(const SystemNote &, const SystemNote &) = default;
    };

    QString id;
    QString conversationId;
    qint64 seq = 0;
    Sender sender;
    QString body;
    std::optional<QString> clientMessageId;
    std::optional<QString> replyToMessageId;
    std::optional<QDateTime> editedAt;
    bool deleted = false;
    QList<Reaction> reactions;
    QList<Attachment> attachments;
    std::optional<SystemNote> system;
    std::optional<QStringList> mentions;
    std::optional<bool> mentionsEveryone;
    QDateTime createdAt;
    bool pending = false;  // a placeholder waiting for the server
    bool failed = false;   // sending the placeholder failed

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &Message::id),
        JSON::required("conversationId", &Message::conversationId),
        JSON::required("seq", &Message::seq, JSON::nonNegative),
        JSON::required("sender", &Message::sender),
        JSON::required("body", &Message::body),
        JSON::optional("clientMessageId", &Message::clientMessageId),
        JSON::optional("replyToMessageId", &Message::replyToMessageId),
        JSON::optional("editedAt", &Message::editedAt),
        JSON::required("deleted", &Message::deleted),
        JSON::required("reactions", &Message::reactions),
        JSON::required("attachments", &Message::attachments),
        JSON::optional("system", &Message::system),
        JSON::optional("mentions", &Message::mentions),
        JSON::optional("mentionsEveryone", &Message::mentionsEveryone),
        JSON::required("createdAt", &Message::createdAt),
        JSON::clientOnly(&Message::pending),
        JSON::clientOnly(&Message::failed));
    friend bool operator==(const Message &, const Message &) = default;
};

// One person of the organization's directory; userId is its identity.
struct DirectoryPerson {
    QString userId;
    QString name;
    QString kind;  // "staff" marks a staff member

    const QString &id() const { return userId; }

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &DirectoryPerson::userId),
        JSON::required("name", &DirectoryPerson::name),
        JSON::required("kind", &DirectoryPerson::kind));
    friend bool operator==(const DirectoryPerson &, const DirectoryPerson &) = default;
};

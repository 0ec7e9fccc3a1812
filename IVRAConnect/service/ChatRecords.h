// The chat records as the REST API and the realtime connection deliver them: conversations with
// their members and read positions, messages with reactions and attachments, directory people.
#pragma once

#include <QDateTime>
#include <QJsonObject>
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

    static ConversationMember fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const ConversationMember &, const ConversationMember &) = default;
    friend size_t qHash(const ConversationMember &m, size_t seed = 0)
    {
        return qHashFields(seed, m.userId, m.name, m.avatarUrl, m.role);
    }
};

// How far one member has read in one conversation; also the payload of "conversation:read".
struct MemberRead {
    QString conversationId;
    QString userId;
    qint64 lastReadSeq = 0;
    std::optional<QDateTime> readAt;

    static MemberRead fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const MemberRead &, const MemberRead &) = default;
    friend size_t qHash(const MemberRead &r, size_t seed = 0)
    {
        return qHashFields(seed, r.conversationId, r.userId, r.lastReadSeq, r.readAt);
    }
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

    static Conversation fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Conversation &, const Conversation &) = default;
    friend size_t qHash(const Conversation &c, size_t seed = 0)
    {
        return qHashFields(seed, c.id, c.kind, c.otherUserId, c.name, c.avatarUrl, c.topic, c.visibility,
                           c.isAdmin, c.lastSeq, c.lastMessageAt, c.lastMessagePreview, c.unreadCount,
                           c.lastReadSeq, c.members, c.readCursors, c.memberCount, c.joined);
    }
};

// One emoji's reactions on a message.
struct Reaction {
    QString emoji;
    qint64 count = 0;
    QStringList userIds;

    static Reaction fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Reaction &, const Reaction &) = default;
    friend size_t qHash(const Reaction &r, size_t seed = 0) { return qHashFields(seed, r.emoji, r.count, r.userIds); }
};

// One file attached to a message; also the reply to an upload.
struct Attachment {
    QString id;
    QString fileName;
    QString contentType;
    qint64 size = 0;

    static Attachment fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Attachment &, const Attachment &) = default;
    friend size_t qHash(const Attachment &a, size_t seed = 0)
    {
        return qHashFields(seed, a.id, a.fileName, a.contentType, a.size);
    }
};

// One message of a conversation, from the server or a placeholder the client made while sending.
struct Message {
    struct Sender {
        QString id;
        QString name;
        std::optional<QString> avatarUrl;

        static Sender fromJson(const JsonObject &json);
        QJsonObject toJson() const;
        friend bool operator==(const Sender &, const Sender &) = default;
        friend size_t qHash(const Sender &s, size_t seed = 0) { return qHashFields(seed, s.id, s.name, s.avatarUrl); }
    };

    // What a system message reports.
    struct SystemNote {
        QString action;
        QStringList userIds;

        static SystemNote fromJson(const JsonObject &json);
        QJsonObject toJson() const;
        friend bool operator==(const SystemNote &, const SystemNote &) = default;
        friend size_t qHash(const SystemNote &n, size_t seed = 0) { return qHashFields(seed, n.action, n.userIds); }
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
    // Client-only: never read or written.
    bool pending = false;  // a placeholder waiting for the server
    bool failed = false;   // sending the placeholder failed

    static Message fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Message &, const Message &) = default;
    friend size_t qHash(const Message &m, size_t seed = 0)
    {
        return qHashFields(seed, m.id, m.conversationId, m.seq, m.sender, m.body, m.clientMessageId,
                           m.replyToMessageId, m.editedAt, m.deleted, m.reactions, m.attachments, m.system,
                           m.mentions, m.mentionsEveryone, m.createdAt, m.pending, m.failed);
    }
};

// One person of the organization's directory; userId is its identity.
struct DirectoryPerson {
    QString userId;
    QString name;
    QString kind;  // "staff" marks a staff member

    const QString &id() const { return userId; }

    static DirectoryPerson fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const DirectoryPerson &, const DirectoryPerson &) = default;
    friend size_t qHash(const DirectoryPerson &p, size_t seed = 0) { return qHashFields(seed, p.userId, p.name, p.kind); }
};

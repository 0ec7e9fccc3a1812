// The small chat records: the payloads of the activity, typing and read events, one entry of the
// notification list and the unread-notification count.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "service/JSON.h"

// "conversation:activity": a new message arrived in a conversation.
struct Activity {
    QString conversationId;
    qint64 seq = 0;
    QString senderId;
    QString preview;
    QDateTime at;

    static Activity fromJson(const JsonObject &json);
};

// "typing" as received: someone started or stopped typing.
struct TypingEvent {
    QString conversationId;
    QString userId;
    bool isTyping = false;

    static TypingEvent fromJson(const JsonObject &json);
};

// "read:updated": the signed-in user's own new read position.
struct ReadUpdate {
    QString conversationId;
    qint64 lastReadSeq = 0;

    static ReadUpdate fromJson(const JsonObject &json);
};

// One entry of the user's notifications.
struct NotificationItem {
    QString id;
    QString type;
    QString title;
    QString body;
    std::optional<QString> link;
    std::optional<QDateTime> readAt;  // no value: unread
    QDateTime createdAt;

    static NotificationItem fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const NotificationItem &, const NotificationItem &) = default;
    friend size_t qHash(const NotificationItem &n, size_t seed = 0)
    {
        return qHashFields(seed, n.id, n.type, n.title, n.body, n.link, n.readAt, n.createdAt);
    }
};

// The number of unread notifications.
struct Count {
    qint64 count = 0;

    static Count fromJson(const JsonObject &json);
};

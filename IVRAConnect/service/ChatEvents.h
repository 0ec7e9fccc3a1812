// The small chat records: the payloads of the activity, typing and read events, one entry of the
// notification list and the unread-notification count.
#pragma once

#include <QDateTime>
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

    static constexpr auto fields = JSON::fields(
        JSON::required("conversationId", &Activity::conversationId),
        JSON::required("seq", &Activity::seq, JSON::nonNegative),
        JSON::required("senderId", &Activity::senderId),
        JSON::required("preview", &Activity::preview),
        JSON::required("at", &Activity::at));
};

// "typing" as received: someone started or stopped typing.
struct TypingEvent {
    QString conversationId;
    QString userId;
    bool isTyping = false;

    static constexpr auto fields = JSON::fields(
        JSON::required("conversationId", &TypingEvent::conversationId),
        JSON::required("userId", &TypingEvent::userId),
        JSON::required("isTyping", &TypingEvent::isTyping));
};

// "read:updated": the signed-in user's own new read position.
struct ReadUpdate {
    QString conversationId;
    qint64 lastReadSeq = 0;

    static constexpr auto fields = JSON::fields(
        JSON::required("conversationId", &ReadUpdate::conversationId),
        JSON::required("lastReadSeq", &ReadUpdate::lastReadSeq, JSON::nonNegative));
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

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &NotificationItem::id),
        JSON::required("type", &NotificationItem::type),
        JSON::required("title", &NotificationItem::title),
        JSON::required("body", &NotificationItem::body),
        JSON::optional("link", &NotificationItem::link),
        JSON::optional("readAt", &NotificationItem::readAt),
        JSON::required("createdAt", &NotificationItem::createdAt));
    friend bool operator==(const NotificationItem &, const NotificationItem &) = default;
};

// The number of unread notifications.
struct Count {
    qint64 count = 0;

    static constexpr auto fields = JSON::fields(JSON::required("count", &Count::count));
};

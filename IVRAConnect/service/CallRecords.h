// The call records as the server runs calls: one call with its guests and remote control, the
// reply that admits this user to a call's media channel, and one entry of the call history.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/JSON.h"

// One call. Texts such as kind ("audio", "video") and status ("ringing", "active", "ended", or
// anything else the server says) are kept as they come.
struct Call {
    struct Guest {
        QString id;
        QString name;
        QString state;  // "waiting": waiting to be let in

        static constexpr auto fields = JSON::fields(
            JSON::required("id", &Guest::id),
            JSON::required("name", &Guest::name),
            JSON::required("state", &Guest::state));
        friend bool operator==(const Guest &, const Guest &) = default;
    };

    // Remote control of a screen shared in the call.
    struct Control {
        QString sharerUserId;
        std::optional<QString> controllerUserId;  // no value while nobody controls
        QStringList requestedByUserIds;
        std::optional<QDateTime> grantedAt;

        static constexpr auto fields = JSON::fields(
            JSON::required("sharerUserId", &Control::sharerUserId),
            JSON::optional("controllerUserId", &Control::controllerUserId),
            JSON::required("requestedByUserIds", &Control::requestedByUserIds),
            JSON::optional("grantedAt", &Control::grantedAt));
        friend bool operator==(const Control &, const Control &) = default;
    };

    QString id;
    QString conversationId;
    QString kind;
    QString status;
    QString startedByUserId;
    QStringList invitedUserIds;
    QStringList declinedUserIds;
    QStringList connectedUserIds;
    QList<Guest> guests;
    QDateTime createdAt;
    std::optional<QDateTime> answeredAt;
    std::optional<QDateTime> endedAt;
    std::optional<Control> control;  // no value while nobody shares a screen for control

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &Call::id),
        JSON::required("conversationId", &Call::conversationId),
        JSON::required("kind", &Call::kind),
        JSON::required("status", &Call::status),
        JSON::required("startedByUserId", &Call::startedByUserId),
        JSON::required("invitedUserIds", &Call::invitedUserIds),
        JSON::required("declinedUserIds", &Call::declinedUserIds),
        JSON::required("connectedUserIds", &Call::connectedUserIds),
        JSON::defaulted("guests", &Call::guests),
        JSON::required("createdAt", &Call::createdAt),
        JSON::optional("answeredAt", &Call::answeredAt),
        JSON::optional("endedAt", &Call::endedAt),
        JSON::optional("control", &Call::control));
    friend bool operator==(const Call &, const Call &) = default;
};

// The reply to joining a call. The two tokens are credentials: keep them in memory, never log them.
struct CallJoin {
    Call call;
    QString appId;
    QString channel;
    QString uid;
    QString token;
    QString screenUid;
    QString screenToken;

    static constexpr auto fields = JSON::fields(
        JSON::required("call", &CallJoin::call),
        JSON::required("appId", &CallJoin::appId),
        JSON::required("channel", &CallJoin::channel),
        JSON::required("uid", &CallJoin::uid),
        JSON::required("token", &CallJoin::token),
        JSON::required("screenUid", &CallJoin::screenUid),
        JSON::required("screenToken", &CallJoin::screenToken));
};

// One past or running call of the history list.
struct CallHistoryItem {
    QString id;
    QString conversationId;
    QString kind;
    QString startedByUserId;
    QStringList joinedUserIds;
    QDateTime createdAt;
    std::optional<QDateTime> answeredAt;
    std::optional<QDateTime> endedAt;
    std::optional<qint64> durationSeconds;
    bool missed = false;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &CallHistoryItem::id),
        JSON::required("conversationId", &CallHistoryItem::conversationId),
        JSON::required("kind", &CallHistoryItem::kind),
        JSON::required("startedByUserId", &CallHistoryItem::startedByUserId),
        JSON::required("joinedUserIds", &CallHistoryItem::joinedUserIds),
        JSON::required("createdAt", &CallHistoryItem::createdAt),
        JSON::optional("answeredAt", &CallHistoryItem::answeredAt),
        JSON::optional("endedAt", &CallHistoryItem::endedAt),
        JSON::optional("durationSeconds", &CallHistoryItem::durationSeconds),
        JSON::required("missed", &CallHistoryItem::missed));
    friend bool operator==(const CallHistoryItem &, const CallHistoryItem &) = default;
};

// The call records as the server runs calls: one call with its guests and remote control, the
// reply that admits this user to a call's media channel, and one entry of the call history.
#pragma once

#include <QDateTime>
#include <QJsonObject>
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

        static Guest fromJson(const JsonObject &json);
        QJsonObject toJson() const;
        friend bool operator==(const Guest &, const Guest &) = default;
        friend size_t qHash(const Guest &g, size_t seed = 0) { return qHashFields(seed, g.id, g.name, g.state); }
    };

    // Remote control of a screen shared in the call.
    struct Control {
        QString sharerUserId;
        std::optional<QString> controllerUserId;  // no value while nobody controls
        QStringList requestedByUserIds;
        std::optional<QDateTime> grantedAt;

        static Control fromJson(const JsonObject &json);
        QJsonObject toJson() const;
        friend bool operator==(const Control &, const Control &) = default;
        friend size_t qHash(const Control &c, size_t seed = 0)
        {
            return qHashFields(seed, c.sharerUserId, c.controllerUserId, c.requestedByUserIds, c.grantedAt);
        }
    };

    QString id;
    QString conversationId;
    QString kind;
    QString status;
    QString startedByUserId;
    QStringList invitedUserIds;
    QStringList declinedUserIds;
    QStringList connectedUserIds;
    QList<Guest> guests;  // absent or null reads as empty; always written
    QDateTime createdAt;
    std::optional<QDateTime> answeredAt;
    std::optional<QDateTime> endedAt;
    std::optional<Control> control;  // no value while nobody shares a screen for control

    static Call fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Call &, const Call &) = default;
    friend size_t qHash(const Call &c, size_t seed = 0)
    {
        return qHashFields(seed, c.id, c.conversationId, c.kind, c.status, c.startedByUserId, c.invitedUserIds,
                           c.declinedUserIds, c.connectedUserIds, c.guests, c.createdAt, c.answeredAt, c.endedAt,
                           c.control);
    }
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

    static CallJoin fromJson(const JsonObject &json);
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

    static CallHistoryItem fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const CallHistoryItem &, const CallHistoryItem &) = default;
    friend size_t qHash(const CallHistoryItem &c, size_t seed = 0)
    {
        return qHashFields(seed, c.id, c.conversationId, c.kind, c.startedByUserId, c.joinedUserIds, c.createdAt,
                           c.answeredAt, c.endedAt, c.durationSeconds, c.missed);
    }
};

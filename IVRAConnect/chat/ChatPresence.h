// ChatPresence: what the chat store knows of people's presence (the people on screen, their
// answers and status events), the user's own status, and whether the user is idle here.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "service/ChatRecords.h"
#include "service/JSONValue.h"
#include "service/IdleTracker.h"
#include "service/Presence.h"

class ChatPresence {
public:
    ChatPresence(QString me, std::shared_ptr<IdleSource> idleSource);

    const QHash<QString, PresenceState> &states() const { return m_states; }
    const std::optional<MyStatus> &myStatus() const { return m_myStatus; }
    bool idle() const { return m_idleTracker.idle; }

    // Conversation id -> the other person, for direct conversations: from the list, and from the
    // details (their own field, else the first member who is not the user), which win.
    QHash<QString, QString> directPeers(const std::optional<QList<Conversation>> &conversations,
                                        const QHash<QString, Conversation> &details) const;
    // The direct peers and the members of detailed conversations but the user, sorted, at most
    // questionLimit.
    QStringList peopleOnScreen(const std::optional<QList<Conversation>> &conversations,
                               const QHash<QString, Conversation> &details) const;
    // The ids whose presence is not known yet, in the given order, at most questionLimit.
    QStringList unknown(const QStringList &userIds) const;

    // A "status:query" answer (user id -> state text, or null): known states replace earlier
    // ones, unknown texts are skipped. True when anything was stored.
    bool takeAnswer(const JSONValue &answer);
    // A "status:updated" event. True when the own status changed with it.
    bool takeUpdate(const StatusUpdate &update);
    // The own status as loaded; none after a failed load.
    void setMyStatus(std::optional<MyStatus> status);
    // A status the user chose and the server confirmed: also the user's own presence.
    void statusSet(const MyStatus &status);

    // Measures the time since the last input; true when the idle flag changed.
    bool checkIdle();

    static constexpr qsizetype questionLimit = 200;
    static constexpr double idleThreshold = 600.0;  // seconds

private:
    const QString m_me;
    std::shared_ptr<IdleSource> m_idleSource;
    QHash<QString, PresenceState> m_states;
    std::optional<MyStatus> m_myStatus;
    IdleTracker m_idleTracker {idleThreshold};
};

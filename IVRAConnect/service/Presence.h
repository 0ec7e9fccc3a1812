// Presence: the presence of a person with its wire texts and labels, the user's own status, the
// realtime payload of a presence change and the reading of a presence answer.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <array>

#include "service/JSON.h"

enum class PresenceState { online, away, offline, onLeave };

template <>
struct WireNames<PresenceState> {
    static constexpr std::array names {std::pair {PresenceState::online, "online"},
                                       std::pair {PresenceState::away, "away"},
                                       std::pair {PresenceState::offline, "offline"},
                                       std::pair {PresenceState::onLeave, "on_leave"}};
};

// "Online", "Away", "Offline", "On leave".
QString label(PresenceState state);

// The user's own status as the server keeps it: what they chose ("auto" or a wire text of
// PresenceState, kept as sent) and the presence others see.
struct MyStatus {
    QString choice;
    PresenceState state = PresenceState::offline;

    static constexpr auto fields = JSON::fields(JSON::required("choice", &MyStatus::choice),
                                                JSON::required("state", &MyStatus::state));
    friend bool operator==(const MyStatus &, const MyStatus &) = default;
};

// The payload of the realtime event "status:updated".
struct StatusUpdate {
    QString userId;
    PresenceState state = PresenceState::offline;

    static constexpr auto fields = JSON::fields(JSON::required("userId", &StatusUpdate::userId),
                                                JSON::required("state", &StatusUpdate::state));
    friend bool operator==(const StatusUpdate &, const StatusUpdate &) = default;
};

namespace StatusChoices {

// A presence answer (user id -> state text): entries whose text names no state are dropped.
QHash<QString, PresenceState> decode(const QHash<QString, QString> &answer);

// The own-status choices the account menu offers, in order: the value sent and held in
// MyStatus::choice, its label, and a second line or nothing.
struct Option {
    QString value;
    QString label;
    QString hint;
};
QList<Option> offered();

} // namespace StatusChoices

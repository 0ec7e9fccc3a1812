// Presence: labels, the own-status records and the reading of presence answers.
#include "service/Presence.h"

QString label(PresenceState state)
{
    switch (state) {
    case PresenceState::online: return QStringLiteral("Online");
    case PresenceState::away: return QStringLiteral("Away");
    case PresenceState::offline: return QStringLiteral("Offline");
    case PresenceState::onLeave: return QStringLiteral("On leave");
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new state lacks a label.
    return {};
}

QHash<QString, PresenceState> StatusChoices::decode(const QHash<QString, QString> &answer)
{
    QHash<QString, PresenceState> states;
    // An unknown text loses only its own entry: {"u1": "away", "u2": "busy"} yields u1 alone, so a
    // missing id does not mean offline.
    for (auto it = answer.begin(); it != answer.end(); ++it)
        if (const std::optional<PresenceState> state = fromWire<PresenceState>(it.value()))
            states.insert(it.key(), *state);
    return states;
}

// "auto" is not a wire text of PresenceState, so these values stay texts; the other four must
// match WireNames exactly.
QList<StatusChoices::Option> StatusChoices::offered()
{
    return {{QStringLiteral("auto"), QStringLiteral("Automatic"), {}},
            {QStringLiteral("online"), QStringLiteral("Online"), {}},
            {QStringLiteral("away"), QStringLiteral("Away"), {}},
            {QStringLiteral("offline"), QStringLiteral("Offline"), QStringLiteral("Others see you as offline")},
            {QStringLiteral("on_leave"), QStringLiteral("On leave"), {}}};
}

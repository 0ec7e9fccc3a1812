// ActionOutcome: how an owner's action that a control ran ended, as the control shows it.
#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>

#include "service/APIError.h"
#include "viewkit/FailureText.h"

struct ActionOutcome {
    // It went through (no action counts as done).
    bool done = false;
    // The text to show when it failed; a cancelled action is neither done nor failed.
    std::optional<QString> failure;
};

// Awaits `action(arguments...)`, catching what it throws. Both are held by value, so the caller
// may go while it runs.
template <typename Action, typename... Arguments>
QCoro::Task<ActionOutcome> outcomeOf(Action action, Arguments... arguments)
{
    ActionOutcome outcome;
    try {
        if (action)
            co_await action(arguments...);
        outcome.done = true;
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        outcome.failure = failureText(error);
    }
    co_return outcome;
}

// ActionOutcome: how an owner's action that a control ran ended, as the control shows it. The
// failure is kept across the await, so the caller only checks that it still exists.
#pragma once

#include <QCoroTask>
#include <QPointer>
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
    // The server's error behind `failure`, when it was one (for its field errors).
    std::optional<APIError> error;
};

// An outcome with the value a successful action gave.
template <typename T>
struct ActionResult : ActionOutcome {
    std::optional<T> value;
};

namespace ActionOutcomes {

inline void fail(ActionOutcome &outcome, const std::exception &error)
{
    outcome.failure = failureText(error);
    if (const auto *apiError = dynamic_cast<const APIError *>(&error))
        outcome.error = *apiError;
}

} // namespace ActionOutcomes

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
        ActionOutcomes::fail(outcome, error);
    }
    co_return outcome;
}

// Awaits a task already under way, catching what it throws.
inline QCoro::Task<ActionOutcome> outcomeOf(QCoro::Task<> task)
{
    ActionOutcome outcome;
    try {
        co_await std::move(task);
        outcome.done = true;
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        ActionOutcomes::fail(outcome, error);
    }
    co_return outcome;
}

// Awaits the store operation `(owner->*operation)(arguments...)`; an owner already gone counts as
// cancelled.
template <typename Owner, typename... Parameters, typename... Arguments>
QCoro::Task<ActionOutcome> outcomeOf(QPointer<Owner> owner, QCoro::Task<> (Owner::*operation)(Parameters...),
                                     Arguments... arguments)
{
    ActionOutcome outcome;
    if (!owner)
        co_return outcome;
    try {
        co_await (owner.data()->*operation)(arguments...);
        outcome.done = true;
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        ActionOutcomes::fail(outcome, error);
    }
    co_return outcome;
}

// The same for an operation that gives a value.
template <typename Owner, typename T, typename... Parameters, typename... Arguments>
QCoro::Task<ActionResult<T>> resultOf(QPointer<Owner> owner, QCoro::Task<T> (Owner::*operation)(Parameters...),
                                      Arguments... arguments)
{
    ActionResult<T> result;
    if (!owner)
        co_return result;
    try {
        result.value = co_await (owner.data()->*operation)(arguments...);
        result.done = true;
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        ActionOutcomes::fail(result, error);
    }
    co_return result;
}

// ActionOutcome: how an owner's action that a control ran ended, as the control shows it.
#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include "service/APIError.h"
#include "viewkit/FailureText.h"

struct ActionOutcome {
    // It went through (no action counts as done).
    bool done = false;
    // The text to show when it failed; a cancelled action is neither done nor failed.
    std::optional<QString> failure;
    // The failure when it is the server's word (an APIError, with its field errors), not one of
    // the client's own.
    std::optional<APIError> serviceError;
};

// The outcome of an action that gives a value: the value, when it went through.
template <typename T>
struct ActionResult : ActionOutcome {
    std::optional<T> value;
};

namespace ActionOutcomes {
template <typename Awaited>
struct Of;
template <typename T>
struct Of<QCoro::Task<T>> {
    using type = ActionResult<T>;
};
template <>
struct Of<QCoro::Task<void>> {
    using type = ActionOutcome;
};
} // namespace ActionOutcomes

// Awaits `action(arguments...)`, catching what it throws; an action that gives a value ends as an
// ActionResult with it. Both are held by value, so the caller may go while it runs. `action` may
// be a store's operation with the store first among the arguments, as in
// `outcomeOf(&ChatStore::rename, store, id, name, topic)`: it is called before the first wait.
template <typename Action, typename... Arguments>
QCoro::Task<typename ActionOutcomes::Of<std::invoke_result_t<Action &, Arguments &...>>::type>
outcomeOf(Action action, Arguments... arguments)
{
    using Outcome = typename ActionOutcomes::Of<std::invoke_result_t<Action &, Arguments &...>>::type;
    Outcome outcome;
    try {
        if constexpr (std::is_same_v<Outcome, ActionOutcome>) {
            if (action)
                co_await std::invoke(action, arguments...);
        } else {
            outcome.value = co_await std::invoke(action, arguments...);
        }
        outcome.done = true;
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        outcome.failure = failureText(error);
        if (const auto *service = dynamic_cast<const APIError *>(&error))
            outcome.serviceError = *service;
    }
    co_return outcome;
}

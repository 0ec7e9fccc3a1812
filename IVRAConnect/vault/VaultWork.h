// VaultWork: runs slow key work on the thread pool and hands its result, or its failure unchanged,
// back to the awaiting coroutine on the GUI thread.
#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace VaultWork {

// `work` runs on the global thread pool with the values it holds; nothing of the caller is shared.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> offThread(Work work)
{
    using Result = std::invoke_result_t<Work>;
    using Outcome = std::variant<std::exception_ptr, Result>;
    // QtConcurrent would wrap a thrown failure; it is carried back as it is instead.
    Outcome outcome = co_await QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
        try {
            return Outcome(std::in_place_index<1>, work());
        } catch (...) {
            return Outcome(std::in_place_index<0>, std::current_exception());
        }
    });
    if (outcome.index() == 0)
        std::rethrow_exception(std::get<0>(outcome));
    co_return std::get<1>(std::move(outcome));
}

} // namespace VaultWork

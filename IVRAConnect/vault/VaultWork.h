// VaultWork: runs slow key work on the thread pool; the GUI thread awaits its future and takes the
// result, or the work's failure unchanged:
//   PrivateKey key = VaultWork::take(co_await VaultWork::start([profile, password] { ... }));
#pragma once

#include <QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace VaultWork {

// What the work gave: its failure, or its result.
template <typename Result>
using Outcome = std::variant<std::exception_ptr, Result>;

// `work` runs on the global thread pool with the values it holds; nothing of the caller is shared.
// (A plain function, not a coroutine: the closure is handed on by value.)
template <typename Work>
QFuture<Outcome<std::invoke_result_t<Work>>> start(Work work)
{
    using Result = std::invoke_result_t<Work>;
    // QtConcurrent would wrap a thrown failure; it is carried back as it is instead.
    return QtConcurrent::run([work = std::move(work)]() mutable -> Outcome<Result> {
        try {
            return Outcome<Result>(std::in_place_index<1>, work());
        } catch (...) {
            return Outcome<Result>(std::in_place_index<0>, std::current_exception());
        }
    });
}

// The result, or the work's failure thrown again.
template <typename Result>
Result take(Outcome<Result> outcome)
{
    if (outcome.index() == 0)
        std::rethrow_exception(std::get<0>(outcome));
    return std::get<1>(std::move(outcome));
}

} // namespace VaultWork

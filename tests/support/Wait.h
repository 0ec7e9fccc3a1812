// Waiting for a coroutine in a test: runs the event loop until the task finishes, then gives its
// result or rethrows its failure. (QCoro's own waitFor never returns when the task throws.)
#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

namespace TestSupport {

template <typename T>
struct Settled {
    std::optional<T> value;
};
template <>
struct Settled<void> { };

template <typename T>
QCoro::Task<> settleTask(QCoro::Task<T> &task, Settled<T> &settled, std::exception_ptr &failure, QEventLoop &loop,
                         bool &done)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            settled.value.emplace(co_await task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}

template <typename T>
T awaitTask(QCoro::Task<T> &task)
{
    QEventLoop loop;
    Settled<T> settled;
    std::exception_ptr failure;
    bool done = false;
    settleTask(task, settled, failure, loop, done);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*settled.value);
}

template <typename T>
T awaitTask(QCoro::Task<T> &&task)
{
    return awaitTask(task);
}

} // namespace TestSupport

// PendingResult: a one-shot result that one coroutine waits for and an event settles later. The
// waiting coroutine resumes from the event loop, never inside the call that settles it, so that
// the settling code finishes before the waiter runs on.
#pragma once

#include <QTimer>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

template <typename T>
class PendingResult {
public:
    PendingResult() = default;
    PendingResult(const PendingResult &) = delete;
    PendingResult &operator=(const PendingResult &) = delete;

    bool settled() const { return m_settled; }

    // The first of succeed() and fail() wins; later ones do nothing.
    void succeed(T value)
    {
        if (m_settled)
            return;
        m_value.emplace(std::move(value));
        settle();
    }
    template <typename Error>
    void fail(Error error)
    {
        if (m_settled)
            return;
        m_error = std::make_exception_ptr(std::move(error));
        settle();
    }

    // Trivially destructible on purpose: GCC 12 may destroy a temporary in a co_await operand twice.
    struct Awaiter {
        PendingResult *pending;
        bool await_ready() const noexcept { return pending->m_settled; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { pending->m_waiter = handle; }
        T await_resume() const
        {
            if (pending->m_error)
                std::rethrow_exception(pending->m_error);
            return std::move(*pending->m_value);
        }
    };
    // The awaiting coroutine must keep this object alive until it resumes.
    Awaiter operator co_await() noexcept { return Awaiter {this}; }

private:
    void settle()
    {
        m_settled = true;
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, nullptr))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_settled = false;
    std::coroutine_handle<> m_waiter;
};

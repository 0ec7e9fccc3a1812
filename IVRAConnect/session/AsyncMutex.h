// AsyncMutex: a lock for coroutines on one thread. `co_await mutex.lock()` gives a Guard that
// holds the lock until it is destroyed; waiters get the lock in the order they asked for it.
#pragma once

#include <QCoroTask>
#include <coroutine>
#include <deque>
#include <utility>

class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex *mutex) : m_mutex(mutex) { }
        Guard(Guard &&other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) { }
        Guard &operator=(Guard &&other) noexcept
        {
            if (this != &other) {
                release();
                m_mutex = std::exchange(other.m_mutex, nullptr);
            }
            return *this;
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { release(); }

        // Gives the lock up before the guard goes out of scope.
        void release()
        {
            if (AsyncMutex *mutex = std::exchange(m_mutex, nullptr))
                mutex->unlock();
        }

    private:
        AsyncMutex *m_mutex = nullptr;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;

    QCoro::Task<Guard> lock();
    bool isLocked() const { return m_locked; }
    int waiting() const { return int(m_waiters.size()); }

private:
    // Trivially destructible on purpose: GCC 12 may destroy an aggregate temporary in a
    // co_await operand twice.
    struct Waiter {
        AsyncMutex *mutex;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { mutex->m_waiters.push_back(handle); }
        void await_resume() const noexcept { }
    };

    // Hands the lock straight to the next waiter, or frees it.
    void unlock();

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

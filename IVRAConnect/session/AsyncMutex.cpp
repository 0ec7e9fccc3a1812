#include "session/AsyncMutex.h"

QCoro::Task<AsyncMutex::Guard> AsyncMutex::lock()
{
    if (m_locked)
        co_await Waiter {this};  // resumed by unlock(), which leaves the lock taken for us
    else
        m_locked = true;
    co_return Guard(this);
}

void AsyncMutex::unlock()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    next.resume();
}

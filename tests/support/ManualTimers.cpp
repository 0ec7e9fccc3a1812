/*
 * Keeps callbacks in a map by id and runs them on the caller's stack when advance() or fireNext()
 * moves the clock to their due time; nothing fires by itself.
 */
#include "support/ManualTimers.h"

#include <algorithm>

Timers::Id ManualTimers::after(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const Id id = ++m_last;
    m_entries.emplace(id, Entry {m_now + std::max(delay, std::chrono::milliseconds(0)), std::move(callback)});
    return id;
}

void ManualTimers::cancel(Id id)
{
    m_entries.erase(id);
}

namespace {

// The earliest entry; among equal times the one scheduled first.
template <typename Map>
auto earliest(Map &entries)
{
    return std::min_element(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.second.due < b.second.due || (a.second.due == b.second.due && a.first < b.first);
    });
}

} // namespace

void ManualTimers::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds end = m_now + by;
    while (!m_entries.empty()) {
        const auto next = earliest(m_entries);
        // Due exactly at the end still fires: in advance(30) from 0, a callback at 10 that
        // schedules another 20 later sees that one run too.
        if (next->second.due > end)
            break;
        m_now = next->second.due;
        // Taken out of the map before the call, because the callback may schedule or cancel
        // entries, its own id included; the next round searches afresh.
        std::function<void()> callback = std::move(next->second.callback);
        m_entries.erase(next);
        callback();
    }
    m_now = end;
}

bool ManualTimers::fireNext()
{
    if (m_entries.empty())
        return false;
    const auto next = earliest(m_entries);
    m_now = std::max(m_now, next->second.due);
    std::function<void()> callback = std::move(next->second.callback);
    m_entries.erase(next);
    callback();
    return true;
}

QList<std::chrono::milliseconds> ManualTimers::pending() const
{
    QList<std::chrono::milliseconds> left;
    for (const auto &[id, entry] : m_entries)
        left.append(entry.due - m_now);
    std::sort(left.begin(), left.end());
    return left;
}

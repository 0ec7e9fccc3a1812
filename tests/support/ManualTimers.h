// Timers whose time moves only when a test advances it.
#pragma once

#include <QList>
#include <map>

#include "service/Timers.h"

class ManualTimers final : public Timers {
public:
    Id after(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancel(Id id) override;

    // Moves time forward, firing every callback that falls due on the way, in order (also those
    // that the callbacks themselves schedule).
    void advance(std::chrono::milliseconds by);
    // Fires the earliest pending callback, moving time to it; false when nothing is pending.
    bool fireNext();

    std::chrono::milliseconds now() const { return m_now; }
    // The time left to each pending callback, soonest first.
    QList<std::chrono::milliseconds> pending() const;

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> callback;
    };
    std::map<Id, Entry> m_entries;
    std::chrono::milliseconds m_now {0};
    Id m_last = 0;
};

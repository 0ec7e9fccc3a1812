// ChatBell: the count of the user's unread notifications and when it is read again: every 20 s
// while running, and 2 s and a further 4 s after each read mark. Reading is the owner's request.
#pragma once

#include <QSet>
#include <chrono>
#include <functional>
#include <memory>

#include "service/Timers.h"

class ChatBell {
public:
    // `reread` asks the server for the count; its answer comes back through setCount().
    ChatBell(std::shared_ptr<Timers> timers, std::function<void()> reread);
    ~ChatBell();
    ChatBell(const ChatBell &) = delete;
    ChatBell &operator=(const ChatBell &) = delete;

    qint64 count() const { return m_count; }
    // True when the count changed.
    bool setCount(qint64 count);

    // Reads again every loopInterval, the first one loopInterval from now.
    void startLoop();
    // Reads again after each of the followUps, one after the other.
    void rereadSoon();
    // Ends the loop and every pending re-read.
    void stop();

    static constexpr std::chrono::milliseconds loopInterval {20000};
    static constexpr std::chrono::milliseconds followUps[] {std::chrono::milliseconds(2000),
                                                            std::chrono::milliseconds(4000)};

private:
    void scheduleLoop();
    void scheduleFollowUp(size_t step);

    std::shared_ptr<Timers> m_timers;
    std::function<void()> m_reread;
    qint64 m_count = 0;
    Timers::Id m_loop = 0;
    QSet<Timers::Id> m_followUps;
};

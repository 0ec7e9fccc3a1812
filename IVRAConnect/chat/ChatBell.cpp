#include "chat/ChatBell.h"

#include <iterator>

ChatBell::ChatBell(std::shared_ptr<Timers> timers, std::function<void()> reread)
    : m_timers(std::move(timers)), m_reread(std::move(reread))
{
}

ChatBell::~ChatBell()
{
    // The callbacks hold this object: none may run after it.
    stop();
}

bool ChatBell::setCount(qint64 count)
{
    if (count == m_count)
        return false;
    m_count = count;
    return true;
}

void ChatBell::startLoop()
{
    if (m_loop != 0)
        m_timers->cancel(m_loop);
    scheduleLoop();
}

void ChatBell::scheduleLoop()
{
    m_loop = m_timers->after(loopInterval, [this] {
        m_loop = 0;
        scheduleLoop();
        m_reread();
    });
}

void ChatBell::rereadSoon()
{
    // Each read mark has follow-ups of its own; several may overlap.
    scheduleFollowUp(0);
}

void ChatBell::scheduleFollowUp(size_t step)
{
    if (step >= std::size(followUps))
        return;
    auto id = std::make_shared<Timers::Id>(0);
    *id = m_timers->after(followUps[step], [this, step, id] {
        m_followUps.remove(*id);
        scheduleFollowUp(step + 1);
        m_reread();
    });
    m_followUps.insert(*id);
}

void ChatBell::stop()
{
    if (m_loop != 0)
        m_timers->cancel(std::exchange(m_loop, 0));
    for (const Timers::Id id : std::exchange(m_followUps, {}))
        m_timers->cancel(id);
}

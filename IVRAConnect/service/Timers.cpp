/*
 * Keeps one QTimer per pending id; firing and cancelling both take the entry from the map first,
 * so only one of them acts.
 */
#include "service/Timers.h"

#include <QTimer>

SystemTimers::~SystemTimers()
{
    // The timers are children of m_owner and end with it, never firing.
    m_pending.clear();
}

Timers::Id SystemTimers::after(std::chrono::milliseconds delay, std::function<void()> callback)
{
    // Incremented before use, so the first id is 1.
    const Id id = ++m_last;
    auto *timer = new QTimer(&m_owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &m_owner, [this, id, callback = std::move(callback)] {
        QTimer *fired = m_pending.take(id);
        if (!fired)
            return;
        // Deferred because the timer is still emitting its signal here.
        fired->deleteLater();
        callback();
    });
    m_pending.insert(id, timer);
    timer->start(std::max(delay, std::chrono::milliseconds(0)));
    return id;
}

void SystemTimers::cancel(Id id)
{
    if (QTimer *timer = m_pending.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

/*
 * Keeps one count of live holds, signals each change and lets a coroutine wait for zero.
 */
#include "service/PendingWork.h"

#include <QCoroSignal>
#include <QDeadlineTimer>

PendingWork &PendingWork::shared()
{
    static PendingWork *const instance = new PendingWork;
    return *instance;
}

PendingWork::Hold::Hold()
{
    PendingWork &work = shared();
    ++work.m_count;
    Q_EMIT work.countChanged();
}

PendingWork::Hold::~Hold()
{
    PendingWork &work = shared();
    --work.m_count;
    Q_EMIT work.countChanged();
}

QCoro::Task<> PendingWork::settled(std::chrono::milliseconds most)
{
    const QDeadlineTimer deadline(most);
    PendingWork *work = &shared();
    // A signal only wakes the wait, and the count is then tested again. Each wait gets just the
    // time left, so repeated signals cannot extend the deadline.
    while (work->count() > 0 && !deadline.hasExpired())
        co_await qCoro(work, &PendingWork::countChanged, std::chrono::milliseconds(deadline.remainingTime()));
}

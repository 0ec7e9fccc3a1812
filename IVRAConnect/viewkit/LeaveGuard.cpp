/*
 * Keeps a process-wide list of live guards, which each joins on construction and leaves on
 * destruction. confirm() picks those within a scope and asks them in order of creation. waitFor()
 * lets a guard's question answer synchronously about an asynchronous save, by running a nested
 * event loop until the save's coroutine reports through shared state.
 */
#include "viewkit/LeaveGuard.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace {

QList<LeaveGuard *> &guards()
{
    static QList<LeaveGuard *> all;
    return all;
}

std::function<bool(const QWidget *)> &testAnswer()
{
    static std::function<bool(const QWidget *)> answer;
    return answer;
}

} // namespace

LeaveGuard::LeaveGuard(QWidget *owner, Ask ask) : QObject(owner), m_owner(owner), m_ask(std::move(ask))
{
    guards().append(this);
}

LeaveGuard::~LeaveGuard() { guards().removeOne(this); }

bool LeaveGuard::confirm(const QWidget *scope)
{
    // A question may run an event loop in which guards come and go: walk a guarded copy.
    QList<QPointer<LeaveGuard>> asked;
    for (LeaveGuard *guard : guards())
        if (!scope || guard->m_owner == scope || scope->isAncestorOf(guard->m_owner))
            asked.append(guard);
    for (const QPointer<LeaveGuard> &guard : asked) {
        // An earlier question may have destroyed this guard; its QPointer is then null and it has
        // no say.
        if (!guard)
            continue;
        if (testAnswer() ? !testAnswer()(guard->m_owner) : !guard->m_ask())
            return false;
    }
    return true;
}

void LeaveGuard::setTestAnswer(std::function<bool(const QWidget *owner)> answer)
{
    testAnswer() = std::move(answer);
}

namespace {

struct LeaveSaveWait {
    // Empty while the save is still running.
    std::optional<bool> saved;
    QEventLoop *loop = nullptr;
};

QCoro::Task<> settleLeaveSave(QCoro::Task<bool> saving, std::shared_ptr<LeaveSaveWait> wait)
{
    bool saved = false;
    try {
        saved = co_await saving;
    } catch (...) {
    }
    // Stored before the loop is told to quit, and also when there is no loop yet, because a save
    // may end before waitFor() creates one.
    wait->saved = saved;
    if (wait->loop)
        wait->loop->quit();
}

} // namespace

bool LeaveGuard::waitFor(QCoro::Task<bool> saving)
{
    const auto wait = std::make_shared<LeaveSaveWait>();
    QCoro::Task<> settling = settleLeaveSave(std::move(saving), wait);
    // The task starts running when it is created, so a save that ended at once has its result
    // here. Entering the loop then would wait for a quit() that never comes.
    if (!wait->saved) {
        QEventLoop loop;
        wait->loop = &loop;
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        QGuiApplication::restoreOverrideCursor();
        wait->loop = nullptr;
    }
    // Still empty if something else ended the loop, such as the application quitting; that counts
    // as not saved.
    return wait->saved.value_or(false);
}

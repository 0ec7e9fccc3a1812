#include "viewkit/LeaveGuard.h"

#include <QList>
#include <QPointer>
#include <QWidget>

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

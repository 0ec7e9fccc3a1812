#include "sheets/SheetChain.h"

#include <QCoreApplication>
#include <QMetaObject>

void SheetChain::advance()
{
    ++m_serving;
    const std::coroutine_handle<> next = m_waiting.take(m_serving);
    if (!next)
        return;
    // Not resumed here: the operation that just ended is still unwinding its own frame.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

/*
 * Counts the running requests through the lifetime of Running objects and keeps the navigation
 * alive until the count is back at zero. sheetGone must run while the navigation is still the
 * sheet's child, because it saves it by changing its parent. finish can then still reach it after
 * the sheet has closed.
 */
#include "chat/SheetTasks.h"

#include <QDialog>

#include "chat/ChatStore.h"

SheetTasks::Running::Running(std::shared_ptr<SheetTasks> tasks) : m_tasks(std::move(tasks))
{
    ++m_tasks->m_running;
}

SheetTasks::Running::~Running()
{
    // Only an adopted navigation is deleted here; otherwise it stays with its owner.
    if (--m_tasks->m_running == 0 && m_tasks->m_adopted && m_tasks->m_navigation)
        m_tasks->m_navigation->deleteLater();
}

void SheetTasks::sheetGone(QObject *sheet)
{
    if (m_running == 0 || !m_navigation || m_navigation->parent() != sheet)
        return;
    m_navigation->setParent(m_navigation->chat());
    m_adopted = true;
}

void SheetTasks::finish(ChatStore *store, QDialog *sheet, const Conversation &conversation) const
{
    // The store's operation has put the conversation first in the list already.
    if (!store)
        return;
    if (sheet)
        sheet->accept();
    if (m_navigation && m_navigation->chat() == store)
        m_navigation->go(conversation.id);
}

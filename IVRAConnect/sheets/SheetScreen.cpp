/*
 * Keeps one child screen at a time in a margin-free column and swaps it whenever the open id is
 * set. The constructor, setOpen and both children's signals all lead to showOpen, which retires
 * the old child and builds the one that m_open calls for. With a null client the column stays
 * empty.
 */
#include "sheets/SheetScreen.h"

#include <QVBoxLayout>

#include "session/SessionStore.h"
#include "sheets/SheetList.h"
#include "sheets/WorkbookScreen.h"

SheetScreen::SheetScreen(SessionStore *session, QWidget *parent)
    : SheetScreen(session ? session->api() : nullptr, nullptr, parent)
{
}

SheetScreen::SheetScreen(APIClient *api, Timers *timers, QWidget *parent)
    : QWidget(parent), m_api(api), m_timers(timers)
{
    setObjectName(QStringLiteral("sheetScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    showOpen();
}

SheetList *SheetScreen::list() const
{
    return m_list;
}

WorkbookScreen *SheetScreen::workbook() const
{
    return m_workbook;
}

// Giving the id that is already open still replaces the workbook screen with a new one.
void SheetScreen::setOpen(const std::optional<QString> &id)
{
    m_open = id;
    showOpen();
}

void SheetScreen::showOpen()
{
    // The screen that asked for the switch may be in the middle of a signal: it goes a turn later.
    for (QWidget *old : {static_cast<QWidget *>(m_list.data()), static_cast<QWidget *>(m_workbook.data())}) {
        if (!old)
            continue;
        // Hidden at once, so that the column gives it no room beside its successor until the
        // deletion runs.
        old->hide();
        old->deleteLater();
    }
    m_list = nullptr;
    m_workbook = nullptr;
    if (!m_api)
        return;
    if (m_open) {
        m_workbook = new WorkbookScreen(*m_api, *m_open, m_timers, this);
        connect(m_workbook, &WorkbookScreen::back, this, [this] { setOpen(std::nullopt); });
        m_column->addWidget(m_workbook);
    } else {
        m_list = new SheetList(*m_api, this);
        connect(m_list, &SheetList::open, this, [this](const QString &id) { setOpen(id); });
        m_column->addWidget(m_list);
    }
}

/*
 * Stacks the pages of one workbook and switches them on the store's signals: the spinner first,
 * then the editor or the failure page. Both signals lead to showState, which reads the store to
 * choose. Going back from either later page ends in this screen's own back signal.
 */
#include "sheets/WorkbookScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "sheets/WorkbookEditor.h"
#include "sheets/WorkbookScreenStore.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"

WorkbookScreen::WorkbookScreen(APIClient &api, const QString &id, Timers *timers, QWidget *parent)
    : QWidget(parent), m_store(new WorkbookScreenStore(api, id, timers, this))
{
    setObjectName(QStringLiteral("workbookScreen"));
    m_pages = new QStackedLayout(this);
    m_pages->addWidget(loading());
    connect(m_store, &WorkbookScreenStore::modelChanged, this, &WorkbookScreen::showState);
    connect(m_store, &WorkbookScreenStore::problemChanged, this, &WorkbookScreen::showState);
    // The coroutine runs at once up to its first wait, so the signals are connected before it.
    // Dropping the task does not cancel it.
    QCoro::Task<> opening = m_store->load();
    Q_UNUSED(opening);
}

QWidget *WorkbookScreen::loading()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("loadingWorkbook"));
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new ProgressSpinner(ProgressSpinner::Size::regular, page), 0, Qt::AlignHCenter);
    auto *label = new QLabel(QStringLiteral("Loading the workbook"), page);
    Shade::set(label, Shade::secondary);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Reads the problem text once, while building the page, so it is called only after the store has
// set it.
QWidget *WorkbookScreen::failed()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("workbookProblem"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(new ErrorText(m_store->problem().value_or(QString()), page));
    auto *back = new QPushButton(QStringLiteral("All workbooks"), page);
    back->setObjectName(QStringLiteral("allWorkbooks"));
    connect(back, &QPushButton::clicked, this, &WorkbookScreen::back);
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

void WorkbookScreen::showState()
{
    // The store sets the charts before the model, so a model found here comes with its charts. The
    // null checks build each page once.
    if (m_store->model() && !m_editor) {
        m_editor = new WorkbookEditor(*m_store->model(), *m_store->charts(), this);
        connect(m_editor, &WorkbookEditor::back, this, &WorkbookScreen::back);
        m_pages->addWidget(m_editor);
        // Adding a page to a filled stack does not show it; it has to be made current.
        m_pages->setCurrentWidget(m_editor);
    } else if (m_store->problem() && !m_failed) {
        m_failed = failed();
        m_pages->addWidget(m_failed);
        m_pages->setCurrentWidget(m_failed);
    }
}

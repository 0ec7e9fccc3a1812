/*
 * Fills an empty column layout with the notebook content the first time the widget is shown with a
 * session, and keeps that content for later showings.
 */
#include "notebook/NotebookScreen.h"

#include <QBoxLayout>

#include "notebook/NotebookContent.h"
#include "notebook/NotebookStore.h"
#include "session/SessionStore.h"

NotebookScreen::NotebookScreen(SessionStore *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("notebookScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void NotebookScreen::showEvent(QShowEvent *event)
{
    // The store is made once, on first display, for the session.
    if (!m_content && m_session) {
        m_content = new NotebookContent(new NotebookStore(m_session), this);
        layout()->addWidget(m_content);
        // Children added to a widget that is already visible must be shown explicitly.
        m_content->show();
    }
    QWidget::showEvent(event);
}

#include "notebook/NotebookScreen.h"

#include <QBoxLayout>

#include "notebook/NotebookContent.h"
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
    // The store is made once, on first display, from the session's client.
    if (!m_content && m_session && m_session->api()) {
        m_content = new NotebookContent(m_session->api(), this);
        layout()->addWidget(m_content);
        m_content->show();
    }
    QWidget::showEvent(event);
}

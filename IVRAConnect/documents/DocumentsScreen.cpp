#include "documents/DocumentsScreen.h"

#include <QBoxLayout>

#include "documents/DocumentsContent.h"
#include "session/SessionStore.h"

DocumentsScreen::DocumentsScreen(SessionStore *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("documentsScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The session's client is read once; the content and its store live as long as this screen.
    if (session && session->api()) {
        m_content = new DocumentsContent(session->api(), this);
        column->addWidget(m_content);
    }
}

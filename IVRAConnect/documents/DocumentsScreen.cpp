/*
 * Fills the screen with the documents content in a column without margins; without a session
 * nothing is built, and content() stays null.
 */
#include "documents/DocumentsScreen.h"

#include <QBoxLayout>

#include "documents/DocumentsContent.h"
#include "documents/DocumentsStore.h"
#include "session/SessionStore.h"

DocumentsScreen::DocumentsScreen(SessionStore *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("documentsScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The content and its store live as long as this screen.
    if (session) {
        m_content = new DocumentsContent(new DocumentsStore(session), this);
        column->addWidget(m_content);
    }
}

#include "documents/DocumentsScreen.h"

#include "session/SessionStore.h"

DocumentsScreen::DocumentsScreen(SessionStore *session, QWidget *parent) : QWidget(parent), m_session(session)
{
}

#include "notebook/NotebookScreen.h"

NotebookScreen::NotebookScreen(SessionStore *session, QWidget *parent) : QWidget(parent), m_session(session) { }

// NotebookScreen: the notebook app: the sidebar of views, notebooks and tags, the note list and
// the open note; its store lives as long as the screen.
#pragma once

#include <QWidget>

class SessionStore;

class NotebookScreen : public QWidget {
    Q_OBJECT

public:
    explicit NotebookScreen(SessionStore *session, QWidget *parent = nullptr);

private:
    SessionStore *const m_session;
};

// NotebookScreen: the notebook app: the sidebar of views, notebooks and tags, the note list and
// the open note; its store lives as long as the screen.
#pragma once

#include <QWidget>

class NotebookContent;
class SessionStore;

class NotebookScreen : public QWidget {
    Q_OBJECT

public:
    explicit NotebookScreen(SessionStore *session, QWidget *parent = nullptr);

    // None before the screen was first shown, and without a session.
    NotebookContent *content() const { return m_content; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    SessionStore *const m_session;
    NotebookContent *m_content = nullptr;
};

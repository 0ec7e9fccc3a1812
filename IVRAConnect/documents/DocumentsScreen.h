// DocumentsScreen: the documents app: browses the organization's folders and documents with the
// signed-in session's client; its store lives as long as the screen.
#pragma once

#include <QWidget>

class DocumentsContent;
class SessionStore;

class DocumentsScreen : public QWidget {
    Q_OBJECT

public:
    explicit DocumentsScreen(SessionStore *session, QWidget *parent = nullptr);

    // None without a session.
    DocumentsContent *content() const { return m_content; }

private:
    SessionStore *const m_session;
    DocumentsContent *m_content = nullptr;
};

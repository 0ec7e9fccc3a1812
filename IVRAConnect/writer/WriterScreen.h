// WriterScreen: the word processor as the apps page opens it, over the session's client: the
// document list, or the page of the one open document. Leaving the screen while a document is
// open asks the document's workspace first.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "writer/WriterDocumentPage.h"

class APIClient;
class SessionStore;
class WriterListView;
class WriterStore;

class WriterScreen : public QWidget {
    Q_OBJECT

public:
    // The session's client; nothing shows without a session.
    explicit WriterScreen(SessionStore *session, QWidget *parent = nullptr);
    explicit WriterScreen(APIClient *api, WriterDocumentPage::Workspace workspace = {}, QWidget *parent = nullptr);
    ~WriterScreen() override;

    // The id of the open document; none while the list shows.
    const std::optional<QString> &openId() const { return m_open; }
    // Shows the document, on a page of its own.
    void open(const QString &id);
    // Back to a freshly loaded list.
    void close();

    // What shows now; null while the other one does, or without a session.
    WriterListView *list() const;
    WriterDocumentPage *page() const;
    // None without a session.
    WriterStore *store() const { return m_store.get(); }

private:
    void present();

    std::unique_ptr<WriterStore> m_store;
    WriterDocumentPage::Workspace m_workspace;
    std::optional<QString> m_open;
    QPointer<WriterListView> m_list;
    QPointer<WriterDocumentPage> m_page;
};

// WriterDocumentPage: one open text document: loads it by id, shows a progress indicator while it
// loads and a failure with a way back when it cannot, and then hosts the document's workspace.
// The page keeps the restore notice and gives the workspace the ways to replace the document: by
// the one a restore returns, and by loading it again. The workspace is built anew whenever the
// document's id, its version or the reload count changes.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "writer/WriterRecords.h"

class ErrorText;
class QLabel;
class QStackedLayout;
class WriterStore;

// What the workspace may ask of its page.
struct WriterPageCallbacks {
    // Back to the document list.
    std::function<void()> close;
    // The document after a version was restored: the page shows the restore notice and a
    // workspace on it.
    std::function<void(WriterDocument)> replace;
    // Loads the document again and builds a new workspace on it; gives why it failed, and then
    // the workspace that asked stays as it was.
    std::function<QCoro::Task<std::optional<QString>>()> reload;
};

// A workspace that holds unsaved work implements this; the page asks it before the screen goes.
class WriterLeaveCheck {
public:
    virtual ~WriterLeaveCheck() = default;
    // True when the user may leave the document now (asking when needed).
    virtual bool mayLeave() = 0;
};

class WriterDocumentPage : public QWidget {
    Q_OBJECT

public:
    // Makes the workspace of a loaded document. Its parent is the page, through which it reads
    // and clears the restore notice.
    using Workspace = std::function<QWidget *(
        const WriterDocument &doc, WriterStore &store, WriterPageCallbacks callbacks, QWidget *parent)>;

    // Starts loading at once. Without a workspace factory the page shows the document's title.
    WriterDocumentPage(
        WriterStore &store, QString id, Workspace workspace, std::function<void()> onClose, QWidget *parent = nullptr);
    ~WriterDocumentPage() override;

    const QString &id() const { return m_id; }
    const std::optional<WriterDocument> &document() const { return m_doc; }
    // Why the last load failed.
    const std::optional<QString> &problem() const { return m_problem; }
    // How many reloads the workspace asked for.
    int nonce() const { return m_nonce; }
    // The workspace on show, or null.
    QWidget *workspace() const { return m_workspace; }
    // "<id>:<version>:<nonce>" of the workspace on show; empty without one.
    const QString &workspaceIdentity() const { return m_identity; }

    // The confirmation after a restore, until the workspace clears it.
    const std::optional<QString> &notice() const { return m_notice; }
    void clearNotice();
    static QString restoredNotice();

    // Loads the document again, then builds a new workspace; none on success, else why it failed
    // (the workspace on show is kept then).
    QCoro::Task<std::optional<QString>> reload();
    // Asks the workspace on show whether the user may leave.
    bool mayLeave();

Q_SIGNALS:
    void noticeChanged();

private:
    QWidget *failureView();
    // True when the document (or a null reply) came.
    QCoro::Task<bool> load();
    QCoro::Task<> loadFirst();
    void replace(const WriterDocument &doc);
    // Shows what the state calls for, building a workspace when its identity changed.
    void present();
    void dropWorkspace();
    QWidget *makeWorkspace(const WriterDocument &doc);

    WriterStore &m_store;
    const QString m_id;
    Workspace m_makeWorkspace;
    std::function<void()> m_onClose;
    std::optional<WriterDocument> m_doc;
    std::optional<QString> m_problem;
    int m_nonce = 0;
    std::optional<QString> m_notice;
    QString m_identity;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_failure = nullptr;
    ErrorText *m_failureText = nullptr;
    QPointer<QWidget> m_workspace;
};

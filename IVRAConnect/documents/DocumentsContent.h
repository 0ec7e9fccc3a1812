// DocumentsContent: the documents browser: a bar with the path from "All files" to the open folder,
// the search and the buttons that make a folder and upload a file; under it the problem line and
// the open folder's folders and documents. It owns the app's store and presents the new-folder,
// upload and manage sheets and the file preview.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "documents/DocumentsList.h"
#include "documents/ManageDocument.h"
#include "documents/NewFolderSheet.h"
#include "documents/UploadSheet.h"
#include "viewkit/SuiteFiles.h"
#include "service/DocumentRecords.h"
#include "viewkit/FilePreview.h"

struct ActionOutcome;
class DocumentsStore;
class ErrorText;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

// The breadcrumb: "All files", then "/" and each folder of the listing's path; the open one is
// semibold. Each name opens its folder.
class DocumentsPath : public QWidget {
    Q_OBJECT

public:
    explicit DocumentsPath(QWidget *parent = nullptr);

    void setPath(const std::optional<FolderContents> &contents, const std::optional<QString> &folder);
    // The texts shown, "/" included, in order.
    QStringList texts() const;

Q_SIGNALS:
    void opened(const std::optional<QString> &folder);

private:
    QHBoxLayout *m_row;
};

class DocumentsContent : public QWidget {
    Q_OBJECT

public:
    using Row = DocumentsListModel::Row;

    // Takes the store as its child.
    explicit DocumentsContent(DocumentsStore *store, QWidget *parent = nullptr);
    ~DocumentsContent() override;

    DocumentsStore *store() const { return m_store; }

    // The rows of a listing: its folders, then its documents, in the server's order.
    static QList<Row> table(const FolderContents &contents);
    // The symbol of a document, by the content type of its last version.
    static QString icon(const DocFile &doc);
    // The caption under a document's name: "Version <n>" from two versions on, then "Private" or
    // "Private, shared with <n>" for a private document.
    static QStringList notes(const DocFile &doc);

    // Downloads the document and previews it; a failure goes to the problem line.
    void open(const DocFile &doc);
    // Asks where to save the document, then downloads it there; a failure goes to the problem line.
    void download(const DocFile &doc);
    void manage(const DocFile &doc);
    void openFolder(const std::optional<QString> &folder);
    // Asks first; a confirmed delete that the server refuses goes to the problem line.
    void deleteFolder(const DocFolder &folder);
    void newFolder();
    // Picks a file of the offered types, then presents the upload sheet for it.
    void pickUpload();
    // Presents the upload sheet for this file, in place of one already shown.
    void upload(const QUrl &file);

    // The parts tests and the screen read.
    QListView *list() const { return m_list; }
    DocumentsListModel *rows() const { return m_model; }
    DocumentsPath *path() const { return m_path; }
    QLineEdit *searchField() const { return m_search; }
    FilePreview *preview() const { return m_preview; }
    NewFolderSheet *newFolderSheet() const { return m_newFolder; }
    UploadSheet *uploadSheet() const { return m_upload; }
    ManageDocument *manageSheet() const { return m_manage; }
    // What the body shows: "loading", "list" or "empty".
    QString body() const;
    // Files are dragged over the browser: it is washed with the accent colour.
    bool isDropping() const { return m_dropping; }
    // The running downloads' line, while one runs for longer than a moment.
    QString transfer() const;

Q_SIGNALS:
    void previewChanged();
    // A download or open ended, well or not.
    void transferEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *buildBar();
    QWidget *buildProblemRow();
    QWidget *buildTransferRow();
    QWidget *buildEmpty();
    void showContents();
    void showProblem();
    void showQuery();
    void showEmpty();
    void paintSymbols();
    void setDropping(bool dropping);
    void pressed(const Row &row, DocumentsDelegate::Part part);
    void rowMenu(const QPoint &at);
    void activated(const QModelIndex &index);
    // Shows a failed outcome in the problem line.
    void fail(const ActionOutcome &outcome);

    int startTransfer(const QString &text);
    void endTransfer(int id);
    // Adds the share received so far to a running transfer's line.
    SuiteFiles::Progress transferProgress(int id, const QString &text);
    void showTransfers();

    QCoro::Task<> runOpen(DocFile doc);
    QCoro::Task<> runDownload(DocFile doc);
    QCoro::Task<> runDeleteFolder(DocFolder folder);

    DocumentsStore *m_store;
    DocumentsPath *m_path = nullptr;
    QLineEdit *m_search = nullptr;
    ErrorText *m_problem = nullptr;
    QWidget *m_problemRow = nullptr;
    QWidget *m_transferRow = nullptr;
    QLabel *m_transferText = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    DocumentsListModel *m_model = nullptr;
    DocumentsDelegate *m_delegate = nullptr;
    QLabel *m_emptySymbol = nullptr;
    QLabel *m_emptyHeadline = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_dropShade = nullptr;
    bool m_dropping = false;
    bool m_shown = false;

    QPointer<NewFolderSheet> m_newFolder;
    QPointer<UploadSheet> m_upload;
    QPointer<ManageDocument> m_manage;
    QPointer<FilePreview> m_preview;

    QList<std::pair<int, QString>> m_transfers;
    int m_nextTransfer = 0;
    QTimer m_transferDelay;
};

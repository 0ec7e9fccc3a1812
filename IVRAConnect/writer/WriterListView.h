// WriterListView: the word processor's first screen: a form that creates a document from a title
// and opens it, and the documents the user owns or that were shared with them, as a table searched
// by title or owner, each opened by its title and, for its owner, deleted after a question. Its
// records and messages live as long as the list; a new list loads again.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QScrollArea>
#include <optional>

#include "service/APIError.h"
#include "writer/WriterRecords.h"

class ErrorText;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class WriterStore;

class WriterListView : public QScrollArea {
    Q_OBJECT

public:
    // The longest title, in characters as the user sees them.
    static constexpr qsizetype titleLimit = 160;

    // Starts loading at once. The store outlives the list.
    explicit WriterListView(WriterStore &store, QWidget *parent = nullptr);

    // None until the first load succeeds.
    const std::optional<QList<WriterSummary>> &docs() const { return m_docs; }
    const std::optional<QString> &loadProblem() const { return m_loadProblem; }
    bool creating() const { return m_creating; }
    const std::optional<APIError> &createProblem() const { return m_createProblem; }
    const std::optional<QString> &removeMessage() const { return m_removeMessage; }
    const std::optional<QString> &removeProblem() const { return m_removeProblem; }

    // Creates a document from the title field, trimmed, and opens it; nothing while the title is
    // blank or a creation runs.
    void create();
    // Deletes the document (the question has been answered).
    QCoro::Task<> remove(WriterSummary summary);

    // The documents whose title or owner's name holds the query (trimmed of spaces and tabs, any
    // case), in the list's order; all of them for a blank query.
    static QList<WriterSummary> passing(const QList<WriterSummary> &docs, const QString &query);
    // The "Last edited" text: the date and time abbreviated, " by " and who when known.
    static QString lastEdited(const WriterSummary &summary);

Q_SIGNALS:
    // The user opens this document, or created it.
    void open(const QString &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    QWidget *createForm();
    QWidget *documentsBox();
    QWidget *emptyState();
    QList<QWidget *> row(const WriterSummary &summary, QWidget *parent);
    QCoro::Task<> load();
    QCoro::Task<> createDocument(QString title);
    void keepTitle();
    void showCreate();
    void showDocuments();
    void layTable(const QList<WriterSummary> &shown);
    void paintDoneSymbol();

    WriterStore &m_store;
    std::optional<QList<WriterSummary>> m_docs;
    std::optional<QString> m_loadProblem;
    bool m_creating = false;
    std::optional<APIError> m_createProblem;
    std::optional<QString> m_removeMessage;
    std::optional<QString> m_removeProblem;

    QLineEdit *m_title = nullptr;
    QPushButton *m_create = nullptr;
    ErrorText *m_createError = nullptr;
    ErrorText *m_loadError = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_done = nullptr;
    QLabel *m_doneSymbol = nullptr;
    QLabel *m_doneText = nullptr;
    ErrorText *m_removeError = nullptr;
    QWidget *m_table = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_headings;
    QWidget *m_divider = nullptr;
    QLabel *m_noMatch = nullptr;
    // The cells of each listed document, made again when its summary changes.
    QHash<QString, std::pair<WriterSummary, QList<QWidget *>>> m_rows;
};

// SheetListStore: the workbook list while its screen is open: the workbooks as the server listed
// them, the last failed load or delete, a create under way and its failure, and the confirmation
// of the last delete. The list is read anew by each store; there is no cache.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "sheets/SheetMeta.h"

class APIClient;

class SheetListStore : public QObject {
    Q_OBJECT

public:
    explicit SheetListStore(APIClient &api, QObject *parent = nullptr);

    // None until the first load answered.
    const std::optional<QList<WorkbookSummary>> &books() const { return m_books; }
    // The last failed load or delete; a later success leaves it.
    const std::optional<QString> &problem() const { return m_problem; }
    bool creating() const { return m_creating; }
    const std::optional<QString> &createError() const { return m_createError; }
    // "Deleted “<name>”." after a delete.
    const std::optional<QString> &done() const { return m_done; }

    // Reads the list; a failure keeps the loaded list and sets `problem`.
    QCoro::Task<> load();
    // Creates a workbook named `name` without spaces and tabs at its ends and announces it with
    // `created`. Nothing happens for an empty name or while a create runs.
    QCoro::Task<> create(QString name);
    // Deletes the workbook and drops its row; a failure keeps the row and sets `problem`.
    QCoro::Task<> remove(QString id, QString name);

    // The label of an access key ("Owner", "Can edit", "Can view"); none for another key.
    static std::optional<QString> accessText(const QString &access);
    // The workbooks whose name, else whose owner's name, holds the search text (trimmed of spaces
    // and tabs, any case), in their order; an empty search keeps them all.
    static QList<WorkbookSummary> filtered(const QList<WorkbookSummary> &books, const QString &search);

Q_SIGNALS:
    void booksChanged();
    void problemChanged();
    void creatingChanged();
    void createErrorChanged();
    void doneChanged();
    // A workbook was created and is to be opened.
    void created(const QString &id);

private:
    void setProblem(const QString &problem);
    void setCreating(bool creating);
    void setCreateError(const std::optional<QString> &error);

    APIClient &m_api;
    std::optional<QList<WorkbookSummary>> m_books;
    std::optional<QString> m_problem;
    bool m_creating = false;
    std::optional<QString> m_createError;
    std::optional<QString> m_done;
};

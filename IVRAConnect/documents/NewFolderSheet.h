// NewFolderSheet: names and makes a folder inside the open folder.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <optional>

#include "service/APIError.h"
#include "service/JSONValue.h"

class DocumentsStore;
class ErrorText;
class ProminentButton;
class QLabel;
class QLineEdit;

class NewFolderSheet : public QDialog {
    Q_OBJECT

public:
    explicit NewFolderSheet(DocumentsStore *store, QWidget *parent = nullptr);

    QString name() const;
    const std::optional<APIError> &problem() const { return m_problem; }
    // A create request is running; the main button waits for it, so a second press adds nothing.
    bool busy() const { return m_busy; }

    // Posts the folder; on success reloads the listing and closes.
    void create();

    // "New folder in " and the open folder's name, or "All files" at the top.
    static QString headline(const DocumentsStore &store);

    static constexpr int sheetWidth = 400;

private:
    static QCoro::Task<> createTask(QPointer<NewFolderSheet> self, QPointer<DocumentsStore> store, QString name);
    void fail(const APIError &error);
    void refresh();

    QPointer<DocumentsStore> m_store;
    std::optional<APIError> m_problem;
    bool m_busy = false;

    QLabel *m_headline;
    QLineEdit *m_name;
    ErrorText *m_problemText;
    ProminentButton *m_create;
};

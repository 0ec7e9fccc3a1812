// SheetList: the first screen of the spreadsheet app: creating a workbook by name, the list of the
// user's workbooks and those shared with them, searched by workbook or owner name, opened by name
// and, for their owners, deleted after a question.
#pragma once

#include <QDateTime>
#include <QScrollArea>

class APIClient;
class ErrorText;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SheetListStore;
struct WorkbookSummary;

class SheetList : public QScrollArea {
    Q_OBJECT

public:
    // Loads the list at once. `api` outlives the screen.
    explicit SheetList(APIClient &api, QWidget *parent = nullptr);

    SheetListStore &store() const { return *m_store; }

    // The "Last changed" text: an ISO 8601 time with or without fractional seconds and with its
    // zone, as the locale writes an abbreviated date and a short time; any other text unchanged.
    static QString lastChanged(const QString &updatedAt);

Q_SIGNALS:
    // The user opens this workbook, or created it.
    void open(const QString &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    QWidget *newWorkbook();
    QWidget *workbooks();
    QWidget *emptyState();
    // The grid of the workbooks the search lets through.
    QWidget *table(const QList<WorkbookSummary> &books);
    void create();
    void showCreate();
    void showBooks();

    SheetListStore *m_store;
    QLineEdit *m_name = nullptr;
    QPushButton *m_create = nullptr;
    ErrorText *m_createError = nullptr;
    ErrorText *m_problem = nullptr;
    QWidget *m_done = nullptr;
    QLabel *m_doneText = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_table = nullptr;
    QLabel *m_noMatch = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_loading = nullptr;
    QVBoxLayout *m_books = nullptr;
};

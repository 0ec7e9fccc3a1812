// SheetScreen: the spreadsheet app as the apps page opens it: the workbook list until the user
// opens a workbook, then that workbook until they go back. Each opening makes a new workbook
// screen, and each return a new list, which loads again.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class APIClient;
class QVBoxLayout;
class SessionStore;
class SheetList;
class Timers;
class WorkbookScreen;

class SheetScreen : public QWidget {
    Q_OBJECT

public:
    // The session's client; nothing shows without a session.
    explicit SheetScreen(SessionStore *session, QWidget *parent = nullptr);
    // Without `timers` an open workbook runs on real time.
    explicit SheetScreen(APIClient *api, Timers *timers = nullptr, QWidget *parent = nullptr);

    // The id of the open workbook; none while the list shows.
    const std::optional<QString> &openId() const { return m_open; }
    void setOpen(const std::optional<QString> &id);

    SheetList *list() const;
    WorkbookScreen *workbook() const;

private:
    void showOpen();

    APIClient *const m_api;
    Timers *const m_timers;
    std::optional<QString> m_open;
    QVBoxLayout *m_column;
    QPointer<SheetList> m_list;
    QPointer<WorkbookScreen> m_workbook;
};

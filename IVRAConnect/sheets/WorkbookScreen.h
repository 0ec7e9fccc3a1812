// WorkbookScreen: one workbook while it opens and once it is open: a spinner while it loads, the
// failure with the way back, or the workbook's editor. Ending the screen stops the workbook.
#pragma once

#include <QWidget>

class APIClient;
class QStackedLayout;
class Timers;
class WorkbookEditor;
class WorkbookScreenStore;

class WorkbookScreen : public QWidget {
    Q_OBJECT

public:
    // Starts loading at once. `api` outlives the screen; without `timers` the workbook runs on
    // real time.
    WorkbookScreen(APIClient &api, const QString &id, Timers *timers = nullptr, QWidget *parent = nullptr);

    WorkbookScreenStore &store() const { return *m_store; }
    // None until the workbook is loaded.
    WorkbookEditor *editor() const { return m_editor; }

Q_SIGNALS:
    // Back to the workbook list.
    void back();

private:
    QWidget *loading();
    QWidget *failed();
    void showState();

    WorkbookScreenStore *m_store;
    QStackedLayout *m_pages;
    QWidget *m_failed = nullptr;
    WorkbookEditor *m_editor = nullptr;
};

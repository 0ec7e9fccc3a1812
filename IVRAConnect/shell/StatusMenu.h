// StatusMenu: the tray item's menu: the unread line, opening the program, starting at login,
// checking for updates and quitting.
#pragma once

#include <QMenu>
#include <functional>
#include <optional>

class AppModel;
class AppSettings;

class StatusMenu : public QMenu {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openWindow;
        std::function<void()> quit;
        std::function<void()> checkForUpdates;
    };

    StatusMenu(AppModel *model, AppSettings *settings, Actions actions, QWidget *parent = nullptr);

    // The unread line for a total: none below 1, "1 unread message", "<n> unread messages".
    static std::optional<QString> unreadLine(qint64 total);

    QAction *openAction() const { return m_open; }
    QAction *unreadAction() const { return m_unread; }
    QAction *startAtLoginAction() const { return m_startAtLogin; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction *quitAction() const { return m_quit; }

private:
    void refreshUnread();

    AppModel *m_model;
    AppSettings *m_settings;
    Actions m_actions;
    QAction *m_open;
    QAction *m_unread;
    QAction *m_startAtLogin;
    QAction *m_checkForUpdates;
    QAction *m_quit;
};

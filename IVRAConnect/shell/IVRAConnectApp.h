// IVRAConnectApp: the running program. It makes the one application model, opens the main
// window with the menus, the call and settings windows on request, and the tray item with its
// menu; it routes every way of quitting through the delegate's quit rule.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "shell/AppWindows.h"
#include "shell/MainViewParts.h"

class AppDelegate;
class AppModel;
class QSystemTrayIcon;
class StatusMenu;

class IVRAConnectApp : public QObject {
    Q_OBJECT

public:
    // The program's entry: one instance per user (a second launch brings the first forward and
    // returns 0), then the application until it quits.
    // `install` runs before launching, for the libraries that build on this one to install
    // their stores and screens.
    static int main(int argc, char *argv[], const std::function<void(IVRAConnectApp &)> &install = {});
    // The names under which the settings, the desktop entry and the windows appear.
    static void describe();

    explicit IVRAConnectApp(AppModel *model, QObject *parent = nullptr);
    ~IVRAConnectApp() override;

    AppModel *model() const { return m_model; }
    AppDelegate *delegate() const { return m_delegate; }
    StatusMenu *statusMenu() const { return m_statusMenu; }
    QSystemTrayIcon *statusItem() const { return m_statusItem; }

    // What later libraries install: the screens and panels of the main window once the session
    // is ready, the call screen and the settings content.
    void setMainViewParts(MainViewParts parts) { m_mainViewParts = std::move(parts); }
    void setCallScreen(ContentFactory screen) { m_callScreen = std::move(screen); }
    void setSettingsContent(ContentFactory content) { m_settingsContent = std::move(content); }
    // The update checker: `start` runs when launching has finished, `check` is a manual check
    // (the menus' "Check for updates…").
    void setUpdateChecks(std::function<void()> start, std::function<void()> check);
    void checkForUpdates();

    // Opens the main window and the tray item, then runs the delegate's launch work.
    void launch();

    // Each brings its window forward, making it when it is not open.
    void openMainWindow();
    void openCallWindow();
    void openSettingsWindow();

    // Asks to quit: at once, or once the open call has been left.
    void quit();
    // A termination signal: quits like quit(); a second one ends at once.
    void terminate();

private:
    QWidget *mainContent(QWidget *parent) const;
    void showStatusItem();
    void lastWindowClosed();

    AppModel *m_model;
    AppDelegate *m_delegate;
    StatusMenu *m_statusMenu = nullptr;
    QSystemTrayIcon *m_statusItem = nullptr;
    MainViewParts m_mainViewParts;
    ContentFactory m_callScreen;
    ContentFactory m_settingsContent;
    std::function<void()> m_checkForUpdates;
    bool m_quitting = false;
};

// AppWindows: the program's three windows. The main window ("main") holds the session's root
// view and carries the menus; the call window ("call") hosts the call screen; the settings
// window hosts the settings content. Each is made when opened and destroyed when closed.
#pragma once

#include <QMainWindow>
#include <QWidget>
#include <functional>

class AppModel;

// Builds a window's content under `parent`.
using ContentFactory = std::function<QWidget *(QWidget *parent)>;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize {1180, 760};

    // `content` fills the window; the menus go on its menu bar.
    MainWindow(const ContentFactory &content, QWidget *parent = nullptr);

protected:
    // Screens holding unsaved work save it first, or keep the window open when the user stays.
    void closeEvent(QCloseEvent *event) override;
};

// The main window, if one is open: the first shown top-level window named "main…".
QWidget *findMainWindow();
// Brings the main window to the front when there is one; false when there is none.
bool raiseMainWindow();

// Sets whether a window floats above other windows, keeping it shown when it was; nothing
// without a window.
void setStaysOnTop(QWidget *window, bool onTop);

// The call window's content: the call screen while a chat store and a call store exist and a
// screen is installed, else "No call".
class CallWindowHost : public QWidget {
    Q_OBJECT

public:
    CallWindowHost(AppModel *model, ContentFactory screen, QWidget *parent = nullptr);

private:
    void rebuild();

    AppModel *m_model;
    ContentFactory m_screen;
    QWidget *m_content = nullptr;
};

class CallWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize defaultSize {980, 660};

    CallWindow(AppModel *model, ContentFactory screen, QWidget *parent = nullptr);
};

// The settings window: a host for the settings content, empty until one is installed.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(const ContentFactory &content, QWidget *parent = nullptr);
};

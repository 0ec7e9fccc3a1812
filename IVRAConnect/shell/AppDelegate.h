// AppDelegate: what the program does when launching has finished, when it is asked to quit, when
// its last window closes and when it is opened again while running. It keeps no state of its
// own beyond the moment of a start in the background, and reads the model afresh each time.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class AppModel;
class CallStore;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    enum class QuitReply { now, later, cancel };
    // How long quitting waits for saves under way.
    static constexpr std::chrono::milliseconds savingTimeout {10000};

    // `model` defaults to AppModel::shared().
    explicit AppDelegate(AppModel *model = nullptr, QObject *parent = nullptr);

    // Applies the appearance, starts the update checks and, when the user chose so, closes the
    // main window one turn later.
    void launched();
    // What starts the periodic update checks; none: there are none.
    void setStartUpdates(std::function<void()> start) { m_startUpdates = std::move(start); }
    // The user or the desktop asked the program to quit. Cancel when a screen holds work the user
    // chooses to stay for. Now when no call is open, nobody controls this computer and no save is
    // under way; otherwise later: remote control ends, the call is left, the saves end (or time
    // out), and then `quit` runs.
    QuitReply quitRequested(std::function<void()> quit);
    // Whether closing the last window quits the program.
    bool quitsWhenLastWindowCloses() const;
    // The program was opened again while running: brings the main window forward when no window
    // is visible.
    void reopened(bool hasVisibleWindows);

private:
    static QCoro::Task<> finishThenQuit(std::shared_ptr<CallStore> calls, std::function<void()> quit);
    AppModel *model() const;

    AppModel *m_model;
    std::function<void()> m_startUpdates;
    // Set while the launch work closes the main window, which is no user closing the last window.
    bool m_closingForBackground = false;
};

// AppDelegate: launch work, the quit rule, the last-window rule and reopening.
#include "shell/AppDelegate.h"

#include <QTimer>
#include <QWidget>

#include "service/Config.h"
#include "service/PendingWork.h"
#include "shell/AppWindows.h"
#include "shell/AppModel.h"
#include "shell/AppearanceObserver.h"
#include "shell/FirstPaint.h"
#include "session/AppSettings.h"
#include "viewkit/LeaveGuard.h"

AppDelegate::AppDelegate(AppModel *model, QObject *parent) : QObject(parent), m_model(model) { }

AppModel *AppDelegate::model() const
{
    return m_model ? m_model : AppModel::shared();
}

void AppDelegate::launched()
{
    if (Config::isTesting())
        return;
    AppModel *app = model();
    new AppearanceObserver(app->settings(), this);
    // The first check goes out once the main view is on the screen.
    if (m_startUpdates)
        FirstPaint::after(this, m_startUpdates);
    if (app->settings()->startInBackground()) {
        QTimer::singleShot(0, this, [this] {
            m_closingForBackground = true;
            if (QWidget *window = findMainWindow())
                window->close();
            m_closingForBackground = false;
            // No picture is coming: what waits for the first one goes now.
            FirstPaint::painted();
        });
    }
}

AppDelegate::QuitReply AppDelegate::quitRequested(std::function<void()> quit)
{
    // Screens that hold unsaved work save it now, or keep the program when the user stays.
    if (!LeaveGuard::confirm())
        return QuitReply::cancel;
    std::shared_ptr<CallStore> calls = model()->stores()->sharedCalls();
    if (calls && !calls->hasView() && !calls->controlledBy())
        calls.reset();
    if (!calls && PendingWork::shared().count() == 0)
        return QuitReply::now;
    finishThenQuit(std::move(calls), std::move(quit));
    return QuitReply::later;
}

QCoro::Task<> AppDelegate::finishThenQuit(std::shared_ptr<CallStore> calls, std::function<void()> quit)
{
    // Remote control ends before anything else; the program ends only once the call is left.
    if (calls) {
        calls->endControl();
        co_await calls->leave();
    }
    co_await PendingWork::settled(savingTimeout);
    if (quit)
        quit();
}

bool AppDelegate::quitsWhenLastWindowCloses() const
{
    // Closing the window for a start in the background never ends the program.
    if (m_closingForBackground)
        return false;
    return !model()->settings()->keepRunningWhenClosed();
}

void AppDelegate::reopened(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        model()->windows()->showMainWindow();
}

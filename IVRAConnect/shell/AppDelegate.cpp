// AppDelegate: launch work, the quit rule, the last-window rule and reopening.
#include "shell/AppDelegate.h"

#include <QTimer>
#include <QWidget>

#include "service/Config.h"
#include "shell/AppWindows.h"
#include "shell/AppModel.h"
#include "shell/AppearanceObserver.h"
#include "session/AppSettings.h"

AppDelegate::AppDelegate(AppModel *model, QObject *parent) : QObject(parent), m_model(model) { }

AppModel *AppDelegate::model() const
{
    return m_model ? m_model : AppModel::shared();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (Config::isTesting())
        return;
    AppModel *app = model();
    new AppearanceObserver(app->settings(), this);
    if (m_startUpdates)
        m_startUpdates();
    if (app->settings()->startInBackground()) {
        QTimer::singleShot(0, this, [this] {
            m_closingForBackground = true;
            if (QWidget *window = findMainWindow())
                window->close();
            m_closingForBackground = false;
        });
    }
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate(std::function<void()> terminate)
{
    const std::shared_ptr<CallStoreInterface> calls = model()->calls();
    if (!calls || (!calls->hasView() && !calls->controlledBy()))
        return TerminateReply::now;
    leaveThenTerminate(calls, std::move(terminate));
    return TerminateReply::later;
}

QCoro::Task<> AppDelegate::leaveThenTerminate(std::shared_ptr<CallStoreInterface> calls,
                                              std::function<void()> terminate)
{
    // Remote control ends before anything else; the program ends only once the call is left.
    calls->endControl();
    co_await calls->leave();
    if (terminate)
        terminate();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() const
{
    // Closing the window for a start in the background never ends the program.
    if (m_closingForBackground)
        return false;
    return !model()->settings()->keepRunningWhenClosed();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        model()->showMainWindow();
    return true;
}

/*
 * Turns the state of the call store into window actions: a ringing call goes to the incoming-call
 * panel and the desktop notification, a call view to the call window. followCalls binds both
 * subscriptions again whenever the session's store changes, and each remembers its last value so
 * that repeats cause nothing. Notification answers and scheduled joins go the other way, into the
 * store. Apart from the fallback alert box, windows are reached through installed callbacks, each
 * tested first because it may be unset.
 */
#include "shell/WindowController.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "service/APIError.h"
#include "session/AppSettings.h"
#include "shell/SessionStores.h"

WindowController::WindowController(SessionStores *stores, AppSettings *settings,
                                   std::shared_ptr<SystemNotifications> notifications, QObject *parent)
    : QObject(parent), m_stores(stores), m_settings(settings), m_notifications(std::move(notifications))
{
    connect(stores, &SessionStores::callsChanged, this, &WindowController::followCalls);
    followCalls();
}

void WindowController::followCalls()
{
    // The old connections go first: their lambdas hold a plain pointer to the previous store,
    // which must not drive the panel beside the new one.
    for (const QMetaObject::Connection &connection : std::exchange(m_callBag, {}))
        disconnect(connection);
    // Emptying the outer optional makes the new store's first value count as a change even when it
    // is none, so a panel left from the previous session is hidden at once.
    m_lastRinging.reset();
    m_lastViewCallId.reset();
    CallStore *store = m_stores->calls();
    if (!store) {
        // A call notice of a session that is gone can no longer be answered.
        if (hideIncomingCall)
            hideIncomingCall();
        withdrawCallNotification();
        return;
    }
    // Both subscriptions hand on each value that differs from the one before, the first at once.
    const auto ringingNow = [this, store] {
        const std::optional<CallStore::Ringing> ringing = store->ringing();
        if (m_lastRinging && *m_lastRinging == ringing)
            return;
        m_lastRinging = ringing;
        ringingChanged(ringing);
    };
    const auto viewNow = [this, store] {
        const std::optional<QString> id = store->viewCallId();
        if (m_lastViewCallId && *m_lastViewCallId == id)
            return;
        m_lastViewCallId = id;
        callViewChanged(id);
    };
    // Each value is handed on once by hand, so a call that already rings when the store appears is
    // shown without waiting for a signal.
    ringingNow();
    m_callBag << connect(store, &CallStore::ringingChanged, this, ringingNow);
    viewNow();
    m_callBag << connect(store, &CallStore::viewChanged, this, viewNow);
}

void WindowController::ringingChanged(const std::optional<CallStore::Ringing> &ringing)
{
    if (ringing) {
        if (showIncomingCall)
            showIncomingCall(*ringing);
        // The panel does not depend on this test; only the notification needs the program to be
        // inactive and the setting to be on.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive && m_settings->callNotifications())
            postCallNotification(*ringing);
        return;
    }
    if (hideIncomingCall)
        hideIncomingCall();
    withdrawCallNotification();
}

void WindowController::callViewChanged(const std::optional<QString> &callId)
{
    if (callId) {
        // Opening waits for the event loop, outside the store's signal; with this as context, the
        // timer does nothing once the controller is destroyed.
        QTimer::singleShot(0, this, [this] { showCallWindow(); });
        return;
    }
    // Read when it runs: a call view that came back meanwhile keeps the window.
    QTimer::singleShot(callWindowCloseDelay, this, [this] {
        // If a new view opens 800 ms after the old one went, the timer still fires at 1500 ms,
        // finds the view and leaves the window open.
        if (m_stores->calls() && m_stores->calls()->hasView())
            return;
        if (closeCallWindow)
            closeCallWindow();
    });
}

void WindowController::showMainWindow()
{
    if (openMainWindow)
        openMainWindow();
}

void WindowController::showCallWindow()
{
    if (openCallWindow)
        openCallWindow();
}

void WindowController::postCallNotification(const CallStore::Ringing &ringing)
{
    if (!m_notifications)
        return;
    Q_EMIT alertRequested();
    m_attention = true;
    NotificationRequest request;
    // withdrawCallNotification removes by this same fixed text, so the two must match; a newer
    // ringing call replaces the older notice.
    request.identifier = QStringLiteral("call");
    // A group call from Ann in Design reads "Ann in Design"; any other call shows the caller
    // alone.
    request.title = ringing.group ? ringing.caller + QStringLiteral(" in ") + ringing.title : ringing.caller;
    request.body = ringing.call.kind == QLatin1StringView("video") ? QStringLiteral("Incoming video call")
                                                                   : QStringLiteral("Incoming voice call");
    request.category = QStringLiteral("call");
    request.callId = ringing.call.id;
    request.sound = m_settings->notificationSounds();
    m_notifications->add(request, false);
}

void WindowController::withdrawCallNotification()
{
    m_attention = false;
    if (m_notifications)
        m_notifications->remove(QStringLiteral("call"));
}

void WindowController::callNotificationResponded(const QString &callId, const QString &action)
{
    // The shared pointer travels on into the decline coroutine and keeps the store alive until
    // that ends, even if the session goes first.
    const std::shared_ptr<CallStore> calls = m_stores->sharedCalls();
    if (calls && action == QLatin1StringView("decline")) {
        declineCall(calls, callId);
        return;
    }
    if (calls && action == QLatin1StringView("answer")) {
        // Only the call that rings now is answered; an older notice opens the program.
        const std::optional<CallStore::Ringing> ringing = calls->ringing();
        if (ringing && ringing->call.id == callId) {
            showCallWindow();
            calls->join(ringing->call, ringing->title, ringing->call.kind == QLatin1StringView("video"));
            return;
        }
    }
    // Reached by a plain click, an unknown action, an answer to a call that no longer rings, or
    // when there is no call store.
    showMainWindow();
}

QCoro::Task<> WindowController::declineCall(std::shared_ptr<CallStore> calls, QString callId)
{
    try {
        co_await calls->decline(std::move(callId));
    } catch (const std::exception &error) {
        qWarning("declining the call failed: %s", error.what());
    }
}

void WindowController::joinScheduledCall(const QString &conversationId, const QString &title)
{
    const std::shared_ptr<CallStore> calls = m_stores->sharedCalls();
    if (!calls)
        return;
    if (calls->hasView()) {
        showCallWindow();
        return;
    }
    joinScheduled(this, calls, conversationId, title);
}

// Static, with its arguments taken by value, because it may outlive the controller: the store is
// held by shared pointer, the controller by a QPointer that is tested again after waiting.
QCoro::Task<> WindowController::joinScheduled(QPointer<WindowController> controller, std::shared_ptr<CallStore> calls,
                                              QString conversationId, QString title)
{
    std::optional<QString> failure;
    try {
        const std::optional<Call> running = co_await calls->running(conversationId);
        if (!controller)
            co_return;
        // The call view that joining or starting opens brings the call window with it.
        if (running) {
            calls->update(*running);
            calls->join(*running, title, true);
            co_return;
        }
        co_await calls->start(conversationId, title, QStringLiteral("video"));
        co_return;
    } catch (const APIError &error) {
        failure = error.message;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (controller && failure)
        controller->alert(QStringLiteral("Couldn't join the call"), *failure);
}

void WindowController::alert(const QString &text, const QString &informative)
{
    if (showAlert) {
        showAlert(text, informative);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, text, text, QMessageBox::Ok);
    box->setInformativeText(informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and the box deletes itself when closed because nothing else keeps
    // it.
    box->open();
}

// WindowController: what the program's windows do for the model: bring the main window forward,
// open and close the call window as the call view comes and goes, show the incoming-call panel
// and the call notification while a call rings, ask for the user's attention, and show alerts.
// The application installs how windows open; it alone touches them.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "calls/CallStore.h"
#include "shell/SystemNotifications.h"

class AppSettings;
class APIClient;
class SessionStores;

class WindowController : public QObject {
    Q_OBJECT

public:
    // `notifications` may be none (a test host).
    WindowController(SessionStores *stores, AppSettings *settings, std::shared_ptr<SystemNotifications> notifications,
                     QObject *parent = nullptr);

    // Installed by the application, which alone touches windows: bring the main window forward
    // (opening it when there is none) and open the call window.
    std::function<void()> openMainWindow;
    std::function<void()> openCallWindow;
    // Installed by the application: closes the call window when one is open.
    std::function<void()> closeCallWindow;
    // Installed by the call screens: show the incoming-call panel for a ringing call, and hide it.
    std::function<void(const CallStore::Ringing &)> showIncomingCall;
    std::function<void()> hideIncomingCall;
    // Shows a warning with its message and informative text; a non-blocking message box when unset.
    std::function<void(const QString &text, const QString &informative)> showAlert;

    // Brings the main window to the front, opening it when there is none.
    void showMainWindow();
    // Brings the call window to the front, opening it when there is none.
    void showCallWindow();
    // Joins the call running in a conversation, or starts a video call there.
    void joinScheduledCall(const QString &conversationId, const QString &title);
    // How long the call window stays after its call view went away.
    static constexpr int callWindowCloseDelay = 1500;  // ms

    // The call notification of a ringing call, and its withdrawal; the call store's ringing
    // decides when.
    void postCallNotification(const CallStore::Ringing &ringing);
    void withdrawCallNotification();
    bool attentionRequested() const { return m_attention; }
    // What the user did with a call notification: answer, decline, or open the program.
    void callNotificationResponded(const QString &callId, const QString &action);
    // Shows a warning, through showAlert when installed.
    void alert(const QString &text, const QString &informative);

Q_SIGNALS:
    // A call rings while the program may be behind other windows: the application asks the
    // desktop for the user's attention.
    void alertRequested();

private:
    void followCalls();
    void ringingChanged(const std::optional<CallStore::Ringing> &ringing);
    void callViewChanged(const std::optional<QString> &callId);
    static QCoro::Task<> declineCall(std::shared_ptr<CallStore> calls, QString callId);
    static QCoro::Task<> joinScheduled(QPointer<WindowController> controller, std::shared_ptr<CallStore> calls,
                                       QString conversationId, QString title);

    SessionStores *m_stores;
    AppSettings *m_settings;
    std::shared_ptr<SystemNotifications> m_notifications;
    bool m_attention = false;
    // The subscriptions to the current call store, with the last value each handed on.
    QList<QMetaObject::Connection> m_callBag;
    // (The outer optional is empty until the first value was handed on.)
    std::optional<std::optional<CallStore::Ringing>> m_lastRinging;
    std::optional<std::optional<QString>> m_lastViewCallId;
};

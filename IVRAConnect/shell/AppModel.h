// AppModel: the one application model. It owns the settings and the session, follows the session
// into the chat and call stores of the signed-in user and organization, and holds where the main
// window is, with Back and Forward, and the router of in-app links.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "session/SessionConnection.h"
#include "session/SessionStore.h"
#include "shell/Navigation.h"
#include "chat/ChatNavigation.h"
#include "chat/ChatStoreInterface.h"
#include "calls/CallStoreInterface.h"
#include "shell/SystemNotifications.h"

class APIClient;
class AppSettings;
class HTTPTransport;
class ImageCache;
class KeychainStore;
class QSettings;
class QWidget;

class AppModel : public QObject {
    Q_OBJECT

public:
    // Which new-conversation sheet the main window shows.
    using NewChatMode = ChatNavigation::NewChatMode;

    // A one-shot request to show a calendar event; the calendar screen takes it and sets it back
    // to none.
    struct CalendarLink {
        QString eventId;
        std::optional<QDateTime> at;

        friend bool operator==(const CalendarLink &, const CalendarLink &) = default;
    };

    // What the model is built over. Empty members take the system's: the standard settings
    // store, an HTTP transport on the network, the desktop's keychain.
    struct Environment {
        QSettings *defaults = nullptr;
        std::shared_ptr<HTTPTransport> transport;
        std::shared_ptr<KeychainStore> keychain;
        // The desktop's notifications and launcher badge (none while a test host runs).
        std::shared_ptr<SystemNotifications> notifications;
        // The cache of remote images and avatars; the shared one when none.
        ImageCache *images = nullptr;
        // Makes the realtime connection of a session in an organization; the network's when none.
        std::function<std::unique_ptr<SessionConnection>(APIClient &api, const QString &organizationId)> connect;
    };

    explicit AppModel(Environment environment, QObject *parent = nullptr);
    ~AppModel() override;

    // The one instance, made on first use over the system's environment.
    static AppModel *shared();

    AppSettings *settings() const { return m_settings.get(); }
    ImageCache *images() const { return m_images; }
    SessionStore *session() const { return m_session.get(); }
    // Present while a user is signed in to an organization and the chat and call libraries
    // have installed their factories.
    const std::shared_ptr<ChatStoreInterface> &chat() const { return m_chat; }
    const std::shared_ptr<CallStoreInterface> &calls() const { return m_calls; }

    // Installed by the program before the session can become ready.
    void setChatStoreFactory(ChatStoreFactory factory) { m_chatFactory = std::move(factory); }
    void setCallStoreFactory(CallStoreFactory factory) { m_callFactory = std::move(factory); }
    // Whether a ready session gets its stores: both factories are installed.
    bool makesStores() const { return m_chatFactory && m_callFactory; }

    // Navigation.
    Place place() const { return m_place; }
    QList<Place> backStack() const { return m_backStack; }
    QList<Place> forwardStack() const { return m_forwardStack; }
    void go(const Place &place);
    void back();
    void forward();
    // Asked before go, back and forward move to another place; the move is dropped on false.
    void setLeaveCheck(std::function<bool(const Place &to)> check) { m_leaveCheck = std::move(check); }
    // The conversation to return to when the chat section is chosen.
    std::optional<QString> lastConversation() const;
    void open(Section section);

    // View state that the main window and the menus write.
    bool showChatList() const { return m_showChatList; }
    void setShowChatList(bool show);
    int searchFocus() const { return m_searchFocus; }
    void focusSearch();
    bool showShortcuts() const { return m_showShortcuts; }
    void setShowShortcuts(bool show);
    std::optional<NewChatMode> newChat() const { return m_newChat; }
    void setNewChat(std::optional<NewChatMode> mode);
    std::optional<CalendarLink> calendarLink() const { return m_calendarLink; }
    void setCalendarLink(const std::optional<CalendarLink> &link);

    // Follows an in-app link ("/messages/<id>", "/suite/calendar?event=…&at=…"); any other link
    // opens in the browser.
    void follow(const QString &link);
    // Follows only the in-app links; false, and nothing happens, for any other link.
    bool followInApp(const QString &link);
    // Opens the direct conversation with a person; nothing while signed out. Throws the
    // request's error.
    QCoro::Task<> openDirect(QString userId);
    // Opens a URL in the user's browser: http, https and mailto only, anything else is ignored.
    void openInBrowser(const QUrl &url);
    // Replaces how a URL reaches the browser (tests).
    void setBrowserOpener(std::function<void(const QUrl &)> opener) { m_browserOpener = std::move(opener); }

    // Brings the main window to the front, opening it when there is none.
    void showMainWindow();
    // Installed by the application, which alone touches windows: bring the main window forward
    // (opening it when there is none) and open the call window.
    std::function<void()> openMainWindow;
    std::function<void()> openCallWindow;
    // Installed by the application: closes the call window when one is open.
    std::function<void()> closeCallWindow;
    // Installed by the call screens: show the incoming-call panel for a ringing call, and hide it.
    std::function<void(const CallStoreInterface::Ringing &)> showIncomingCall;
    std::function<void()> hideIncomingCall;
    // Shows a warning with its message and informative text; a non-blocking message box when unset.
    std::function<void(const QString &text, const QString &informative)> showAlert;

    // Brings the call window to the front, opening it when there is none.
    void showCallWindow();
    // Joins the call running in a conversation, or starts a video call there.
    void joinScheduledCall(const QString &conversationId, const QString &title);
    // How long the call window stays after its call view went away.
    static constexpr int callWindowCloseDelay = 1500;  // ms

    // The chat store's unread total may have changed.
    void updateBadge();
    // The badge on the tray and launcher icons: none, the total, or "99+".
    std::optional<QString> badgeLabel() const { return m_badge; }
    static std::optional<QString> badgeLabel(qint64 total, bool shown);

    // The call notification of a ringing call, and its withdrawal; the call store's
    // coordination decides when.
    void postCallNotification(const CallStoreInterface::Ringing &ringing);
    void withdrawCallNotification();
    bool attentionRequested() const { return m_attention; }
    // What the user did with one of the program's notifications.
    void notificationResponded(const NotificationResponse &response);
    // The program became active (the chat store may mark the conversation on screen read) or
    // inactive.
    void activeChanged(bool active);

Q_SIGNALS:
    // A call rings while the program may be behind other windows: the application asks the
    // desktop for the user's attention.
    void alertRequested();
    void chatChanged();
    void callsChanged();
    void placeChanged(const Place &place);
    void backStackChanged();
    void forwardStackChanged();
    void showChatListChanged(bool show);
    void searchFocusChanged(int counter);
    void showShortcutsChanged(bool show);
    void newChatChanged();
    void calendarLinkChanged();
    void unreadChanged();
    // The chat store's bell count or own status changed.
    void bellCountChanged();
    void myStatusChanged();
    void badgeChanged(const std::optional<QString> &label);

private:
    struct Owner {
        QString userId;
        QString organizationId;
        friend bool operator==(const Owner &, const Owner &) = default;
    };

    void subscribe();
    void sessionStateChanged();
    void sessionUserChanged();
    void sessionChanged(const SessionStore::Phase &phase);
    void endChat();
    void startCalls(const User &user);
    void requestNotificationPermission();
    void post(const ChatNotice &notice);
    static QCoro::Task<> declineCall(std::shared_ptr<CallStoreInterface> calls, QString callId);
    void ringingChanged(const std::optional<CallStoreInterface::Ringing> &ringing);
    void callViewChanged(const std::optional<QString> &callId);
    void alert(const QString &text, const QString &informative);
    static QCoro::Task<> joinScheduled(QPointer<AppModel> model, std::shared_ptr<CallStoreInterface> calls,
                                       QString conversationId, QString title);
    void setPlace(const Place &place);
    static QCoro::Task<> restoreSession(QPointer<AppModel> model);
    static QCoro::Task<> loadCallConfig(std::shared_ptr<CallStoreInterface> calls);
    static QCoro::Task<> finishCalls(std::shared_ptr<CallStoreInterface> calls);

    std::unique_ptr<QSettings> m_ownDefaults;
    std::unique_ptr<AppSettings> m_settings;
    std::shared_ptr<APIClient> m_api;
    std::unique_ptr<AccountVault> m_vault;
    std::unique_ptr<SessionStore> m_session;
    std::function<std::unique_ptr<SessionConnection>(APIClient &, const QString &)> m_connect;
    std::unique_ptr<SessionConnection> m_connection;
    std::shared_ptr<ChatStoreInterface> m_chat;
    std::shared_ptr<CallStoreInterface> m_calls;
    Place m_place;
    std::function<bool(const Place &)> m_leaveCheck;
    QList<Place> m_backStack;
    QList<Place> m_forwardStack;
    bool m_showChatList = true;
    int m_searchFocus = 0;
    bool m_showShortcuts = false;
    std::optional<NewChatMode> m_newChat;
    std::optional<CalendarLink> m_calendarLink;
    std::optional<Owner> m_chatOwner;
    // The last (phase, organization id) pair handed on, so that repeats are dropped.
    std::optional<std::pair<SessionStore::Phase, std::optional<QString>>> m_lastSessionState;
    ChatStoreFactory m_chatFactory;
    CallStoreFactory m_callFactory;
    std::function<void(const QUrl &)> m_browserOpener;
    std::shared_ptr<SystemNotifications> m_notifications;
    ImageCache *m_images = nullptr;
    std::optional<QString> m_badge;
    bool m_attention = false;
    // The subscriptions to the current call store, with the last value each handed on.
    QList<QMetaObject::Connection> m_callBag;
    // (The outer optional is empty until the first value was handed on.)
    std::optional<std::optional<CallStoreInterface::Ringing>> m_lastRinging;
    std::optional<std::optional<QString>> m_lastViewCallId;
};

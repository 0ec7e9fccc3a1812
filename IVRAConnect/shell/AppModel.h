// AppModel: the root of the application's model. It owns the settings and the session, and over
// them the navigation, the session's stores and the window controller; of its own it keeps the
// notifications of unseen chat activity, the unread badge, and what a response to a
// notification does.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "session/SessionStore.h"
#include "shell/AppNavigation.h"
#include "shell/SessionStores.h"
#include "shell/SystemNotifications.h"
#include "shell/WindowController.h"

class APIClient;
class AppSettings;
class HTTPTransport;
class ImageCache;
class KeychainStore;
class QSettings;

class AppModel : public QObject {
    Q_OBJECT

public:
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
        // The session's realtime connection and chat store; the real ones when none.
        SessionStores::ConnectionFactory connect;
        SessionStores::ChatStoreFactory chat;
    };

    explicit AppModel(Environment environment, QObject *parent = nullptr);
    ~AppModel() override;

    // The one instance, made on first use over the system's environment.
    static AppModel *shared();

    AppSettings *settings() const { return m_settings.get(); }
    ImageCache *images() const { return m_images; }
    SessionStore *session() const { return m_session.get(); }
    AppNavigation *navigation() const { return m_navigation; }
    SessionStores *stores() const { return m_stores; }
    WindowController *windows() const { return m_windows; }
    // The session's stores, while a user is signed in to an organization and the call library
    // has installed its factory.
    ChatStore *chat() const { return m_stores->chat(); }
    CallStore *calls() const { return m_stores->calls(); }

    // Installed by the program before the session can become ready.
    void setCallStoreFactory(SessionStores::CallStoreFactory factory) { m_stores->setCallStoreFactory(std::move(factory)); }
    // Whether a ready session gets its stores.
    bool makesStores() const { return m_stores->makesStores(); }

    // Opens the direct conversation with a person; nothing while signed out. Throws the
    // request's error.
    QCoro::Task<> openDirect(QString userId);

    // The chat store's unread total may have changed.
    void updateBadge();
    // The badge on the tray and launcher icons: none, the total, or "99+".
    std::optional<QString> badgeLabel() const { return m_badge; }
    static std::optional<QString> badgeLabel(qint64 total, bool shown);
    // What the user did with one of the program's notifications.
    void notificationResponded(const NotificationResponse &response);
    // The program became active (the chat store may mark the conversation on screen read) or
    // inactive.
    void activeChanged(bool active);

Q_SIGNALS:
    void chatChanged();
    void callsChanged();
    void unreadChanged();
    // The chat store's bell count or own status changed.
    void bellCountChanged();
    void myStatusChanged();
    void badgeChanged(const std::optional<QString> &label);

private:
    void subscribe();
    void followChat();
    void storesMade();
    void storesEnded();
    void requestNotificationPermission();
    void post(const ChatNotice &notice);
    static QCoro::Task<> restoreSession(QPointer<AppModel> model);

    std::unique_ptr<QSettings> m_ownDefaults;
    std::unique_ptr<AppSettings> m_settings;
    std::shared_ptr<APIClient> m_api;
    std::unique_ptr<AccountVault> m_vault;
    std::unique_ptr<SessionStore> m_session;
    std::shared_ptr<SystemNotifications> m_notifications;
    ImageCache *m_images = nullptr;
    // Children, made in this order and gone before the session.
    AppNavigation *m_navigation = nullptr;
    SessionStores *m_stores = nullptr;
    WindowController *m_windows = nullptr;
    QList<QMetaObject::Connection> m_chatBag;
    std::optional<QString> m_badge;
};

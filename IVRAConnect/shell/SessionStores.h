// SessionStores: the stores of the signed-in session. When the session becomes ready for a user
// and an organization, it makes their realtime connection and the chat and call stores over it;
// it ends them on sign-out, when another account becomes active, and on a change of organization.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "calls/CallStore.h"
#include "chat/ChatStore.h"
#include "session/SessionConnection.h"
#include "session/SessionStore.h"

class AppSettings;

// What a new call store is made with, besides the session's connection; the factory builds its
// tones, control host and media (the media taking the preferred devices from `settings` at the
// moment each call starts).
struct CallStoreSetup {
    QString me;
    AppSettings *settings = nullptr;
    double heartbeatInterval = 0;
    double ringTimeout = 0;
};

class SessionStores : public QObject {
    Q_OBJECT

public:
    // Makes the connection of a session in an organization over the session's API client, which
    // outlives it; never none (without a realtime link it works over REST alone).
    using ConnectionFactory =
        std::function<std::unique_ptr<SessionConnection>(APIClient &api, const QString &organizationId)>;
    // Makes the chat store of a user in an organization over the session's connection; it starts
    // nothing yet.
    using ChatStoreFactory = std::function<std::unique_ptr<ChatStore>(SessionConnection &connection, const User &me,
                                                                      const QString &organizationId)>;
    using CallStoreFactory =
        std::function<std::shared_ptr<CallStore>(SessionConnection &connection, const CallStoreSetup &setup)>;

    // Empty factories: the connection over the network and the plain chat store; no call store
    // until one is installed.
    SessionStores(SessionStore *session, AppSettings *settings, ConnectionFactory connect = {},
                  ChatStoreFactory chat = {}, QObject *parent = nullptr);
    // Ends the stores and the connection, leaving nothing running.
    ~SessionStores() override;

    // Follows the session from now on.
    void follow();
    void setChatStoreFactory(ChatStoreFactory factory) { m_chatFactory = std::move(factory); }
    void setCallStoreFactory(CallStoreFactory factory) { m_callFactory = std::move(factory); }
    // Whether a ready session gets both stores.
    bool makesStores() const { return m_chatFactory && m_callFactory; }
    // Starts a new connection: `start` now (without one), or later while `context` lives.
    using ConnectionStart = std::function<void(QObject *context, std::function<void()> start)>;
    void setConnectionStart(ConnectionStart start) { m_connectionStart = std::move(start); }

    // Present while a user is signed in to an organization.
    ChatStore *chat() const { return m_chat.get(); }
    CallStore *calls() const { return m_calls.get(); }
    // The call store shared, for whoever must hold it until its call is left.
    std::shared_ptr<CallStore> sharedCalls() const { return m_calls; }
    SessionConnection *connection() const { return m_connection.get(); }

    static constexpr double heartbeatInterval = 15.0;  // seconds
    static constexpr double ringTimeout = 45.0;        // seconds

Q_SIGNALS:
    // Another user or organization became current: its stores are made and started, if any.
    void ownerChanged();
    void chatChanged();
    void callsChanged();
    // The stores of a user and organization ended.
    void ended();

private:
    struct Owner {
        QString userId;
        QString organizationId;
        friend bool operator==(const Owner &, const Owner &) = default;
    };

    void sessionStateChanged();
    void sessionUserChanged();
    void make(const User &user, const QString &organizationId);
    void end();
    static QCoro::Task<> finishCalls(std::shared_ptr<CallStore> calls);
    static QCoro::Task<> loadCallConfig(std::shared_ptr<CallStore> calls);

    SessionStore *m_session;
    AppSettings *m_settings;
    ConnectionFactory m_connect;
    ChatStoreFactory m_chatFactory;
    CallStoreFactory m_callFactory;
    ConnectionStart m_connectionStart;
    std::unique_ptr<SessionConnection> m_connection;
    std::unique_ptr<ChatStore> m_chat;
    std::shared_ptr<CallStore> m_calls;
    std::optional<Owner> m_owner;
    // The last (phase, organization id) pair handed on, so that repeats are dropped.
    std::optional<std::pair<SessionStore::Phase, std::optional<QString>>> m_lastState;
};

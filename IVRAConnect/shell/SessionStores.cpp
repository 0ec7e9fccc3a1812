#include "shell/SessionStores.h"

#include <QLoggingCategory>

#include "service/Config.h"
#include "session/RealtimeSessionConnection.h"

SessionStores::SessionStores(SessionStore *session, AppSettings *settings, ConnectionFactory connect,
                             ChatStoreFactory chat, QObject *parent)
    : QObject(parent), m_session(session), m_settings(settings), m_connect(std::move(connect)),
      m_chatFactory(std::move(chat))
{
    if (!m_connect)
        m_connect = [](APIClient &api, const QString &organizationId) -> std::unique_ptr<SessionConnection> {
            return std::make_unique<RealtimeSessionConnection>(api, Config::realtimeURL(), organizationId);
        };
    if (!m_chatFactory)
        m_chatFactory = [](SessionConnection &connection, const User &me, const QString &organizationId) {
            return std::make_unique<ChatStore>(connection, me, organizationId);
        };
}

SessionStores::~SessionStores()
{
    // Nothing is left running: the stores go before the session and the client they use.
    m_calls.reset();
    if (m_chat)
        m_chat->stop();
    m_chat.reset();
    if (m_connection)
        m_connection->stop();
    m_connection.reset();
}

void SessionStores::follow()
{
    connect(m_session, &SessionStore::phaseChanged, this, &SessionStores::sessionStateChanged);
    connect(m_session, &SessionStore::contextChanged, this, &SessionStores::sessionStateChanged);
    connect(m_session, &SessionStore::userChanged, this, &SessionStores::sessionUserChanged);
    sessionStateChanged();
}

void SessionStores::sessionStateChanged()
{
    const SessionStore::Phase phase = m_session->phase();
    std::optional<QString> organizationId;
    if (const std::optional<OrganizationContext> &context = m_session->context())
        organizationId = context->organization.id;
    auto state = std::make_pair(phase, organizationId);
    if (m_lastState == state)
        return;
    m_lastState = std::move(state);

    switch (phase.kind) {
    case SessionStore::Phase::signedOut:
    case SessionStore::Phase::choosingOrganization:
        end();
        return;
    case SessionStore::Phase::ready:
        break;
    case SessionStore::Phase::restoring:
    case SessionStore::Phase::unavailable:
        return;
    }
    const std::optional<User> user = m_session->user();
    if (!user || !organizationId)
        return;
    if (m_owner == Owner {user->id, *organizationId})
        return;
    end();
    make(*user, *organizationId);
}

void SessionStores::sessionUserChanged()
{
    // An activation of another account has begun: the old account's stores must not go on
    // under the tokens the client now holds.
    const std::optional<User> &user = m_session->user();
    if (m_owner && (!user || user->id != m_owner->userId))
        end();
}

void SessionStores::make(const User &user, const QString &organizationId)
{
    m_owner = Owner {user.id, organizationId};
    if (m_chatFactory && m_callFactory) {
        m_connection = m_connect(*m_session->api(), organizationId);
        if (m_connection) {
            m_chat = m_chatFactory(*m_connection, user, organizationId);
            m_calls = m_callFactory(*m_connection, CallStoreSetup {user.id, m_settings, heartbeatInterval, ringTimeout});
        } else {
            qWarning("no session connection was made; the session has no chat and no call store");
        }
    }
    // Announced before they start, so that whoever follows them misses nothing of the start.
    Q_EMIT ownerChanged();
    if (m_chat)
        Q_EMIT chatChanged();
    if (m_calls)
        Q_EMIT callsChanged();
    if (m_chat)
        m_chat->start();
    if (m_calls)
        loadCallConfig(m_calls);
    // Once both stores listen, so that neither misses the first connect.
    if (SessionConnection *connection = m_connection.get()) {
        if (m_connectionStart)
            m_connectionStart(connection, [connection] { connection->start(); });
        else
            connection->start();
    }
}

void SessionStores::end()
{
    if (m_calls) {
        finishCalls(std::exchange(m_calls, nullptr));
        Q_EMIT callsChanged();
    }
    if (const std::unique_ptr<ChatStore> chat = std::exchange(m_chat, nullptr)) {
        chat->stop();
        Q_EMIT chatChanged();
    }
    if (const std::unique_ptr<SessionConnection> connection = std::exchange(m_connection, nullptr))
        connection->stop();
    if (std::exchange(m_owner, std::nullopt))
        Q_EMIT ended();
}

QCoro::Task<> SessionStores::finishCalls(std::shared_ptr<CallStore> calls)
{
    // Holds the store until its call is left, after the stores have let go of it.
    calls->endControl();
    co_await calls->leave();
}

QCoro::Task<> SessionStores::loadCallConfig(std::shared_ptr<CallStore> calls)
{
    try {
        co_await calls->loadConfig();
    } catch (const std::exception &error) {
        qWarning("loading the call configuration failed: %s", error.what());
    }
}

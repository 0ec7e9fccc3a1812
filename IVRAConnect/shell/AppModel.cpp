// AppModel: construction, the subscriptions, and following the session into the chat and call
// stores.
#include "shell/AppModel.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include "service/APIClient.h"
#include "service/Config.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/RealtimeSessionConnection.h"
#include "session/AppSettings.h"
#include "viewkit/ImageCache.h"

AppModel::AppModel(Environment environment, QObject *parent) : QObject(parent)
{
    QSettings *defaults = environment.defaults;
    if (!defaults) {
        m_ownDefaults = std::make_unique<QSettings>();
        defaults = m_ownDefaults.get();
    }
    m_settings = std::make_unique<AppSettings>(defaults);

    std::shared_ptr<HTTPTransport> transport = environment.transport;
    if (!transport)
        transport = std::make_shared<URLSessionTransport>();
    m_api = std::make_shared<APIClient>(Config::apiURL(), std::move(transport));

    std::shared_ptr<KeychainStore> keychain = environment.keychain;
    if (!keychain)
        keychain = std::make_shared<SecretServiceKeychain>();
    m_vault = std::make_unique<AccountVault>(Config::bundleID(), std::move(keychain));

    m_session = std::make_unique<SessionStore>(m_api.get(), m_vault.get());
    m_images = environment.images ? environment.images : ImageCache::shared();
    m_connect = std::move(environment.connect);
    if (!m_connect)
        m_connect = [](APIClient &api, const QString &organizationId) -> std::unique_ptr<SessionConnection> {
            const QUrl url = Config::realtimeURL();
            if (url.isEmpty())
                return nullptr;
            return std::make_unique<RealtimeSessionConnection>(api, url, organizationId);
        };

    // Under a test host the model stops here: no subscriptions, no restore, no notifications.
    if (Config::isTesting())
        return;
    m_notifications = environment.notifications;
    if (!m_notifications)
        m_notifications = std::make_shared<DBusNotifications>();
    connect(m_notifications.get(), &SystemNotifications::responded, this, &AppModel::notificationResponded);
    subscribe();
}

AppModel::~AppModel()
{
    // The stores go before the session and the client they use; nothing is left running.
    m_calls.reset();
    if (m_chat)
        m_chat->stop();
    m_chat.reset();
    if (m_connection)
        m_connection->stop();
    m_connection.reset();
}

AppModel *AppModel::shared()
{
    static AppModel *instance = nullptr;
    if (!instance) {
        // Lives for the whole run of the program.
        instance = new AppModel(Environment());
        APIClient *api = instance->m_api.get();
        ImageCache::shared()->setFetch([api](QString path) { return api->download(api->url(path)); });
        if (QCoreApplication *application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, instance,
                    [] { instance->settings()->defaults()->sync(); });
    }
    return instance;
}

void AppModel::subscribe()
{
    SessionStore *session = m_session.get();
    connect(session, &SessionStore::phaseChanged, this, &AppModel::sessionStateChanged);
    connect(session, &SessionStore::contextChanged, this, &AppModel::sessionStateChanged);
    connect(session, &SessionStore::userChanged, this, &AppModel::sessionUserChanged);
    sessionStateChanged();

    connect(m_settings.get(), &AppSettings::showBadgeChanged, this, &AppModel::updateBadge);
    updateBadge();

    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                activeChanged(true);
            else if (m_chat)
                m_chat->setAppActive(false);
        });

    QTimer::singleShot(0, this, [this] { restoreSession(this); });
}

QCoro::Task<> AppModel::restoreSession(QPointer<AppModel> model)
{
    try {
        co_await model->m_session->restore();
    } catch (const std::exception &error) {
        qWarning("restoring the session failed: %s", error.what());
    }
}

void AppModel::sessionStateChanged()
{
    const SessionStore::Phase phase = m_session->phase();
    std::optional<QString> organizationId;
    if (const std::optional<OrganizationContext> &context = m_session->context())
        organizationId = context->organization.id;
    auto state = std::make_pair(phase, organizationId);
    if (m_lastSessionState == state)
        return;
    m_lastSessionState = std::move(state);
    sessionChanged(phase);
}

void AppModel::sessionUserChanged()
{
    // An activation of another account has begun: the old account's chat must not go on
    // under the tokens the client now holds.
    const std::optional<User> &user = m_session->user();
    if (m_chatOwner && (!user || user->id != m_chatOwner->userId))
        endChat();
}

void AppModel::sessionChanged(const SessionStore::Phase &phase)
{
    switch (phase.kind) {
    case SessionStore::Phase::signedOut:
    case SessionStore::Phase::choosingOrganization:
        endChat();
        return;
    case SessionStore::Phase::ready:
        break;
    case SessionStore::Phase::restoring:
    case SessionStore::Phase::unavailable:
        return;
    }

    const std::optional<User> user = m_session->user();
    const std::optional<OrganizationContext> context = m_session->context();
    if (!user || !context)
        return;
    const Owner owner {user->id, context->organization.id};
    if (m_chatOwner == owner)
        return;

    endChat();
    if (m_chatFactory) {
        m_connection = m_connect(*m_session->api(), owner.organizationId);
        std::shared_ptr<ChatStoreInterface> chat =
            m_chatFactory(*m_session->api(), *user, owner.organizationId, m_connection.get());
        chat->setAppActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
        const QPointer<AppModel> self(this);
        chat->notify = [self](const ChatNotice &notice) {
            if (self)
                self->post(notice);
        };
        chat->unreadChanged = [self](qint64) {
            if (self)
                self->updateBadge();
        };
        chat->onBellCount = [self] {
            if (self)
                Q_EMIT self->bellCountChanged();
        };
        chat->onMyStatus = [self] {
            if (self)
                Q_EMIT self->myStatusChanged();
        };
        m_chat = std::move(chat);
    }
    m_chatOwner = owner;
    if (m_chat)
        Q_EMIT chatChanged();

    // A new user or organization starts from the chat section.
    setPlace(Place {});
    if (!m_backStack.isEmpty()) {
        m_backStack.clear();
        Q_EMIT backStackChanged();
    }
    if (!m_forwardStack.isEmpty()) {
        m_forwardStack.clear();
        Q_EMIT forwardStackChanged();
    }

    if (m_chat) {
        m_chat->start();
        startCalls(*user);
        // Once both stores listen, so that neither misses the first connect.
        if (m_connection)
            m_connection->start();
        requestNotificationPermission();
    }
}

void AppModel::endChat()
{
    if (m_calls) {
        finishCalls(m_calls);
        m_calls.reset();
        for (const QMetaObject::Connection &connection : std::exchange(m_callBag, {}))
            disconnect(connection);
        m_lastRinging.reset();
        m_lastViewCallId.reset();
        if (hideIncomingCall)
            hideIncomingCall();
        Q_EMIT callsChanged();
    }
    const bool hadChat = m_chat != nullptr;
    if (m_chat) {
        m_chat->stop();
        m_chat.reset();
    }
    if (m_connection) {
        m_connection->stop();
        m_connection.reset();
    }
    m_chatOwner.reset();
    // Images were fetched for that user and organization: another must not be shown them.
    m_images->clear();
    if (hadChat)
        Q_EMIT chatChanged();
    // A call notice of a session that is gone can no longer be answered.
    withdrawCallNotification();
    updateBadge();
}

QCoro::Task<> AppModel::finishCalls(std::shared_ptr<CallStoreInterface> calls)
{
    // Holds the store until its call is left, after the model has let go of it.
    calls->endControl();
    co_await calls->leave();
}

void AppModel::startCalls(const User &user)
{
    if (!m_callFactory)
        return;
    std::shared_ptr<CallStoreInterface> calls =
        m_callFactory(CallStoreSetup {m_session->api(), user.id, m_connection.get(), m_settings.get(), 15.0, 45.0});

    m_calls = calls;
    Q_EMIT callsChanged();
    loadCallConfig(calls);

    // Both subscriptions hand on each value that differs from the one before, the first at once.
    CallStoreInterface *store = calls.get();
    const auto ringingNow = [this, store] {
        const std::optional<CallStoreInterface::Ringing> ringing = store->ringing();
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
    m_lastRinging.reset();
    m_lastViewCallId.reset();
    ringingNow();
    m_callBag << connect(store, &CallStoreInterface::ringingChanged, this, ringingNow);
    viewNow();
    m_callBag << connect(store, &CallStoreInterface::viewChanged, this, viewNow);
}

QCoro::Task<> AppModel::loadCallConfig(std::shared_ptr<CallStoreInterface> calls)
{
    try {
        co_await calls->loadConfig();
    } catch (const std::exception &error) {
        qWarning("loading the call configuration failed: %s", error.what());
    }
}


// AppModel: construction, following the session's stores, system notifications of unseen chat
// activity, the unread badge, responses to notifications, and what the chat store learns when
// the program becomes active.
#include "shell/AppModel.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTimer>
#include <QUuid>

#include "service/APIClient.h"
#include "service/Config.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/AppSettings.h"
#include "session/KeychainStore.h"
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
    // Under a test host there are no desktop notifications.
    if (!Config::isTesting()) {
        m_notifications = environment.notifications;
        if (!m_notifications)
            m_notifications = std::make_shared<DBusNotifications>();
    }

    APIClient *api = m_api.get();
    m_navigation = new AppNavigation([api](const QString &path) { return api->url(path); }, this);
    m_stores = new SessionStores(m_session.get(), m_settings.get(), std::move(environment.connect),
                                 std::move(environment.chat), this);
    m_windows = new WindowController(m_stores, m_settings.get(), m_notifications, this);
    connect(m_navigation, &AppNavigation::mainWindowWanted, m_windows, &WindowController::showMainWindow);
    connect(m_stores, &SessionStores::chatChanged, this, &AppModel::followChat);
    connect(m_stores, &SessionStores::callsChanged, this, &AppModel::callsChanged);
    connect(m_stores, &SessionStores::ownerChanged, this, &AppModel::storesMade);
    connect(m_stores, &SessionStores::ended, this, &AppModel::storesEnded);

    // Under a test host the model stops here: no subscriptions, no restore, no notifications.
    if (Config::isTesting())
        return;
    connect(m_notifications.get(), &SystemNotifications::responded, this, &AppModel::notificationResponded);
    subscribe();
}

AppModel::~AppModel()
{
    // The stores go before the session and the client they use; nothing is left running.
    delete std::exchange(m_windows, nullptr);
    delete std::exchange(m_stores, nullptr);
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
    m_stores->follow();

    connect(m_settings.get(), &AppSettings::showBadgeChanged, this, &AppModel::updateBadge);
    updateBadge();

    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                activeChanged(true);
            else if (ChatStore *chat = m_stores->chat())
                chat->setAppActive(false);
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

void AppModel::followChat()
{
    for (const QMetaObject::Connection &connection : std::exchange(m_chatBag, {}))
        disconnect(connection);
    if (ChatStore *chat = m_stores->chat()) {
        chat->setAppActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
        m_chatBag << connect(chat, &ChatStore::noticed, this, &AppModel::post)
                  << connect(chat, &ChatStore::totalUnreadChanged, this, &AppModel::updateBadge)
                  << connect(chat, &ChatStore::bellCountChanged, this, &AppModel::bellCountChanged)
                  << connect(chat, &ChatStore::myStatusChanged, this, &AppModel::myStatusChanged);
    }
    Q_EMIT chatChanged();
}

void AppModel::storesMade()
{
    // A new user or organization starts from the chat section.
    m_navigation->reset();
    if (m_stores->chat())
        requestNotificationPermission();
}

void AppModel::storesEnded()
{
    // Images were fetched for that user and organization: another must not be shown them.
    m_images->clear();
    updateBadge();
}

QCoro::Task<> AppModel::openDirect(QString userId)
{
    const QPointer<ChatStore> chat = m_stores->chat();
    if (!chat)
        co_return;
    const QPointer<AppModel> self(this);
    const Conversation conversation = co_await chat->openDirect(userId);
    if (self)
        self->m_navigation->go(Place {Section::chat, conversation.id});
}

void AppModel::requestNotificationPermission()
{
    if (m_notifications)
        m_notifications->requestAuthorization();
}

void AppModel::post(const ChatNotice &notice)
{
    if (!m_notifications || !m_settings->messageNotifications())
        return;
    NotificationRequest request;
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.title = notice.title;
    request.subtitle = notice.subtitle;
    request.body = notice.body;
    request.thread = notice.conversationId;
    request.conversationId = notice.conversationId;
    request.sound = m_settings->notificationSounds();
    m_notifications->add(request, true);
}

void AppModel::notificationResponded(const NotificationResponse &response)
{
    if (response.callId && m_stores->calls()) {
        m_windows->callNotificationResponded(*response.callId, response.action);
        return;
    }
    m_windows->showMainWindow();
    if (response.conversationId)
        m_navigation->go(Place {Section::chat, response.conversationId});
}

std::optional<QString> AppModel::badgeLabel(qint64 total, bool shown)
{
    if (!shown || total < 1)
        return std::nullopt;
    return total < 100 ? QString::number(total) : QStringLiteral("99+");
}

void AppModel::updateBadge()
{
    const qint64 total = m_stores->chat() ? m_stores->chat()->totalUnread() : 0;
    const std::optional<QString> label = badgeLabel(total, m_settings->showBadge());
    if (label != m_badge) {
        m_badge = label;
        if (m_notifications)
            m_notifications->setBadge(label, total);
        Q_EMIT badgeChanged(label);
    }
    Q_EMIT unreadChanged();
}

void AppModel::activeChanged(bool active)
{
    ChatStore *chat = m_stores->chat();
    if (!chat)
        return;
    chat->setAppActive(active);
    if (!active)
        return;
    const std::optional<QString> viewing = chat->viewing();
    if (!viewing)
        return;
    const QList<Message> list = chat->messages(*viewing);
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (!it->pending) {
            chat->markRead(*viewing, it->seq);
            return;
        }
    }
}

// An application model over a throw-away settings file, an in-memory keychain and a fake
// server that knows two users and their organizations, with recording chat and call stores.
#pragma once

#include <QCoroSignal>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "service/APIClient.h"
#include "service/Config.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "shell/AppModel.h"
#include "viewkit/ImageCache.h"
#include "support/FakeSessionConnection.h"
#include "support/FakeTransport.h"
#include "support/Wait.h"

namespace AppFixture {

// Every store call of every fake store, in order, e.g. "chat.start u1/o1", "calls.leave".
inline QStringList &journal()
{
    static QStringList lines;
    return lines;
}

class FakeChatStore : public ChatStoreInterface {
public:
    FakeChatStore(APIClient &api, QString owner, SessionConnection *connection)
        : m_api(api), owner(std::move(owner)), connection(connection)
    {
    }
    ~FakeChatStore() override { journal() << QStringLiteral("chat.gone ") + owner; }

    void start() override { journal() << QStringLiteral("chat.start ") + owner; }
    void stop() override { journal() << QStringLiteral("chat.stop ") + owner; }
    void setAppActive(bool active) override { appActive = active; }
    std::optional<QString> viewing() const override { return viewed; }
    QList<Message> messages(const QString &conversationId) const override { return lists.value(conversationId); }
    void markRead(const QString &conversationId, qint64 seq) override
    {
        journal() << QStringLiteral("chat.markRead %1 %2").arg(conversationId).arg(seq);
    }
    qint64 totalUnread() const override { return unread; }
    APIClient &api() const override { return m_api; }
    void upsert(const Conversation &conversation) override { upserted << conversation.id; }
    qint64 bellCount() const override { return bell; }
    const std::optional<MyStatus> &myStatus() const override { return status; }
    QCoro::Task<> setStatus(QString choice) override
    {
        journal() << QStringLiteral("chat.setStatus ") + choice;
        co_return;
    }

    APIClient &m_api;
    QString owner;
    SessionConnection *connection;
    bool appActive = false;
    qint64 unread = 0;
    qint64 bell = 0;
    std::optional<MyStatus> status;
    QStringList upserted;
    std::optional<QString> viewed;
    QHash<QString, QList<Message>> lists;
};

class FakeCallStore : public CallStoreInterface {
public:
    explicit FakeCallStore(CallStoreSetup setup) : setup(std::move(setup)) { }
    ~FakeCallStore() override { journal() << QStringLiteral("calls.gone ") + setup.me; }

    QCoro::Task<> loadConfig() override
    {
        journal() << QStringLiteral("calls.loadConfig");
        co_return;
    }
    void update(const Call &call) override { journal() << QStringLiteral("calls.update ") + call.id; }
    std::optional<Ringing> ringing() const override { return rings; }
    std::optional<QString> viewCallId() const override { return viewed; }
    void join(const Call &call, const QString &title, bool camera) override
    {
        journal() << QStringLiteral("calls.join %1 %2 %3").arg(call.id, title, camera ? "camera" : "no camera");
    }
    QCoro::Task<> start(QString conversationId, QString title, QString kind) override
    {
        journal() << QStringLiteral("calls.start %1 %2 %3").arg(conversationId, title, kind);
        if (startFailure)
            throw *startFailure;
        co_return;
    }
    QCoro::Task<> decline(QString callId) override
    {
        journal() << QStringLiteral("calls.decline ") + callId;
        co_return;
    }
    std::optional<QString> controlledBy() const override { return controller; }
    void endControl() override
    {
        journal() << QStringLiteral("calls.endControl");
        controller.reset();
    }
    QCoro::Task<> leave() override
    {
        journal() << QStringLiteral("calls.leave");
        if (leaving) {
            // Held until the test lets the leave request finish.
            co_await qCoro(leaving.get(), &FakeTransport::released);
        }
        journal() << QStringLiteral("calls.left");
        setView(std::nullopt);
    }

    // Changes what the store publishes, as the real one does.
    void setRinging(std::optional<Ringing> value)
    {
        rings = std::move(value);
        Q_EMIT ringingChanged();
    }
    void setView(std::optional<QString> callId)
    {
        viewed = std::move(callId);
        Q_EMIT viewChanged();
    }

    CallStoreSetup setup;
    std::optional<Ringing> rings;
    std::optional<QString> viewed;
    std::optional<QString> controller;
    std::optional<APIError> startFailure;
    std::shared_ptr<FakeTransport> leaving;  // when set, leave() waits for its release()
};

// Records what the model shows instead of reaching the desktop.
class FakeNotifications : public SystemNotifications {
public:
    void requestAuthorization() override { ++authorizations; }
    void add(const NotificationRequest &request, bool reportFailure) override
    {
        added << request;
        reported << reportFailure;
    }
    void remove(const QString &identifier) override { removed << identifier; }
    void setBadge(const std::optional<QString> &label, qint64 count) override { badges << std::pair(label, count); }
    void respond(const NotificationResponse &response) { Q_EMIT responded(response); }

    int authorizations = 0;
    QList<NotificationRequest> added;
    QList<bool> reported;
    QStringList removed;
    QList<std::pair<std::optional<QString>, qint64>> badges;
};

inline QByteArray userJson(const QString &id)
{
    return QStringLiteral(R"({"id":"%1","email":"%1@example.com","name":"User %1"})").arg(id).toUtf8();
}

inline StoredAccount storedAccount(const QString &userId, std::optional<QString> organizationId = std::nullopt)
{
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
    return StoredAccount {User {userId, userId + QStringLiteral("@example.com"), QStringLiteral("User ") + userId,
                                std::nullopt},
                          SessionTokens {QStringLiteral("access-") + userId, later, QStringLiteral("refresh-") + userId,
                                         later.addDays(30)},
                          std::move(organizationId)};
}

// A server in the transport's handler: "/me" answers for the user whose access token is sent,
// "/organizations" lists that user's organizations, "/organizations/current" answers for the
// organization in the header.
class Fixture {
public:
    explicit Fixture(bool testing = false)
    {
        journal().clear();
        Config::Sources sources;
        sources.environment.insert(QStringLiteral("IVRA_API_URL"), QStringLiteral("https://api.test/api/v1"));
        if (testing)
            sources.environment.insert(QStringLiteral("XCTestConfigurationFilePath"), QStringLiteral("/x"));
        Config::setSources(sources);

        defaults = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        transport = std::make_shared<FakeTransport>();
        keychain = std::make_shared<MemoryKeychain>();
        keychain->deferred = false;
        transport->handler = [this](const HTTPRequest &request) { return answer(request); };
    }

    ~Fixture()
    {
        // A reply still on its way finds no fixture to ask.
        transport->handler = {};
        model.reset();
        Config::resetSources();
    }

    // Stores the accounts, the first one active.
    void storeAccounts(const QList<StoredAccount> &accounts)
    {
        VaultState state;
        state.activeUserId = accounts.isEmpty() ? std::nullopt : std::optional<QString>(accounts.first().user.id);
        state.accounts = accounts;
        keychain->setItem(Config::bundleID(), AccountVault::account,
                          MemoryKeychain::Item {AccountVault::label, JSON::encode(state)});
    }

    // Makes the model with factories for the fake stores.
    AppModel *make(bool withStores = true)
    {
        auto connect = [this](APIClient &, const QString &organizationId) -> std::unique_ptr<SessionConnection> {
            auto connection = std::make_unique<FakeSessionConnection>();
            connection->setObjectName(organizationId);
            lastConnection = connection.get();
            return connection;
        };
        model = std::make_unique<AppModel>(
            AppModel::Environment {defaults.get(), transport, keychain, notifications, &images, connect});
        if (withStores) {
            model->setChatStoreFactory([this](APIClient &api, const User &me, const QString &organizationId,
                                              SessionConnection *connection) {
                auto chat =
                    std::make_shared<FakeChatStore>(api, me.id + QLatin1Char('/') + organizationId, connection);
                lastChat = chat;
                return chat;
            });
            model->setCallStoreFactory([this](const CallStoreSetup &setup) {
                journal() << QStringLiteral("calls.made ") + setup.me;
                auto calls = std::make_shared<FakeCallStore>(setup);
                lastCalls = calls;
                return calls;
            });
        }
        return model.get();
    }

    // Runs the event loop until the session's phase is `kind`.
    bool waitForPhase(SessionStore::Phase::Kind kind)
    {
        return QTest::qWaitFor([this, kind] { return model->session()->phase().kind == kind; }, 5000);
    }

    HTTPReply answer(const HTTPRequest &request)
    {
        const QString path = request.url.path();
        const QString token = QString::fromUtf8(request.header("Authorization")).section(QLatin1Char(' '), 1);
        const QString user = token.startsWith(QLatin1String("access-")) ? token.mid(7) : QString();
        if (unavailable)
            return FakeTransport::reply(503, R"({"error":{"code":"DOWN","message":"Down for maintenance"}})");
        if (path.endsWith(QLatin1String("/me")))
            return FakeTransport::data("{\"user\":" + userJson(user) + "}");
        if (path.endsWith(QLatin1String("/organizations"))) {
            QStringList items;
            for (const QString &org : organizations.value(user))
                items << QStringLiteral(R"({"id":"%1","name":"Org %1"})").arg(org);
            return FakeTransport::data(QStringLiteral("[%1]").arg(items.join(QLatin1Char(','))).toUtf8());
        }
        if (path.endsWith(QLatin1String("/organizations/current"))) {
            const QString org = QString::fromUtf8(request.header("x-ivra-org"));
            QStringList granted;
            for (const QString &permission : permissions)
                granted << QLatin1Char('"') + permission + QLatin1Char('"');
            return FakeTransport::data(
                QStringLiteral(R"({"organization":{"id":"%1","name":"Org %1"},"membership":{"kind":"member"},)"
                               R"("permissions":[%2]})")
                    .arg(org, granted.join(QLatin1Char(',')))
                    .toUtf8());
        }
        if (path.endsWith(QLatin1String("/messaging/conversations/direct")))
            return FakeTransport::data(
                R"({"id":"d1","kind":"direct","name":"Bo","topic":"","lastSeq":0,"unreadCount":0,)"
                R"("lastReadSeq":0,"memberCount":2,"joined":true})");
        return FakeTransport::data("null");
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<FakeTransport> transport;
    std::shared_ptr<MemoryKeychain> keychain;
    std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>();
    ImageCache images;
    std::unique_ptr<AppModel> model;
    QHash<QString, QStringList> organizations {{QStringLiteral("u1"), {QStringLiteral("o1")}},
                                              {QStringLiteral("u2"), {QStringLiteral("o2")}}};
    // What "/organizations/current" grants in every organization.
    QStringList permissions;
    bool unavailable = false;
    std::weak_ptr<FakeChatStore> lastChat;
    std::weak_ptr<FakeCallStore> lastCalls;
    QPointer<FakeSessionConnection> lastConnection;
};

} // namespace AppFixture

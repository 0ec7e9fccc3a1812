// An application model over a throw-away settings file, an in-memory keychain and a fake
// server that knows two users and their organizations, with real chat and call stores over a
// scripted realtime connection, scripted media, and time that moves only when told.
#pragma once

#include <QCoroSignal>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "service/APIClient.h"
#include "service/Config.h"
#include "service/MessagingRequests.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "shell/AppModel.h"
#include "calls/CallFakes.h"
#include "support/FakeIdleSource.h"
#include "support/ManualTimers.h"
#include "viewkit/ImageCache.h"
#include "support/FakeSessionConnection.h"
#include "support/FakeTransport.h"
#include "support/Wait.h"

namespace AppFixture {

// Every store and connection the fixture made or saw go, and, when the fixture is asked to, every
// request the server saw, in order: "chat.made u1/o1", "calls.gone u1", "server POST /x".
inline QStringList &journal()
{
    static QStringList lines;
    return lines;
}

// The journal lines that start with `prefix`.
inline QStringList linesOf(const QString &prefix)
{
    QStringList lines;
    for (const QString &line : journal())
        if (line.startsWith(prefix))
            lines << line;
    return lines;
}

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
        transport->settle();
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

    // Makes the model; with stores, a ready session gets a chat and a call store.
    AppModel *make(bool withStores = true)
    {
        auto connect = [this](APIClient &api, const QString &organizationId) -> std::unique_ptr<SessionConnection> {
            auto connection = std::make_unique<FakeSessionConnection>(api);
            connection->setObjectName(organizationId);
            lastConnection = connection.get();
            return connection;
        };
        auto chat = [this](SessionConnection &connection, const User &me, const QString &organizationId) {
            auto store = std::make_unique<ChatStore>(connection, me, organizationId,
                                                     ChatStore::Environment {timers, idle, {}});
            const QString owner = me.id + QLatin1Char('/') + organizationId;
            journal() << QStringLiteral("chat.made ") + owner;
            QObject::connect(store.get(), &QObject::destroyed, [owner] { journal() << QStringLiteral("chat.gone ") + owner; });
            lastChat = store.get();
            return store;
        };
        model = std::make_unique<AppModel>(
            AppModel::Environment {defaults.get(), transport, keychain, notifications, &images, connect, chat});
        if (withStores)
            model->setCallStoreFactory([this](SessionConnection &connection, const CallStoreSetup &setup) {
                auto store = std::make_shared<CallStore>(
                    connection, setup.me,
                    [script = media] { return std::make_unique<FakeCallMedia>(script); }, sounds, host,
                    setup.heartbeatInterval, setup.ringTimeout, CallStore::Environment {timers, {}});
                journal() << QStringLiteral("calls.made ") + setup.me;
                QObject::connect(store.get(), &QObject::destroyed,
                                 [me = setup.me] { journal() << QStringLiteral("calls.gone ") + me; });
                callSetup = setup;
                callConnection = &connection;
                lastCalls = store.get();
                return store;
            });
        return model.get();
    }

    // Gives the chat store one conversation, c1, with `total` unread messages.
    void setUnread(qint64 total)
    {
        Conversation conversation;
        conversation.id = QStringLiteral("c1");
        conversation.kind = ConversationKind::group;
        conversation.name = QStringLiteral("Launch");
        conversation.unreadCount = total;
        conversation.memberCount = 2;
        lastChat->upsert(conversation);
    }

    // A call in conversation c1 ("Launch") that rings for u1, started by u2 ("Bo").
    static Call ringingCall(const QString &id, const QString &kind = QStringLiteral("video"))
    {
        Call call;
        call.id = id;
        call.conversationId = QStringLiteral("c1");
        call.kind = kind;
        call.status = QStringLiteral("ringing");
        call.startedByUserId = QStringLiteral("u2");
        call.invitedUserIds = {QStringLiteral("u1"), QStringLiteral("u2")};
        call.createdAt = QDateTime::currentDateTimeUtc();
        return call;
    }
    // Makes the call store ring for the call, as an event of the connection does; waits for it.
    bool ring(const Call &call)
    {
        lastCalls->update(call);
        return QTest::qWaitFor([this, &call] { return lastCalls && lastCalls->ringing() && lastCalls->ringing()->call.id == call.id; }, 5000);
    }

    // Runs the event loop until the session's phase is `kind`.
    bool waitForPhase(SessionStore::Phase::Kind kind)
    {
        return QTest::qWaitFor([this, kind] { return model->session()->phase().kind == kind; }, 5000);
    }

    HTTPReply answer(const HTTPRequest &request)
    {
        if (journalRequests)
            journal() << QStringLiteral("server %1 %2").arg(QString::fromLatin1(request.method), request.url.path().section(QLatin1Char('/'), 3));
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
        for (auto route = routes.cbegin(); route != routes.cend(); ++route)
            if (path.endsWith(route.key()))
                return FakeTransport::data(route.value());
        if (path.endsWith(QLatin1String("/messaging/conversations/c1")))
            return FakeTransport::data(
                R"({"id":"c1","kind":"group","name":"Launch","topic":"","lastSeq":0,"unreadCount":0,)"
                R"("lastReadSeq":0,"memberCount":2,"joined":true,"members":[)"
                R"({"userId":"u1","name":"User u1","role":"member"},{"userId":"u2","name":"Bo","role":"member"}]})");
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
    // Data of further paths, by the end of the path.
    QHash<QString, QByteArray> routes;
    // Whether every request the server sees goes to the journal.
    bool journalRequests = false;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<FakeIdleSource> idle = std::make_shared<FakeIdleSource>();
    std::shared_ptr<MediaScript> media = std::make_shared<MediaScript>();
    std::shared_ptr<FakeCallSounds> sounds = std::make_shared<FakeCallSounds>();
    std::shared_ptr<FakeControlHost> host = std::make_shared<FakeControlHost>();
    QPointer<ChatStore> lastChat;
    QPointer<CallStore> lastCalls;
    CallStoreSetup callSetup;
    QPointer<SessionConnection> callConnection;
    QPointer<FakeSessionConnection> lastConnection;
};

} // namespace AppFixture

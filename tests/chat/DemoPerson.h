// DemoPerson: one person of the stand-in server's demo organization, signed in: a session, a chat
// store over the real connection, and the navigation the chat screens use.
#pragma once

#include <QTest>
#include <memory>
#include <optional>

#include "FakeNavigation.h"
#include "chat/ChatStore.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/RealtimeSessionConnection.h"
#include "session/SessionStore.h"
#include "support/DevServer.h"
#include "support/Wait.h"

struct DemoPerson {
    DemoPerson(const DevServer &server, const QString &email, const QString &password)
        : transport(std::make_shared<URLSessionTransport>()), api(server.apiUrl(), transport),
          vault(QStringLiteral("com.example.demo-person"), std::make_shared<MemoryKeychain>()), session(&api, &vault)
    {
        TestSupport::awaitTask(session.signIn(email, password));
        if (session.phase().kind == SessionStore::Phase::choosingOrganization)
            TestSupport::awaitTask(session.selectOrganization(QStringLiteral("org-demo")));
        connection = std::make_unique<RealtimeSessionConnection>(api, server.rootUrl(), QStringLiteral("org-demo"));
        store = std::make_unique<ChatStore>(*connection, *session.user(), QStringLiteral("org-demo"));
        navigation = std::make_unique<FakeNavigation>(store.get(), &session);
        store->start();
        connection->start();
    }
    // Whatever the live events set off (a list reload) ends before the client goes.
    virtual ~DemoPerson()
    {
        store->stop();
        connection->stop();
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, 5000))
            qWarning("requests still running as the test ends");
    }
    DemoPerson(const DemoPerson &) = delete;

    // The conversation as this person's list has it now.
    std::optional<Conversation> listed(const QString &id) const
    {
        if (const std::optional<QList<Conversation>> &list = store->conversations())
            for (const Conversation &conversation : *list)
                if (conversation.id == id)
                    return conversation;
        return std::nullopt;
    }

    std::shared_ptr<URLSessionTransport> transport;
    APIClient api;
    AccountVault vault;
    SessionStore session;
    std::unique_ptr<RealtimeSessionConnection> connection;
    std::unique_ptr<ChatStore> store;
    std::unique_ptr<FakeNavigation> navigation;
};

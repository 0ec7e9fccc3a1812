// API clients of the stand-in's people, each signed in to IVRA Demo the first time it is asked for.
#pragma once

#include <QMap>
#include <map>
#include <memory>

#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/URLSessionTransport.h"
#include "support/DevServer.h"
#include "support/Wait.h"

class SignedInClients {
public:
    explicit SignedInClients(const DevServer &server) : m_server(server) { }

    // The client of <who>@example.com: ada, grace and alan have passwords of their own, the other
    // colleagues share one.
    APIClient &of(const QString &who)
    {
        std::unique_ptr<APIClient> &slot = m_clients[who];
        if (!slot) {
            static const QMap<QString, QString> passwords {
                {"ada", "demo-pass-1"}, {"grace", "demo-pass-2"}, {"alan", "demo-pass-3"}};
            slot = std::make_unique<APIClient>(m_server.apiUrl(), std::make_shared<URLSessionTransport>());
            const JSONValue credentials = JSONValue::Object {{"email", who + QStringLiteral("@example.com")},
                                                             {"password", passwords.value(who, "demo-pass-team")}};
            slot->use(TestSupport::awaitTask(slot->post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                      QStringLiteral("org-demo"));
        }
        return *slot;
    }

    void clear() { m_clients.clear(); }

private:
    const DevServer &m_server;
    std::map<QString, std::unique_ptr<APIClient>> m_clients;
};

// A session store signed in as the call rig's user to one organization, with the permissions
// given; without permissions it is ready with no organization context.
#pragma once

#include <QJsonArray>

#include "CallRig.h"
#include "support/SessionRig.h"
#include "support/Wait.h"

struct SignedInSession {
    explicit SignedInSession(std::optional<QStringList> permissions)
    {
        const Organization organization = FakeServer::organization(QStringLiteral("o1"));
        rig.server.addUser(me, {organization});
        rig.server.nullContext = !permissions;
        rig.server.override = [organization, permissions](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (!permissions || !request.url.path().endsWith(QLatin1String("/organizations/current")))
                return std::nullopt;
            return FakeServer::data(QJsonObject {{"organization", JSON::write(organization)},
                                                 {"membership", QJsonObject {{"kind", "staff"}}},
                                                 {"permissions", QJsonArray::fromStringList(*permissions)}});
        };
        rig.setStored({me, {rig.account(me, QStringLiteral("o1"))}});
        TestSupport::awaitTask(rig.store.restore());
    }

    SessionStore *store() { return &rig.store; }

    SessionRig rig;
};

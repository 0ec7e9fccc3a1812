// A navigation for chat screen tests: a given chat store and session, and a record of where the
// screens asked the window to go. SessionInOrganization makes a session store that is ready in
// one organization with the membership kind a test needs.
#pragma once

#include <QTest>
#include <memory>

#include "chat/ChatNavigation.h"
#include "support/SessionRig.h"
#include "support/Wait.h"

class FakeNavigation : public ChatNavigation {
public:
    FakeNavigation(ChatStore *chat, SessionStore *session, QObject *parent = nullptr)
        : ChatNavigation(parent), m_chat(chat), m_session(session)
    {
    }

    ChatStore *chat() const override { return m_chat; }
    SessionStore *session() const override { return m_session; }
    AppSettings *settings() const override { return nullptr; }
    ImageCache *images() const override { return nullptr; }
    std::optional<QString> conversationId() const override { return current; }
    void go(const std::optional<QString> &conversationId) override
    {
        went->append(conversationId);
        current = conversationId;
    }
    bool showChatList() const override { return true; }
    void setNewChat(std::optional<NewChatMode> mode) override { newChats.append(mode); }

    // Shared, so that a test can read it after the navigation is gone.
    std::shared_ptr<QList<std::optional<QString>>> went = std::make_shared<QList<std::optional<QString>>>();
    std::optional<QString> current;
    QList<std::optional<NewChatMode>> newChats;

private:
    ChatStore *m_chat;
    SessionStore *m_session;
};

// A session store signed in to the organization "o1" named `organizationName`, as a member of
// kind `kind`; without a kind it is ready with no organization context.
struct SessionInOrganization {
    explicit SessionInOrganization(std::optional<QString> kind, QString organizationName = QStringLiteral("IVRA Demo"))
    {
        Organization organization = FakeServer::organization(QStringLiteral("o1"));
        organization.name = organizationName;
        rig.server.addUser(QStringLiteral("u1"), {organization});
        rig.server.nullContext = !kind;
        rig.server.override = [organization, kind](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (!kind || !request.url.path().endsWith(QLatin1String("/organizations/current")))
                return std::nullopt;
            return FakeServer::data(QJsonObject {{"organization", JSON::write(organization)},
                                                 {"membership", QJsonObject {{"kind", *kind}}},
                                                 {"permissions", QJsonArray {"messaging.use"}}});
        };
        rig.setStored({QStringLiteral("u1"), {rig.account(QStringLiteral("u1"), QStringLiteral("o1"))}});
        TestSupport::awaitTask(rig.store.restore());
    }

    SessionStore *store() { return &rig.store; }

    SessionRig rig;
};

// A navigation for chat screen tests: a chat store and session that a test gives (and may
// replace), settings in a throw-away file, and a record of where the screens asked the window to
// go. SessionInOrganization makes a session store that is ready in one organization with the
// membership kind a test needs.
#pragma once

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "chat/ChatNavigation.h"
#include "session/AppSettings.h"
#include "support/SessionRig.h"
#include "support/Wait.h"
#include "viewkit/ImageCache.h"

class FakeNavigation : public ChatNavigation {
public:
    explicit FakeNavigation(ChatStore *chat = nullptr, SessionStore *session = nullptr, QObject *parent = nullptr)
        : ChatNavigation(parent), m_chat(chat), m_session(session),
          m_defaults(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat), m_settings(&m_defaults)
    {
    }

    ChatStore *chat() const override { return m_chat; }
    SessionStore *session() const override { return m_session; }
    AppSettings *settings() const override { return const_cast<AppSettings *>(&m_settings); }
    ImageCache *images() const override { return imageCache ? imageCache : &m_images; }
    std::optional<QString> conversationId() const override { return current; }
    void go(const std::optional<QString> &conversationId) override
    {
        went->append(conversationId);
        setConversationId(conversationId);
    }
    bool showChatList() const override { return m_showChatList; }
    void setNewChat(std::optional<NewChatMode> mode) override { newChats.append(mode); }

    // What the application model changes.
    void setConversationId(const std::optional<QString> &id)
    {
        if (id == current)
            return;
        current = id;
        Q_EMIT conversationIdChanged();
    }
    void setShowChatList(bool show)
    {
        m_showChatList = show;
        Q_EMIT showChatListChanged();
    }
    // Another store (or none) takes the place of the first.
    void setChat(ChatStore *chat)
    {
        m_chat = chat;
        Q_EMIT chatChanged();
    }

    // Every go(), "-" for none.
    QStringList wentTo() const
    {
        QStringList ids;
        for (const std::optional<QString> &id : *went)
            ids << id.value_or(QStringLiteral("-"));
        return ids;
    }
    QSettings &defaults() { return m_defaults; }

    // Shared, so that a test can read it after the navigation is gone.
    std::shared_ptr<QList<std::optional<QString>>> went = std::make_shared<QList<std::optional<QString>>>();
    std::optional<QString> current;
    QList<std::optional<NewChatMode>> newChats;
    // The cache avatars load through; the navigation's own when none.
    ImageCache *imageCache = nullptr;

private:
    ChatStore *m_chat;
    SessionStore *m_session;
    QTemporaryDir m_dir;
    QSettings m_defaults;
    AppSettings m_settings;
    mutable ImageCache m_images;
    bool m_showChatList = true;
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

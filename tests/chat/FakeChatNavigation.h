// A navigation for chat screen tests: the stores it is given, where it "is", and a record of the
// requests the screens made of it.
#pragma once

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "chat/ChatNavigation.h"
#include "session/AppSettings.h"

class FakeChatNavigation final : public ChatNavigation {
public:
    explicit FakeChatNavigation(ChatStore *chat = nullptr, SessionStore *session = nullptr)
        : m_chat(chat), m_session(session),
          m_defaults(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat),
          m_settings(&m_defaults)
    {
    }

    ChatStore *chat() const override { return m_chat; }
    SessionStore *session() const override { return m_session; }
    AppSettings *settings() const override { return const_cast<AppSettings *>(&m_settings); }
    ImageCache *images() const override { return imageCache; }
    std::optional<QString> conversationId() const override { return m_conversationId; }
    void go(const std::optional<QString> &conversationId) override
    {
        went << conversationId.value_or(QStringLiteral("-"));
        setConversationId(conversationId);
    }
    bool showChatList() const override { return m_showChatList; }
    void setNewChat(std::optional<NewChatMode> mode) override { newChats.append(mode); }

    // Changes as the application model would report them.
    void setConversationId(const std::optional<QString> &id)
    {
        if (id == m_conversationId)
            return;
        m_conversationId = id;
        Q_EMIT conversationIdChanged();
    }
    void setShowChatList(bool show)
    {
        m_showChatList = show;
        Q_EMIT showChatListChanged();
    }
    void setChat(ChatStore *chat)
    {
        m_chat = chat;
        Q_EMIT chatChanged();
    }

    QSettings &defaults() { return m_defaults; }

    QStringList went;  // every go(), "-" for none
    QList<std::optional<NewChatMode>> newChats;
    ImageCache *imageCache = nullptr;

private:
    ChatStore *m_chat;
    SessionStore *m_session;
    QTemporaryDir m_dir;
    QSettings m_defaults;
    AppSettings m_settings;
    std::optional<QString> m_conversationId;
    bool m_showChatList = true;
};

// FakeNavigation: the chat screens' navigation over a test's chat store, recording where the
// screens asked to go.
#pragma once

#include <QList>

#include "chat/ChatNavigation.h"
#include "viewkit/ImageCache.h"

class FakeNavigation final : public ChatNavigation {
public:
    explicit FakeNavigation(ChatStore *chat = nullptr) : m_chat(chat) { }

    ChatStore *chat() const override { return m_chat; }
    SessionStore *session() const override { return nullptr; }
    AppSettings *settings() const override { return nullptr; }
    ImageCache *images() const override { return &m_images; }
    std::optional<QString> conversationId() const override { return current; }
    void go(const std::optional<QString> &conversationId) override
    {
        wentTo.append(conversationId);
        current = conversationId;
        Q_EMIT conversationIdChanged();
    }
    bool showChatList() const override { return true; }
    void setNewChat(std::optional<NewChatMode> mode) override { newChat = mode; }

    // Another store (or none) takes the place of the first.
    void setChat(ChatStore *chat)
    {
        m_chat = chat;
        Q_EMIT chatChanged();
    }

    std::optional<QString> current;
    QList<std::optional<QString>> wentTo;
    std::optional<NewChatMode> newChat;

private:
    ChatStore *m_chat;
    mutable ImageCache m_images;
};

// A FakeNavigation that also keeps the user's settings and, as the application model does,
// reports where it goes and what changes, for the screens that follow those changes.
#pragma once

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "FakeNavigation.h"
#include "session/AppSettings.h"

// Keeps its own chat store, settings and list flag, and shares only `current`, `went` and the
// session with the base, whose store stays null. The setters hide the base's non-virtual ones, so
// call them on this type: through a FakeNavigation reference, setChat would change a store that
// chat() here does not return.
class FakeChatNavigation final : public FakeNavigation {
public:
    explicit FakeChatNavigation(ChatStore *chat = nullptr, SessionStore *session = nullptr)
        : FakeNavigation(nullptr, session), m_chat(chat),
          m_defaults(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat), m_settings(&m_defaults)
    {
    }

    ChatStore *chat() const override { return m_chat; }
    AppSettings *settings() const override { return const_cast<AppSettings *>(&m_settings); }
    // Null until a test sets a cache; there is no fallback to an own cache as in the base.
    ImageCache *images() const override { return imageCache; }
    void go(const std::optional<QString> &conversationId) override
    {
        // Recorded even if the conversation is already current, when no signal follows.
        went->append(conversationId);
        setConversationId(conversationId);
    }
    bool showChatList() const override { return m_showChatList; }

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

    ImageCache *imageCache = nullptr;

private:
    ChatStore *m_chat;
    // Declared before `m_defaults`, which needs its path, and so removed after the settings are
    // closed.
    QTemporaryDir m_dir;
    QSettings m_defaults;
    AppSettings m_settings;
    bool m_showChatList = true;
};

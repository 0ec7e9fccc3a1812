// ChatParts: the chat screens in the main window: the chat section and the new-conversation
// sheets, each over a navigation that follows the application model.
#pragma once

#include "chat/ChatNavigation.h"
#include "shell/MainViewParts.h"

class AppModel;

// The chat screens' view of the application model; it goes with its parent.
class AppChatNavigation final : public ChatNavigation {
    Q_OBJECT

public:
    AppChatNavigation(AppModel *model, QObject *parent);

    ChatStore *chat() const override;
    SessionStore *session() const override;
    AppSettings *settings() const override;
    ImageCache *images() const override;
    std::optional<QString> conversationId() const override;
    void go(const std::optional<QString> &conversationId) override;
    bool showChatList() const override;
    void setNewChat(std::optional<NewChatMode> mode) override;
    QWidget *callButtons(const QString &conversationId, QWidget *parent) override;

private:
    AppModel *m_model;
};

// Installs the chat section and the new-conversation sheets into `parts`.
void installChatParts(MainViewParts &parts);

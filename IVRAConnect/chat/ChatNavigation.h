// ChatNavigation: what the chat screens need of the application: the chat store and session of
// the signed-in user, where the main window is, and the requests that move it or open a sheet.
// The shell implements it over the application model.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

class AppSettings;
class ChatStore;
class ImageCache;
class SessionStore;
class QWidget;

class ChatNavigation : public QObject {
    Q_OBJECT

public:
    // Which new-conversation sheet the main window shows.
    enum class NewChatMode { chat, channel, browse };

    using QObject::QObject;

    // The chat store of the session; null while there is none.
    virtual ChatStore *chat() const = 0;
    virtual SessionStore *session() const = 0;
    // The user's settings; their defaults store also keeps the chat section's own entries.
    virtual AppSettings *settings() const = 0;
    // The cache that avatars and pictures load through.
    virtual ImageCache *images() const = 0;
    // The conversation open in the chat section, if any.
    virtual std::optional<QString> conversationId() const = 0;
    // Goes to the chat section with the conversation open, or with none; nothing when that is
    // where the window already is.
    virtual void go(const std::optional<QString> &conversationId) = 0;
    // Whether the conversation list column is shown.
    virtual bool showChatList() const = 0;
    // Asks the main window for a new-conversation sheet; none closes it.
    virtual void setNewChat(std::optional<NewChatMode> mode) = 0;
    // The call controls of a conversation's header, made by the calls screens; none without them.
    virtual QWidget *callButtons(const QString &conversationId, QWidget *parent)
    {
        Q_UNUSED(conversationId)
        Q_UNUSED(parent)
        return nullptr;
    }

Q_SIGNALS:
    void chatChanged();
    void conversationIdChanged();
    void showChatListChanged();
};

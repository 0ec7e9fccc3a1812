// ConversationCallButtons: the call controls of a conversation's header: a voice and a video call,
// or "Join call" while a call runs there without this user, and the line of a failed start.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "calls/CallStore.h"

class ChatStore;
class QLabel;
class QPushButton;
class QToolButton;

class ConversationCallButtons : public QWidget {
    Q_OBJECT

public:
    ConversationCallButtons(CallStore *calls, ChatStore *chat, QString conversationId,
                            std::function<void()> showCallWindow, QWidget *parent = nullptr);

    // Starts a call of the kind ("audio" or "video") in the conversation.
    void start(const QString &kind);

private:
    void refresh();
    static QCoro::Task<> startCall(QPointer<ConversationCallButtons> self, QPointer<CallStore> calls,
                                   QString conversationId, QString title, QString kind);

    QPointer<CallStore> m_calls;
    QPointer<ChatStore> m_chat;
    QString m_conversationId;
    std::function<void()> m_showCallWindow;
    QPushButton *m_join;
    QToolButton *m_voice;
    QToolButton *m_video;
    QLabel *m_error;
};

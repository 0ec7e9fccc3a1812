// ConversationView: the screen of one open conversation, beside the conversation list.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class ChatNavigation;

class ConversationView : public QWidget {
    Q_OBJECT

public:
    ConversationView(ChatNavigation *navigation, QString conversationId, QWidget *parent = nullptr);

    const QString &conversationId() const { return m_conversationId; }

private:
    QPointer<ChatNavigation> m_navigation;
    const QString m_conversationId;
};

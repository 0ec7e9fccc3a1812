// ConversationCallButtons: the call controls of a conversation's header: a voice and a video call,
// or "Join call" while a call runs there without this user, the button that schedules a call, and
// the line of a failed start.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "calls/CallStore.h"

class ChatStore;
class ScheduleCall;
class SessionStore;
class QLabel;
class QPushButton;
class QToolButton;

class ConversationCallButtons : public QWidget {
    Q_OBJECT

public:
    // `session` gives the permission to schedule and the user; without it there is no Schedule button.
    ConversationCallButtons(CallStore *calls, ChatStore *chat, SessionStore *session, QString conversationId,
                            std::function<void()> showCallWindow, QWidget *parent = nullptr);

    // Starts a call of the kind ("audio" or "video") in the conversation.
    void start(const QString &kind);
    // Opens the sheet that schedules a call in the conversation (one at a time).
    void schedule();
    ScheduleCall *scheduling() const;

private:
    void refresh();
    static QCoro::Task<> startCall(QPointer<ConversationCallButtons> self, QPointer<CallStore> calls,
                                   QString conversationId, QString title, QString kind);

    QPointer<CallStore> m_calls;
    QPointer<ChatStore> m_chat;
    QPointer<SessionStore> m_session;
    QString m_conversationId;
    std::function<void()> m_showCallWindow;
    QPushButton *m_join;
    QToolButton *m_voice;
    QToolButton *m_video;
    QToolButton *m_schedule;
    QPointer<ScheduleCall> m_scheduling;
    QLabel *m_error;
};

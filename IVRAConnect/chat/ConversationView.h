// ConversationView: the screen of one open conversation, beside the conversation list: its
// header, its messages and, for groups and channels, the details panel. It tells the chat store
// which conversation is on screen, opens and closes it there and sends the read marks.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "chat/ChatText.h"
#include "chat/DetailsPanel.h"
#include "chat/FileActions.h"
#include "service/ChatRecords.h"

class ChatNavigation;
class ChatStore;
class Composer;
class ConversationFiles;
class ConversationHeader;
class ErrorText;
class MessagesView;
class ProgressSpinner;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class TypingLine;
class Uploads;

class ConversationView : public QWidget {
    Q_OBJECT

public:
    // The width of the details panel beside the main column.
    static constexpr int detailsWidth = 300;

    ConversationView(ChatNavigation *navigation, QString conversationId, QWidget *parent = nullptr);
    ~ConversationView() override;

    const QString &conversationId() const { return m_conversationId; }
    // The conversation's stored details, else its entry in the conversation list; none while the
    // store knows neither.
    std::optional<Conversation> conversation() const;
    // Why opening failed, when nothing of the conversation was loaded to show instead.
    const std::optional<QString> &error() const { return m_error; }

    bool showDetails() const { return m_showDetails; }
    void setShowDetails(bool show);
    ConversationHeader *header() const { return m_header; }
    // The details panel while it is on show.
    DetailsPanel *detailsPanel() const { return m_panel; }
    MessagesView *messagesView() const { return m_messages; }

    // The seq of the last message that is not pending: what read marks follow.
    static std::optional<qint64> lastConfirmedSeq(const QList<Message> &messages);

    // Writing: the attachments of the message being written, the composer (once the conversation
    // is known), the message it answers, the typing line and files dragged over the view.
    Uploads *uploads() const { return m_uploads; }
    Composer *composer() const;
    std::optional<Message> replyTo() const;
    void setReplyTo(std::optional<Message> message);
    TypingLine *typingLine() const { return m_typingLine; }
    bool dragging() const { return m_dragging; }
    // The members who can be mentioned: all but `me`, in member order.
    static QList<MentionPerson> people(const Conversation &conversation, const QString &me);
    // Attachments: a local copy (kept in our private cache and reused), the preview sheet, saving
    // a copy, and the actions the message rows get. Failures show in the row under the messages.
    QCoro::Task<QString> download(const Attachment &attachment);
    void preview(const Attachment &attachment);
    void save(const Attachment &attachment);
    FileActions fileActions() const;
    ConversationFiles *files() const { return m_files; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildMainColumn();
    QWidget *buildWriting(QWidget *mainColumn);
    void refreshWriting();
    void refreshTyping();
    void setDragging(bool dragging);
    void attach();
    void detach();
    void comeOnScreen();
    void leaveScreen();
    QCoro::Task<> open();
    void refresh();
    void refreshMessages();
    void messagesChanged();

    QPointer<ChatNavigation> m_navigation;
    const QString m_conversationId;
    QPointer<ChatStore> m_chat;
    QList<QMetaObject::Connection> m_storeConnections;
    // To the application's focus changes; cut before the children go, whose focus then moves.
    QMetaObject::Connection m_focusWatch;
    // Opened in m_chat and not closed since.
    bool m_onScreen = false;
    std::optional<QString> m_error;
    bool m_showDetails = false;
    // The value the read marks follow, as last seen while on screen.
    std::optional<qint64> m_readSeq;
    std::optional<quint64> m_shownRevision;  // the store's revision of the list the messages view holds

    ConversationHeader *m_header;
    QWidget *m_headerDivider;
    QStackedWidget *m_main;
    ErrorText *m_errorText;
    MessagesView *m_messages;
    ErrorText *m_catchUpProblem;
    ProgressSpinner *m_spinner;
    QHBoxLayout *m_row;
    QWidget *m_panelDivider;
    QPointer<DetailsPanel> m_panel;

    Uploads *m_uploads = nullptr;
    QPointer<Composer> m_composer;
    QVBoxLayout *m_writing = nullptr;
    TypingLine *m_typingLine = nullptr;
    QWidget *m_dropOverlay = nullptr;
    bool m_dragging = false;
    ConversationFiles *m_files;
};

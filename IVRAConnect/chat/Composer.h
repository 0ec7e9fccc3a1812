// Composer: the message input at the foot of an open conversation. The user writes in it,
// mentions people, attaches files, answers a message and sends; sending hands the message to the
// chat store, which shows it at once as pending, and empties the composer without waiting.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "chat/ChatText.h"
#include "chat/ComposerTextView.h"
#include "service/ChatRecords.h"
#include "service/Timers.h"

class ChatNavigation;
class ChatStore;
class EmojiPicker;
class MentionList;
class QAbstractButton;
class QLabel;
class QMimeData;
class QToolButton;
class UploadList;
class Uploads;

class Composer : public QWidget {
    Q_OBJECT

public:
    // How long a "typing" signal stands for: at most one every so often while the text changes.
    static constexpr std::chrono::milliseconds typingInterval {3000};
    // The mention list floats this far right of the composer's edge, and this far above it.
    static constexpr int mentionIndent = 60;
    static constexpr int mentionGap = 6;

    Composer(ChatNavigation *navigation, Conversation conversation, Uploads *uploads, QList<MentionPerson> people,
             QWidget *parent = nullptr);
    ~Composer() override;

    const Conversation &conversation() const { return m_conversation; }
    // A newer record of the same conversation (its title makes the placeholder).
    void setConversation(const Conversation &conversation);
    Uploads *uploads() const;
    const QList<MentionPerson> &people() const { return m_people; }
    void setPeople(const QList<MentionPerson> &people);

    // The message being answered. Setting one shows the banner and focuses the text.
    const std::optional<Message> &replyTo() const { return m_replyTo; }
    void setReplyTo(std::optional<Message> message);

    // The unsent text and the insertion point (UTF-16 units), as the text view holds them.
    QString text() const;
    int caret() const;
    // People picked from the mention list since the last send: user id -> name.
    const QHash<QString, QString> &picked() const { return m_picked; }
    int mentionIndex() const { return m_mentionIndex; }
    bool mentionsDismissed() const { return m_mentionsDismissed; }

    // The mention being typed at the caret: its text after the "@" and the "@"'s position.
    std::optional<std::pair<QString, qsizetype>> query() const;
    // The people offered for it; empty when none is being typed or the list was dismissed.
    QList<MentionPerson> options() const;
    // The send button is enabled and Return sends.
    bool canSend() const;

    // A key the text view offers first; true when the composer handled it.
    bool handleKey(ComposerKey key);
    // What is pasted; true when files or an image were taken as attachments.
    bool paste(const QMimeData *data);
    // After every change of the text.
    void textChanged();
    void send();
    void pick(const MentionPerson &person);
    // Asks for files to attach.
    void attach();
    // Inserts a picked emoji at the selection, as typing it would, and focuses the text.
    void insertEmoji(const QString &emoji);
    // Opens the emoji picker under the emoji button, or closes it when it is open.
    void togglePicker();
    EmojiPicker *picker() const;
    // Focuses the text view on the next turn of the event loop, if it is still on screen.
    void focusText();

    ComposerTextView *textView() const { return m_text; }
    MentionList *mentionList() const;
    UploadList *uploadList() const { return m_uploadList; }
    QAbstractButton *attachButton() const;
    QAbstractButton *emojiButton() const;
    QAbstractButton *sendButton() const;
    QWidget *replyBanner() const { return m_replyBanner; }

Q_SIGNALS:
    // The reply target changed here (cancelled, sent) or was set.
    void replyToChanged(const std::optional<Message> &message);
    // Up in an empty field: the user wants to edit this message of their own.
    void editLastRequested(const Message &message);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildReplyBanner();
    QWidget *buildBox();
    ChatStore *chat() const;
    void refreshMentions();
    void placeMentions();
    void refreshSend();
    void refreshUploads();
    void refreshReply();
    void applyTextScale();
    void stopTypingWait();
    // The newest message of the user's own that can still be edited.
    std::optional<Message> lastOwnMessage() const;

    QPointer<ChatNavigation> m_navigation;
    Conversation m_conversation;
    QPointer<Uploads> m_uploads;
    QList<MentionPerson> m_people;
    std::optional<Message> m_replyTo;

    QHash<QString, QString> m_picked;
    int m_mentionIndex = 0;
    bool m_mentionsDismissed = false;
    // A "typing" signal went out less than typingInterval ago.
    bool m_typingRecently = false;
    std::shared_ptr<Timers> m_typingTimers;
    Timers::Id m_typingWait = 0;

    QWidget *m_replyBanner = nullptr;
    QWidget *m_replyText = nullptr;
    UploadList *m_uploadList = nullptr;
    QWidget *m_uploadDivider = nullptr;
    QToolButton *m_attach = nullptr;
    QToolButton *m_emoji = nullptr;
    QAbstractButton *m_send = nullptr;
    ComposerTextView *m_text = nullptr;
    QPointer<MentionList> m_mentions;
    QPointer<EmojiPicker> m_picker;
    QPointer<QWidget> m_watchedWindow;
};

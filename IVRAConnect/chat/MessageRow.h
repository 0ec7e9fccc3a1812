// MessageRow: one message in a conversation's list: the avatar column, the sender and time at
// the start of a group, the quote of the answered message, the text with mentions and links (or
// the deleted line, or the editor while editing), a meeting's call button, the notice of a failed
// send with Retry and Delete, the read receipt and the error of a failed action. The reactions,
// the hover toolbar, the context menu and the attachments are plugged in through
// MessageRowParts; the row gives each its place.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "chat/FileActions.h"
#include "chat/Receipts.h"
#include "service/ChatRecords.h"

class ChatStore;
class ImageCache;
class MessageRow;
class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;
class ReadReceiptButton;

// What other parts of the program put into a row. Each factory is called when the row needs its
// piece, gets the row (whose message, inputs and actions it may use) and returns a widget that
// the row then owns; an empty factory leaves its place empty.
struct MessageRowParts {
    // Under the text: the message's files. Asked for a message that is not deleted and has
    // attachments, again whenever they change; the row dims it while the message is pending.
    std::function<QWidget *(MessageRow &row)> attachments;
    // Under the failed-send notice: the reaction chips. Asked whenever the message's reactions
    // change and are not empty, deleted messages included.
    std::function<QWidget *(MessageRow &row)> reactions;
    // The small toolbar floating over the row's top-trailing corner, 14 points above the row
    // and 18 from its trailing edge. Asked when it first shows; shown while the pointer is over
    // the row or the toolbar, or while picking() holds it open, and only while actionable().
    std::function<QWidget *(MessageRow &row)> toolbar;
    // The items of the row's context menu, while actionable().
    std::function<void(MessageRow &row, QMenu &menu)> menu;
    // The row's named accessibility actions, while actionable().
    struct NamedAction {
        QString name;
        std::function<void()> run;
    };
    std::function<QList<NamedAction>(MessageRow &row)> actions;
};

class MessageRow : public QWidget {
    Q_OBJECT

public:
    // What the list hands the row; the row never changes them.
    struct Inputs {
        Message message;
        bool showHeader = true;  // starts a sender group: avatar, name and time
        bool mine = false;
        bool canModerate = false;
        std::optional<Message> parent;  // the answered message, when loaded
        QHash<QString, QString> names;  // display names by user id
        std::optional<Receipts::Info> receipt;
        bool highlighted = false;
        std::function<void()> onReply;
        std::function<void(const QString &)> onJump;
        FileActions files;
        QPointer<ChatStore> chat;
    };
    // What the row takes from its surroundings.
    struct Context {
        double textScale = 1.0;
        ImageCache *images = nullptr;
        std::shared_ptr<const MessageRowParts> parts;
    };

    // Points of the row's frame.
    static constexpr int avatarColumnWidth = 36;
    static constexpr int avatarSize = 34;
    static constexpr int sidePadding = 16;
    static constexpr int headerTopPadding = 10;
    static constexpr int bottomPadding = 2;

    MessageRow(Inputs inputs, Context context, QWidget *parent = nullptr);
    ~MessageRow() override;

    const Inputs &inputs() const { return m_inputs; }
    const Message &message() const { return m_inputs.message; }
    const Context &context() const { return m_context; }
    // New inputs; the row's own state stays while the message keeps its id.
    void setInputs(Inputs inputs);
    void setHighlighted(bool highlighted);

    // The user's own message with text, younger than a day at `now`.
    static bool canEdit(const Message &message, bool mine, const QDateTime &now);
    bool canEdit() const;
    // The toolbar, the menu and the row's actions exist: not deleted, not pending, not editing.
    bool actionable() const;

    // The row's own state.
    bool hovered() const { return m_hover; }
    bool picking() const { return m_picking; }
    // Holds the toolbar open (while an emoji picker of it is open), or lets it go.
    void setPicking(bool picking);
    // The accessibility actions the row offers now.
    QList<MessageRowParts::NamedAction> accessibleActions() const;
    bool editing() const { return m_editing; }
    const QString &draft() const { return m_draft; }
    const std::optional<QString> &error() const { return m_error; }

    // The Edit action: the editor opens with the message's text and takes the focus.
    void startEditing();
    // Escape and Cancel: the editor closes; the draft and the error stay.
    void cancelEditing();
    // Return and Save: sends the trimmed draft as the new text; an empty one does nothing.
    void save();
    // The delete actions: asks "Delete this message?" before deleting it for everyone.
    void confirmDelete();
    // Runs a request of the row: its failure becomes the error line, its success clears it.
    void run(QCoro::Task<> action);

    // The open delete confirmation, if any.
    QMessageBox *deleteConfirmation() const { return m_confirm; }
    // The toolbar while it exists.
    QWidget *toolbar() const { return m_toolbar; }

    // The background's highlight, 0 to 1 while it fades in or out.
    qreal highlightLevel() const { return m_highlightLevel; }

Q_SIGNALS:
    // The editor opened or closed, or the error line changed.
    void stateChanged();
    void pickingChanged(bool picking);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void refresh(const Inputs *before);
    void refreshAvatarColumn();
    void refreshHeader();
    void refreshBody();
    void refreshReceipt();
    void refreshParts(const Inputs *before);
    void arrangeMain();
    QWidget *makeQuote();
    QWidget *makeEditor();
    QWidget *makeFailedNotice();
    void setEditing(bool editing);
    void setError(std::optional<QString> error);
    void updateHover();
    void placeToolbar();
    void dimWhilePending(QWidget *widget);
    QCoro::Task<> runTask(QCoro::Task<> action);
    QCoro::Task<> saveEdit(QString text);
    QFont scaled(qreal points, int weight = 400) const;

    Inputs m_inputs;
    Context m_context;

    bool m_hover = false;
    bool m_picking = false;
    bool m_editing = false;
    QString m_draft;
    std::optional<QString> m_error;
    qreal m_highlightLevel = 0;
    QVariantAnimation *m_highlightFade = nullptr;

    QBoxLayout *m_row;
    QWidget *m_avatarColumn;
    QWidget *m_avatar = nullptr;
    QLabel *m_hoverTime = nullptr;
    QVBoxLayout *m_main;
    QWidget *m_header = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_time = nullptr;
    QWidget *m_quote = nullptr;
    QLabel *m_body = nullptr;
    QLabel *m_deleted = nullptr;
    QWidget *m_editor = nullptr;
    QPushButton *m_call = nullptr;
    QWidget *m_attachments = nullptr;
    QWidget *m_failed = nullptr;
    QWidget *m_reactions = nullptr;
    QLabel *m_errorLine = nullptr;
    QVBoxLayout *m_receiptColumn;
    ReadReceiptButton *m_receipt = nullptr;
    QPointer<QWidget> m_toolbar;
    QPointer<QMessageBox> m_confirm;
};

// MessageRow: layout, content, editing in place, the failed-send notice and the row's actions.
#include "chat/MessageRow.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QVariantAnimation>
#include <algorithm>
#include <tuple>

#include "chat/ChatStore.h"
#include "chat/ConversationBits.h"
#include "chat/MessageRowPieces.h"
#include "chat/MessageText.h"
#include "chat/ReadReceiptButton.h"
#include "service/APIError.h"
#include "viewkit/Avatar.h"
#include "viewkit/ConfirmationBox.h"
#include "viewkit/ExternalLinks.h"
#include "viewkit/FailureText.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// One day in seconds; canEdit compares a message's age with it.
constexpr qint64 rowEditWindowSeconds = 86'400;
constexpr qreal rowPendingOpacity = 0.6;

// Pieces go on the next turn: one of them may be running now (a button of it was clicked).
template <typename T>
void disposePiece(T *&piece)
{
    // The caller's pointer is cleared at once, so a replacement can be made in the same pass while
    // the old widget, already hidden, waits for the event loop to delete it.
    if (!piece)
        return;
    piece->hide();
    piece->deleteLater();
    piece = nullptr;
}

// The same for a guarded pointer, which the template above does not match.
void disposePiece(QPointer<QWidget> &piece)
{
    if (!piece)
        return;
    piece->hide();
    piece->deleteLater();
    piece = nullptr;
}

QLabel *rowLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Names and errors are shown as they are, without reading markup in them.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

namespace {

// The row as assistive technology sees it: a list item whose actions are the row's.
class MessageRowAccessible : public QAccessibleWidget {
public:
    explicit MessageRowAccessible(MessageRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // The actions are asked for at each call, so the list is empty while the row is being
        // edited or its message is pending or deleted.
        for (const MessageRowParts::NamedAction &action : row()->accessibleActions())
            names << action.name;
        return names;
    }

    // An action's name is both its key and its label, so doAction can find it by the text the user
    // was given.
    QString localizedActionName(const QString &name) const override { return name; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    void doAction(const QString &name) override
    {
        // Looks the action up afresh: one that the row has stopped offering since the names were
        // read is not run. With equal names the first wins.
        for (const MessageRowParts::NamedAction &action : row()->accessibleActions())
            if (action.name == name) {
                action.run();
                return;
            }
    }

private:
    MessageRow *row() const { return static_cast<MessageRow *>(object()); }
};

QAccessibleInterface *accessibleRow(const QString &className, QObject *object)
{
    // The casts here and in row() rest on this test. A null leaves the object to Qt's other
    // factories.
    if (className == QLatin1StringView("MessageRow") && object && object->isWidgetType())
        return new MessageRowAccessible(static_cast<MessageRow *>(object));
    return nullptr;
}

} // namespace

MessageRow::MessageRow(Inputs inputs, Context context, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_context(std::move(context))
{
    // The static makes the first row install the factory for the whole program; the comma only
    // gives the variable a value.
    static const bool accessible = (QAccessible::installFactory(accessibleRow), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("messageRow"));
    build();
    // Needs the columns from build. The null says that there are no earlier inputs to compare
    // with, so the optional pieces are made from scratch.
    refresh(nullptr);
}

// updateHover gives the toolbar to the row's parent, so it would not go with the row's own
// children. If the parent has deleted it already, the guarded pointer is null and nothing happens.
MessageRow::~MessageRow()
{
    // The toolbar lives beside the row, on the list.
    delete m_toolbar;
}

// Makes only the frame that stays for the row's life: avatar column, main column and receipt
// column, with the main one taking the spare width. The refresh methods fill it and may empty it
// again.
void MessageRow::build()
{
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(10);

    m_avatarColumn = new QWidget(this);
    m_avatarColumn->setObjectName(QStringLiteral("avatarColumn"));
    m_avatarColumn->setFixedWidth(avatarColumnWidth);
    auto *avatarLayout = new QVBoxLayout(m_avatarColumn);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->setSpacing(0);
    m_row->addWidget(m_avatarColumn, 0, Qt::AlignTop);

    m_main = new QVBoxLayout;
    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->setSpacing(3);
    m_row->addLayout(m_main, 1);

    m_receiptColumn = new QVBoxLayout;
    m_receiptColumn->setContentsMargins(0, 0, 0, 0);
    m_receiptColumn->setSpacing(0);
    m_row->addLayout(m_receiptColumn);
}

QFont MessageRow::scaled(qreal points, int weight) const
{
    // At a text scale of 1.2, 13.5 points become 16.2. The times and the error line do not come
    // through here and keep their size.
    return ConversationBits::font(points * m_context.textScale, QFont::Weight(weight));
}

void MessageRow::setInputs(Inputs inputs)
{
    // The old inputs are kept for refresh, which compares them with the new ones to decide which
    // pieces can stay.
    const Inputs before = std::exchange(m_inputs, std::move(inputs));
    // With the same id, an open editor, its draft and an error survive the update, so a reaction
    // arriving does not disturb someone who is typing. For another id the fields are set directly:
    // refresh arranges the row below, and neither stateChanged nor pickingChanged is sent.
    if (before.message.id != m_inputs.message.id) {
        // Another message: its own state starts afresh.
        m_editing = false;
        m_draft.clear();
        m_error.reset();
        m_picking = false;
        disposePiece(m_editor);
        m_editor = nullptr;
    }
    refresh(&before);
}

void MessageRow::refresh(const Inputs *before)
{
    const Message &message = m_inputs.message;
    const int top = m_inputs.showHeader ? headerTopPadding : 1;
    m_row->setContentsMargins(sidePadding, top, sidePadding, bottomPadding);
    setAccessibleName(message.sender.name + QStringLiteral(", ") + MessageText::time(message));

    refreshAvatarColumn();
    refreshHeader();
    refreshBody();
    refreshParts(before);
    refreshReceipt();
    // After the refresh methods, since it places whatever pieces they have left or made.
    arrangeMain();
    setHighlighted(m_inputs.highlighted);
    // The toolbar offers what the message allows: it is made again when that changed.
    if (before) {
        const auto offers = [](const Inputs &inputs) {
            const Message &m = inputs.message;
            return std::tuple {m.id, m.deleted, m.pending, m.body.isEmpty(), inputs.mine, inputs.canModerate};
        };
        // A text edited from one wording to another compares equal and keeps the toolbar; a
        // pending message that was sent, or one that was deleted, does not.
        if (offers(*before) != offers(m_inputs))
            disposePiece(m_toolbar);
    }
    // Last, because it fills the time label that refreshAvatarColumn may just have made, and makes
    // a new toolbar if the pointer is still here.
    updateHover();
}

void MessageRow::refreshAvatarColumn()
{
    auto *column = static_cast<QVBoxLayout *>(m_avatarColumn->layout());
    const Message &message = m_inputs.message;
    if (m_inputs.showHeader) {
        disposePiece(m_hoverTime);
        m_hoverTime = nullptr;
        auto *avatar = qobject_cast<Avatar *>(m_avatar);
        // The avatar stays while name and picture are the same. The path is kept as a property on
        // the widget so that this comparison can be made at the next refresh.
        if (!avatar || avatar->name() != message.sender.name || avatar->property("path") != message.sender.avatarUrl.value_or(QString())) {
            disposePiece(m_avatar);
            avatar = new Avatar(message.sender.name, message.sender.avatarUrl, avatarSize, std::nullopt,
                                m_context.images, m_avatarColumn);
            avatar->setObjectName(QStringLiteral("avatar"));
            avatar->setProperty("path", message.sender.avatarUrl.value_or(QString()));
            column->addWidget(avatar, 0, Qt::AlignHCenter | Qt::AlignTop);
            avatar->show();
            m_avatar = avatar;
        }
        return;
    }
    disposePiece(m_avatar);
    m_avatar = nullptr;
    // A row without a header has a time label in the avatar's place. It starts empty; updateHover
    // writes the time while the pointer is over the row.
    if (!m_hoverTime) {
        m_hoverTime = rowLabel(QStringLiteral("hoverTime"), m_avatarColumn);
        m_hoverTime->setAlignment(Qt::AlignRight | Qt::AlignTop);
        m_hoverTime->setContentsMargins(0, 3, 0, 0);
        Shade::set(m_hoverTime, Shade::secondary);
        column->addWidget(m_hoverTime, 0, Qt::AlignTop);
        m_hoverTime->show();
    }
    m_hoverTime->setFont(ConversationBits::font(9.5));
}

void MessageRow::refreshHeader()
{
    if (!m_inputs.showHeader) {
        disposePiece(m_header);
        m_header = nullptr;
        // Both labels are children of the header and go with it, so their pointers must not
        // outlive it.
        m_name = m_time = nullptr;
        return;
    }
    if (!m_header) {
        m_header = new QWidget(this);
        m_header->setObjectName(QStringLiteral("header"));
        auto *line = new QHBoxLayout(m_header);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        m_name = rowLabel(QStringLiteral("senderName"), m_header);
        m_time = rowLabel(QStringLiteral("time"), m_header);
        Shade::set(m_time, Shade::secondary);
        // Name and time differ in size; aligning baselines makes them stand on one line.
        line->addWidget(m_name, 0, Qt::AlignBaseline);
        line->addWidget(m_time, 0, Qt::AlignBaseline);
        line->addStretch(1);
    }
    // The name the message carries, not the member list's.
    m_name->setText(m_inputs.message.sender.name);
    m_name->setFont(scaled(13.5, QFont::DemiBold));
    m_time->setText(MessageText::time(m_inputs.message));
    m_time->setFont(ConversationBits::font(11));
}

void MessageRow::refreshBody()
{
    const Message &message = m_inputs.message;

    // A deleted message loses its quote along with its text.
    const bool quoted = message.replyToMessageId && !message.deleted;
    if (quoted && !m_quote)
        m_quote = makeQuote();
    if (!quoted) {
        disposePiece(m_quote);
        m_quote = nullptr;
    } else {
        const std::optional<Message> &parent = m_inputs.parent;
        // The cast relies on makeQuote returning a ReplyQuote. Without the parent message the
        // quote gets empty texts and no tooltip, and a click on it does nothing.
        static_cast<ReplyQuote *>(m_quote)->setContent(parent ? parent->sender.name : QString(),
                                                       parent ? MessageText::summary(*parent) : QString(),
                                                       scaled(12.5));
        m_quote->setToolTip(parent ? QStringLiteral("Show the original message") : QString());
    }

    if (message.deleted) {
        if (!m_deleted) {
            m_deleted = rowLabel(QStringLiteral("deletedText"), this);
            m_deleted->setText(QStringLiteral("This message was deleted."));
            Shade::set(m_deleted, Shade::secondary);
        }
        QFont italic = scaled(13.5);
        italic.setItalic(true);
        m_deleted->setFont(italic);
    } else {
        disposePiece(m_deleted);
        m_deleted = nullptr;
    }

    // A message may have no text, for example one with attachments alone; it then gets no text
    // label and no call button.
    const bool text = !message.deleted && !message.body.isEmpty();
    if (text) {
        if (!m_body) {
            m_body = new QLabel(this);
            m_body->setObjectName(QStringLiteral("body"));
            m_body->setTextFormat(Qt::RichText);
            m_body->setWordWrap(true);
            m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
            // With this on, QLabel would open links itself and not emit linkActivated, and the
            // connection below would be bypassed.
            m_body->setOpenExternalLinks(false);
            // The row's menu, not the label's own.
            m_body->setContextMenuPolicy(Qt::NoContextMenu);
            m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            connect(m_body, &QLabel::linkActivated, this, [](const QString &link) { ExternalLinks::open(QUrl(link)); });
        }
        const QString me = m_inputs.chat ? m_inputs.chat->me().id : QString();
        const QPalette &colors = palette();
        // These colours and the size go into the rich text itself, so a new palette shows only
        // once the text is built again; changeEvent does that.
        const MessageText::Style style {colors.color(QPalette::Highlight),
                                        Theme::color(Theme::SystemColor::orange, colors), Theme::secondaryText(colors),
                                        ConversationBits::font(11).pointSizeF()};
        m_body->setFont(scaled(13.5));
        // A little air between wrapped lines.
        m_body->setText(QStringLiteral("<div style=\"line-height:115%\">") + MessageText::rich(message, m_inputs.names, me, style)
                        + QStringLiteral("</div>"));
        dimWhilePending(m_body);
    } else {
        disposePiece(m_body);
        m_body = nullptr;
    }

    const std::optional<QUrl> call = text ? MessageText::callLink(message) : std::nullopt;
    if (call) {
        if (!m_call) {
            m_call = new CallButton(this);
            // The address is read from the property at the click, so a button kept through later
            // refreshes opens the current link and needs connecting only once.
            connect(m_call, &QPushButton::clicked, this, [this] { ExternalLinks::open(m_call->property("url").toUrl()); });
        }
        m_call->setProperty("url", *call);
        m_call->setToolTip(call->toString());
    } else {
        disposePiece(m_call);
        m_call = nullptr;
    }

    // A notice already there is kept: its buttons read the row's inputs when clicked, not when it
    // was made.
    if (message.failed && !m_failed)
        m_failed = makeFailedNotice();
    if (!message.failed) {
        disposePiece(m_failed);
        m_failed = nullptr;
    }
}

void MessageRow::refreshParts(const Inputs *before)
{
    const Message &message = m_inputs.message;
    const MessageRowParts *parts = m_context.parts.get();

    const bool wantsFiles = parts && parts->attachments && !message.deleted && !message.attachments.isEmpty();
    // The attachments are made again only for another message or another list of files. Other
    // updates, such as a new reaction, keep the widget and what it has loaded.
    const bool filesChanged = !before || before->message.attachments != message.attachments
        || before->message.id != message.id;
    if (!wantsFiles || filesChanged) {
        disposePiece(m_attachments);
        m_attachments = nullptr;
    }
    if (wantsFiles && !m_attachments) {
        m_attachments = parts->attachments(*this);
        // The factory may return null, and then the row has no such piece. setParent hides the
        // widget; arrangeMain shows it again.
        if (m_attachments)
            m_attachments->setParent(this);
    }
    if (m_attachments)
        dimWhilePending(m_attachments);

    const bool wantsReactions = parts && parts->reactions && !message.reactions.isEmpty();
    // The names count here as well, so a change in them makes the reactions anew even when the
    // reactions themselves are the same.
    const bool reactionsChanged = !before || before->message.reactions != message.reactions
        || before->message.id != message.id || before->names != m_inputs.names;
    if (!wantsReactions || reactionsChanged) {
        disposePiece(m_reactions);
        m_reactions = nullptr;
    }
    if (wantsReactions && !m_reactions) {
        m_reactions = parts->reactions(*this);
        if (m_reactions)
            m_reactions->setParent(this);
    }
}

void MessageRow::refreshReceipt()
{
    if (!m_inputs.receipt) {
        disposePiece(m_receipt);
        m_receipt = nullptr;
        return;
    }
    if (!m_receipt) {
        m_receipt = new ReadReceiptButton(*m_inputs.receipt, m_context.images, this);
        // A button disposed of earlier leaves the stretch behind it. The column is emptied first,
        // so stretches don't pile up; deleting a layout item does not delete its widget.
        while (QLayoutItem *item = m_receiptColumn->takeAt(0))
            delete item;
        m_receiptColumn->addWidget(m_receipt);
        m_receiptColumn->addStretch(1);
        m_receipt->show();
    } else {
        m_receipt->setInfo(*m_inputs.receipt);
    }
    m_receiptColumn->setContentsMargins(0, m_inputs.showHeader ? 18 : 2, 0, 0);
}

void MessageRow::dimWhilePending(QWidget *widget)
{
    // Used for the text and the attachments. The effect belongs to its widget and is reused while
    // the message is pending; setting null afterwards deletes it and brings back full opacity.
    if (m_inputs.message.pending) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(rowPendingOpacity);
    } else if (widget->graphicsEffect()) {
        widget->setGraphicsEffect(nullptr);
    }
}

// The main column in its order; pieces not wanted now are gone already.
void MessageRow::arrangeMain()
{
    // Takes out the layout items only. The widgets remain children of the row and are put back
    // below in their order, so repeated calls do no harm.
    while (QLayoutItem *item = m_main->takeAt(0))
        delete item;
    if (!m_error) {
        disposePiece(m_errorLine);
        m_errorLine = nullptr;
    } else {
        if (!m_errorLine) {
            m_errorLine = rowLabel(QStringLiteral("errorLine"), this);
            m_errorLine->setWordWrap(true);
            Shade::set(m_errorLine, Shade::red);
        }
        m_errorLine->setFont(Theme::font(Theme::TextStyle::caption));
        m_errorLine->setText(*m_error);
    }
    // If the message is deleted during editing, the editor is hidden but kept, as m_editing is
    // still set; it is disposed of once editing ends.
    const bool showEditor = m_editing && !m_inputs.message.deleted;
    if (showEditor && !m_editor)
        m_editor = makeEditor();
    if (!m_editing)
        disposePiece(m_editor);

    // This list is the order from top to bottom. Null entries are skipped, and the editor takes
    // the place of the text and its call button.
    const QList<QWidget *> order {m_header, m_quote, m_deleted, showEditor ? m_editor : m_body,
                                  showEditor ? nullptr : m_call, m_attachments, m_failed, m_reactions, m_errorLine};
    for (QWidget *piece : order) {
        if (!piece)
            continue;
        // The quote and the call button keep their own width at the left; the other pieces fill
        // the column.
        const Qt::Alignment align = piece == m_call || piece == m_quote ? Qt::AlignLeft : Qt::Alignment();
        m_main->addWidget(piece, 0, align);
        piece->show();
    }
    // The text waits under the editor; a message deleted meanwhile shows its deleted line instead.
    for (QWidget *waiting : QList<QWidget *> {showEditor ? m_body : nullptr, showEditor ? m_call : nullptr,
                                              showEditor ? nullptr : m_editor})
        if (waiting)
            waiting->hide();
}

QWidget *MessageRow::makeQuote()
{
    auto *quote = new ReplyQuote(this);
    connect(quote, &QAbstractButton::clicked, this, [this] {
        // The inputs are looked at when the click comes, so a quote made before its parent was
        // known starts to work once the parent is there.
        if (m_inputs.parent && m_inputs.onJump && m_inputs.message.replyToMessageId)
            m_inputs.onJump(*m_inputs.message.replyToMessageId);
    });
    return quote;
}

QWidget *MessageRow::makeEditor()
{
    auto *editor = new EditBox(m_draft, scaled(13.5), this);
    // The row keeps the draft itself: save reads m_draft, not the editor, and an editor made again
    // starts from it.
    editor->onDraft = [this](const QString &draft) { m_draft = draft; };
    editor->onSave = [this] { save(); };
    editor->onCancel = [this] { cancelEditing(); };
    return editor;
}

QWidget *MessageRow::makeFailedNotice()
{
    // The guarded pointer lets a button's action find out that the row is gone, instead of
    // reaching into a deleted one.
    const QPointer<MessageRow> self(this);
    return new FailedNotice(
        [self] {
            if (!self || !self->m_inputs.chat)
                return;
            // The store sends the failed message again as it was; nothing else reaches the request.
            const Message message = self->m_inputs.message;
            QCoro::Task<> sending = self->m_inputs.chat->send(message.conversationId, message.body, message);
            Q_UNUSED(sending);
        },
        [self] {
            if (self && self->m_inputs.chat)
                self->m_inputs.chat->discard(self->m_inputs.message);
        },
        this);
}

bool MessageRow::canEdit(const Message &message, bool mine, const QDateTime &now)
{
    // Sent 86,399 seconds ago, a message can still be edited; at 86,400 it cannot. A creation time
    // ahead of `now` gives a negative age and passes.
    return mine && !message.body.isEmpty() && message.createdAt.secsTo(now) < rowEditWindowSeconds;
}

bool MessageRow::canEdit() const
{
    // The store's time is used where there is a store, the computer's otherwise.
    const QDateTime now = m_inputs.chat ? m_inputs.chat->now() : QDateTime::currentDateTimeUtc();
    return canEdit(m_inputs.message, m_inputs.mine, now);
}

bool MessageRow::actionable() const
{
    // One gate for the toolbar, the context menu and the accessible actions, so that the three
    // agree on when the row can be acted on.
    return !m_inputs.message.deleted && !m_inputs.message.pending && !m_editing;
}

void MessageRow::setPicking(bool picking)
{
    if (m_picking == picking)
        return;
    // While this is set, the toolbar and the row's wash stay even when the pointer has left. The
    // field must change before updateHover, which reads it.
    m_picking = picking;
    updateHover();
    update();
    Q_EMIT pickingChanged(picking);
}

QList<MessageRowParts::NamedAction> MessageRow::accessibleActions() const
{
    const MessageRowParts *parts = m_context.parts.get();
    if (!parts || !parts->actions || !actionable())
        return {};
    // The actions work on a row they may change, while this query is const, hence the cast.
    return parts->actions(const_cast<MessageRow &>(*this));
}

void MessageRow::startEditing()
{
    // The draft comes first: setEditing arranges the column, and that makes the editor from
    // m_draft.
    m_draft = m_inputs.message.body;
    disposePiece(m_editor);
    m_editor = nullptr;
    setEditing(true);
    if (m_editor)
        if (auto *field = m_editor->findChild<QTextEdit *>(QStringLiteral("editField")))
            field->setFocus(Qt::OtherFocusReason);
}

void MessageRow::cancelEditing()
{
    setEditing(false);
}

void MessageRow::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    arrangeMain();
    if (!editing) {
        // Qt's under-mouse marks outlive a pointer that left while the menu and the editor held it:
        // the pointer's place settles them, so that only the row under it shows its hover.
        for (QWidget *marked : {static_cast<QWidget *>(this), static_cast<QWidget *>(m_toolbar.data())})
            if (marked && marked->underMouse() && !marked->rect().contains(marked->mapFromGlobal(QCursor::pos())))
                marked->setAttribute(Qt::WA_UnderMouse, false);
    }
    // Editing makes the row not actionable, so this hides the toolbar when editing starts and lets
    // it return afterwards.
    updateHover();
    Q_EMIT stateChanged();
}

void MessageRow::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    // An empty value removes the error line. arrangeMain makes, fills or disposes of the label.
    m_error = std::move(error);
    arrangeMain();
    Q_EMIT stateChanged();
}

void MessageRow::save()
{
    // "  hello " is saved as "hello". A draft of blanks alone sends nothing and leaves the editor
    // open.
    const QString text = m_draft.trimmed();
    if (text.isEmpty())
        return;
    QCoro::Task<> saving = saveEdit(text);
    Q_UNUSED(saving);
}

QCoro::Task<> MessageRow::saveEdit(QString text)
{
    // The row and the store may both be deleted while the request is under way, so both are held
    // by guarded pointers. The text is a parameter by value, so it lives in the coroutine across
    // the wait.
    const QPointer<MessageRow> self(this);
    const QPointer<ChatStore> chat = m_inputs.chat;
    if (!chat)
        co_return;
    std::optional<QString> failure;
    try {
        co_await chat->edit(m_inputs.message, std::move(text));
    } catch (const RequestCancelled &) {
        // A cancelled request is no failure to report: the editor stays open with its draft and no
        // error is set.
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // After the wait, the row's members may be touched only once this has passed.
    if (!self)
        co_return;
    // A success passes an empty value and so clears the error of an earlier try. After a failure
    // the editor stays open, with the reason below it.
    setError(failure);
    if (!failure)
        setEditing(false);
}

void MessageRow::run(QCoro::Task<> action)
{
    // The handle is dropped, but the QCoro coroutine goes on by itself; runTask takes care of the
    // outcome.
    QCoro::Task<> running = runTask(std::move(action));
    Q_UNUSED(running);
}

QCoro::Task<> MessageRow::runTask(QCoro::Task<> action)
{
    // Same care as in saveEdit: the action may take longer than the row lives. It is awaited here
    // so that its exception ends up on the row's error line.
    const QPointer<MessageRow> self(this);
    std::optional<QString> failure;
    try {
        co_await action;
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (self)
        self->setError(failure);
}

void MessageRow::confirmDelete()
{
    // A second request does not open another box while m_confirm holds one.
    if (m_confirm)
        return;
    auto *box = new ConfirmationBox(this);
    box->setWindowTitle(QStringLiteral("Delete this message?"));
    box->setText(QStringLiteral("Delete this message?"));
    box->setStandardButtons(QMessageBox::Cancel);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setInformativeText(QStringLiteral("It's removed for everyone in the conversation."));
    QPushButton *remove = box->addDestructiveButton(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("confirmDelete"));
    // Return cancels; deleting takes a deliberate choice of the other button.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(remove, &QPushButton::clicked, this, [this] {
        // Through run, so that a failed removal shows its reason on this row.
        if (m_inputs.chat)
            run(m_inputs.chat->remove(m_inputs.message));
    });
    m_confirm = box;
    // open returns at once, unlike exec, so the rest of the program goes on while the question
    // stands.
    box->open();
}

void MessageRow::setHighlighted(bool highlighted)
{
    // Stored in the inputs too, since refresh passes this field back in here; otherwise the next
    // refresh could undo a direct call.
    m_inputs.highlighted = highlighted;
    const qreal target = highlighted ? 1.0 : 0.0;
    if (!m_highlightFade) {
        // A row that was never highlighted gets no animation object at all.
        if (m_highlightLevel == target)
            return;
        m_highlightFade = new QVariantAnimation(this);
        m_highlightFade->setDuration(200);
        m_highlightFade->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_highlightFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_highlightLevel = value.toReal();
            update();
        });
    }
    // refresh calls this at each update, and a fade already on its way to this target must not
    // start over.
    if (m_highlightFade->endValue().toReal() == target && m_highlightFade->state() == QAbstractAnimation::Running)
        return;
    // The level can equal the target while a fade runs the other way, for instance when a
    // highlight is withdrawn before its first step. Stopping it is then enough.
    if (m_highlightLevel == target) {
        m_highlightFade->stop();
        return;
    }
    m_highlightFade->stop();
    // Starts from the present level, so turning back at 0.4 fades from 0.4 to 0 without a jump.
    m_highlightFade->setStartValue(m_highlightLevel);
    m_highlightFade->setEndValue(target);
    m_highlightFade->start();
}

void MessageRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The highlight goes before the hover wash; the two are not laid over each other. Halfway
    // through the fade the accent has an alpha of 0.07.
    if (m_highlightLevel > 0) {
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.14 * m_highlightLevel);
        painter.fillRect(rect(), accent);
    } else if (m_hover || m_picking) {
        QColor wash = palette().color(QPalette::WindowText);
        wash.setAlphaF(0.035);
        painter.fillRect(rect(), wash);
    }
}

void MessageRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    updateHover();
}

void MessageRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The pointer may be passing onto the toolbar, whose enter comes right after this leave.
    QTimer::singleShot(0, this, &MessageRow::updateHover);
}

// The pointer is over the row, or over its toolbar that lies beside it.
void MessageRow::updateHover()
{
    // The toolbar counts as part of the row, or moving onto it would hide it. A row that is not
    // visible is not hovered, whatever Qt's under-mouse mark says.
    const bool hover = isVisible() && (underMouse() || (m_toolbar && m_toolbar->underMouse()));
    const bool changed = hover != m_hover;
    m_hover = hover;
    if (m_hoverTime)
        m_hoverTime->setText(m_hover ? MessageText::time(m_inputs.message) : QString());

    const MessageRowParts *parts = m_context.parts.get();
    const bool wantsToolbar = actionable() && (m_hover || m_picking);
    // Made at the first hover and then kept, hidden, for the next ones, so rows the pointer has
    // not visited have none.
    if (wantsToolbar && !m_toolbar && parts && parts->toolbar) {
        m_toolbar = parts->toolbar(*this);
        if (m_toolbar) {
            // As a sibling of the row the toolbar can reach above the row's upper edge, where a
            // child would be cut off.
            m_toolbar->setParent(parentWidget() ? parentWidget() : this);
            // The row gets no enter or leave events of a sibling; eventFilter hears them for it.
            m_toolbar->installEventFilter(this);
        }
    }
    if (m_toolbar) {
        m_toolbar->setVisible(wantsToolbar);
        if (wantsToolbar)
            placeToolbar();
    }
    if (changed)
        update();
}

void MessageRow::placeToolbar()
{
    if (!m_toolbar)
        return;
    const QSize size = m_toolbar->sizeHint();
    m_toolbar->resize(size);
    // Beside the row, the position is counted in the parent's coordinates. For a row at (0, 200),
    // 600 wide, a toolbar 120 wide goes to (462, 186). Inside a row without a parent it stays at
    // the row's top.
    const bool beside = m_toolbar->parentWidget() != this;
    const QPoint origin = beside ? pos() : QPoint();
    m_toolbar->move(origin.x() + width() - 18 - size.width(), origin.y() + (beside ? -14 : 0));
    // Its siblings include the other rows, which could otherwise cover it.
    m_toolbar->raise();
}

bool MessageRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar && event->type() == QEvent::Enter)
        updateHover();
    else if (watched == m_toolbar && event->type() == QEvent::Leave)
        QTimer::singleShot(0, this, &MessageRow::updateHover);
    return QWidget::eventFilter(watched, event);
}

void MessageRow::contextMenuEvent(QContextMenuEvent *event)
{
    const MessageRowParts *parts = m_context.parts.get();
    // While the row is not actionable, as during editing, there is no menu of its own.
    if (!parts || !parts->menu || !actionable())
        return;
    QMenu menu(this);
    parts->menu(*this, menu);
    // The parts may add nothing, and an empty menu is not opened.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void MessageRow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Beside the row, the toolbar does not move along by itself; here and in resizeEvent it is
    // placed again.
    if (m_toolbar && m_toolbar->isVisible())
        placeToolbar();
}

void MessageRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_toolbar && m_toolbar->isVisible())
        placeToolbar();
}

void MessageRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding the row does not hide a sibling, so the toolbar would be left standing alone in the
    // list.
    if (m_toolbar)
        m_toolbar->hide();
    m_hover = false;
}

void MessageRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        // The text's mention colours, the call button and the notice's symbol follow the palette.
        disposePiece(m_failed);
        // The notice has to be gone by now, as refreshBody makes one only where there is none.
        // arrangeMain then puts the new one into the column.
        refreshBody();
        arrangeMain();
    }
}

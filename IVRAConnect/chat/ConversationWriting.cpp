// ConversationView: writing in the conversation: the composer with its uploads and reply target,
// the typing line above it, and files dropped anywhere on the view.
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "chat/Composer.h"
#include "chat/ConversationView.h"
#include "chat/MessagesView.h"
#include "chat/TypingLine.h"
#include "chat/Uploads.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

// Shown over the whole view while files are dragged over it; it takes no clicks.
class DropOverlay final : public QWidget {
public:
    // Starts hidden and watches the parent's events, because no layout manages the overlay and it
    // must follow the parent's size itself. The parent must not be null.
    explicit DropOverlay(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dropOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setProperty("symbol", QStringLiteral("paperclip"));
        hide();
        parent->installEventFilter(this);
    }

    // The label is painted rather than held in a child widget, so a new title needs update().
    // refreshWriting() calls this on each pass, which keeps the text in step with a renamed
    // conversation.
    void setTitle(const QString &title)
    {
        m_text = QStringLiteral("Drop files to send to ") + title;
        setAccessibleName(m_text);
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // False lets the parent handle its own events, the resize included.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        QColor fill = accent;
        fill.setAlphaF(0.08);
        // The pen is 2 wide and centred on the outline, so an inset of 9 leaves 8 clear between
        // the dashes and the overlay's edge.
        const QRectF area = QRectF(rect()).adjusted(9, 9, -9, -9);
        QPen dashes(accent, 2);
        dashes.setDashPattern({3.5, 2.5});  // 7 and 5 points at a width of 2
        painter.setPen(dashes);
        painter.setBrush(fill);
        painter.drawRoundedRect(area, 14, 14);

        // The label on a capsule in the middle.
        const QFont headline = Theme::font(Theme::TextStyle::headline);
        const QFontMetrics metrics(headline, this);
        const int symbol = metrics.height();
        // A pixel to spare, so that a text that fits is never cut by rounding.
        const int textWidth = std::min(metrics.horizontalAdvance(m_text) + 2, width() - 80 - symbol);
        // Padding, symbol, gap, text, padding. At a width of 400 with a symbol of 20, a long text
        // is limited to 300 and the capsule is 350 wide, which leaves 25 free on each side.
        const QSize capsule(12 + symbol + 6 + textWidth + 12, metrics.height() + 24);
        const QRectF pill(QPointF((width() - capsule.width()) / 2.0, (height() - capsule.height()) / 2.0), capsule);
        QColor material = palette().color(QPalette::Window);
        material.setAlphaF(0.92);
        painter.setPen(Qt::NoPen);
        painter.setBrush(material);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const QRect glyph(qRound(pill.left() + 12), qRound(pill.center().y() - symbol / 2.0), symbol, symbol);
        Icons::icon(QStringLiteral("paperclip")).paint(&painter, glyph);
        painter.setFont(headline);
        painter.setPen(palette().color(QPalette::WindowText));
        // QRect::right() is the last column inside the rectangle, so adding 7 gives the gap of 6
        // that the capsule's width allows for.
        const QRect label(glyph.right() + 7, qRound(pill.top()), textWidth, qRound(pill.height()));
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(m_text, Qt::ElideMiddle, textWidth));
    }

private:
    QString m_text;
};

} // namespace

// Wraps the main column so that the typing line sits under it. The composer is not made here:
// refreshWriting() appends it below the typing line once the conversation is known. That method
// uses the layout, the typing line and the overlay unchecked, so this one has to run first.
QWidget *ConversationView::buildWriting(QWidget *mainColumn)
{
    m_uploads = new Uploads(this);
    setAcceptDrops(true);

    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("writingColumn"));
    m_writing = new QVBoxLayout(column);
    m_writing->setContentsMargins(0, 0, 0, 0);
    m_writing->setSpacing(0);
    m_writing->addWidget(mainColumn, 1);
    m_typingLine = new TypingLine(column);
    m_writing->addWidget(m_typingLine);

    // A child of the view and not of the column, so that it can cover the details panel too.
    m_dropOverlay = new DropOverlay(this);
    return column;
}

// A conversation whose member list is not set gives an empty list.
QList<MentionPerson> ConversationView::people(const Conversation &conversation, const QString &me)
{
    QList<MentionPerson> people;
    for (const ConversationMember &member : conversation.members.value_or(QList<ConversationMember>()))
        if (member.userId != me)
            people.append({member.userId, member.name, member.avatarUrl});
    return people;
}

Composer *ConversationView::composer() const
{
    return m_composer;
}

std::optional<Message> ConversationView::replyTo() const
{
    return m_composer ? m_composer->replyTo() : std::nullopt;
}

// Without a composer the message is dropped, not kept for the composer that comes later.
void ConversationView::setReplyTo(std::optional<Message> message)
{
    if (m_composer)
        m_composer->setReplyTo(std::move(message));
}

// Creates the composer on the first pass that has both a conversation and a store, and afterwards
// updates that same one, so its signal is connected once. If either is missing, an existing
// composer keeps its last conversation and people, and just its visibility is brought up to date.
void ConversationView::refreshWriting()
{
    const std::optional<Conversation> shown = conversation();
    if (shown && m_chat) {
        const QList<MentionPerson> mentionable = people(*shown, m_chat->me().id);
        if (!m_composer) {
            m_composer = new Composer(m_navigation, *shown, m_uploads, mentionable, this);
            m_writing->addWidget(m_composer);
            connect(m_composer, &Composer::editLastRequested, this,
                    [this](const Message &message) { m_messages->edit(message.id); });
        } else {
            m_composer->setConversation(*shown);
            m_composer->setPeople(mentionable);
        }
        // The cast holds because buildWriting() puts a DropOverlay here. The header knows it as a
        // plain QWidget since the class is local to this file.
        static_cast<DropOverlay *>(m_dropOverlay)->setTitle(shown->title());
    }
    // With the messages only: not over an error or while loading.
    const bool listing = m_main->currentIndex() == 1;
    m_typingLine->setVisible(listing);
    if (m_composer)
        m_composer->setVisible(listing);
    refreshTyping();
}

// Pairs the ids of those typing here with member names. The first entry wins if a member is listed
// twice, and an id that is not among the members is passed on without a name. With no store the
// list is empty, which clears the line.
void ConversationView::refreshTyping()
{
    const std::optional<Conversation> shown = conversation();
    QHash<QString, QString> names;
    if (shown)
        for (const ConversationMember &member : shown->members.value_or(QList<ConversationMember>()))
            if (!names.contains(member.userId))
                names.insert(member.userId, member.name);
    const QStringList ids = m_chat ? m_chat->typing().value(m_conversationId) : QStringList();
    m_typingLine->setTyping(ids, names);
}

// Turning it on has no effect while the conversation is unknown, as the overlay would have no one
// to name.
void ConversationView::setDragging(bool dragging)
{
    m_dragging = dragging && conversation().has_value();
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->setVisible(m_dragging);
    // Children created after the overlay are stacked above it until it is raised.
    if (m_dragging)
        m_dropOverlay->raise();
}

void ConversationView::dragEnterEvent(QDragEnterEvent *event)
{
    if (Uploads::localFiles(event->mimeData()).isEmpty() || !conversation()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDragging(true);
}

// Repeats the test made on entering, because the conversation can become unknown while the drag is
// still over the view.
void ConversationView::dragMoveEvent(QDragMoveEvent *event)
{
    if (Uploads::localFiles(event->mimeData()).isEmpty() || !conversation()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ConversationView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDragging(false);
    QWidget::dragLeaveEvent(event);
}

void ConversationView::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the overlay is taken down here, before the early
    // return below.
    setDragging(false);
    const QStringList files = Uploads::localFiles(event->mimeData());
    if (files.isEmpty() || !conversation()) {
        event->ignore();
        return;
    }
    // Accepted at once; the files are read afterwards, so the dragging program is not kept waiting.
    event->acceptProposedAction();
    // The view may be gone when the timer fires, so the lambda holds guarded pointers and copies
    // and does not capture the view. The file list was taken above because the event's mime data
    // lasts only as long as the event.
    const QPointer<Uploads> uploads = m_uploads;
    const QPointer<ChatNavigation> navigation = m_navigation;
    const QString id = m_conversationId;
    QTimer::singleShot(0, m_uploads, [uploads, navigation, files, id] {
        if (uploads)
            uploads->add(files, navigation ? navigation->chat() : nullptr, id);
    });
}

// ReadReceiptButton: the tick, its count and the popover of who has seen the message.
#include "chat/ReadReceiptButton.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "chat/ConversationBits.h"
#include "viewkit/Avatar.h"
#include "viewkit/Icons.h"
#include "viewkit/PopupPlacement.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// Used as soon as one member has seen the message. Whether everyone has is told by the tint chosen
// in paintEvent(), not by the symbol.
const QString receiptSeenSymbol = QStringLiteral("checkmark.circle.fill");
const QString receiptSentSymbol = QStringLiteral("checkmark");

// A heading with the number of members, then one line per member.
QWidget *receiptMemberGroup(const QString &title, const QList<ConversationMember> &members, ImageCache *images,
                     QWidget *parent)
{
    auto *group = new QWidget(parent);
    group->setObjectName(QStringLiteral("receiptGroup"));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto *heading = new QLabel(title.toUpper() + QStringLiteral(" · ") + QString::number(members.size()), group);
    heading->setObjectName(QStringLiteral("receiptHeading"));
    heading->setFont(ConversationBits::font(10.5, QFont::DemiBold));
    Shade::set(heading, Shade::secondary);
    column->addWidget(heading);
    for (const ConversationMember &member : members) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new Avatar(member.name, member.avatarUrl, 18, std::nullopt, images, group));
        auto *name = new QLabel(member.name, group);
        name->setObjectName(QStringLiteral("receiptName"));
        // Names are shown literally, even if they contain something that looks like markup.
        name->setTextFormat(Qt::PlainText);
        name->setFont(Theme::font(Theme::TextStyle::callout));
        line->addWidget(name, 1);
        column->addLayout(line);
    }
    return group;
}

} // namespace

ReadReceiptButton::ReadReceiptButton(Receipts::Info info, ImageCache *images, QWidget *parent)
    : QAbstractButton(parent), m_info(std::move(info)), m_images(images)
{
    setObjectName(QStringLiteral("readReceipt"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { setShown(!isShown()); });
    refresh();
}

ReadReceiptButton::~ReadReceiptButton()
{
    // Deleting a child widget also takes it off its parent's list, so it is not deleted again with
    // the button. Deleting null does nothing if no popover was made.
    delete m_popover;
}

void ReadReceiptButton::setInfo(Receipts::Info info)
{
    // Equal info leaves an open popover alone, so repeated updates do not make it flicker.
    if (info == m_info)
        return;
    m_info = std::move(info);
    refresh();
    if (isShown()) {
        // The open popover shows the new split.
        m_popover->deleteLater();
        // With the pointer cleared, setShown(true) builds a new popover from the new info instead
        // of showing the one about to be deleted.
        m_popover = nullptr;
        setShown(true);
    }
}

// The order of the tests matters: 0 seen gives "Sent, not seen yet", 2 seen and 3 unseen give
// "Seen by 2 of 5", and only with nobody left unseen does a direct chat differ from a group.
QString ReadReceiptButton::statusText(const Receipts::Info &info)
{
    const qsizetype seen = info.seen.size();
    if (seen == 0)
        return QStringLiteral("Sent, not seen yet");
    if (!info.unseen.isEmpty())
        return QStringLiteral("Seen by %1 of %2").arg(seen).arg(seen + info.unseen.size());
    return info.direct ? QStringLiteral("Seen") : QStringLiteral("Seen by everyone");
}

// Two empty lists do not count as seen by all, so a message without any reader keeps the plain
// tint.
bool ReadReceiptButton::allSeen(const Receipts::Info &info)
{
    return !info.seen.isEmpty() && info.unseen.isEmpty();
}

QString ReadReceiptButton::symbol() const
{
    return m_info.seen.isEmpty() ? receiptSentSymbol : receiptSeenSymbol;
}

// A number shows only for a partly seen group message: 2 of 5 gives "2", while none, all or a
// direct chat gives no text.
QString ReadReceiptButton::countText() const
{
    if (m_info.direct || m_info.seen.isEmpty() || allSeen(m_info))
        return {};
    return QString::number(m_info.seen.size());
}

// Dropping the cached tick makes paintEvent() draw it again with the new symbol and tint. The
// layout is notified because the count changes the size hint.
void ReadReceiptButton::refresh()
{
    setProperty("symbol", symbol());
    const QString status = statusText(m_info);
    setToolTip(status);
    setAccessibleName(status + QStringLiteral(". Show who has seen it"));
    m_tick = QPixmap();
    updateGeometry();
    update();
}

void ReadReceiptButton::setShown(bool show)
{
    if (show == isShown())
        return;
    if (!show) {
        m_popover->hide();
        return;
    }
    if (!m_popover)
        m_popover = makePopover();
    // After the button, or before it where the screen ends, and within the screen.
    const QRect around(mapToGlobal(QPoint(0, 0)), size());
    // The popover is a window of its own, so its place is worked out in global coordinates. Its
    // size is already valid before the first show because makePopover() adjusts it.
    m_popover->move(
        PopupPlacement::beside(around, m_popover->size(), PopupPlacement::screenArea(around, this), 4).topLeft());
    m_popover->show();
}

QFrame *ReadReceiptButton::makePopover()
{
    // The popup flag makes this a separate window that a click outside closes, although the button
    // remains its parent.
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("receiptPopover"));
    popover->setFrameShape(QFrame::StyledPanel);
    // The width is fixed before adjustSize(), so only the height follows from the content.
    popover->setFixedWidth(popoverWidth);
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    if (m_info.direct) {
        auto *text = new QLabel(allSeen(m_info) ? QStringLiteral("Seen") : QStringLiteral("Sent. Not seen yet."), popover);
        text->setObjectName(QStringLiteral("receiptText"));
        column->addWidget(text);
    } else {
        if (!m_info.seen.isEmpty())
            column->addWidget(receiptMemberGroup(QStringLiteral("Seen by"), m_info.seen, m_images, popover));
        if (!m_info.unseen.isEmpty())
            column->addWidget(receiptMemberGroup(QStringLiteral("Not seen yet"), m_info.unseen, m_images, popover));
    }
    // No stretch: a window that can grow is made at least 100 px tall, a box around one line.
    popover->adjustSize();
    return popover;
}

void ReadReceiptButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The cached tick has a colour from the old palette baked in, so it must be made again.
    if (event->type() == QEvent::PaletteChange)
        m_tick = QPixmap();
}

// Uses the same font, icon side and 1 px gap as paintEvent(), and the two must stay in step or the
// count is cut off. Without a count, 12 + 4 = 16 is raised to 18; a count 7 px wide gives 12 + 1 +
// 7 + 4 = 24.
QSize ReadReceiptButton::sizeHint() const
{
    const QFontMetrics metrics(ConversationBits::font(10));
    const QString count = countText();
    const int iconSide = 12;
    const int width = iconSide + (count.isEmpty() ? 0 : 1 + metrics.horizontalAdvance(count));
    return {std::max(18, width + 4), 16};
}

void ReadReceiptButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString count = countText();
    const QFont countFont = ConversationBits::font(10);
    const QFontMetrics metrics(countFont);
    const int iconSide = 12;
    const int countWidth = count.isEmpty() ? 0 : 1 + metrics.horizontalAdvance(count);
    // Centres the tick and count as one block. At width 24 with a count 7 px wide, countWidth is 8
    // and left is (24 - 12 - 8) / 2 = 2.
    const int left = (width() - iconSide - countWidth) / 2;
    const QColor secondary = Theme::secondaryText(palette());
    if (m_tick.isNull()) {
        const QColor tint = allSeen(m_info) ? palette().color(QPalette::Highlight) : secondary;
        m_tick = Icons::icon(symbol(), tint).pixmap(QSize(iconSide, iconSide), devicePixelRatioF());
    }
    const QRect iconRect(left, (height() - iconSide) / 2, iconSide, iconSide);
    painter.drawPixmap(iconRect, m_tick);
    if (!count.isEmpty()) {
        painter.setFont(countFont);
        painter.setPen(secondary);
        // QRect::right() is the last pixel inside the rectangle, so adding 2 leaves a gap of 1 px:
        // a tick from 2 to 13 puts the text at 15.
        painter.drawText(QRect(iconRect.right() + 2, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the focus ring inside
        // the widget and on whole pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

// The comment bubble: a speech-bubble symbol and the open count, drawn in the secondary colour.
#include "writer/WriterCommentBubble.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyle>

#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {
const QString bubbleSymbol = QStringLiteral("text.bubble");
}

// Tab focus alone means that a click does not move the focus here. refresh() comes last because it
// measures the number with the font set above.
WriterCommentBubble::WriterCommentBubble(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(Theme::font(Theme::TextStyle::caption));
    setProperty("symbol", bubbleSymbol);
    refresh();
}

void WriterCommentBubble::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    refresh();
    // The size is fixed to the hint, so the layout must be told to ask for it again when the count
    // changes its width.
    updateGeometry();
}

qreal WriterCommentBubble::contentOpacity() const
{
    // Without open comments the bubble stays faint until the pointer is over it.
    return m_count > 0 || m_hover ? 1.0 : faintOpacity;
}

// Empty for zero, and both the measuring and the painting then leave out the gap as well as the
// number.
QString WriterCommentBubble::countText() const
{
    return m_count >= 1 ? QString::number(m_count) : QString();
}

// Keeps the label, the accessible name and the cached size in step with the count. sizeHint() only
// returns that cache, so a change that affects the width has to pass through here.
void WriterCommentBubble::refresh()
{
    const QString label = m_count > 0 ? QStringLiteral("Comments on this block (%1 open)").arg(m_count)
                                      : QStringLiteral("Comment on this block");
    setToolTip(label);
    setAccessibleName(label);
    const QString number = countText();
    const int content = iconSide + (number.isEmpty() ? 0 : gap + fontMetrics().horizontalAdvance(number));
    // A little room on either side, so the number never touches the edge.
    m_size = QSize(qMax(minimumWidth, content + 6), qMax(minimumHeight, fontMetrics().height()));
    update();
}

QSize WriterCommentBubble::sizeHint() const
{
    return m_size;
}

void WriterCommentBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring shows where the keyboard is, not where a click or the window's opening left the focus.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QColor ring = palette().color(QPalette::Active, QPalette::Highlight);
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half of the 1.5 pen, 0.75, falls outside the rectangle, so an inset of 1 keeps the ring
        // from being clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
    // Set after the ring, which therefore keeps its own strength. The factors multiply: a pressed
    // bubble with open comments is drawn at 0.7.
    painter.setOpacity(contentOpacity() * (isDown() ? 0.7 : 1.0));
    const QColor ink = Theme::secondaryText(palette());
    const QString number = countText();
    const int numberWidth = number.isEmpty() ? 0 : gap + fontMetrics().horizontalAdvance(number);
    // Centres icon, gap and number as one group: with a width of 40, an icon of 16 and a number
    // part of 12, it starts at 6.
    const int left = (width() - iconSide - numberWidth) / 2;
    const QRect icon(left, (height() - iconSide) / 2, iconSide, iconSide);
    // Positions are worked out left to right; visualRect() mirrors them in a right-to-left layout,
    // where the number then stands left of the icon.
    Icons::icon(bubbleSymbol, ink).paint(&painter, QStyle::visualRect(layoutDirection(), rect(), icon));
    if (!number.isEmpty()) {
        // QRect::right() is the last column inside the rectangle, hence the 1. numberWidth
        // includes the gap, so taking it off leaves the width of the digits.
        const QRect text(icon.right() + 1 + gap, 0, numberWidth - gap, height());
        painter.setPen(ink);
        painter.drawText(QStyle::visualRect(layoutDirection(), rect(), text), Qt::AlignCenter, number);
    }
}

void WriterCommentBubble::enterEvent(QEnterEvent *event)
{
    // Hovering changes only the opacity, so a repaint is enough and the layout is left alone.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WriterCommentBubble::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

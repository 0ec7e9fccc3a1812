// FlowChips: the chips, their strip and its sideways scrolling.
#include "viewkit/FlowChips.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

// One name serves both the chip's "symbol" property and the drawing in paintEvent().
const QString markSymbol = QStringLiteral("xmark");

} // namespace

FlowChip::FlowChip(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    // A screen reader hears what the button does, since the cross is only painted and has no text
    // of its own.
    setAccessibleName(label + QStringLiteral(", remove"));
    setProperty("symbol", markSymbol);
    setFont(Theme::font(Theme::TextStyle::callout));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Chips are never squeezed or stretched; when they do not all fit, the strip grows wider than
    // the view and scrolls.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont FlowChip::markFont()
{
    QFont font = Theme::font(Theme::TextStyle::body, QFont::Bold);
    // A font carries either a point or a pixel size, and the unused one is -1. Either is scaled by
    // 9/13: 13 points become 9, 26 pixels become 18. The pixel size must stay at least 1.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 9.0 / 13.0);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * 9.0 / 13.0)));
    return font;
}

qreal FlowChip::markSide()
{
    // The drawn cross takes about half of its square.
    return qCeil(QFontMetricsF(markFont()).height());
}

// Hides QWidget::height(): within this class the name means the computed height, not the widget's
// present one. With a text line of 16 and a mark of 12 it is 16 + 2 * 3 = 22.
int FlowChip::height()
{
    return qCeil(qMax(QFontMetricsF(Theme::font(Theme::TextStyle::callout)).height(), markSide()) + 2 * insetY);
}

// Lays the parts out from the left. With a text 50 wide, a mark of 12 and a height of 22, the
// label spans 9 to 59, the mark starts at 63 and is centred at y = 5, and the chip is 75 + 9 = 84
// wide. Both sizeHint() and paintEvent() use it, so the size asked for matches what is drawn.
FlowChip::Geometry FlowChip::geometry() const
{
    const qreal mark = markSide();
    const qreal textWidth = qCeil(QFontMetricsF(font()).horizontalAdvance(text()));
    const qreal height = FlowChip::height();
    Geometry geometry;
    geometry.label = QRectF(insetX, 0, textWidth, height);
    geometry.mark = QRectF(insetX + textWidth + gap, (height - mark) / 2, mark, mark);
    geometry.size = QSize(qCeil(geometry.mark.right() + insetX), int(height));
    return geometry;
}

QSize FlowChip::sizeHint() const
{
    return geometry().size;
}

void FlowChip::paintEvent(QPaintEvent *)
{
    const Geometry parts = geometry();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the smoothed edge from being clipped by the widget's
    // border.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    // The active group is named outright, so the chip keeps its accent colour when the window is
    // not the active one.
    QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
    // Pressed wins over hovered, as the pointer is usually over a pressed chip too.
    fill.setAlphaF(isDown() ? 0.30 : underMouse() ? 0.22 : 0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, radius, radius);
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Active, QPalette::Highlight);
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The ring's pen is 2 wide and centred on its path, so moving the path in by 1 keeps the
        // ring inside the capsule; the smaller radius keeps the curves parallel.
        painter.drawRoundedRect(capsule.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(parts.label, Qt::AlignLeft | Qt::AlignVCenter, text());
    Icons::icon(markSymbol, ink).paint(&painter, parts.mark.toAlignedRect());
}

FlowChips::FlowChips(QList<Item> items, OnRemove onRemove, QWidget *parent)
    : QScrollArea(parent), m_onRemove(std::move(onRemove))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // The strip fills the view when the chips are narrower than it, and keeps its full width when
    // they are not.
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("chipStrip"));
    m_row = new QHBoxLayout(m_strip);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(spacing);
    // The stretch pushes the chips to the left. It must stay the last item of the row, because
    // rebuild() inserts before it.
    m_row->addStretch(1);
    setWidget(m_strip);
    // The chips sit on whatever is behind the row.
    m_strip->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    setItems(std::move(items));
}

void FlowChips::setItems(QList<Item> items)
{
    int focused = -1;
    // The focused place has to be found before rebuild() replaces the chips.
    for (int index = 0; index < m_chips.size(); ++index)
        if (m_chips.at(index)->hasFocus())
            focused = index;
    m_items = std::move(items);
    rebuild();
    // If the last of three chips had the focus and was removed, min(2, 1) moves the focus to the
    // new last chip. Nothing is focused when no chip had the focus before.
    if (focused >= 0 && !m_chips.isEmpty())
        m_chips.at(qMin(focused, int(m_chips.size()) - 1))->setFocus(Qt::TabFocusReason);
}

void FlowChips::rebuild()
{
    // A chip may be the one being clicked: it goes once the click is over.
    for (QAbstractButton *chip : std::as_const(m_chips)) {
        m_row->removeWidget(chip);
        // Deletion waits for the event loop, so the old chip is hidden at once and does not show
        // beside the new ones.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (const Item &item : std::as_const(m_items)) {
        auto *chip = new FlowChip(item.label, m_strip);
        chip->setProperty("itemId", item.id);
        chip->installEventFilter(this);
        // The handler holds its own copy of the id, since the callback may call setItems() and
        // replace m_items while it is still running.
        const QString id = item.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            if (m_onRemove)
                m_onRemove(id);
        });
        // The last index is the stretch, so each chip lands just before it and the item order is
        // kept.
        m_row->insertWidget(m_row->count() - 1, chip);
        chip->show();
        m_chips.append(chip);
    }
    // The width hint depends on the chips, so the surrounding layout has to ask again.
    updateGeometry();
}

QSize FlowChips::sizeHint() const
{
    // The height does not depend on the strip, so a row without chips is as high as a full one.
    return {m_strip->sizeHint().width(), FlowChip::height()};
}

QSize FlowChips::minimumSizeHint() const
{
    // A minimum width of 0 lets the row become narrower than its chips, which is when it scrolls.
    return {0, sizeHint().height()};
}

void FlowChips::wheelEvent(QWheelEvent *event)
{
    // The row only scrolls sideways: an upright wheel moves it too.
    QCoreApplication::sendEvent(horizontalScrollBar(), event);
}

bool FlowChips::eventFilter(QObject *watched, QEvent *event)
{
    // A chip reached by Tab, or focused by setItems(), may lie outside the visible part; it is
    // scrolled in. The event itself goes on unchanged.
    if (event->type() == QEvent::FocusIn)
        if (auto *chip = qobject_cast<QWidget *>(watched))
            ensureWidgetVisible(chip, 0, 0);
    return QScrollArea::eventFilter(watched, event);
}

#include "viewkit/Buttons.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"

namespace {

// The ring drawn around a control that has the keyboard focus.
void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette)
{
    QColor ring = palette.color(QPalette::Active, QPalette::Highlight);
    ring.setAlphaF(0.5);
    painter.setPen(QPen(ring, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1.25, 1.25, -1.25, -1.25), radius, radius);
}

} // namespace

bool pressesButton(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

ProminentButton::ProminentButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    setFont(bold);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_spinner->setColor(Qt::white);
    m_spinner->hide();
}

void ProminentButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    update();
}

QSize ProminentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = icon().isNull() ? 0 : iconSize().width() + iconGap;
    return {metrics.horizontalAdvance(text()) + symbol + 40, qMax(34, metrics.height() + 16)};
}

QSize ProminentButton::minimumSizeHint() const
{
    return sizeHint();
}

void ProminentButton::resizeEvent(QResizeEvent *event)
{
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(QPoint((width() - spinner.width()) / 2, (height() - spinner.height()) / 2), spinner));
    QPushButton::resizeEvent(event);
}

void ProminentButton::keyPressEvent(QKeyEvent *event)
{
    if (pressesButton(event) && isEnabled())
        animateClick();
    else
        QPushButton::keyPressEvent(event);
}

void ProminentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = 8;
    QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
    if (!isEnabled() && !m_busy)
        fill.setAlphaF(0.4);
    else if (isDown())
        fill = fill.darker(118);
    else if (underMouse())
        fill = fill.lighter(108);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, radius, radius);
    if (hasFocus() && focusPolicy() != Qt::NoFocus)
        paintFocusRing(painter, frame, radius, palette());
    if (m_busy)
        return;  // the spinner stands where the title was
    QColor ink = palette().color(QPalette::HighlightedText);
    if (!isEnabled())
        ink.setAlphaF(0.75);
    painter.setPen(ink);
    painter.setFont(font());
    if (icon().isNull()) {
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    // The symbol and the title centred together, the symbol in the title's colour.
    const QSize symbol = iconSize();
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    const int left = (width() - symbol.width() - iconGap - textWidth) / 2;
    const QString name = property("symbol").toString();
    const QIcon tinted = name.isEmpty() ? icon() : Icons::icon(name, ink);
    tinted.paint(&painter, QRect(QPoint(left, (height() - symbol.height()) / 2), symbol));
    painter.drawText(QRect(left + symbol.width() + iconGap, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

LinkButton::LinkButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    setFlat(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 6, metrics.height() + 6};
}

void LinkButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void LinkButton::keyPressEvent(QKeyEvent *event)
{
    if (pressesButton(event) && isEnabled())
        animateClick();
    else
        QPushButton::keyPressEvent(event);
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont face = font();
    face.setUnderline(m_hovered || hasFocus());
    painter.setFont(face);
    QColor ink = palette().color(QPalette::Link);
    if (isDown())
        ink = ink.darker(130);
    if (!isEnabled())
        ink.setAlphaF(0.45);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

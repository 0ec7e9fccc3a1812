/*
 * Draws a round button from the state last passed to set(), which the owner must call again after
 * a click, since a click leaves that state alone. Painting turns the stored state into colours
 * through fill() and ink(), then adapts them to the disabled and pressed states.
 */
#include "calls/RoundButton.h"

#include <QPainter>

#include "viewkit/Icons.h"

RoundButton::RoundButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    setFixedSize(sizeHint());
}

void RoundButton::set(const QString &label, const QString &symbol, bool on, std::optional<QColor> tint)
{
    setToolTip(label);
    setAccessibleName(label);
    setProperty("symbol", symbol);
    setChecked(on);
    // The label is not compared because it is never painted; an unchanged look needs no repaint.
    if (symbol == m_symbol && on == m_on && tint == m_tint)
        return;
    m_symbol = symbol;
    m_on = on;
    m_tint = tint;
    update();
}

QColor RoundButton::fill(bool on, std::optional<QColor> tint, const QPalette &palette)
{
    if (tint)
        return *tint;
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(on ? 0.85 : 0.08);
    return color;
}

QColor RoundButton::ink(bool on, std::optional<QColor> tint, const QPalette &palette)
{
    return tint || on ? palette.color(QPalette::Window) : palette.color(QPalette::WindowText);
}

void RoundButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor disc = fill(m_on, m_tint, palette());
    QColor symbol = ink(m_on, m_tint, palette());
    if (!isEnabled()) {
        disc.setAlphaF(disc.alphaF() * 0.5);
        symbol.setAlphaF(0.4);
    } else if (isDown()) {
        disc = disc.darker(115);
    }
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(circle);
    // The 2-pixel pen is centred one pixel inside the disc's edge, so the ring stays within the
    // disc.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    const QRect glyph(QPoint(0, 0), QSize(20, 20));
    // In a 44-pixel button the centres are 21 and 9, so the glyph moves by 12 and fills pixels 12
    // to 31.
    Icons::icon(m_symbol, symbol).paint(&painter, glyph.translated(rect().center() - glyph.center()));
}

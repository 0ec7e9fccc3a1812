/*
 * Draws a checkable button from scratch in layers: background, focus ring, then title. The checked
 * state takes precedence over hover and press for the background, and also selects the ring and
 * text colours. Nothing here unchecks the neighbouring segments, so whoever builds the row must
 * arrange that.
 */
#include "viewkit/ModeSegment.h"

#include <QPainter>

#include "viewkit/Theme.h"

ModeSegment::ModeSegment(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint when the mouse enters or leaves, which the underMouse() background depends
    // on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ModeSegment::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 12 px beside the title and 5 px above and below: a title of 40 by 16 px asks for 64
    // by 26.
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 10};
}

void ModeSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(inner, 5, 5);
    } else if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::quaternaryFill(palette()));
        painter.drawRoundedRect(inner, 5, 5);
    }
    if (hasFocus()) {
        // An accent ring would vanish on the accent fill, so a checked segment takes the
        // highlighted text colour instead.
        QColor ring = isChecked() ? palette().color(QPalette::HighlightedText) : accent;
        if (!isChecked())
            ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }
    painter.setPen(palette().color(isChecked() ? QPalette::HighlightedText : QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

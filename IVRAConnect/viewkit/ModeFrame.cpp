/*
 * Paints a plate in the palette's Button colour with a Mid outline; it lays out nothing, so
 * segments must be placed on it from outside.
 */
#include "viewkit/ModeFrame.h"

#include <QPainter>

void ModeFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Button));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

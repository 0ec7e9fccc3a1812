/*
 * Hatches a rect by collecting parallel diagonals in one path and stroking it once.
 */
#include "calendar/Stripes.h"

#include <QPainter>
#include <QPainterPath>

void Stripes::paint(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath path;
    // Starting at -h includes the lines that enter through the left edge.
    for (qreal x = -h; x < w; x += 7) {
        path.moveTo(rect.left() + x, rect.top() + h);
        path.lineTo(rect.left() + x + h, rect.top());
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(color, 3));
    painter.restore();
}

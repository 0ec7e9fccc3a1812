// Stripes: the diagonal hatching of a "maybe" answer, shared by the event chips and the legend.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace Stripes {

// Lines rising at 45° from bottom left to top right, 7 px apart along the width, 3 px wide,
// covering `rect`; the caller clips them to its shape.
void paint(QPainter &painter, const QRectF &rect, const QColor &color);

} // namespace Stripes

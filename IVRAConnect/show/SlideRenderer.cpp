#include "show/SlideRenderer.h"

#include <QPainter>

namespace SlideRenderer {

void draw(QPainter &, const ShowSlide &, const ShowColors &, bool, const ImageLookup &, const QRectF &) { }

} // namespace SlideRenderer

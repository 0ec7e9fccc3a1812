// SlideRenderer: draws one slide of the 1600×900 slide space into any rectangle, with the theme's
// colours, the presentation fonts and the pictures the lookup gives. It keeps no caches.
#pragma once

#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "show/ShowImages.h"
#include "show/ShowRecords.h"

class QPainter;

namespace SlideRenderer {

using ImageLookup = std::function<std::optional<ShowImages::State>(const QString &imageId)>;

// Placeholders and empty image spots are drawn only while `editing`.
void draw(QPainter &painter, const ShowSlide &slide, const ShowColors &colors, bool editing,
          const ImageLookup &image, const QRectF &target);

} // namespace SlideRenderer

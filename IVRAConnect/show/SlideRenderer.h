// SlideRenderer: draws one slide of the 1600×900 slide space into any rectangle, with the theme's
// colours, the presentation fonts and the pictures the lookup gives. It keeps no caches.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "show/ShowImages.h"
#include "show/ShowRecords.h"

class QPainter;

namespace SlideRenderer {

using ImageLookup = std::function<std::optional<ShowImages::State>(const QString &imageId)>;

inline constexpr qreal slideWidth = 1600;
inline constexpr qreal slideHeight = 900;

// Placeholders and empty image spots are drawn only while `editing`. The slide space is scaled
// by the target's width ÷ 1600; the target's height is not consulted (callers keep it 9/16 of
// the width), and nothing is drawn outside the scaled slide.
void draw(QPainter &painter, const ShowSlide &slide, const ShowColors &colors, bool editing,
          const ImageLookup &image, const QRectF &target);

// The geometry that draw() follows, in slide units.

// A table's row heights: the natural ones, or, when they add up to less than the box height, the
// same stretched to fill the box exactly. Taller tables keep their natural heights and overrun.
QList<qreal> rowHeights(const QList<qreal> &natural, qreal boxHeight);
// Where a picture of `size` is drawn for `box`, centred on it: scaled to cover the box (and be
// cropped by it) or to fit inside it. Empty for a picture without area.
QRectF imageRect(const QSizeF &size, const QRectF &box, bool cover);
// The rectangle an outline of `lineWidth` is stroked on so that it stays inside `box`: inset by
// half the width, but no further than the box's centre.
QRectF strokeRect(const QRectF &box, qreal lineWidth);
// How far below the box's top the text starts: 0 for "top", centred for "middle", flush with the
// bottom for "bottom"; negative when the text is taller than the box.
qreal textOffset(const QString &valign, qreal boxHeight, qreal textHeight);
// Where the baseline lies below the top of a line of fixed height so that glyphs of the given
// ascent and descent (both positive) sit centred in it.
qreal baseline(qreal lineHeight, qreal ascent, qreal descent);

} // namespace SlideRenderer

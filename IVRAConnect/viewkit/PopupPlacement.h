// PopupPlacement: where a pop-up opens beside the control it belongs to, kept inside the free
// area of the screen it opens on. All rectangles are global.
#pragma once

#include <QRect>

class QWidget;

namespace PopupPlacement {

// The free area of the screen that holds the middle of `anchor`, else of `widget`'s screen; an
// empty rectangle when there is no screen at all.
QRect screenArea(const QRect &anchor, const QWidget *widget);
// Under the anchor, `gap` apart, or above it when it only fits there; then inside `screen`.
QRect below(const QRect &anchor, const QSize &size, const QRect &screen, int gap);
// After the anchor, `gap` apart and level with its middle, or before it when the screen ends
// first; then inside `screen`.
QRect beside(const QRect &anchor, const QSize &size, const QRect &screen, int gap);
// `place` moved as little as it takes to lie inside `screen` (its top-left corner wins when it
// is larger than the screen); unchanged when `screen` is empty.
QRect inside(QRect place, const QRect &screen);

} // namespace PopupPlacement

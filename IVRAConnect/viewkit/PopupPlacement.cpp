/*
 * Computes pop-up rectangles in global coordinates. The area from screenArea() goes into below()
 * or beside(), which pick a side of the anchor and leave the final clamping to inside(). An empty
 * screen rectangle turns off both the change of side and the clamping.
 */
#include "viewkit/PopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace PopupPlacement {

QRect screenArea(const QRect &anchor, const QWidget *widget)
{
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen && widget)
        screen = widget->screen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect below(const QRect &anchor, const QSize &size, const QRect &screen, int gap)
{
    // QRect's bottom() is its last row, hence the 1: bottom 99 with gap 4 gives top 104, leaving
    // rows 100 to 103 free.
    QRect place(QPoint(anchor.left(), anchor.bottom() + 1 + gap), size);
    if (!screen.isEmpty() && place.bottom() > screen.bottom()) {
        // Above when it fits there, or when there is more room above than below.
        const int roomAbove = anchor.top() - gap - screen.top();
        const int roomBelow = screen.bottom() - anchor.bottom() - gap;
        if (roomAbove >= size.height() || roomAbove > roomBelow)
            place.moveBottom(anchor.top() - 1 - gap);
    }
    return inside(place, screen);
}

QRect beside(const QRect &anchor, const QSize &size, const QRect &screen, int gap)
{
    QRect place(QPoint(anchor.right() + 1 + gap, anchor.center().y() - size.height() / 2), size);
    if (!screen.isEmpty() && place.right() > screen.right())
        place.moveRight(anchor.left() - 1 - gap);
    return inside(place, screen);
}

QRect inside(QRect place, const QRect &screen)
{
    if (screen.isEmpty())
        return place;
    // The inner max keeps clamp's upper bound from dropping below its lower one, which would be
    // undefined: width 1200 on a screen from 0 to 999 gives max(0, -200) = 0.
    place.moveLeft(std::clamp(place.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - place.height())));
    return place;
}

} // namespace PopupPlacement

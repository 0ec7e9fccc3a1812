/*
 * Fixes the thickness at 1 px and leaves the length to the layout, reading the colour from the
 * palette at each paint.
 */
#include "viewkit/Hairline.h"

#include <QPainter>

#include "viewkit/Theme.h"

Hairline::Hairline(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::separator(palette()));
}

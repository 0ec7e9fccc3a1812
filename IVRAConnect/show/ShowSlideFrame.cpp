/*
 * Sizes, clips and paints a 16:9 box around a slide widget. A new canvas and a resize both lead to
 * placeCanvas, which fits the child inside the border and masks its corners. paintEvent draws the
 * border, and also a fill while there is no canvas. The height is derived from the width, so the
 * surrounding layout has to honour height-for-width to keep the ratio.
 */
#include "show/ShowSlideFrame.h"

#include <QPainter>
#include <QPainterPath>

#include "show/SlideCanvas.h"

ShowSlideFrame::ShowSlideFrame(qreal radius, qreal outline, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_outline(outline)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ShowSlideFrame::setCanvas(SlideCanvas *canvas)
{
    // Setting the held canvas again must stop here, since the delete below would destroy the very
    // widget being set.
    if (canvas == m_canvas)
        return;
    delete m_canvas;
    m_canvas = canvas;
    if (m_canvas) {
        m_canvas->setParent(this);
        // A child given to a parent that is already visible stays hidden until it is shown.
        m_canvas->show();
    }
    placeCanvas();
    update();
}

int ShowSlideFrame::heightForWidth(int width) const
{
    // The slide inside the border keeps 16:9.
    return qRound((width - 2) * 9.0 / 16.0) + 2;
}

QSize ShowSlideFrame::sizeHint() const
{
    // At 322 wide the inside is 320, its height 320 * 9 / 16 = 180, and the border makes it 182.
    return {322, heightForWidth(322)};
}

QSize ShowSlideFrame::minimumSizeHint() const
{
    return {82, heightForWidth(82)};
}

void ShowSlideFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCanvas();
}

void ShowSlideFrame::placeCanvas()
{
    if (!m_canvas)
        return;
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    m_canvas->setGeometry(inner);
    // The slide's own corners stay inside the rounded border.
    QPainterPath corners;
    // The mask is in the canvas's own coordinates, so it starts at (0, 0) and not at inner's
    // corner.
    corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(inner.size())), m_radius - 1, m_radius - 1);
    m_canvas->setMask(QRegion(corners.toFillPolygon().toPolygon()));
}

void ShowSlideFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor ink = palette().color(QPalette::WindowText);
    if (!m_canvas) {
        QColor fill = ink;
        fill.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, m_radius, m_radius);
    }
    ink.setAlphaF(m_outline);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, m_radius, m_radius);
}

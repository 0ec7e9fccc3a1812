/*
 * Paints a rounded, borderless fill behind whatever the panel contains. The colour is looked up at
 * each paint, so it follows the palette's light or dark variant, while the opacity stays fixed.
 */
#include "viewkit/TintedPanel.h"

#include <QPainter>

TintedPanel::TintedPanel(Theme::SystemColor color, qreal opacity, QWidget *parent)
    : QWidget(parent), m_color(color), m_opacity(opacity)
{
}

void TintedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::color(m_color, palette());
    fill.setAlphaF(float(m_opacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

/*
 * Hands the stored slide to SlideRenderer::draw, with an initial lookup that finds no picture,
 * since calling an empty std::function throws.
 */
#include "show/SlideView.h"

#include <QPainter>

SlideView::SlideView(QWidget *parent)
    : QWidget(parent), m_image([](const QString &) { return std::optional<ShowImages::State>(); })
{
}

void SlideView::paintEvent(QPaintEvent *)
{
    if (!m_slide || !m_colors || width() <= 0)
        return;
    QPainter painter(this);
    SlideRenderer::draw(painter, *m_slide, *m_colors, m_editing, m_image, QRectF(rect()));
}

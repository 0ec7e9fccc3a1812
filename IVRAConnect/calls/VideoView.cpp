/*
 * Keeps the latest frame as a QImage and draws it on demand. The setters store their value and
 * schedule a repaint, and paintEvent works out the placement afresh through frameRect, so a resize
 * needs no handling of its own.
 */
#include "calls/VideoView.h"

#include <QPainter>
#include <algorithm>

VideoView::VideoView(QWidget *parent) : QWidget(parent)
{
    // Qt no longer erases the background first, so paintEvent has to cover every pixel, which its
    // black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VideoView::setFrame(const QImage &frame)
{
    const QSize before = m_frame.size();
    m_frame = frame;
    ++m_frames;
    if (frame.size() != before)
        Q_EMIT frameSizeChanged(frame.size());
    update();
}

void VideoView::clear()
{
    if (m_frame.isNull())
        return;
    m_frame = QImage();
    Q_EMIT frameSizeChanged(QSize());
    update();
}

void VideoView::setMode(Mode mode)
{
    if (m_mode != mode) {
        m_mode = mode;
        update();
    }
}

void VideoView::setMirrored(bool mirrored)
{
    if (m_mirrored != mirrored) {
        m_mirrored = mirrored;
        update();
    }
}

QRectF VideoView::frameRect(QSizeF frame, QSizeF view, Mode mode)
{
    if (frame.isEmpty() || view.isEmpty())
        return {};
    const double sx = view.width() / frame.width();
    const double sy = view.height() / frame.height();
    // A 1600x900 frame in an 800x800 view has ratios 0.5 and 0.89: fit draws 800x450 at y 175,
    // fill about 1422x800 from x -311.
    const double scale = mode == Mode::fit ? std::min(sx, sy) : std::max(sx, sy);
    const QSizeF shown = frame * scale;
    return {QPointF((view.width() - shown.width()) / 2, (view.height() - shown.height()) / 2), shown};
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    if (m_mirrored) {
        // Flipping alone would draw left of the widget; with the shift, x lands at width - x.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    painter.drawImage(frameRect(m_frame.size(), size(), m_mode), m_frame);
}

// RemoteImage: loading through the cache and drawing.
#include "viewkit/RemoteImage.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "viewkit/ImageCache.h"
#include "viewkit/Theme.h"

// Loading starts at construction, before the widget is shown. The cache is used here and at every
// paint, so it must be non-null and outlive the widget.
RemoteImage::RemoteImage(QString url, bool fill, ImageCache *cache, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_fill(fill), m_cache(cache)
{
    load();
}

void RemoteImage::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    // Without this, image() would go on returning the previous picture until the new one arrives.
    m_image = QImage();
    load();
    update();
}

void RemoteImage::setCircular(bool circular)
{
    m_circular = circular;
    update();
}

QImage RemoteImage::image() const
{
    // An image already in memory is drawn at once, without the placeholder.
    return m_image.isNull() ? m_cache->cached(m_url) : m_image;
}

void RemoteImage::load()
{
    // Counted up before the early return, so that a change to an empty or cached URL also
    // invalidates a running load: a result from generation 1 that arrives after setUrl() made it 2
    // is dropped.
    const quint64 generation = ++m_generation;
    if (m_url.isEmpty() || !m_cache->cached(m_url).isNull())
        return;
    // The load outlives neither this view (the context) nor a change of URL (the generation).
    QCoro::connect(m_cache->image(m_url), this, [this, generation](const QImage &image) {
        if (generation != m_generation)
            return;
        m_image = image;
        update();
    });
}

// A 400 x 200 image in a 100 x 100 frame at the origin becomes 200 x 100 at x = -50 when filling
// and 100 x 50 at y = 25 when fitting. An empty image size has no ratio to keep and yields the
// frame itself.
QRectF RemoteImage::placement(const QSizeF &imageSize, const QRectF &frame, bool fill)
{
    if (imageSize.isEmpty())
        return frame;
    const QSizeF scaled = imageSize.scaled(frame.size(), fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return {frame.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled};
}

void RemoteImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QRectF frame = rect();
    if (m_circular) {
        // A 60 x 40 widget gets a 40 x 40 circle that starts at x = 10.
        const qreal side = std::min(frame.width(), frame.height());
        frame = QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        QPainterPath circle;
        circle.addEllipse(frame);
        painter.setClipPath(circle);
    } else {
        painter.setClipRect(frame);
    }
    const QImage shown = image();
    if (shown.isNull())
        painter.fillRect(frame, Theme::quaternaryFill(palette()));
    else
        painter.drawImage(placement(shown.size(), frame, m_fill), shown);
}

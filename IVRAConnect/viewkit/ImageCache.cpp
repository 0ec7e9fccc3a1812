// ImageCache: one download per URL, shared by every caller that waits for it.
#include "viewkit/ImageCache.h"

#include <QPointer>
#include <algorithm>

namespace {

// Room for a few hundred photos; the oldest ones are dropped past it.
constexpr qsizetype imageCacheKiB = 96 * 1024;

qsizetype imageCost(const QImage &image)
{
    return std::max<qsizetype>(1, image.sizeInBytes() / 1024);
}

} // namespace

ImageCache::ImageCache(Fetch fetch, QObject *parent) : QObject(parent), m_fetch(std::move(fetch))
{
    m_cache.setMaxCost(imageCacheKiB);
}

ImageCache::~ImageCache() = default;

ImageCache *ImageCache::shared()
{
    static ImageCache *cache = new ImageCache();
    return cache;
}

void ImageCache::setFetch(Fetch fetch)
{
    m_fetch = std::move(fetch);
}

QImage ImageCache::cached(const QString &url) const
{
    const QImage *image = m_cache.object(url);
    return image ? *image : QImage();
}

void ImageCache::clear()
{
    m_cache.clear();
    m_loading.clear();
    ++m_generation;
}

QCoro::Task<QByteArray> ImageCache::fetchBytes(Fetch fetch, QString url)
{
    // Any failure of the download is just the absence of bytes.
    try {
        co_return co_await fetch(std::move(url));
    } catch (...) {
        co_return QByteArray();
    }
}

QCoro::Task<QImage> ImageCache::image(QString url)
{
    if (const QImage *hit = m_cache.object(url))
        co_return *hit;
    std::shared_ptr<Loading> loading = m_loading.value(url);
    if (loading) {
        const QImage shared = co_await Waiter {loading.get()};
        co_return shared;
    }

    // This caller runs the download; the others wait for its result.
    loading = std::make_shared<Loading>();
    m_loading.insert(url, loading);
    QPointer<ImageCache> self(this);
    const quint64 generation = m_generation;
    QByteArray bytes;
    if (m_fetch)
        bytes = co_await fetchBytes(m_fetch, url);
    QImage image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    if (self && self->m_generation == generation) {
        m_loading.remove(url);
        if (!image.isNull())
            m_cache.insert(url, new QImage(image), imageCost(image));
    }
    loading->result = image;
    // Resumed one by one; none of them touches the cache again.
    for (const std::coroutine_handle<> waiter : std::exchange(loading->waiters, {}))
        waiter.resume();
    co_return loading->result;
}

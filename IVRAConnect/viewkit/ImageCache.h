// ImageCache: decoded remote images kept in memory, each downloaded once however many views ask
// for it at the same time. The bytes come from an injected fetch, which the application points
// at the signed-in REST client; the cache itself reaches nothing on the network.
#pragma once

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <coroutine>
#include <functional>
#include <memory>

class ImageCache : public QObject {
    Q_OBJECT

public:
    // Gets the bytes of a path or URL text; any failure (thrown or empty bytes) means no image.
    using Fetch = std::function<QCoro::Task<QByteArray>(QString path)>;

    explicit ImageCache(Fetch fetch = {}, QObject *parent = nullptr);
    ~ImageCache() override;

    // The one cache of the process; its fetch is set once a client exists.
    static ImageCache *shared();
    void setFetch(Fetch fetch);

    // The image held in memory for `url`, or a null image.
    QImage cached(const QString &url) const;
    // Forgets every image, and keeps nothing of the downloads under way: they were asked for by
    // another user or organization.
    void clear();
    // The image of `url`: from memory, else downloaded and decoded. A null image when the
    // download failed or the bytes are no image; nothing is remembered then, so the next
    // request tries again. Never throws.
    QCoro::Task<QImage> image(QString url);

private:
    struct Loading {
        std::vector<std::coroutine_handle<>> waiters;
        QImage result;
    };
    // Holds no reference of its own: the waiting coroutine and the loader keep the Loading
    // alive. (GCC 12 destroys an aggregate temporary in a co_await operand twice, so the
    // awaiter must stay trivially destructible.)
    struct Waiter {
        Loading *loading;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { loading->waiters.push_back(handle); }
        QImage await_resume() const { return loading->result; }
    };

    static QCoro::Task<QByteArray> fetchBytes(Fetch fetch, QString url);

    Fetch m_fetch;
    // Decoded images, their cost in KiB; the oldest give way past the limit.
    QCache<QString, QImage> m_cache;
    QHash<QString, std::shared_ptr<Loading>> m_loading;
    // Counts clear(): a download started before the last one keeps nothing.
    quint64 m_generation = 0;
};

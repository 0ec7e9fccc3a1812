// RemoteImage: an image loaded through the ImageCache, filling or fitting its frame, with a
// quiet placeholder until it arrives (and for good when it cannot be loaded).
#pragma once

#include <QImage>
#include <QWidget>

class ImageCache;

class RemoteImage : public QWidget {
    Q_OBJECT

public:
    RemoteImage(QString url, bool fill, ImageCache *cache, QWidget *parent = nullptr);

    QString url() const { return m_url; }
    // A new URL drops the running load's result and starts another.
    void setUrl(const QString &url);
    bool fill() const { return m_fill; }
    // Clipped to the largest centred circle (avatars).
    void setCircular(bool circular);

    // The image drawn now: the loaded one, else what the cache holds for the URL.
    QImage image() const;

    // Where an image of `imageSize` lands in `frame`: scaled keeping its aspect ratio, covering
    // the frame when filling (the overflow is clipped), inside it otherwise.
    static QRectF placement(const QSizeF &imageSize, const QRectF &frame, bool fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    QString m_url;
    bool m_fill;
    bool m_circular = false;
    ImageCache *m_cache;
    QImage m_image;
    quint64 m_generation = 0;
};

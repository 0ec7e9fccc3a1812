// VideoView: draws the newest decoded frame of one video stream, fitted whole into the view or
// filling it, optionally mirrored, on black.
#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

class VideoView : public QWidget {
    Q_OBJECT

public:
    enum class Mode { fill, fit };

    explicit VideoView(QWidget *parent = nullptr);

    // On the GUI thread; the media engine hands its frames over first.
    void setFrame(const QImage &frame);
    void clear();
    void setMode(Mode mode);
    void setMirrored(bool mirrored);

    const QImage &frame() const { return m_frame; }
    Mode mode() const { return m_mode; }
    bool mirrored() const { return m_mirrored; }
    // Frames received since the view was made.
    qint64 framesShown() const { return m_frames; }

    // Where a frame of that size is drawn in a view of that size: centred, scaled to fit whole or
    // to cover the view (cropped by the view's edges).
    static QRectF frameRect(QSizeF frame, QSizeF view, Mode mode);

Q_SIGNALS:
    // The size of the frame shown changed (an empty size after clear()).
    void frameSizeChanged(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
    Mode m_mode = Mode::fill;
    bool m_mirrored = false;
    qint64 m_frames = 0;
};

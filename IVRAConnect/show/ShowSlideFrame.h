// ShowSlideFrame: a 16:9 frame around one read-only slide, clipped to its rounded corners and
// outlined in a faint shade of the text colour; without a slide it shows a faint placeholder.
// The list's covers and the viewer's slide sit in one.
#pragma once

#include <QWidget>

class SlideCanvas;

class ShowSlideFrame : public QWidget {
    Q_OBJECT

public:
    // `radius` of the corners; `outline` the opacity of the 1-pixel border.
    ShowSlideFrame(qreal radius, qreal outline, QWidget *parent = nullptr);

    // The slide shown inside, taken over; null shows the placeholder.
    void setCanvas(SlideCanvas *canvas);
    SlideCanvas *canvas() const { return m_canvas; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCanvas();

    const qreal m_radius;
    const qreal m_outline;
    SlideCanvas *m_canvas = nullptr;
};

// SlideView: a widget that draws one slide over its whole rectangle with the slide renderer, or
// nothing (transparent) without a slide or colours. Setting a property does not repaint; the
// owner calls update(). The editing canvas derives from it.
#pragma once

#include <QWidget>
#include <optional>

#include "show/SlideRenderer.h"

class SlideView : public QWidget {
    Q_OBJECT

public:
    explicit SlideView(QWidget *parent = nullptr);

    const std::optional<ShowSlide> &slide() const { return m_slide; }
    virtual void setSlide(const std::optional<ShowSlide> &slide) { m_slide = slide; }
    const std::optional<ShowColors> &colors() const { return m_colors; }
    virtual void setColors(const std::optional<ShowColors> &colors) { m_colors = colors; }
    bool editing() const { return m_editing; }
    virtual void setEditing(bool editing) { m_editing = editing; }
    const SlideRenderer::ImageLookup &imageLookup() const { return m_image; }
    virtual void setImageLookup(SlideRenderer::ImageLookup image) { m_image = std::move(image); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ShowSlide> m_slide;
    std::optional<ShowColors> m_colors;
    bool m_editing = false;
    SlideRenderer::ImageLookup m_image;
};

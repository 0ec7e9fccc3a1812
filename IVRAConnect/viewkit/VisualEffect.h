// VisualEffect: the background of a pane (the chat list's sidebar, a window's content), drawn
// from the palette; its children lie on top of it.
#pragma once

#include <QWidget>

class VisualEffect : public QWidget {
    Q_OBJECT

public:
    enum class Material { sidebar, windowBackground, contentBackground };
    enum class Blending { behindWindow, withinWindow };

    VisualEffect(Material material, Blending blending, QWidget *parent = nullptr);

    Material material() const { return m_material; }
    Blending blending() const { return m_blending; }
    void setMaterial(Material material);
    void setBlending(Blending blending);

    // The colour a material fills with under a palette.
    static QColor fill(Material material, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Material m_material;
    Blending m_blending;
};

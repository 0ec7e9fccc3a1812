// VisualEffect: the background of a pane (the chat list's sidebar, a window's content), drawn
// from the palette; its children lie on top of it.
#pragma once

#include <QWidget>

class VisualEffect : public QWidget {
    Q_OBJECT

public:
    enum class Material { sidebar, windowBackground, contentBackground };

    explicit VisualEffect(Material material, QWidget *parent = nullptr);

    Material material() const { return m_material; }
    void setMaterial(Material material);

    // The colour a material fills with under a palette.
    static QColor fill(Material material, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Material m_material;
};

// VisualEffect: pane backgrounds.
#include "viewkit/VisualEffect.h"

#include <QPainter>

#include "viewkit/Theme.h"

VisualEffect::VisualEffect(Material material, Blending blending, QWidget *parent)
    : QWidget(parent), m_material(material), m_blending(blending)
{
}

void VisualEffect::setMaterial(Material material)
{
    m_material = material;
    update();
}

void VisualEffect::setBlending(Blending blending)
{
    // Without a compositor's blur both blendings look the same: an opaque fill.
    m_blending = blending;
    update();
}

QColor VisualEffect::fill(Material material, const QPalette &palette)
{
    switch (material) {
    case Material::sidebar: {
        // A shade off the window colour, as sidebars are.
        const QColor window = palette.color(QPalette::Window);
        return Theme::isDark(palette) ? window.lighter(112) : window.darker(104);
    }
    case Material::windowBackground: return palette.color(QPalette::Window);
    case Material::contentBackground: return palette.color(QPalette::Base);
    }
    return palette.color(QPalette::Window);
}

void VisualEffect::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), fill(m_material, palette()));
}

// VisualEffect: pane backgrounds.
#include "viewkit/VisualEffect.h"

#include <QPainter>

#include "viewkit/Theme.h"

VisualEffect::VisualEffect(Material material, QWidget *parent) : QWidget(parent), m_material(material)
{
}

void VisualEffect::setMaterial(Material material)
{
    m_material = material;
    // Only asks for a repaint; the colour is not stored but worked out from the current palette in
    // each paintEvent().
    update();
}

QColor VisualEffect::fill(Material material, const QPalette &palette)
{
    switch (material) {
    case Material::sidebar: {
        // A shade off the window colour, as sidebars are.
        const QColor window = palette.color(QPalette::Window);
        // lighter(112) multiplies the colour's HSV value by 1.12 and darker(104) divides it by
        // 1.04: a dark 50 becomes 56, a light 240 about 231.
        return Theme::isDark(palette) ? window.lighter(112) : window.darker(104);
    }
    case Material::windowBackground: return palette.color(QPalette::Window);
    case Material::contentBackground: return palette.color(QPalette::Base);
    }
    // Reached only by a value outside the enumerators; without a default label the compiler can
    // warn about a new material that has no case.
    return palette.color(QPalette::Window);
}

void VisualEffect::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), fill(m_material, palette()));
}

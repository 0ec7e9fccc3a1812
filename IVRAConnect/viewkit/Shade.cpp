/*
 * Records a widget's shade in a dynamic property and writes the matching colour into its palette.
 * set() does both, working from the parent's palette, and refresh() later finds the marked
 * descendants by that property and recolours them. No list of widgets is kept, so a deleted label
 * needs no unregistering.
 */
#include "viewkit/Shade.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "viewkit/Theme.h"

namespace {

const char *const shadeProperty = "shade";

QColor shadeColor(Shade::Kind kind, const QPalette &palette)
{
    switch (kind) {
    case Shade::secondary:
        return Theme::secondaryText(palette);
    case Shade::tertiary:
        return Theme::tertiaryText(palette);
    case Shade::red:
        return Theme::color(Theme::SystemColor::red, palette);
    case Shade::green:
        return Theme::color(Theme::SystemColor::green, palette);
    }
    return palette.color(QPalette::WindowText);
}

// Starts from the label's own palette to keep its other roles, but computes the shade from the
// base, because the label's WindowText may already hold an earlier shade.
void paintShade(QWidget *label, const QPalette &base)
{
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, shadeColor(Shade::Kind(label->property(shadeProperty).toInt()), base));
    label->setPalette(colors);
}

} // namespace

void Shade::set(QWidget *label, Kind kind)
{
    label->setProperty(shadeProperty, int(kind));
    paintShade(label, label->parentWidget() ? label->parentWidget()->palette() : QApplication::palette());
}

void Shade::refresh(QWidget *screen)
{
    const QPalette base = screen->palette();
    for (QWidget *child : screen->findChildren<QWidget *>())
        if (child->property(shadeProperty).isValid())
            paintShade(child, base);
}

bool Shade::isPaletteChange(const QEvent *event)
{
    return event->type() == QEvent::PaletteChange;
}

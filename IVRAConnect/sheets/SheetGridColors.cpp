/*
 * Derives the grid's colours from one palette, partly from its roles and partly through Theme.
 */
#include "sheets/SheetGridColors.h"


#include "viewkit/Theme.h"

SheetGridColors SheetGridColors::of(const QPalette &palette)
{
    SheetGridColors colors;
    colors.base = palette.color(QPalette::Base);
    colors.separator = Theme::separator(palette);
    colors.line = colors.separator;
    // Halves whatever alpha the separator has, so 0.2 becomes 0.1; the separator keeps its own.
    colors.line.setAlphaF(colors.line.alphaF() * 0.5f);
    // The active group is named so that the accent does not change when the window loses the
    // focus.
    colors.accent = palette.color(QPalette::Active, QPalette::Highlight);
    colors.underPage = palette.color(QPalette::Window);
    colors.label = palette.color(QPalette::Text);
    colors.secondaryLabel = Theme::secondaryText(palette);
    colors.tertiaryLabel = Theme::tertiaryText(palette);
    colors.red = Theme::color(Theme::SystemColor::red, palette);
    colors.orange = Theme::color(Theme::SystemColor::orange, palette);
    colors.control = palette.color(QPalette::Button);
    return colors;
}


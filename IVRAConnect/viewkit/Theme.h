// Theme: the program's light and dark palettes, its named colours and its text styles, so that
// every view draws with the same colours and type sizes.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace Theme {

// The two palettes that the Fusion style draws with; the accent colour is their Highlight.
QPalette lightPalette();
QPalette darkPalette();

// The desktop's own palette, as the application had it before the program set one.
QPalette desktopPalette();

// Whether a palette is a dark one, judged by the lightness of its window colour.
bool isDark(const QPalette &palette);

// Sets the program's style (Fusion's, see AppStyle) with the light or dark palette; `system` follows the desktop's lightness.
enum class Scheme { system, light, dark };
void apply(Scheme scheme);

// The named colours, each with a light and a dark variant.
enum class SystemColor { red, orange, yellow, green, mint, teal, cyan, blue, indigo, purple, pink, brown, gray };
QColor color(SystemColor name, const QPalette &palette);

// Foreground and fill shades between the text and the window colour.
QColor secondaryText(const QPalette &palette);
QColor tertiaryText(const QPalette &palette);
QColor quaternaryFill(const QPalette &palette);
// How far apart two colours are in lightness: 1 for the same, 21 for black on white.
qreal contrast(const QColor &a, const QColor &b);
// The red of destructive buttons, lightened or darkened until it reads on the button (4.5:1).
QColor destructiveText(const QPalette &palette);
// The hairline between the parts of a window.
QColor separator(const QPalette &palette);
// The edge of a text field: Fusion's in the light appearance, and one as clear on the base colour in the dark.
QColor fieldOutline(const QPalette &palette);

// Text styles, sized relative to the application font (body is the application font itself).
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption };
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
// The monospaced variant of a text style.
QFont monospaced(TextStyle style);

} // namespace Theme

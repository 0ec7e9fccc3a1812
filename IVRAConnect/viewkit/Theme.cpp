// Theme: palettes, named colours and text styles.
#include "viewkit/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <cmath>
#include <optional>

#include "viewkit/AppStyle.h"

namespace {

// Blends each channel linearly: an amount of 1 gives `front`, 0 gives `back`. Alpha is ignored and
// the result is opaque, so callers must know the colour that lies behind.
QColor themeMix(const QColor &front, const QColor &back, qreal amount)
{
    return QColor::fromRgbF(front.redF() * amount + back.redF() * (1 - amount),
                            front.greenF() * amount + back.greenF() * (1 - amount),
                            front.blueF() * amount + back.blueF() * (1 - amount));
}

// The palettes below fill this with designated initializers, which must follow the order of these
// fields; a colour left out would be an invalid QColor.
struct ThemeColors {
    QColor window, windowText, base, alternateBase, button, light, midlight, mid, dark, shadow;
    QColor highlight, link, placeholder, disabledText, toolTipBase;
};

QPalette themePalette(const ThemeColors &c)
{
    QPalette palette;
    // Sets the same roles for all three groups, so the quieter Inactive highlight has to be set
    // after the loop or it would be overwritten.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? c.disabledText : c.windowText;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, text);
        // A disabled field takes the window colour and so loses its contrasting background.
        palette.setColor(group, QPalette::Base, disabled ? c.window : c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Light, c.light);
        palette.setColor(group, QPalette::Midlight, c.midlight);
        palette.setColor(group, QPalette::Mid, c.mid);
        palette.setColor(group, QPalette::Dark, c.dark);
        palette.setColor(group, QPalette::Shadow, c.shadow);
        palette.setColor(group, QPalette::Highlight, disabled ? c.mid : c.highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, c.link);
        palette.setColor(group, QPalette::LinkVisited, c.link);
        palette.setColor(group, QPalette::PlaceholderText, c.placeholder);
        palette.setColor(group, QPalette::ToolTipBase, c.toolTipBase);
        palette.setColor(group, QPalette::ToolTipText, c.windowText);
    }
    // An unfocused window keeps a quieter selection.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, themeMix(c.highlight, c.window, 0.55));
    return palette;
}

} // namespace

namespace Theme {

QPalette lightPalette()
{
    return themePalette({.window = QColor(236, 236, 236), .windowText = QColor(29, 29, 31),
                         .base = QColor(255, 255, 255), .alternateBase = QColor(245, 245, 247),
                         .button = QColor(248, 248, 248), .light = QColor(255, 255, 255),
                         .midlight = QColor(242, 242, 242), .mid = QColor(196, 196, 198),
                         .dark = QColor(160, 160, 162), .shadow = QColor(110, 110, 112),
                         .highlight = QColor(0, 110, 230), .link = QColor(0, 104, 218),
                         .placeholder = QColor(142, 142, 147), .disabledText = QColor(168, 168, 170),
                         .toolTipBase = QColor(250, 250, 250)});
}

QPalette darkPalette()
{
    // The window's lightness is about 0.18, below the 0.5 limit in isDark(), so the colour
    // functions given this palette choose their dark variants.
    return themePalette({.window = QColor(44, 44, 46), .windowText = QColor(236, 236, 240),
                         .base = QColor(30, 30, 32), .alternateBase = QColor(38, 38, 40),
                         .button = QColor(66, 66, 69), .light = QColor(82, 82, 86),
                         .midlight = QColor(70, 70, 73), .mid = QColor(36, 36, 38),
                         .dark = QColor(24, 24, 26), .shadow = QColor(0, 0, 0),
                         .highlight = QColor(10, 122, 255), .link = QColor(72, 160, 255),
                         .placeholder = QColor(130, 130, 136), .disabledText = QColor(110, 110, 115),
                         .toolTipBase = QColor(58, 58, 60)});
}

QPalette desktopPalette()
{
    // Taken once, before the program sets a palette of its own; after that the application's
    // palette is ours and no longer tells what the desktop uses.
    static const QPalette desktop = QGuiApplication::palette();
    return desktop;
}

void apply(Scheme scheme)
{
    // Styles and widget palettes need a QApplication; with no application object, or one without
    // widgets, nothing is changed.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Must come before setPalette(): the first call captures the desktop's colours, and a later
    // one would capture ours instead.
    const QPalette desktop = desktopPalette();
    // The application takes ownership of the new style. Applying another scheme while ours is
    // current replaces only the palette.
    if (!AppStyle::isCurrent(QApplication::style()))
        QApplication::setStyle(new AppStyle);
    const bool dark = scheme == Scheme::system ? isDark(desktop) : scheme == Scheme::dark;
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
}

bool isDark(const QPalette &palette)
{
    // HSL lightness is the mean of the largest and smallest channel: a window of (236, 236, 236)
    // gives about 0.93, which is light.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor color(SystemColor name, const QPalette &palette)
{
    struct Pair {
        QRgb light, dark;
    };
    // Indexed by the enum's value, so the rows must keep the order of SystemColor; a new name
    // needs its row at the same position.
    static constexpr Pair colors[] = {
        {qRgb(255, 59, 48), qRgb(255, 69, 58)},    // red
        {qRgb(255, 149, 0), qRgb(255, 159, 10)},   // orange
        {qRgb(255, 204, 0), qRgb(255, 214, 10)},   // yellow
        {qRgb(52, 199, 89), qRgb(48, 209, 88)},    // green
        {qRgb(0, 199, 190), qRgb(99, 230, 226)},   // mint
        {qRgb(48, 176, 199), qRgb(64, 200, 224)},  // teal
        {qRgb(50, 173, 230), qRgb(100, 210, 255)}, // cyan
        {qRgb(0, 122, 255), qRgb(10, 132, 255)},   // blue
        {qRgb(88, 86, 214), qRgb(94, 92, 230)},    // indigo
        {qRgb(175, 82, 222), qRgb(191, 90, 242)},  // purple
        {qRgb(255, 45, 85), qRgb(255, 55, 95)},    // pink
        {qRgb(162, 132, 94), qRgb(172, 142, 104)}, // brown
        {qRgb(142, 142, 147), qRgb(142, 142, 147)} // gray
    };
    const Pair &pair = colors[int(name)];
    return QColor(isDark(palette) ? pair.dark : pair.light);
}

QColor secondaryText(const QPalette &palette)
{
    // With the light palette, 0.6 of (29, 29, 31) over 236 gives about (112, 112, 113).
    return themeMix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.6);
}

QColor tertiaryText(const QPalette &palette)
{
    return themeMix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.35);
}

QColor quaternaryFill(const QPalette &palette)
{
    QColor fill = palette.color(QPalette::WindowText);
    // Translucent rather than mixed, so the fill also suits backgrounds other than the window
    // colour. Dark palettes get the higher alpha.
    fill.setAlphaF(isDark(palette) ? 0.16 : 0.10);
    return fill;
}

// The WCAG contrast ratio, the same whichever colour comes first. The 0.05 terms keep black from
// dividing by zero: white on black is 1.05 / 0.05 = 21. Alpha plays no part, so translucent
// colours must be blended before they are compared.
qreal contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &color) {
        const auto linear = [](qreal channel) {
            // Undoes the sRGB transfer curve, because the luminance weights hold only for linear
            // channel values.
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = color.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    };
    const qreal first = luminance(a);
    const qreal second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor destructiveText(const QPalette &palette)
{
    const QColor red = color(SystemColor::red, palette);
    const QColor back = palette.color(QPalette::Button);
    const QColor toward = palette.color(QPalette::WindowText);
    // Moves toward the plain text in small steps: the hue stays as red as it can.
    for (int step = 0; step <= 10; ++step) {
        // Step 0 is the pure red and step 10 the plain text. With the light palette the red
        // reaches about 3.3 on the button, step 1 about 3.9 and step 2 about 4.6, so the result is
        // roughly (210, 53, 45).
        const QColor mixed = themeMix(toward, red, step / 10.0);
        if (contrast(mixed, back) >= 4.5)
            return mixed;
    }
    // Reached only when even the plain text stays below 4.5 on the button.
    return toward;
}

QColor separator(const QPalette &palette)
{
    QColor line = palette.color(QPalette::WindowText);
    line.setAlphaF(isDark(palette) ? 0.24 : 0.16);
    return line;
}

QColor fieldOutline(const QPalette &palette)
{
    // darker(140) divides the brightness by 1.4, so 236 becomes about 169. In the dark palette
    // that would turn the window's 44 into about 31, hardly distinct from the base colour's 30,
    // hence the separate mix below.
    if (!isDark(palette))
        return palette.color(QPalette::Window).darker(140);
    // With the dark palette this gives about (79, 79, 82) on a base of (30, 30, 32).
    return themeMix(palette.color(QPalette::WindowText), palette.color(QPalette::Base), 0.24);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    // Sizes in proportion to a 13-point body text.
    static constexpr qreal sizes[] = {26, 22, 17, 15, 13, 13, 12, 11, 10, 10};
    // The table follows the order of TextStyle. With a 10-point application font, a title becomes
    // 10 * 22 / 13, about 16.9 points.
    const qreal scale = sizes[int(style)] / 13.0;
    QFont font = QApplication::font();
    // A font whose size was set in pixels reports a point size of -1, so it is scaled in pixels
    // instead.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(qRound(font.pixelSize() * scale));
    // Headline has the size of body text and stands out by weight alone. Normal is also the
    // default argument, so a headline asked for as Normal still comes out DemiBold; other weights
    // are kept.
    if (style == TextStyle::headline && weight == QFont::Normal)
        weight = QFont::DemiBold;
    font.setWeight(weight);
    return font;
}

QFont monospaced(TextStyle style)
{
    const QFont sized = font(style);
    // The family comes from the system's fixed font and only the size from the text style; a
    // headline's heavier weight is not carried over.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Copies the size in the unit that font() used, since the other unit reads -1.
    if (sized.pointSizeF() > 0)
        fixed.setPointSizeF(sized.pointSizeF());
    else
        fixed.setPixelSize(sized.pixelSize());
    return fixed;
}

} // namespace Theme

/*
 * Turns an optional colour name and a light or dark choice into a QColor. Both colour functions
 * end in the same lookup, the palette one after asking Theme whether the palette is dark. The
 * tables are built on first use and then shared by reference.
 */
#include "calendar/CalendarColors.h"

#include <QHash>

#include "viewkit/Theme.h"

namespace {

struct Shades {
    QRgb light;
    QRgb dark;
};

const QHash<QString, Shades> &table()
{
    static const QHash<QString, Shades> shades {
        {QStringLiteral("blue"), {0x2563EB, 0x93C5FD}},   {QStringLiteral("green"), {0x15803D, 0x86EFAC}},
        {QStringLiteral("amber"), {0xB45309, 0xFCD34D}},  {QStringLiteral("red"), {0xDC2626, 0xFCA5A5}},
        {QStringLiteral("violet"), {0x7C3AED, 0xC4B5FD}}, {QStringLiteral("pink"), {0xDB2777, 0xF9A8D4}},
        {QStringLiteral("teal"), {0x0F766E, 0x5EEAD4}},   {QStringLiteral("slate"), {0x475569, 0xCBD5E1}},
    };
    return shades;
}

constexpr Shades fallback {0x4F46E5, 0xA5B4FC};

} // namespace

namespace CalendarColors {

const QMap<QString, QString> &names()
{
    static const QMap<QString, QString> names {
        {QStringLiteral("blue"), QStringLiteral("Blue")},     {QStringLiteral("green"), QStringLiteral("Green")},
        {QStringLiteral("amber"), QStringLiteral("Amber")},   {QStringLiteral("red"), QStringLiteral("Red")},
        {QStringLiteral("violet"), QStringLiteral("Violet")}, {QStringLiteral("pink"), QStringLiteral("Pink")},
        {QStringLiteral("teal"), QStringLiteral("Teal")},     {QStringLiteral("slate"), QStringLiteral("Slate")},
    };
    return names;
}

QColor color(const std::optional<QString> &name, bool dark)
{
    // In dark mode "teal" gives 0x5EEAD4, while "Teal", which differs in case, and a missing name
    // both give the fallback's 0xA5B4FC.
    const Shades shades = name ? table().value(*name, fallback) : fallback;
    // The table values carry no alpha bits; fromRgb ignores alpha, so the colour comes out opaque.
    return QColor::fromRgb(dark ? shades.dark : shades.light);
}

QColor color(const std::optional<QString> &name, const QPalette &palette)
{
    return color(name, Theme::isDark(palette));
}

} // namespace CalendarColors

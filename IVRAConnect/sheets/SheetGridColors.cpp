#include "sheets/SheetGridColors.h"

#include <cctype>

#include "viewkit/Theme.h"

SheetGridColors SheetGridColors::of(const QPalette &palette)
{
    SheetGridColors colors;
    colors.base = palette.color(QPalette::Base);
    colors.separator = Theme::separator(palette);
    colors.line = colors.separator;
    colors.line.setAlphaF(colors.line.alphaF() * 0.5f);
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

std::optional<QColor> SheetGridColors::parse(const std::optional<QString> &text)
{
    if (!text || text->size() != 7 || !text->startsWith(u'#'))
        return std::nullopt;
    bool ok = false;
    // Digits only: the number reader would also take a sign or blanks.
    for (qsizetype i = 1; i < 7; ++i)
        if (!isxdigit(text->at(i).toLatin1()))
            return std::nullopt;
    const uint value = QStringView(*text).mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor(QRgb(0xff000000u | value));
}

// NoteColors: names to the theme's named colours.
#include "viewkit/NoteColors.h"

#include "viewkit/Theme.h"

namespace NoteColors {

const QStringList &names()
{
    // Each name added here also needs a row in color()'s table, or it is drawn gray.
    static const QStringList list {QStringLiteral("yellow"), QStringLiteral("orange"), QStringLiteral("red"),
                                   QStringLiteral("pink"),   QStringLiteral("purple"), QStringLiteral("blue"),
                                   QStringLiteral("teal"),   QStringLiteral("green"),  QStringLiteral("gray")};
    return list;
}

QColor color(const QString &name, const QPalette &palette)
{
    using Theme::SystemColor;
    // Gray has no row because it is the fallback: "gray", "Yellow" and an empty name all pass the
    // loop unmatched and reach the last return.
    static const std::pair<QLatin1StringView, SystemColor> table[] = {
        {QLatin1StringView("yellow"), SystemColor::yellow}, {QLatin1StringView("orange"), SystemColor::orange},
        {QLatin1StringView("red"), SystemColor::red},       {QLatin1StringView("pink"), SystemColor::pink},
        {QLatin1StringView("purple"), SystemColor::purple}, {QLatin1StringView("blue"), SystemColor::blue},
        {QLatin1StringView("teal"), SystemColor::teal},     {QLatin1StringView("green"), SystemColor::green},
    };
    for (const auto &[text, system] : table)
        if (name == text)
            return Theme::color(system, palette);
    return Theme::color(SystemColor::gray, palette);
}

QString displayName(const QString &name)
{
    // at(0) below needs at least one character.
    if (name.isEmpty())
        return name;
    // The first code point only (a surrogate pair stays whole); its upper case may be longer.
    const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    // For "yellow", first is 1 and the result is "Y" + "ellow". Upper-casing a string rather than
    // a single character lets "ß" grow to "SS".
    return name.left(first).toUpper() + name.mid(first);
}

} // namespace NoteColors

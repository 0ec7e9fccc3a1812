/*
 * Supplies the labels, colours and number texts that charts display. The tables are built on first
 * use and handed out by reference. A colour is looked up first among the chart's own entries, then
 * in its palette, which falls back to a light or dark default. Both number styles share one path
 * through ICU formatters that are cached for each thread.
 */
#include "sheets/SheetChartText.h"

#include <QHash>
#include <QLocale>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "sheets/SheetChart.h"

namespace {

using ChartPalette = std::array<QString, 8>;

const ChartPalette &defaultLight()
{
    static const ChartPalette colors {"#6366f1", "#167645", "#3164a3", "#994352",
                                 "#964c1c", "#8f5300", "#69549d", "#006c9b"};
    return colors;
}

const ChartPalette &defaultDark()
{
    static const ChartPalette colors {"#8b8cfb", "#8bd0a3", "#94c1fa", "#f4a4ad",
                                 "#f0ac86", "#e9b17b", "#c2b2f5", "#7ec8f2"};
    return colors;
}

const QHash<QString, ChartPalette> &namedPalettes()
{
    static const QHash<QString, ChartPalette> palettes {
        {"cool", {"#2563eb", "#0e7490", "#059669", "#4f46e5", "#0284c7", "#16a34a", "#7c3aed", "#0f766e"}},
        {"warm", {"#dc2626", "#ea580c", "#ca8a04", "#db2777", "#b45309", "#e11d48", "#9a3412", "#a16207"}},
        {"mono", {"#312e81", "#4f46e5", "#818cf8", "#3730a3", "#6366f1", "#a5b4fc", "#4338ca", "#c7d2fe"}},
    };
    return palettes;
}

enum class NumberStyle { compact, full };

// One formatter per locale and style and thread: making one reads the locale's data.
const icu::number::LocalizedNumberFormatter &chartNumberFormatter(NumberStyle style)
{
    // The key joins the locale name and a style letter, such as "de_DEc" for compact. QLocale() is
    // read on each call, so a changed default locale simply leads to another entry.
    thread_local QHash<QString, icu::number::LocalizedNumberFormatter> made;
    const QLocale locale;
    const QString key = locale.name() + (style == NumberStyle::compact ? u'c' : u'f');
    auto found = made.find(key);
    if (found == made.end()) {
        // Qt calls its neutral locale "C"; ICU's counterpart is en_US_POSIX.
        const icu::Locale icuLocale = locale.language() == QLocale::C
            ? icu::Locale("en_US_POSIX")
            : icu::Locale(locale.name().toLatin1().constData());
        auto settings = icu::number::NumberFormatter::with();
        auto localized = style == NumberStyle::compact
            ? settings.notation(icu::number::Notation::compactShort())
                  .precision(icu::number::Precision::minMaxFraction(0, 2))
                  .locale(icuLocale)
            : settings.precision(icu::number::Precision::minMaxFraction(0, 4)).locale(icuLocale);
        found = made.insert(key, localized);
    }
    // The reference points into the hash and a later insert may move it, so callers should use it
    // at once, as chartNumberText does.
    return *found;
}

QString chartNumberText(double value, NumberStyle style)
{
    // ICU calls do nothing once the status holds a failure, so one check after both is enough. In
    // US English 1500 gives "1.5K" in compact style, and 1234.56789 gives "1,234.5679" in full.
    // The fallback counts significant digits instead: compact turns 1234.5 into "1.23e+03".
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = chartNumberFormatter(style).formatDouble(value, status).toString(status);
    // ICU fails only without its data; the plain text still says the number.
    if (U_FAILURE(status))
        return QString::number(value, 'g', style == NumberStyle::compact ? 3 : 10);
    // Both sides hold UTF-16 units. The length is passed because the ICU buffer need not end in a
    // null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

namespace SheetChartText {

const QList<Pair> &types()
{
    static const QList<Pair> list {
        {"column", "Column"},  {"bar", "Bar"},   {"stackedColumn", "Stacked column"},
        {"line", "Line"},      {"area", "Area"}, {"pie", "Pie"},
        {"doughnut", "Doughnut"}, {"scatter", "Scatter"}, {"combo", "Column and line"},
    };
    return list;
}

const QList<Pair> &palettes()
{
    static const QList<Pair> list {{"default", "Standard"}, {"cool", "Cool"}, {"warm", "Warm"}, {"mono", "Single hue"}};
    return list;
}

const QList<Pair> &legends()
{
    static const QList<Pair> list {
        {"top", "Top"}, {"bottom", "Bottom"}, {"left", "Left"}, {"right", "Right"}, {"none", "Hidden"},
    };
    return list;
}

// Returning the key itself means a chart of an unlisted type still gets a readable label.
QString type(const QString &key)
{
    for (const Pair &row : types())
        if (row.first == key)
            return row.second;
    return key;
}

const std::array<QString, 8> &palette(const QString &key, bool dark)
{
    const auto found = namedPalettes().constFind(key);
    if (found != namedPalettes().cend())
        return *found;
    // "default" has no entry among the named palettes, so it ends here together with unknown keys.
    return dark ? defaultDark() : defaultLight();
}

QString color(const SheetChart &chart, qsizetype position, bool dark)
{
    // The chart's list may be shorter than its series and may have unset entries; both cases go on
    // to the palette.
    if (position >= 0 && position < chart.seriesColors.size() && chart.seriesColors[position])
        return *chart.seriesColors[position];
    // The second modulo brings negative positions into 0 to 7, since % keeps the sign in C++: -1
    // gives -1, then 7. Position 9 gives 1.
    const qsizetype index = ((position % 8) + 8) % 8;
    return palette(chart.palette, dark)[size_t(index)];
}

QString compact(double value)
{
    return chartNumberText(value, NumberStyle::compact);
}

QString full(double value)
{
    return chartNumberText(value, NumberStyle::full);
}

} // namespace SheetChartText

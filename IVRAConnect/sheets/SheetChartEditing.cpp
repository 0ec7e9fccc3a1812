/*
 * Turns each edit of a chart into a patch that holds the same change twice: a JSON body with one
 * key, and a function that sets the matching SheetChart member. Typed text is trimmed and compared
 * with the chart first, so an unchanged field gives no patch; a range is also parsed and rewritten
 * in one form. The chart passed in is only read, and a record changes when the patch's function
 * runs on it.
 */
#include "sheets/SheetChartEditing.h"

#include <utility>

#include "sheets/SheetNames.h"

namespace {

using TextMember = QString SheetChart::*;
using FlagMember = bool SheetChart::*;

// The key doubles as the JSON key in text(), so a new text member needs a row here under the name
// the body uses. Matching is case-sensitive, and an unknown key gives nullptr.
TextMember textMember(const QString &key)
{
    static const QList<std::pair<QString, TextMember>> members {
        {QStringLiteral("type"), &SheetChart::type},           {QStringLiteral("title"), &SheetChart::title},
        {QStringLiteral("range"), &SheetChart::range},         {QStringLiteral("seriesIn"), &SheetChart::seriesIn},
        {QStringLiteral("legend"), &SheetChart::legend},       {QStringLiteral("xAxisTitle"), &SheetChart::xAxisTitle},
        {QStringLiteral("yAxisTitle"), &SheetChart::yAxisTitle}, {QStringLiteral("palette"), &SheetChart::palette},
    };
    for (const auto &[name, member] : members)
        if (name == key)
            return member;
    return nullptr;
}

FlagMember flagMember(const QString &key)
{
    if (key == QLatin1String("seriesNames"))
        return &SheetChart::seriesNames;
    if (key == QLatin1String("categoryLabels"))
        return &SheetChart::categoryLabels;
    if (key == QLatin1String("dataLabels"))
        return &SheetChart::dataLabels;
    return nullptr;
}

bool isBlank(QChar c)
{
    // Separator_Space takes in the no-break space as well; line breaks fall in other categories
    // and stay.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

namespace SheetChartEditing {

Patch text(const QString &key, const QString &value)
{
    const TextMember member = textMember(key);
    Q_ASSERT(member);
    // Captures by value, so the patch can outlive the arguments. Where the assert is compiled out,
    // an unknown key still goes into the body but the local change does nothing.
    return {JSONValue::Object {{key, value}}, [member, value](SheetChart &chart) {
                if (member)
                    chart.*member = value;
            }};
}

Patch flag(const QString &key, bool value)
{
    const FlagMember member = flagMember(key);
    Q_ASSERT(member);
    return {JSONValue::Object {{key, value}}, [member, value](SheetChart &chart) {
                if (member)
                    chart.*member = value;
            }};
}

Patch colors(const QList<std::optional<QString>> &colors)
{
    // An absent colour keeps its place as an entry, because a colour belongs to a series by its
    // position in the list.
    JSONValue::Array list;
    for (const std::optional<QString> &entry : colors)
        list.append(entry ? JSONValue(*entry) : JSONValue());
    return {JSONValue::Object {{QStringLiteral("seriesColors"), list}},
            [colors](SheetChart &chart) { chart.seriesColors = colors; }};
}

QString member(const SheetChart &chart, const QString &key)
{
    const TextMember found = textMember(key);
    return found ? chart.*found : QString();
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    // Stops at start, so text made up of blanks alone ends as an empty slice.
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

std::optional<Patch> commitText(const SheetChart &chart, const QString &key, const QString &typed)
{
    const QString value = trimBlanks(typed);
    // Compared after trimming: "Sales " typed over the title "Sales" sends nothing, while emptying
    // the field sends an empty title.
    if (value == member(chart, key))
        return std::nullopt;
    return text(key, value);
}

std::optional<QString> normalRange(const QString &text)
{
    const std::optional<SheetRange> read = SheetNames::parseRange(text);
    if (!read)
        return std::nullopt;
    // Corners may come in either order, and rows count from 0: "D9:B2" reads as rows 8 and 1 and
    // comes out as "B2:D9".
    const qint64 r1 = std::min(read->r1, read->r2), r2 = std::max(read->r1, read->r2);
    const qint64 c1 = std::min(read->c1, read->c2), c2 = std::max(read->c1, read->c2);
    return SheetNames::column(c1) + QString::number(r1 + 1) + u':' + SheetNames::column(c2) + QString::number(r2 + 1);
}

RangeCommit commitRange(const SheetChart &chart, const QString &typed)
{
    const QString value = trimBlanks(typed);
    // Checked before parsing, so text equal to the stored range counts as unchanged whether it
    // reads or not. The same cells written another way count as changed.
    if (value == chart.range)
        return {};
    const std::optional<QString> normal = normalRange(value);
    if (!normal)
        return {RangeCommit::Kind::invalid, std::nullopt};
    return {RangeCommit::Kind::changed, text(QStringLiteral("range"), *normal)};
}

QList<std::optional<QString>> colorsWith(QList<std::optional<QString>> colors, qsizetype position,
                                         const std::optional<QString> &color)
{
    if (position < 0)
        return colors;
    // Setting position 3 in a list of one colour pads it to four entries; resetting position 3
    // afterwards trims it back to one.
    while (colors.size() <= position)
        colors.append(std::nullopt);
    colors[position] = color;
    while (!colors.isEmpty() && !colors.last())
        colors.removeLast();
    return colors;
}

bool isPie(const SheetChart &chart)
{
    return chart.type == QLatin1String("pie") || chart.type == QLatin1String("doughnut");
}

qsizetype colorRows(const SheetChart &chart)
{
    const std::optional<SheetRange> read = SheetNames::parseRange(chart.range);
    if (!read)
        return 1;
    const qint64 rows = read->r2 - read->r1 + 1;
    const qint64 columns = read->c2 - read->c1 + 1;
    const bool inColumns = chart.seriesIn == QLatin1String("columns");
    // For A1:C10 with series in columns, category labels take one of the 3 columns and leave 2
    // series. A pie has a slice per row instead, so series names take one of the 10 rows and leave
    // 9.
    qint64 count = 0;
    if (isPie(chart))
        count = (inColumns ? rows : columns) - (chart.seriesNames ? 1 : 0);
    else
        count = (inColumns ? columns : rows) - (chart.categoryLabels ? 1 : 0);
    return qsizetype(std::clamp<qint64>(count, 1, 20));
}

QString seriesNamesLabel(const SheetChart &chart)
{
    const bool inColumns = chart.seriesIn == QLatin1String("columns");
    // Names sit across the series direction: series in columns have theirs in the first row.
    return QStringLiteral("First %1 holds series names").arg(inColumns ? u"row" : u"column");
}

QString categoryLabelsLabel(const SheetChart &chart)
{
    const bool inColumns = chart.seriesIn == QLatin1String("columns");
    const bool scatter = chart.type == QLatin1String("scatter");
    return QStringLiteral("First %1 holds %2").arg(inColumns ? u"column" : u"row", scatter ? u"x values" : u"labels");
}

QString xTitleLabel(const SheetChart &chart)
{
    // Bars run horizontally, so the x axis title belongs to the vertical axis and the y title to
    // the horizontal one.
    return chart.type == QLatin1String("bar") ? QStringLiteral("Vertical axis title")
                                              : QStringLiteral("Horizontal axis title");
}

QString yTitleLabel(const SheetChart &chart)
{
    return chart.type == QLatin1String("bar") ? QStringLiteral("Horizontal axis title")
                                              : QStringLiteral("Vertical axis title");
}

QString placement(const SheetChart &chart)
{
    return QStringLiteral("Drag the chart to move it and its corner to resize it. With the chart focused, arrow keys "
                          "move it, Shift+arrows resize it and Delete removes it. Placed at %1%2.")
        .arg(SheetNames::column(chart.anchor.col), QString::number(chart.anchor.row + 1));
}

} // namespace SheetChartEditing

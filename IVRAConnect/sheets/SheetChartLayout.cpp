/*
 * Works out where a chart's title, legend, plot area and pie slices go, in points and without a
 * painter. The steps share one box that shrinks as they run: frame insets the chart by 10, moves
 * the top down for a title, lets the legend take its strip, and only then picks message, pie or
 * axes. pie fits its circle into the box that is left, and outline turns a slice into a closed
 * polygon. Slices and legend entries take colours by the same index, so that index must stay in
 * step between them.
 */
#include "sheets/SheetChartLayout.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "service/Graphemes.h"
#include "sheets/SheetChartText.h"

namespace SheetChartLayout {

namespace {

constexpr double rowHeight = 18;
constexpr double entryLimit = 140;

bool isRound(const QString &type)
{
    return type == QLatin1StringView("pie") || type == QLatin1StringView("doughnut");
}

double entryWidth(const QString &name)
{
    // The 22 covers the key square and the gaps around the name. The cap loses nothing: legendName
    // draws at most 18 characters, which need 18 * 6.4 + 22 = 137.2.
    return std::min(width(name) + 22, entryLimit);
}

struct Entry {
    QString name;
    QString color;
};

// Rows of the top and bottom legend, filled left to right; the fourth row on is not drawn.
void placeRows(const QList<Entry> &entries, bool top, double chartWidth, Box &box, QList<LegendEntry> &placed)
{
    // Starts with one empty row so that last() is valid. The isEmpty test below keeps an entry
    // wider than the chart in its row instead of leaving an empty row above it.
    QList<QList<qsizetype>> rows {{}};
    double cursor = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const double w = entryWidth(entries[i].name);
        if (cursor + w > chartWidth - 20 && !rows.last().isEmpty()) {
            rows.append(QList<qsizetype>());
            cursor = 0;
        }
        rows.last().append(i);
        cursor += w;
    }
    // Only drawn rows take space: two rows take 36 points and the 6-point gap, so 42 leave the
    // box.
    const qsizetype drawn = std::min<qsizetype>(rows.size(), 3);
    const double block = rowHeight * double(drawn);
    const double start = top ? box.top : box.bottom - block;
    for (qsizetype r = 0; r < drawn; ++r) {
        double sum = 0;
        for (const qsizetype i : std::as_const(rows[r]))
            sum += entryWidth(entries[i].name);
        double x = (chartWidth - sum) / 2;
        for (const qsizetype i : std::as_const(rows[r])) {
            // x is the entry's left edge; the 9 is half a row, which gives the vertical centre
            // that LegendEntry expects.
            placed.append({legendName(entries[i].name), entries[i].color, {x, start + rowHeight * double(r) + 9}});
            x += entryWidth(entries[i].name);
        }
    }
    if (top)
        box.top += block + 6;
    else
        box.bottom -= block + 6;
}

// The one-column legend at the left or the right, as many entries as its height holds.
void placeColumn(const QList<Entry> &entries, bool left, Box &box, QList<LegendEntry> &placed)
{
    double column = 0;
    for (const Entry &entry : entries)
        column = std::max(column, entryWidth(entry.name));
    // At least one entry is shown even when the box is lower than a row. A height of 100 holds
    // five.
    const qsizetype room = std::max<qsizetype>(1, qsizetype(std::floor((box.bottom - box.top) / rowHeight)));
    const qsizetype shown = std::min(room, entries.size());
    const double x = left ? 10 : box.right - column;
    for (qsizetype k = 0; k < shown; ++k) {
        // Centres the shown entries on the box: three entries in a box from 0 to 100 get the
        // centres 32, 50 and 68.
        const double y = (box.top + box.bottom) / 2 - 9 * double(shown) + rowHeight * double(k) + 9;
        placed.append({legendName(entries[k].name), entries[k].color, {x, y}});
    }
    if (left)
        box.left = 10 + column + 8;
    else
        box.right -= column + 8;
}

QList<LegendEntry> legend(const SheetChart &chart, const SheetChartData &data, bool dark, double chartWidth, Box &box)
{
    QList<Entry> entries;
    // Pie and doughnut charts have one key per category, since their slices are coloured by
    // category; other charts have one per series.
    if (isRound(chart.type)) {
        for (qsizetype i = 0; i < data.categories.size(); ++i)
            entries.append({data.categories[i], SheetChartText::color(chart, i, dark)});
    } else {
        for (qsizetype i = 0; i < data.series.size(); ++i)
            entries.append({data.series[i].name, SheetChartText::color(chart, i, dark)});
    }
    QList<LegendEntry> placed;
    // Returns before the box is touched, so a chart without a legend keeps the whole area.
    if (chart.legend == QLatin1StringView("none") || entries.isEmpty())
        return placed;
    if (chart.legend == QLatin1StringView("top") || chart.legend == QLatin1StringView("bottom"))
        placeRows(entries, chart.legend == QLatin1StringView("top"), chartWidth, box, placed);
    else
        placeColumn(entries, chart.legend == QLatin1StringView("left"), box, placed);
    return placed;
}

bool anyValue(const SheetChartData &data)
{
    // Tests whether a value is present, not its size, so a lone 0 counts. Values past the last
    // category do not.
    for (const SheetChartData::Series &series : data.series)
        for (qsizetype k = 0; k < data.categories.size(); ++k)
            if (valueAt(series, k))
                return true;
    return false;
}

QPointF onCircle(QPointF centre, double angle, double radius)
{
    // Angle 0 is straight above the centre and grows clockwise, because y runs downwards: a
    // quarter turn gives (x + radius, y).
    return {centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle)};
}

} // namespace

double width(const QString &text)
{
    return charWidth * double(Graphemes::count(text));
}

QString clip(const QString &text, double room)
{
    // A room of 70 gives n = 10: ten characters stay whole, eleven become nine and "…". Below two
    // characters of room, one character is still kept.
    const qsizetype n = qsizetype(std::floor(room / charWidth));
    const qsizetype limit = n >= 2 ? n : 1;
    if (Graphemes::count(text) <= limit)
        return text;
    return Graphemes::prefix(text, n >= 2 ? n - 1 : 1) + QStringLiteral("…");
}

QString legendName(const QString &name)
{
    return Graphemes::count(name) >= 19 ? Graphemes::prefix(name, 17) + QStringLiteral("…") : name;
}

std::optional<double> valueAt(const SheetChartData::Series &series, qsizetype position)
{
    if (position < 0 || position >= series.values.size())
        return std::nullopt;
    return series.values[position];
}

Frame frame(const SheetChart &chart, const SheetChartData &data, QSizeF size, bool dark)
{
    Frame result;
    const double w = size.width();
    result.box = {10, w - 10, 10, size.height() - 10};
    if (!chart.title.isEmpty()) {
        result.title = Text {clip(chart.title, w - 20), {w / 2, 19}, Anchor::middle, Style::title};
        // Set before the legend is placed, so a legend at the top starts under the title.
        result.box.top = 34;
    }
    // Shrinks result.box through the reference, so the message below is centred in what remains.
    result.legend = legend(chart, data, dark, w, result.box);
    const Box &box = result.box;
    if (data.categories.isEmpty() || !anyValue(data)) {
        result.plot = Plot::message;
        result.message = Text {QStringLiteral("No numbers in ") + chart.range,
                               {(box.left + box.right) / 2, (box.top + box.bottom) / 2}, Anchor::middle, Style::message};
    } else {
        result.plot = isRound(chart.type) ? Plot::pie : Plot::axes;
    }
    return result;
}

Pie pie(const SheetChart &chart, const SheetChartData &data, const Box &box, bool dark)
{
    Pie result;
    QList<double> sizes(data.categories.size(), 0.0);
    double sum = 0;
    if (!data.series.isEmpty()) {
        for (qsizetype k = 0; k < sizes.size(); ++k) {
            // Missing and negative values become 0 but keep their place, so the index is still the
            // category. Only the first series is read.
            sizes[k] = std::max(valueAt(data.series.first(), k).value_or(0.0), 0.0);
            sum += sizes[k];
        }
    }
    result.centre = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    // Half the shorter side less 4, but never under 8: a box of 200 by 300 gives 96.
    result.outer = std::max(std::min(box.bottom - box.top, box.right - box.left) / 2 - 4, 8.0);
    const bool doughnut = chart.type == QLatin1StringView("doughnut");
    result.inner = doughnut ? 0.58 * result.outer : 0;
    const double labelRadius = doughnut ? (result.outer + result.inner) / 2 : 0.62 * result.outer;
    // Written as a negation so that a NaN sum also ends here, before the division by sum.
    if (!(sum > 0)) {
        result.message = Text {QStringLiteral("No positive numbers to show"), result.centre, Anchor::middle, Style::message};
        return result;
    }
    double angle = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // A category without a slice still uses up its index, which keeps the colours equal to the
        // legend's.
        if (!(sizes[i] > 0))
            continue;
        Slice slice;
        slice.position = i;
        slice.color = SheetChartText::color(chart, i, dark);
        slice.fraction = sizes[i] / sum;
        slice.start = angle;
        // Values 1, -5 and 3 have the sum 4: the first slice ends at a quarter turn, the second is
        // skipped and the third fills the rest.
        slice.end = angle + 2 * std::numbers::pi * slice.fraction;
        if (chart.dataLabels && slice.fraction >= 0.04)
            slice.label = Text {QString::asprintf("%.1f%%", 100 * slice.fraction),
                                onCircle(result.centre, (slice.start + slice.end) / 2, labelRadius), Anchor::middle,
                                Style::percent};
        angle = slice.end;
        result.slices.append(slice);
    }
    return result;
}

QPolygonF outline(const Pie &pie, const Slice &slice)
{
    // About 40 steps per radian, so a quarter circle gets 62; a very thin slice still gets two.
    const qsizetype steps = std::max<qsizetype>(2, qsizetype(std::floor(40 * (slice.end - slice.start))));
    const double step = (slice.end - slice.start) / double(steps);
    QPolygonF polygon;
    for (qsizetype i = 0; i <= steps; ++i)
        polygon.append(onCircle(pie.centre, slice.start + step * double(i), pie.outer));
    if (pie.inner > 0) {
        // Runs backwards so that the ring piece does not cross itself.
        for (qsizetype i = steps; i >= 0; --i)
            polygon.append(onCircle(pie.centre, slice.start + step * double(i), pie.inner));
    } else {
        polygon.append(pie.centre);
    }
    polygon.append(polygon.first());
    return polygon;
}

double scatterX(const QString &label, qsizetype position)
{
    // Digits alone, the common case, read without the expression.
    if (!label.isEmpty() && std::all_of(label.cbegin(), label.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        bool ok = false;
        const double value = label.toDouble(&ok);
        return ok && std::isfinite(value) ? value : double(position + 1);
    }
    // A plain decimal number in the locale-independent form; no blanks, names or hexadecimal.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    // Commas count as grouping and are dropped: "1,234" becomes 1234.
    const QString text = QString(label).remove(u',');
    if (number.match(text).hasMatch()) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok && std::isfinite(value))
            return value;
    }
    // Text that is no finite number falls back to its place, counted from 1: "Mar" at position 2
    // gives 3.
    return double(position + 1);
}

} // namespace SheetChartLayout

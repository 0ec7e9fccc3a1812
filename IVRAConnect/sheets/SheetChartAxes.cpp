// SheetChartLayout: the plot of the axis charts (columns, bars, stacks, lines, areas, scatter).
#include <algorithm>
#include <cmath>

#include "sheets/SheetChartLayout.h"
#include "sheets/SheetChartText.h"

namespace SheetChartLayout {

namespace {

// The traits of a chart type that change the plot's geometry. A type that sets none of them, such
// as "column", "area" or "combo", gets upright values and a range stretched to 0.
struct Kind {
    bool horizontal = false;
    bool scatter = false;
    bool stacked = false;
    bool keepRange = false;  // "line" and "scatter" do not stretch the range to 0
};

Kind kindOf(const QString &type)
{
    // Positional: the order must match the members of Kind.
    return {type == QLatin1StringView("bar"), type == QLatin1StringView("scatter"),
            type == QLatin1StringView("stackedColumn"),
            type == QLatin1StringView("line") || type == QLatin1StringView("scatter")};
}

// The lowest and highest value to show: single values, or for stacks the sums below and above 0.
std::pair<double, double> valueRange(const SheetChartData &data, const Kind &kind)
{
    const qsizetype n = data.categories.size();
    // Left empty until the first value, so that a starting 0 does not slip into the range of a
    // line chart whose values run from 40 to 60.
    std::optional<double> lo, hi;
    const auto take = [&lo, &hi](double v) {
        lo = std::min(lo.value_or(v), v);
        hi = std::max(hi.value_or(v), v);
    };
    // Runs over the categories, so values beyond the last category do not count. Stacked values of
    // 3, 4 and -2 in one category give the sums 7 and -2.
    for (qsizetype k = 0; k < n; ++k) {
        double positive = 0, negative = 0;
        for (const SheetChartData::Series &series : data.series) {
            const std::optional<double> v = valueAt(series, k);
            if (v && !kind.stacked)
                take(*v);
            else if (v)
                (*v > 0 ? positive : negative) += *v;
        }
        if (kind.stacked) {
            take(positive);
            take(negative);
        }
    }
    // Without any value the range is 0 to 0; axes() copes with a span of zero.
    double low = lo.value_or(0), high = hi.value_or(0);
    if (!kind.keepRange) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    return {low, high};
}

// The axis titles; the box gives them room at the left and the bottom.
QList<Text> titles(const SheetChart &chart, const Kind &kind, Box &box)
{
    QList<Text> texts;
    // The titles swap places for horizontal bars, where the value axis runs along the bottom.
    const QString &side = kind.horizontal ? chart.xAxisTitle : chart.yAxisTitle;
    const QString &under = kind.horizontal ? chart.yAxisTitle : chart.xAxisTitle;
    if (!side.isEmpty()) {
        texts.append({clip(side, box.bottom - box.top), {box.left + 6, (box.top + box.bottom) / 2}, Anchor::middle,
                      Style::axis, true});
        // The box shrinks before the lower title is placed, so that title is centred over the
        // width that is left.
        box.left += 16;
    }
    if (!under.isEmpty()) {
        texts.append({clip(under, box.right - box.left), {(box.left + box.right) / 2, box.bottom - 6}, Anchor::middle,
                      Style::axis});
        box.bottom -= 16;
    }
    return texts;
}

double widest(const QStringList &texts)
{
    double most = 0;
    for (const QString &text : texts)
        most = std::max(most, width(text));
    return most;
}

// The gutter at the left holds category labels for horizontal bars and scale labels otherwise, so
// the ticks must be known first. Category labels 50 wide take 58, and 200 wide are held to 128.
QRectF plotBox(const SheetChartData &data, const Kind &kind, const Box &box, const QList<double> &ticks)
{
    double gutter = 8, inset = 4;
    if (kind.horizontal) {
        const double labels = widest(data.categories);
        gutter = labels <= 10 ? 18 : std::min(labels, 120.0) + 8;
        inset = 12;
    } else {
        QStringList texts;
        for (const double tick : ticks)
            texts.append(SheetChartText::compact(tick));
        gutter = 8 + widest(texts);
    }
    const double left = box.left + gutter, top = box.top;
    // 18 is kept below for the bottom labels. The minimum of 10 keeps the slot above zero in a
    // tiny box, and categoryLabels divides by the slot.
    const double w = box.right - inset - left, h = box.bottom - 18 - top;
    return {left, top, w > 10 ? w : 10, h > 10 ? h : 10};
}

// Positions along the value axis and the category axis of one plot.
struct Place {
    QRectF plot;
    bool horizontal = false;
    double vmin = 0;
    double span = 1;
    double slot = 1;

    double value(double v) const
    {
        // Screen y grows downwards, so upright charts measure from the bottom: with a range of 0
        // to 50 on a plot 200 high whose bottom is at 210, the value 25 lies at 110.
        const double share = (v - vmin) / span;
        return horizontal ? plot.left() + share * plot.width() : plot.bottom() - share * plot.height();
    }
    // Relative to the plot's left or top side, which callers add: slots of 40 have their centres
    // at 20, 60 and 100.
    double centre(qsizetype k) const { return (double(k) + 0.5) * slot; }
};

// The value nearest to 0 within the scale: 2 for 2 to 10, 0 for -5 to 5, and -3 for -9 to -3. The
// base line and the lines' base use it, so both stay inside the plot.
double baseValue(double vmin, double vmax)
{
    if (vmin >= 0)
        return std::min(vmin, vmax);
    return vmax >= 0 ? 0 : vmax;
}

void valueGrid(Axes &axes, const Place &place)
{
    const QRectF &p = place.plot;
    for (const double t : std::as_const(axes.scale.ticks)) {
        const double at = place.value(t);
        const QString text = SheetChartText::compact(t);
        if (axes.horizontal)
            axes.valueGrid.append({{at, p.top(), at, p.bottom()}, {text, {at, p.bottom() + 9}, Anchor::middle}});
        else
            axes.valueGrid.append({{p.left(), at, p.right(), at}, {text, {p.left() - 6, at}, Anchor::end}});
    }
    const double base = place.value(baseValue(axes.scale.min, axes.scale.max));
    axes.baseLine = axes.horizontal ? QLineF(base, p.top(), base, p.bottom()) : QLineF(p.left(), base, p.right(), base);
}

// Needs at least one category, since it divides by their number; axes() checks this before
// calling.
void categoryLabels(Axes &axes, const SheetChartData &data, const Place &place)
{
    const qsizetype n = data.categories.size();
    double letters = 0;
    for (const QString &label : data.categories)
        letters += width(label);
    // The mean label width, not the widest, decides how many labels are skipped. A mean of 42
    // needs 50, and in slots of 20 that is 2.5, rounded up, so every third category is labelled.
    // Horizontal bars need only a line's height, 14.
    const double room = axes.horizontal ? 14 : std::min(letters / double(n) + 8, 90.0);
    axes.step = std::max<qint64>(1, qint64(std::ceil(room / place.slot)));
    const QRectF &p = place.plot;
    for (qsizetype k = 0; k < n; k += axes.step) {
        if (axes.horizontal)
            axes.categoryLabels.append({clip(data.categories[k], 116), {p.left() - 6, p.top() + place.centre(k)}, Anchor::end});
        else {
            // A label wider than its slot reaches at most 4 past the plot's left side, clear of the
            // scale's labels there, while that leaves it a few characters.
            const double slots = double(axes.step) * place.slot - 4;
            // Twice the centre plus 8 is the width that reaches 4 past the side. With slots of 20
            // and a step of 3, the first label has its centre at 10 and may take 28 instead of 56.
            const double kept = std::min(slots, 2 * place.centre(k) + 8);
            const double room = kept >= 4 * charWidth ? kept : slots;
            axes.categoryLabels.append({clip(data.categories[k], room), {p.left() + place.centre(k), p.bottom() + 9},
                                        Anchor::middle});
        }
    }
}

// A combo chart draws its first series as bars and leaves the others to lines(). Types without
// bars get an empty list, which makes bars() return at once.
QList<qsizetype> barSeries(const QString &type, qsizetype count)
{
    QList<qsizetype> indexes;
    if (type == QLatin1StringView("column") || type == QLatin1StringView("bar")
        || type == QLatin1StringView("stackedColumn")) {
        for (qsizetype i = 0; i < count; ++i)
            indexes.append(i);
    } else if (type == QLatin1StringView("combo") && count > 0) {
        indexes.append(0);
    }
    return indexes;
}

std::optional<Text> dataLabel(const SheetChart &chart, double v, QPointF at, Anchor anchor)
{
    if (!chart.dataLabels)
        return std::nullopt;
    return Text {SheetChartText::compact(v), at, anchor, Style::dataLabel};
}

void bars(Axes &axes, const SheetChart &chart, const SheetChartData &data, const Kind &kind, const Place &place,
          bool dark)
{
    const QList<qsizetype> indexes = barSeries(chart.type, data.series.size());
    if (indexes.isEmpty())
        return;
    const qsizetype n = data.categories.size();
    // With a slot of 100 and three series side by side, the group is 78 wide, each band 26 and
    // each bar 25, leaving a gap of 1. The first bar starts 11 into the slot. Stacked bars all use
    // the full group.
    const double group = 0.78 * place.slot;
    const double band = kind.stacked ? group : group / double(indexes.size());
    const double thickness = std::max(band - 1, 1.0);
    // Running ends of the stacks, one pair for each category. Positive and negative values grow
    // away from 0 separately: 3, -2 and 4 become 0 to 3, 0 to -2 and 3 to 7.
    QList<double> positive(n, 0.0), negative(n, 0.0);
    const QRectF &p = place.plot;
    for (qsizetype s = 0; s < indexes.size(); ++s) {
        // The loop position also serves as the series number, because barSeries lists indexes
        // counting up from 0.
        const QString color = SheetChartText::color(chart, s, dark);
        for (qsizetype k = 0; k < n; ++k) {
            const std::optional<double> v = valueAt(data.series[indexes[s]], k);
            if (!v)
                continue;
            double a = 0, b = *v;
            if (kind.stacked) {
                double &stack = *v >= 0 ? positive[k] : negative[k];
                a = stack;
                b = a + *v;
                stack = b;
            }
            const double o = place.centre(k) - group / 2 + (kind.stacked ? 0 : double(s) * band);
            const double p1 = place.value(a), p2 = place.value(b);
            Bar bar {s, color, {}, {}};
            if (kind.horizontal) {
                // A zero value still gets a bar 1 long, so it remains visible.
                bar.rect = {std::min(p1, p2), p.top() + o, std::max(std::abs(p2 - p1), 1.0), thickness};
                const QPointF at(*v >= 0 ? p2 + 3 : p2 - 3, p.top() + o + band / 2);
                bar.label = dataLabel(chart, *v, at, *v >= 0 ? Anchor::start : Anchor::end);
            } else {
                bar.rect = {p.left() + o, std::min(p1, p2), thickness, std::max(std::abs(p2 - p1), 1.0)};
                // In a stack the label sits in the middle of its own segment, as the next segment
                // may begin at its end. Otherwise it stands beyond the bar's end, above for
                // positive values and below for negative ones.
                const double y = kind.stacked ? (p1 + p2) / 2 : (*v >= 0 ? p2 - 6 : p2 + 8);
                bar.label = dataLabel(chart, *v, {p.left() + o + band / 2, y}, Anchor::middle);
            }
            axes.bars.append(bar);
        }
    }
}

void lines(Axes &axes, const SheetChart &chart, const SheetChartData &data, const Kind &kind, const Place &place,
           const QList<double> &xs, bool dark)
{
    const bool all = chart.type == QLatin1StringView("line") || chart.type == QLatin1StringView("area") || kind.scatter;
    const bool combo = chart.type == QLatin1StringView("combo");
    if (!all && !combo)
        return;
    const qsizetype n = data.categories.size();
    const QRectF &p = place.plot;
    // Combo skips series 0, already drawn as bars, but keeps the original index, so colours still
    // match the series.
    for (qsizetype i = combo ? 1 : 0; i < data.series.size(); ++i) {
        // Lines start with one empty run to append to. Markers are left out from 61 categories on,
        // where the radius is 0; scatter always has them.
        Line line {i, SheetChartText::color(chart, i, dark), {{}}, chart.type == QLatin1StringView("area"),
                   place.value(baseValue(axes.scale.min, axes.scale.max)), {}, kind.scatter ? 4.0 : (n < 61 ? 3.0 : 0.0),
                   {}};
        for (qsizetype k = 0; k < n; ++k) {
            const std::optional<double> v = valueAt(data.series[i], k);
            // A missing value ends the run, so the line breaks there: 1, 2, none, 4 gives two
            // runs. Several gaps in a row add only one empty run.
            if (!v) {
                if (!line.runs.last().isEmpty())
                    line.runs.append(QList<QPointF>());
                continue;
            }
            // Only scatter charts fill xs, one position per category; for other types it is empty
            // and must not be read.
            const QPointF point(kind.scatter ? xs[k] : p.left() + place.centre(k), place.value(*v));
            if (!kind.scatter)
                line.runs.last().append(point);
            if (line.radius > 0)
                line.markers.append(point);
            if (const std::optional<Text> label = dataLabel(chart, *v, {point.x(), point.y() - 10}, Anchor::middle))
                line.labels.append(*label);
        }
        // Removes the empty run left by a gap at the end, by a series without values, or by a
        // scatter chart, which has markers only.
        line.runs.removeIf([](const QList<QPointF> &run) { return run.isEmpty(); });
        axes.lines.append(line);
    }
}

} // namespace

// The order of steps matters: the titles shrink the box, the remaining size sets the tick count,
// the tick labels set the gutter, and only then is the plot known. Grid, labels, bars and lines
// all take their positions from that plot.
Axes axes(const SheetChart &chart, const SheetChartData &data, const Box &given, bool dark, const Ticks &ticks)
{
    Axes result;
    const Kind kind = kindOf(chart.type);
    result.horizontal = kind.horizontal;
    const qsizetype n = data.categories.size();
    std::tie(result.low, result.high) = valueRange(data, kind);
    Box box = given;
    result.titles = titles(chart, kind, box);

    // Aims at a tick for each 80 across or 40 down, but never fewer than 2: a box 300 high asks
    // for 7.
    result.count = kind.horizontal ? std::max<qint64>(2, qint64(std::floor((box.right - box.left) / 80)))
                                   : std::max<qint64>(2, qint64(std::floor((box.bottom - box.top) / 40)));
    result.scale = ticks(result.low, result.high, result.count);
    SheetLogic::Ticks xscale;
    QList<double> xvalues;
    if (kind.scatter) {
        for (qsizetype k = 0; k < n; ++k)
            xvalues.append(scatterX(data.categories[k], k));
        // minmax needs at least one element, so a chart without categories uses a single 0.
        const auto [xlo, xhi] = std::ranges::minmax(xvalues.isEmpty() ? QList<double> {0} : xvalues);
        xscale = ticks(xlo, xhi, std::max<qint64>(2, qint64(std::floor((box.right - box.left) / 80))));
    }

    result.plot = plotBox(data, kind, box, result.scale.ticks);
    const double span = result.scale.max - result.scale.min;
    // Equal ends would make Place::value divide by zero, so the span becomes 1.
    Place place {result.plot, kind.horizontal, result.scale.min, span == 0 ? 1 : span, 1};
    place.slot = n > 0 ? (kind.horizontal ? result.plot.height() : result.plot.width()) / double(n) : 1;
    result.slot = place.slot;
    valueGrid(result, place);

    if (kind.scatter) {
        const double xspan = xscale.max - xscale.min == 0 ? 1 : xscale.max - xscale.min;
        const QRectF &p = result.plot;
        const auto xAt = [&](double u) { return p.left() + (u - xscale.min) / xspan * p.width(); };
        for (const double u : std::as_const(xscale.ticks))
            result.xGrid.append({{xAt(u), p.top(), xAt(u), p.bottom()},
                                 {SheetChartText::compact(u), {xAt(u), p.bottom() + 9}, Anchor::middle}});
        // Replaces the data values by plot positions in place; lines() expects positions, so this
        // has to come before it.
        for (double &x : xvalues)
            x = xAt(x);
    } else if (n > 0) {
        categoryLabels(result, data, place);
    }
    // Both are called for each type and return early for types they do not draw; combo goes
    // through both, with the lines appended to a separate list.
    bars(result, chart, data, kind, place, dark);
    lines(result, chart, data, kind, place, xvalues, dark);
    return result;
}

} // namespace SheetChartLayout

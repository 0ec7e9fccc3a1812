// SheetChartText: the display texts and colour texts of charts: type labels, palettes, the colour
// of a series or slice, and the compact and full number texts. Pure and stateless.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

struct SheetChart;

namespace SheetChartText {

using Pair = std::pair<QString, QString>;

// The chart types as (key, label), in the order the type picker lists them.
const QList<Pair> &types();
// The palettes as (key, label).
const QList<Pair> &palettes();
// The legend positions as (key, label).
const QList<Pair> &legends();

// The label of a type key; an unknown key comes back unchanged.
QString type(const QString &key);
// The eight "#rrggbb" texts of a palette; an unknown key (exact case) reads as "default", which
// alone has a dark variant.
const std::array<QString, 8> &palette(const QString &key, bool dark);
// The colour text of series or slice `position`: the chart's own entry when set (not checked),
// else the palette's, repeating after the eighth.
QString color(const SheetChart &chart, qsizetype position, bool dark);

// Axis ticks and data labels: compact notation ("1.5K"), at most two fraction digits, in the
// current locale.
QString compact(double value);
// The data table: standard notation with grouping, at most four fraction digits.
QString full(double value);

} // namespace SheetChartText

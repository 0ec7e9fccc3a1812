// SheetChartLayout: where every piece of a chart goes, computed without drawing: title and legend,
// the plot box, the value scale with its ticks, bars, lines, points and pie slices. Text widths
// are estimated at 6.4 points per character. Colours are the "#rrggbb" texts of the chart; the
// painter turns them into colours. Series with fewer values than categories have gaps at the end;
// values past the last category are left out.
#pragma once

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include "sheets/SheetChart.h"
#include "sheets/SheetLogic.h"

namespace SheetChartLayout {

inline constexpr double charWidth = 6.4;

enum class Anchor { start, middle, end };
// The drawing style of a text: its size, weight and colour role.
enum class Style { title, legend, axis, dataLabel, percent, message };

struct Text {
    QString text;
    QPointF at;  // the anchor point; the text is centred vertically on it
    Anchor anchor = Anchor::start;
    Style style = Style::axis;
    bool rotated = false;  // reads upwards, centred on `at`
    friend bool operator==(const Text &, const Text &) = default;
};

// The scale for a value range and a wanted number of ticks.
using Ticks = std::function<SheetLogic::Ticks(double low, double high, qint64 count)>;

// The estimated width of a text.
double width(const QString &text);
// The text shortened with "…" to fit the estimated width.
QString clip(const QString &text, double room);
// A legend name: 19 characters or more become the first 17 and "…".
QString legendName(const QString &name);
// Value `position` of a series, none when missing or past its values.
std::optional<double> valueAt(const SheetChartData::Series &series, qsizetype position);

struct Box {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    friend bool operator==(const Box &, const Box &) = default;
};

struct LegendEntry {
    QString name;  // as drawn
    QString color;
    QPointF at;  // the key square's left edge and the entry's vertical centre
    friend bool operator==(const LegendEntry &, const LegendEntry &) = default;
};

enum class Plot { message, pie, axes };

struct Frame {
    std::optional<Text> title;
    QList<LegendEntry> legend;
    Box box;  // what the title and the legend leave for the plot
    Plot plot = Plot::axes;
    std::optional<Text> message;  // "No numbers in …"
};

Frame frame(const SheetChart &chart, const SheetChartData &data, QSizeF size, bool dark);

struct Slice {
    qsizetype position = 0;  // the category, which gives the colour
    QString color;
    double start = 0;  // radians clockwise from 12 o'clock
    double end = 0;
    double fraction = 0;
    std::optional<Text> label;  // "25.0%"
};

struct Pie {
    QPointF centre;
    double outer = 0;
    double inner = 0;
    QList<Slice> slices;
    std::optional<Text> message;  // "No positive numbers to show"
};

Pie pie(const SheetChart &chart, const SheetChartData &data, const Box &box, bool dark);
// The outline of a slice: along the outer circle, then back along the inner one or to the centre.
QPolygonF outline(const Pie &pie, const Slice &slice);

// A grid line with its tick label.
struct Rule {
    QLineF line;
    Text label;
};

struct Bar {
    qsizetype series = 0;
    QString color;
    QRectF rect;
    std::optional<Text> label;
};

struct Line {
    qsizetype series = 0;
    QString color;
    QList<QList<QPointF>> runs;  // one path per run of present values; scatter draws none
    bool area = false;           // each run is filled down to `base`
    double base = 0;
    QList<QPointF> markers;
    double radius = 0;  // 0: no markers
    QList<Text> labels;
};

struct Axes {
    // The range asked of the value scale and the count wanted, and what came back.
    double low = 0;
    double high = 0;
    qint64 count = 0;
    SheetLogic::Ticks scale;
    bool horizontal = false;
    QRectF plot;
    double slot = 0;
    qint64 step = 1;
    QList<Text> titles;
    QList<Rule> valueGrid;
    QLineF baseLine;
    QList<Rule> xGrid;  // scatter only
    QList<Text> categoryLabels;
    QList<Bar> bars;
    QList<Line> lines;
};

Axes axes(const SheetChart &chart, const SheetChartData &data, const Box &box, bool dark, const Ticks &ticks);
// The x value of category `position` of a scatter chart: its label as a number, else position + 1.
double scatterX(const QString &label, qsizetype position);

} // namespace SheetChartLayout

// SheetChartDense: the outlines a chart draws where its lines or bars are packed tighter than
// the device pixels, one span per pixel column instead of one shape per point. Stroking a line
// of a thousand points into a few hundred pixels costs the rasterizer a crossing per segment on
// every scan line; the spans cover the same pixels for a fraction of that.
#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

namespace SheetChartDense {

// What a line or the bars of one series cover in one column of the main axis (x, or y for
// horizontal bars): the column's stretch [from, to] and the covered range [low, high] across it.
struct Span {
    double from = 0;
    double to = 0;
    double low = 0;
    double high = 0;
    friend bool operator==(const Span &, const Span &) = default;
};

// Whether a run of points, x ascending, has at least one point per column of width `column`.
bool isDense(const QList<QPointF> &run, double column);

// The y range the polyline passes through in each column it crosses, columns of width `column`
// counted from x = 0 and cut to the run's first and last x.
QList<Span> lineSpans(const QList<QPointF> &run, double column);

// What a round pen of half width `reach` covers along the polyline, per column of width
// `column`: each column takes in the line within `reach` of its centre, grown across the axis by
// what is left of the reach at that distance.
QList<Span> stroke(const QList<QPointF> &run, double column, double reach);

// Where the area under a line shows beside the line's own spans: from each span to `base`, on the
// side of the base (nothing where the span reaches over the base).
QList<Span> areaSpans(const QList<Span> &line, double base);

// The union of the bars in each column they touch, along x for columns (`horizontal` false) or
// along y for horizontal bars.
QList<Span> barSpans(const QList<QRectF> &bars, double column, bool horizontal);

// The outline of the spans, each grown by `grow` across the axis: one polygon per stretch of
// spans that touch each other. Horizontal spans run along y.
QList<QPolygonF> outlines(const QList<Span> &spans, double grow, bool horizontal);

} // namespace SheetChartDense

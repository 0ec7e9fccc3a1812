/*
 * Reduces polylines and bars to one low-to-high span per fixed-width column, then joins
 * neighbouring spans into polygons. Column c runs from c * column to (c + 1) * column, counted
 * from 0, so results of separate calls line up. Lines and bars are gathered in a DenseColumns
 * table, which gives its spans back in ascending order. stroke() and outlines() walk their spans
 * once from front to back and depend on that order.
 */
#include "sheets/SheetChartDense.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace SheetChartDense {

namespace {

// floor rather than truncation keeps columns below zero apart: with column 1, -0.5 falls in column
// -1, not 0.
qint64 denseColumnOf(double at, double column)
{
    return qint64(std::floor(at / column));
}

// Spans indexed by column from `first`; an empty slot is a column nothing touches.
class DenseColumns {
public:
    DenseColumns(qint64 first, qint64 last) : m_first(first), m_slots(std::size_t(std::max<qint64>(0, last - first + 1))) { }

    // Merges by bounding range, so two pieces with a gap between them become one span across the
    // gap. The column must lie within the constructor's first and last, as the index is not
    // checked.
    void cover(qint64 column, double from, double to, double low, double high)
    {
        std::optional<Span> &slot = m_slots[std::size_t(column - m_first)];
        if (!slot) {
            slot = Span {from, to, low, high};
            return;
        }
        slot->from = std::min(slot->from, from);
        slot->to = std::max(slot->to, to);
        slot->low = std::min(slot->low, low);
        slot->high = std::max(slot->high, high);
    }
    QList<Span> spans() const
    {
        QList<Span> list;
        list.reserve(qsizetype(m_slots.size()));
        for (const std::optional<Span> &slot : m_slots)
            if (slot)
                list.append(*slot);
        return list;
    }

private:
    qint64 m_first;
    std::vector<std::optional<Span>> m_slots;
};

} // namespace

bool isDense(const QList<QPointF> &run, double column)
{
    if (run.size() < 2 || column <= 0)
        return false;
    // Rounded up, so a run 4.2 columns wide needs 5 points. A run whose points share one x needs 0
    // and counts as dense.
    const double columns = std::ceil((run.last().x() - run.first().x()) / column);
    return double(run.size()) >= columns;
}

QList<Span> lineSpans(const QList<QPointF> &run, double column)
{
    if (run.isEmpty() || column <= 0)
        return {};
    DenseColumns columns(denseColumnOf(run.first().x(), column), denseColumnOf(run.last().x(), column));
    // Covers the first point by itself, so that a run of one point still gives a zero-width span.
    columns.cover(denseColumnOf(run.first().x(), column), run.first().x(), run.first().x(), run.first().y(), run.first().y());
    for (qsizetype i = 1; i < run.size(); ++i) {
        const QPointF a = run[i - 1], b = run[i];
        const qint64 first = denseColumnOf(a.x(), column);
        // A segment ending on a column's left edge does not reach into that column.
        const qint64 last = std::max(first, qint64(std::ceil(b.x() / column)) - 1);
        // Equal x values avoid the division and use both raw y values below, so a vertical segment
        // covers its whole height.
        const double slope = b.x() > a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0;
        // From (0.5, 0) to (2.5, 4) with column 1 the slope is 2, and columns 0, 1 and 2 get the y
        // ranges 0 to 1, 1 to 3 and 3 to 4.
        for (qint64 c = first; c <= last; ++c) {
            const double from = std::max(a.x(), double(c) * column);
            const double to = std::min(b.x(), double(c + 1) * column);
            const double y1 = b.x() > a.x() ? a.y() + (from - a.x()) * slope : a.y();
            const double y2 = b.x() > a.x() ? a.y() + (to - a.x()) * slope : b.y();
            columns.cover(c, from, to, std::min(y1, y2), std::max(y1, y2));
        }
    }
    return columns.spans();
}

QList<Span> stroke(const QList<QPointF> &run, double column, double reach)
{
    if (run.isEmpty() || column <= 0)
        return {};
    // The line at half a column's resolution, so that a column takes in half of a neighbour.
    const QList<Span> fine = lineSpans(run, column / 2);
    const double start = run.first().x() - reach, end = run.last().x() + reach;
    QList<Span> spans;
    // First fine span that can still be within reach. Centres and spans both ascend, so a span
    // once passed is not needed again.
    qsizetype near = 0;
    for (qint64 c = denseColumnOf(start, column), last = denseColumnOf(end, column); c <= last; ++c) {
        const double centre = (double(c) + 0.5) * column;
        while (near < fine.size() && fine[near].to < centre - reach)
            ++near;
        std::optional<Span> span;
        for (qsizetype j = near; j < fine.size() && fine[j].from <= centre + reach; ++j) {
            // Distance along the axis from the centre to the span, 0 when the span holds the
            // centre. With reach 5 and distance 3, the pen still extends sqrt(25 - 9) = 4 across.
            const double away = std::max({0.0, fine[j].from - centre, centre - fine[j].to});
            const double across = std::sqrt(std::max(0.0, reach * reach - away * away));
            const double low = fine[j].low - across, high = fine[j].high + across;
            if (!span)
                span = Span {std::max(start, double(c) * column), std::min(end, double(c + 1) * column), low, high};
            span->low = std::min(span->low, low);
            span->high = std::max(span->high, high);
        }
        // An end column whose centre is further than reach from the line gets no span.
        if (span)
            spans.append(*span);
    }
    return spans;
}

QList<Span> areaSpans(const QList<Span> &line, double base)
{
    QList<Span> spans;
    spans.reserve(line.size());
    for (const Span &span : line) {
        // With base 100, a line span of 40 to 60 gives 60 to 100, and 120 to 130 gives 100 to 120.
        // One of 90 to 110 gives nothing, so the result can be shorter than the input.
        if (span.high <= base)
            spans.append({span.from, span.to, span.high, base});
        else if (span.low >= base)
            spans.append({span.from, span.to, base, span.low});
    }
    return spans;
}

QList<Span> barSpans(const QList<QRectF> &bars, double column, bool horizontal)
{
    if (bars.isEmpty() || column <= 0)
        return {};
    const auto start = [horizontal](const QRectF &r) { return horizontal ? r.top() : r.left(); };
    const auto end = [horizontal](const QRectF &r) { return horizontal ? r.bottom() : r.right(); };
    // Bars may come in any order, so the whole extent is gathered before the slots are made. Each
    // bar needs its start at or before its end.
    double least = start(bars.first()), most = end(bars.first());
    for (const QRectF &bar : bars) {
        least = std::min(least, start(bar));
        most = std::max(most, end(bar));
    }
    DenseColumns columns(denseColumnOf(least, column), denseColumnOf(most, column));
    for (const QRectF &bar : bars) {
        const double low = horizontal ? bar.left() : bar.top();
        const double high = horizontal ? bar.right() : bar.bottom();
        const qint64 first = denseColumnOf(start(bar), column);
        // A bar from 2.2 to 4 with column 1 touches columns 2 and 3, not 4. The max keeps a
        // zero-length bar in its starting column.
        const qint64 last = std::max(first, qint64(std::ceil(end(bar) / column)) - 1);
        for (qint64 c = first; c <= last; ++c)
            columns.cover(c, std::max(start(bar), double(c) * column), std::min(end(bar), double(c + 1) * column), low,
                          high);
    }
    return columns.spans();
}

QList<QPolygonF> outlines(const QList<Span> &spans, double grow, bool horizontal)
{
    const auto point = [horizontal](double along, double across) {
        return horizontal ? QPointF(across, along) : QPointF(along, across);
    };
    QList<QPolygonF> polygons;
    qsizetype begin = 0;
    while (begin < spans.size()) {
        qsizetype end = begin + 1;
        // Spans that touch (or all but touch, after rounding) make one outline.
        while (end < spans.size() && spans[end].from <= spans[end - 1].to + 1e-9)
            ++end;
        QPolygonF polygon;
        polygon.reserve(4 * (end - begin));
        // Low edges run forward and high edges back, so the path goes once round the group,
        // stepping where neighbouring ranges differ. The first point is not repeated at the end.
        for (qsizetype i = begin; i < end; ++i) {
            polygon.append(point(spans[i].from, spans[i].low - grow));
            polygon.append(point(spans[i].to, spans[i].low - grow));
        }
        for (qsizetype i = end - 1; i >= begin; --i) {
            polygon.append(point(spans[i].to, spans[i].high + grow));
            polygon.append(point(spans[i].from, spans[i].high + grow));
        }
        polygons.append(polygon);
        begin = end;
    }
    return polygons;
}

} // namespace SheetChartDense

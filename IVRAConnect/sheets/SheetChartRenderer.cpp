/*
 * Paints a chart from geometry that is worked out once, in the constructor, and then only read.
 * draw goes from back to front: title, legend, then the message, the pie or the axes with their
 * bars and lines. Where bars or points lie closer than a device pixel, merged outlines from
 * SheetChartDense replace the single shapes, and line markers are blended from small cached
 * images. drawText saves and restores the painter, so text can be drawn between shapes, while the
 * shape code sets its own pen and brush each time.
 */
#include "sheets/SheetChartRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

#include "sheets/SheetChartDense.h"
#include "sheets/SheetHex.h"
#include "viewkit/Theme.h"

namespace {

// A slice whose outer edge is shorter than this (in points) is drawn without its outline, which
// would cover it.
constexpr double outlinedArc = 4;

// The width of one device pixel in the painter's coordinates, along x or along y.
double devicePixel(const QPainter &painter, bool vertical)
{
    const QTransform device = painter.deviceTransform();
    const double scale = vertical ? std::hypot(device.m12(), device.m22()) : std::hypot(device.m11(), device.m21());
    // At a scale of 2 a pixel is 0.5 wide. A scale of 0 gives 1 instead of a division by zero.
    return scale > 0 ? 1 / scale : 1;
}

// White, or near black where white would be hard to read on `fill`: whichever contrasts more.
QColor readableOn(const QColor &fill)
{
    // Undoes the sRGB curve, since the luminance weights apply to linear light. Pure yellow comes
    // to about 0.93 and gets dark text, pure blue to about 0.07 and gets white.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * linear(fill.redF()) + 0.7152 * linear(fill.greenF()) + 0.0722 * linear(fill.blueF());
    // Equal contrast with white and with #141414 at a luminance of about 0.19.
    return luminance > 0.19 ? QColor(0x14, 0x14, 0x14) : QColor(Qt::white);
}

void fillOutlines(QPainter &painter, const QList<QPolygonF> &outlines, const QColor &color)
{
    // No pen, so the shapes do not grow by an outline. The pen and brush stay changed afterwards;
    // callers must set their own before drawing more shapes.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QPolygonF &outline : outlines)
        painter.drawPolygon(outline);
}

// A point's marker in one colour, drawn once for each quarter-pixel offset and then blended at
// every point instead of drawing each circle; for a painter that only translates and scales.
class MarkerStamps {
public:
    // Keeps the painter's transform from this moment. The stamps fit only that scale and offset,
    // so an object must not outlive a change of transform.
    MarkerStamps(const QPainter &painter, const QColor &ink, const QColor &ring, double radius)
        : m_ink(ink), m_ring(ring), m_radius(radius), m_device(painter.deviceTransform()),
          m_ratio(painter.device() ? painter.device()->devicePixelRatioF() : 1)
    {
        // Transform types up to TxScale have no rotation, shear or perspective. Mirrored or zero
        // scales are ruled out too, as the stamp's size is computed from positive factors.
        m_usable = m_device.type() <= QTransform::TxScale && m_device.m11() > 0 && m_device.m22() > 0 && m_ratio > 0;
    }

    bool usable() const { return m_usable; }

    // The marker centred on the point, as drawEllipse with a 1-point ring would draw it.
    void draw(QPainter &painter, QPointF centre)
    {
        // From here on positions are in device pixels, split into a whole pixel and a
        // quarter-pixel offset.
        const QPointF at = m_device.map(centre);
        const double left = at.x() - reachX(), top = at.y() - reachY();
        int x = int(std::floor(left)), y = int(std::floor(top));
        int qx = int(std::lround((left - x) * 4)), qy = int(std::lround((top - y) * 4));
        // Rounding can reach a full pixel: 10.9 splits into 10 and 0.9, which rounds to four
        // quarters and so becomes pixel 11 with offset 0. Without this carry the stamp index would
        // be wrong.
        if (qx == 4) {
            ++x;
            qx = 0;
        }
        if (qy == 4) {
            ++y;
            qy = 0;
        }
        const QTransform world = painter.worldTransform();
        // The stamp already contains the scale, so the world transform is taken off while it is
        // drawn, or it would apply twice. The painter still multiplies by the device pixel ratio,
        // hence the division by m_ratio.
        painter.setWorldTransform(QTransform());
        painter.drawImage(QPointF(x / m_ratio, y / m_ratio), stamp(qx, qy));
        painter.setWorldTransform(world);
    }

private:
    // Half the marker's size with its ring, in device pixels.
    double reachX() const { return (m_radius + 0.5) * m_device.m11(); }
    double reachY() const { return (m_radius + 0.5) * m_device.m22(); }

    const QImage &stamp(int qx, int qy)
    {
        // Both offsets run from 0 to 3, which gives the indexes 0 to 15. An image is made on first
        // use, so unused offsets cost nothing.
        QImage &image = m_stamps[std::size_t(qy * 4 + qx)];
        if (!image.isNull())
            return image;
        // Two spare pixels make room for the offset of up to 3/4 and for the smoothed edge. A
        // radius of 3 at scale 2 reaches 7 pixels, so the image is 16 wide.
        image = QImage(int(std::ceil(2 * reachX())) + 2, int(std::ceil(2 * reachY())) + 2,
                       QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it must be cleared before anything is blended onto
        // it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the centre so that the marker's top left edge falls exactly on the quarter-pixel
        // offset; draw subtracts the same reach.
        painter.translate(qx / 4.0 + reachX(), qy / 4.0 + reachY());
        painter.scale(m_device.m11(), m_device.m22());
        painter.setPen(QPen(m_ring, 1));
        painter.setBrush(m_ink);
        painter.drawEllipse(QPointF(), m_radius, m_radius);
        painter.end();
        // Set only after painting: the drawing above works in raw pixels, as m_device already
        // includes the ratio. With it set, drawImage maps each stamp pixel to one device pixel.
        image.setDevicePixelRatio(m_ratio);
        return image;
    }

    QColor m_ink;
    QColor m_ring;
    double m_radius;
    QTransform m_device;
    double m_ratio;
    bool m_usable = false;
    std::array<QImage, 16> m_stamps;
};

} // namespace

SheetChartColors SheetChartColors::of(const QPalette &palette)
{
    // Filled by position, so the order must follow the fields of SheetChartColors.
    return {palette.color(QPalette::Text),  Theme::secondaryText(palette), Theme::tertiaryText(palette),
            Theme::separator(palette),     palette.color(QPalette::Base), palette.color(QPalette::Highlight)};
}

SheetChartRenderer::SheetChartRenderer(const SheetChart &chart, const SheetChartData &data, QSizeF size, bool dark,
                                       SheetChartLayout::Ticks ticks, SheetChartColors colors)
    : m_colors(std::move(colors)), m_size(size), m_frame(SheetChartLayout::frame(chart, data, size, dark))
{
    // Pie and axes need the box that the frame leaves, so they come after m_frame. With a message
    // neither is made. The ticks function is passed on to the axes alone and not kept.
    if (m_frame.plot == SheetChartLayout::Plot::pie)
        m_pie = SheetChartLayout::pie(chart, data, m_frame.box, dark);
    else if (m_frame.plot == SheetChartLayout::Plot::axes)
        m_axes = SheetChartLayout::axes(chart, data, m_frame.box, dark, ticks);
}

QColor SheetChartRenderer::color(const QString &text) const
{
    return SheetHex::color(text).value_or(m_colors.accent);
}

void SheetChartRenderer::drawText(QPainter &painter, const SheetChartLayout::Text &text,
                                  const std::optional<QColor> &ink) const
{
    using SheetChartLayout::Anchor;
    using SheetChartLayout::Style;
    // Starts from the painter's own font and changes only size and weight, so the family is the
    // caller's choice.
    QFont font = painter.font();
    const bool bold = text.style == Style::title || text.style == Style::percent;
    // Indexed by the Style value, in the order title, legend, axis, dataLabel, percent, message. A
    // change to that enum needs the same change here.
    const double sizes[] = {14, 11, 11, 10, 11, 12};
    font.setPixelSize(int(sizes[int(text.style)]));
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    QColor color = m_colors.secondary;
    if (text.style == Style::title || text.style == Style::legend || text.style == Style::dataLabel)
        color = m_colors.label;
    else if (text.style == Style::percent)
        color = Qt::white;
    const QFontMetricsF metrics(font);
    // The layout's widths are estimates; the drawn text stays inside the chart's frame.
    const double margin = 2;
    const double along = text.rotated ? text.at.y() : text.at.x();
    const double extent = text.rotated ? m_size.height() : m_size.width();
    // The room depends on the anchor: text that starts here has the space up to the far edge, text
    // that ends here the space before it, and centred text twice the smaller side. Centred at 30
    // in a width of 200, it gets 2 * 28 = 56. Rotated text is measured the same way along the
    // height.
    double room = extent - along - margin;
    if (text.rotated || text.anchor == Anchor::middle)
        room = 2 * std::min(along - margin, extent - along - margin);
    else if (text.anchor == Anchor::end)
        room = along - margin;
    QString shown = text.text;
    if (metrics.horizontalAdvance(shown) > room)
        shown = metrics.elidedText(shown, Qt::ElideRight, std::max(room, 0.0));
    // Measured again after shortening, so the text that is really drawn is the one centred or
    // right-aligned.
    const double w = metrics.horizontalAdvance(shown), h = metrics.height();
    painter.save();
    painter.setFont(font);
    painter.setPen(ink.value_or(color));
    if (text.rotated) {
        // The anchor becomes the origin and x then points up the page. The box is centred on it
        // along the text, and all but 3 of its height lies to the left of the anchor.
        painter.translate(text.at);
        painter.rotate(-90);
        painter.drawText(QRectF(-w / 2, 3 - h, w, h), Qt::AlignLeft | Qt::AlignTop, shown);
    } else {
        const double offset = text.anchor == Anchor::middle ? -w / 2 : (text.anchor == Anchor::end ? -w : 0);
        painter.drawText(QRectF(text.at.x() + offset, text.at.y() - h / 2, w, h), Qt::AlignLeft | Qt::AlignTop, shown);
    }
    painter.restore();
}

void SheetChartRenderer::draw(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const SheetChartLayout::Frame &frame = m_frame;
    if (frame.title)
        drawText(painter, *frame.title);
    for (const SheetChartLayout::LegendEntry &entry : frame.legend) {
        QPainterPath key;
        key.addRoundedRect(QRectF(entry.at.x(), entry.at.y() - 5, 10, 10), 2, 2);
        painter.fillPath(key, color(entry.color));
        // Leaves 4 points after the 10-point key square; the layout counts both in its 22 extra
        // points per entry.
        drawText(painter, {entry.name, {entry.at.x() + 14, entry.at.y()}, SheetChartLayout::Anchor::start, SheetChartLayout::Style::legend});
    }
    if (frame.plot == SheetChartLayout::Plot::message)
        drawText(painter, *frame.message);
    else if (m_pie)
        drawPie(painter, *m_pie);
    else if (m_axes)
        drawAxes(painter, *m_axes);
    painter.restore();
}

void SheetChartRenderer::drawPie(QPainter &painter, const SheetChartLayout::Pie &pie) const
{
    if (pie.message) {
        drawText(painter, *pie.message);
        return;
    }
    // Slices too thin for their outline go without it, and without smoothing, which would let the
    // background show through the seams between them; a ring in the background colour then
    // smooths the circle as the outlines do. The labels go over all the slices.
    bool thin = false;
    for (const SheetChartLayout::Slice &slice : pie.slices) {
        // Radius times angle is the length of the outer edge. At a radius of 96, slices under
        // about 0.7% of the circle lose their outline.
        const bool outlined = pie.outer * (slice.end - slice.start) >= outlinedArc;
        thin = thin || !outlined;
        painter.setRenderHint(QPainter::Antialiasing, outlined);
        painter.setPen(outlined ? QPen(m_colors.background, 1.5) : QPen(Qt::NoPen));
        painter.setBrush(color(slice.color));
        painter.drawPolygon(SheetChartLayout::outline(pie, slice));
    }
    // The last slice may have left smoothing off, so it is turned on again for the ring and the
    // labels.
    painter.setRenderHint(QPainter::Antialiasing);
    if (thin) {
        painter.setPen(QPen(m_colors.background, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inner radius is 0 for a plain pie, so only a doughnut gets the second ring.
        for (const double radius : {pie.outer, pie.inner})
            if (radius > 0)
                painter.drawEllipse(pie.centre, radius, radius);
    }
    // The percentages in white, or in near black on the light slices of the dark colours.
    for (const SheetChartLayout::Slice &slice : pie.slices)
        if (slice.label)
            drawText(painter, *slice.label, readableOn(color(slice.color)));
}

void SheetChartRenderer::drawAxes(QPainter &painter, const SheetChartLayout::Axes &axes) const
{
    // Later parts cover earlier ones: grid lines lie under the bars, and lines with their markers
    // lie over them.
    for (const SheetChartLayout::Text &title : axes.titles)
        drawText(painter, title);
    for (const SheetChartLayout::Rule &rule : axes.valueGrid) {
        painter.setPen(QPen(m_colors.separator, 1));
        painter.drawLine(rule.line);
        drawText(painter, rule.label);
    }
    painter.setPen(QPen(m_colors.tertiary, 1));
    painter.drawLine(axes.baseLine);
    for (const SheetChartLayout::Rule &rule : axes.xGrid) {
        painter.setPen(QPen(m_colors.separator, 1));
        painter.drawLine(rule.line);
        drawText(painter, rule.label);
    }
    for (const SheetChartLayout::Text &label : axes.categoryLabels)
        drawText(painter, label);
    // Bars thinner than a pixel apart are drawn a series at a time, as the columns they cover.
    const double pixel = devicePixel(painter, axes.horizontal);
    if (axes.slot < pixel) {
        drawDenseBars(painter, axes.bars, axes.horizontal, pixel);
    } else {
        for (const SheetChartLayout::Bar &bar : axes.bars) {
            QPainterPath path;
            path.addRoundedRect(bar.rect, 1.5, 1.5);
            painter.fillPath(path, color(bar.color));
            if (bar.label)
                drawText(painter, *bar.label);
        }
    }
    for (const SheetChartLayout::Line &line : axes.lines)
        drawLine(painter, line);
}

void SheetChartRenderer::drawDenseBars(QPainter &painter, const QList<SheetChartLayout::Bar> &bars, bool horizontal,
                                       double pixel) const
{
    // Takes one stretch of neighbouring bars with the same series at a time, so the bars must come
    // grouped by series to be merged fully. The first bar always matches itself, so each round
    // moves on by at least one.
    qsizetype begin = 0;
    while (begin < bars.size()) {
        qsizetype end = begin;
        QList<QRectF> rects;
        while (end < bars.size() && bars[end].series == bars[begin].series)
            rects.append(bars[end++].rect);
        const QList<SheetChartDense::Span> spans = SheetChartDense::barSpans(rects, pixel, horizontal);
        fillOutlines(painter, SheetChartDense::outlines(spans, 0, horizontal), color(bars[begin].color));
        // Labels follow the fill of their own series, so that fill cannot cover them.
        for (qsizetype i = begin; i < end; ++i)
            if (bars[i].label)
                drawText(painter, *bars[i].label);
        begin = end;
    }
}

void SheetChartRenderer::drawLine(QPainter &painter, const SheetChartLayout::Line &line) const
{
    // Each run is drawn by itself, so a gap in the values stays a gap in the line. Markers and
    // labels come after all runs and lie on top.
    const QColor ink = color(line.color);
    const double pixel = devicePixel(painter, false);
    for (const QList<QPointF> &run : line.runs) {
        if (SheetChartDense::isDense(run, pixel)) {
            drawDenseRun(painter, run, line, ink, pixel);
            continue;
        }
        // The run must hold at least one point, as first() and last() are read unchecked.
        QPainterPath path(run.first());
        for (qsizetype i = 1; i < run.size(); ++i)
            path.lineTo(run[i]);
        if (line.area) {
            // A copy is closed down to the base, so the line's own path stays open and is not
            // stroked along the base and sides.
            QPainterPath fill = path;
            fill.lineTo(run.last().x(), line.base);
            fill.lineTo(run.first().x(), line.base);
            fill.closeSubpath();
            QColor shade = ink;
            shade.setAlphaF(0.22f);
            painter.fillPath(fill, shade);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    // Each point's marker, then its label.
    MarkerStamps stamps(painter, ink, m_colors.background, line.radius);
    // Labels are matched to markers by equal x, and both lists are walked once, so they must be in
    // the same order. With markers at 10, 20 and 30 and labels at 10 and 30, the second label
    // waits past 20 and is drawn at 30.
    qsizetype label = 0;
    for (const QPointF &point : line.markers) {
        if (stamps.usable()) {
            stamps.draw(painter, point);
        } else {
            // The fallback for a rotated, sheared or mirrored painter draws the same circle and
            // ring directly.
            painter.setPen(QPen(m_colors.background, 1));
            painter.setBrush(ink);
            painter.drawEllipse(point, line.radius, line.radius);
        }
        if (label < line.labels.size() && line.labels[label].at.x() == point.x())
            drawText(painter, line.labels[label++]);
    }
    // Draws the labels that found no marker, which is all of them when the line has no markers.
    for (; label < line.labels.size(); ++label)
        drawText(painter, line.labels[label]);
}

void SheetChartRenderer::drawDenseRun(QPainter &painter, const QList<QPointF> &run, const SheetChartLayout::Line &line,
                                      const QColor &ink, double pixel) const
{
    // The area reaches to the line; the line's 2-point pen covers where they meet.
    if (line.area) {
        // Has the same opacity as the area in drawLine, so dense and sparse runs of a series look
        // alike. It is filled before the line, which then lies over its edge.
        QColor shade = ink;
        shade.setAlphaF(0.22f);
        const QList<SheetChartDense::Span> spans = SheetChartDense::lineSpans(run, pixel);
        fillOutlines(painter, SheetChartDense::outlines(SheetChartDense::areaSpans(spans, line.base), 0, false), shade);
    }
    fillOutlines(painter, SheetChartDense::outlines(SheetChartDense::stroke(run, pixel, 1), 0, false), ink);
}

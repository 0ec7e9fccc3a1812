#include "sheets/SheetChartRenderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "sheets/SheetHex.h"
#include "viewkit/Theme.h"

SheetChartColors SheetChartColors::of(const QPalette &palette)
{
    return {palette.color(QPalette::Text),  Theme::secondaryText(palette), Theme::tertiaryText(palette),
            Theme::separator(palette),     palette.color(QPalette::Base), palette.color(QPalette::Highlight)};
}

SheetChartRenderer::SheetChartRenderer(const SheetChart &chart, const SheetChartData &data, QSizeF size, bool dark,
                                       SheetChartLayout::Ticks ticks, SheetChartColors colors)
    : m_chart(chart), m_data(data), m_size(size), m_dark(dark), m_ticks(std::move(ticks)), m_colors(std::move(colors))
{
}

QColor SheetChartRenderer::color(const QString &text) const
{
    return SheetHex::color(text).value_or(m_colors.accent);
}

void SheetChartRenderer::drawText(QPainter &painter, const SheetChartLayout::Text &text) const
{
    using SheetChartLayout::Anchor;
    using SheetChartLayout::Style;
    QFont font = painter.font();
    const bool bold = text.style == Style::title || text.style == Style::percent;
    const double sizes[] = {14, 11, 11, 10, 11, 12};
    font.setPixelSize(int(sizes[int(text.style)]));
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    QColor ink = m_colors.secondary;
    if (text.style == Style::title || text.style == Style::legend || text.style == Style::dataLabel)
        ink = m_colors.label;
    else if (text.style == Style::percent)
        ink = Qt::white;
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text.text), h = metrics.height();
    painter.save();
    painter.setFont(font);
    painter.setPen(ink);
    if (text.rotated) {
        painter.translate(text.at);
        painter.rotate(-90);
        painter.drawText(QRectF(-w / 2, 3 - h, w, h), Qt::AlignLeft | Qt::AlignTop, text.text);
    } else {
        const double offset = text.anchor == Anchor::middle ? -w / 2 : (text.anchor == Anchor::end ? -w : 0);
        painter.drawText(QRectF(text.at.x() + offset, text.at.y() - h / 2, w, h), Qt::AlignLeft | Qt::AlignTop, text.text);
    }
    painter.restore();
}

void SheetChartRenderer::draw(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const SheetChartLayout::Frame frame = SheetChartLayout::frame(m_chart, m_data, m_size, m_dark);
    if (frame.title)
        drawText(painter, *frame.title);
    for (const SheetChartLayout::LegendEntry &entry : frame.legend) {
        QPainterPath key;
        key.addRoundedRect(QRectF(entry.at.x(), entry.at.y() - 5, 10, 10), 2, 2);
        painter.fillPath(key, color(entry.color));
        drawText(painter, {entry.name, {entry.at.x() + 14, entry.at.y()}, SheetChartLayout::Anchor::start, SheetChartLayout::Style::legend});
    }
    if (frame.plot == SheetChartLayout::Plot::message)
        drawText(painter, *frame.message);
    else if (frame.plot == SheetChartLayout::Plot::pie)
        drawPie(painter, frame.box);
    else
        drawAxes(painter, frame.box);
    painter.restore();
}

void SheetChartRenderer::drawPie(QPainter &painter, const SheetChartLayout::Box &box) const
{
    const SheetChartLayout::Pie pie = SheetChartLayout::pie(m_chart, m_data, box, m_dark);
    if (pie.message) {
        drawText(painter, *pie.message);
        return;
    }
    for (const SheetChartLayout::Slice &slice : pie.slices) {
        painter.setPen(QPen(m_colors.background, 1.5));
        painter.setBrush(color(slice.color));
        painter.drawPolygon(SheetChartLayout::outline(pie, slice));
        if (slice.label)
            drawText(painter, *slice.label);
    }
}

void SheetChartRenderer::drawAxes(QPainter &painter, const SheetChartLayout::Box &box) const
{
    const SheetChartLayout::Axes axes = SheetChartLayout::axes(m_chart, m_data, box, m_dark, m_ticks);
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
    for (const SheetChartLayout::Bar &bar : axes.bars) {
        QPainterPath path;
        path.addRoundedRect(bar.rect, 1.5, 1.5);
        painter.fillPath(path, color(bar.color));
        if (bar.label)
            drawText(painter, *bar.label);
    }
    for (const SheetChartLayout::Line &line : axes.lines)
        drawLine(painter, line);
}

void SheetChartRenderer::drawLine(QPainter &painter, const SheetChartLayout::Line &line) const
{
    const QColor ink = color(line.color);
    for (const QList<QPointF> &run : line.runs) {
        QPainterPath path(run.first());
        for (qsizetype i = 1; i < run.size(); ++i)
            path.lineTo(run[i]);
        if (line.area) {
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
    qsizetype label = 0;
    for (const QPointF &point : line.markers) {
        painter.setPen(QPen(m_colors.background, 1));
        painter.setBrush(ink);
        painter.drawEllipse(point, line.radius, line.radius);
        if (label < line.labels.size() && line.labels[label].at.x() == point.x())
            drawText(painter, line.labels[label++]);
    }
    for (; label < line.labels.size(); ++label)
        drawText(painter, line.labels[label]);
}

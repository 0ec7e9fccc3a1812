// SheetChartRenderer: paints one chart into any rectangle of a QPainter from the geometry of
// SheetChartLayout. It is made for one drawing and dropped; the colours come as a parameter, so a
// PNG export can draw in the light colours whatever the appearance. The geometry is worked out when
// it is made (the value scale asks the engine, on its thread); drawing uses nothing else, so it
// may run on another thread, into a QImage.
#pragma once

#include <QColor>
#include <QPalette>
#include <QSizeF>
#include <optional>

#include "sheets/SheetChart.h"
#include "sheets/SheetChartLayout.h"

class QPainter;

// The semantic colours a chart is drawn with.
struct SheetChartColors {
    QColor label;
    QColor secondary;
    QColor tertiary;
    QColor separator;
    QColor background;
    QColor accent;

    // From one of the program's palettes.
    static SheetChartColors of(const QPalette &palette);
    friend bool operator==(const SheetChartColors &, const SheetChartColors &) = default;
};

class SheetChartRenderer {
public:
    // `dark` picks the dark default palette for the series.
    SheetChartRenderer(const SheetChart &chart, const SheetChartData &data, QSizeF size, bool dark,
                       SheetChartLayout::Ticks ticks, SheetChartColors colors);

    // Paints the chart with (0, 0) at the painter's origin; no background of its own.
    void draw(QPainter &painter) const;

private:
    // In the text's style; `ink` instead of the style's colour when given. A text that would reach
    // past the chart's frame is cut short with "…".
    void drawText(QPainter &painter, const SheetChartLayout::Text &text, const std::optional<QColor> &ink = {}) const;
    void drawPie(QPainter &painter, const SheetChartLayout::Pie &pie) const;
    void drawAxes(QPainter &painter, const SheetChartLayout::Axes &axes) const;
    void drawLine(QPainter &painter, const SheetChartLayout::Line &line) const;
    // A run with a point or more in every device pixel column, drawn as the columns it covers.
    void drawDenseRun(QPainter &painter, const QList<QPointF> &run, const SheetChartLayout::Line &line,
                      const QColor &ink, double pixel) const;
    // Bars closer than a device pixel, in the order given, each series as the columns it covers.
    void drawDenseBars(QPainter &painter, const QList<SheetChartLayout::Bar> &bars, bool horizontal,
                       double pixel) const;
    // A series or slice colour text as a colour; the accent for a text that is not one.
    QColor color(const QString &text) const;

    SheetChartColors m_colors;
    QSizeF m_size;
    SheetChartLayout::Frame m_frame;
    // One of the two, as the frame's plot says.
    std::optional<SheetChartLayout::Pie> m_pie;
    std::optional<SheetChartLayout::Axes> m_axes;
};

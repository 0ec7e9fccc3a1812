// SheetChartRenderer: paints one chart into any rectangle of a QPainter from the geometry of
// SheetChartLayout. It is made for one drawing and dropped; the colours come as a parameter, so a
// PNG export can draw in the light colours whatever the appearance.
#pragma once

#include <QColor>
#include <QPalette>
#include <QSizeF>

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
};

class SheetChartRenderer {
public:
    // `dark` picks the dark default palette for the series.
    SheetChartRenderer(const SheetChart &chart, const SheetChartData &data, QSizeF size, bool dark,
                       SheetChartLayout::Ticks ticks, SheetChartColors colors);

    // Paints the chart with (0, 0) at the painter's origin; no background of its own.
    void draw(QPainter &painter) const;

private:
    void drawText(QPainter &painter, const SheetChartLayout::Text &text) const;
    void drawPie(QPainter &painter, const SheetChartLayout::Box &box) const;
    void drawAxes(QPainter &painter, const SheetChartLayout::Box &box) const;
    void drawLine(QPainter &painter, const SheetChartLayout::Line &line) const;
    // A series or slice colour text as a colour; the accent for a text that is not one.
    QColor color(const QString &text) const;

    SheetChart m_chart;
    SheetChartData m_data;
    QSizeF m_size;
    bool m_dark;
    SheetChartLayout::Ticks m_ticks;
    SheetChartColors m_colors;
};

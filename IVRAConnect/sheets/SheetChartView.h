// SheetChartView: one chart over the grid, painted by the chart renderer, that the user selects
// with a click, moves by dragging, resizes by its corner handle and moves, resizes or deletes with
// the keys. Its frame is in cell space; the layer that holds it shows it scrolled. The chart is
// drawn into an image that is kept until the record, the data, the size or the colours change, so
// that the grid's frames around it do not draw it again.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>

#include "sheets/SheetChart.h"
#include "sheets/SheetChartRenderer.h"

class SheetChartLayer;

class SheetChartView : public QWidget {
    Q_OBJECT

public:
    SheetChartView(const SheetChart &chart, SheetChartLayer &layer);

    const SheetChart &chart() const { return m_chart; }
    void setChart(const SheetChart &chart);
    const SheetChartData &data() const { return m_data; }
    void setData(const SheetChartData &data) { m_data = data; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool canEdit() const { return m_canEdit; }
    void setCanEdit(bool canEdit) { m_canEdit = canEdit; }
    bool isDragging() const { return m_dragging; }

    // The chart's rectangle in cell space; the widget follows it, scrolled by the layer.
    QRect frame() const { return m_frame; }
    void setFrame(const QRect &frame);

    // "Column chart", with ": " and the title when it has one.
    static QString label(const SheetChart &chart);

    // The chart's image as the view shows it now: worked out here, painted by paint() on any thread.
    struct Drawing {
        SheetChartRenderer renderer;
        QSize size;
        qreal ratio = 1;
        QColor background;
        QFont font;

        QImage paint() const;
    };
    // The drawing the view needs, or none while the image drawn last still shows the chart as it
    // is (or there is no chart to draw: the store or the workbook has gone).
    std::optional<Drawing> drawing() const;
    // Takes the image of drawing(), made for the chart as it still is.
    void setDrawn(const QImage &image);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What the chart's image was drawn from.
    struct Drawn {
        SheetChart chart;
        SheetChartData data;
        QSize size;
        qreal ratio = 1;
        SheetChartColors colors;
        friend bool operator==(const Drawn &, const Drawn &) = default;
    };

    Drawn current() const;
    bool canDraw() const;
    // Where a drag began: the pointer on the screen, the frame, and whether the corner resizes.
    struct Start {
        QPoint pointer;
        QRect frame;
        bool corner = false;
    };

    // Sends a move to the cell-space point, or a resize, through the store without waiting.
    void sendMove(QPointF to);
    void sendResize(qint64 width, qint64 height);
    void arrow(QKeyEvent *event);

    SheetChartLayer &m_layer;
    SheetChart m_chart;
    SheetChartData m_data;
    bool m_selected = false;
    bool m_canEdit = false;
    bool m_dragging = false;
    std::optional<Start> m_start;
    QRect m_frame;
    QImage m_image;
    std::optional<Drawn> m_drawn;
};

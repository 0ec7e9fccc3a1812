// SheetChartLayer: the charts of the active sheet over the grid's cell area, one SheetChartView
// each. It works in cell space (column c starts at co[c], row r at ro[r]) and shows the part
// that the grid's visible origin scrolls into its rectangle; frozen panes do not hold charts.
// Its mask covers its charts alone, so a click beside them reaches the grid underneath.
#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "service/JSONValue.h"
#include "sheets/SheetChart.h"

class SheetChartStore;
class SheetChartView;
class SheetWorkbook;

class SheetChartLayer : public QWidget {
    Q_OBJECT

public:
    // `home` takes the keyboard back when a chart lets it go (the grid).
    SheetChartLayer(QWidget *home, QWidget *parent);

    // Both held weakly; the layer shows nothing without either.
    SheetChartStore *store() const;
    void setStore(SheetChartStore *store);
    SheetWorkbook *model() const;
    void setModel(SheetWorkbook *model);
    QWidget *home() const { return m_home; }

    // The grid's column and row start offsets of the active sheet.
    const QList<qint64> &co() const { return m_co; }
    const QList<qint64> &ro() const { return m_ro; }
    void setOffsets(const QList<qint64> &co, const QList<qint64> &ro);
    // The layer's rectangle in its parent, and the cell-space point shown at its top-left corner.
    void place(const QRect &area, QPoint origin);
    QPoint origin() const { return m_origin; }

    // Makes the chart views match the store's charts of the active sheet; the charts in view that
    // changed are drawn side by side on the thread pool.
    void reload();
    // Clears the store's selected chart.
    void deselect();

    QList<SheetChartView *> views() const;
    SheetChartView *view(const QString &id) const;

    // The top-left corner of the chart in cell space; an anchor past the last line stays at the edge.
    QPoint origin(const SheetChart &chart) const;
    // The move patch {"anchor": {"row", "col"}, "offsetX", "offsetY"} for a cell-space point.
    JSONValue anchor(QPointF at) const;
    // Writes a move patch into the record; a patch without all four integers changes nothing.
    static void applyAnchor(const JSONValue &patch, SheetChart &chart);

    // Puts the chart views at their frames and the mask around them.
    void arrange();

private:
    QPointer<QWidget> m_home;
    QPointer<SheetChartStore> m_store;
    QPointer<SheetWorkbook> m_model;
    QList<qint64> m_co {0};
    QList<qint64> m_ro {0};
    QPoint m_origin;
};

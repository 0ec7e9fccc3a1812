// SheetGridPaint: paints one frame of the grid in view space — the visible cells in up to four
// panes (the scrolled area and the frozen bands over it), the selection, the active cell, the
// fill handle, the row and column headers and the freeze lines. Only the visible lines, with one
// more on each side, are visited.
#pragma once

#include <QList>
#include <QRect>
#include <optional>

#include "sheets/SheetCellPaint.h"
#include "sheets/SheetGridDrag.h"
#include "sheets/SheetMeta.h"

class QPainter;
class SheetGridLayout;
class SheetTextCache;
class SheetViewBlocks;

class SheetGridPaint {
public:
    SheetGridPaint(QPainter &painter, const SheetWorkbook &model, const SheetGridLayout &layout,
                   SheetViewBlocks &blocks, SheetTextCache &texts, const SheetGridColors &colors,
                   const std::optional<SheetGridDrag> &drag, const QRect &visible);

    void draw();

private:
    QRect rect(qint64 row, qint64 col, const std::optional<SheetRange> &merge = std::nullopt) const;
    void pane(const QList<qint64> &rows, const QList<qint64> &cols, const QRect &clip);
    void cells(const QList<qint64> &rows, const QList<qint64> &cols, const QList<SheetRange> &merges);
    void marks(const QList<qint64> &rows, const QList<qint64> &cols);
    // The part of the range a pane shows, as one rectangle.
    std::optional<QRect> outline(const SheetRange &range, const QList<qint64> &rows, const QList<qint64> &cols) const;
    void headers(const QList<qint64> &cols, const QList<qint64> &rows, int leftW, int topH);
    void columnBand(const QList<qint64> &cols, const QRect &clip, bool frozen);
    void rowBand(const QList<qint64> &rows, const QRect &clip, bool frozen);
    void head(const QRect &cell, const QString &label, bool selected);

    QPainter &m_painter;
    const SheetWorkbook &m_model;
    const SheetGridLayout &m_layout;
    const SheetGridColors &m_colors;
    const std::optional<SheetGridDrag> &m_drag;
    QRect m_visible;
    SheetMeta m_sheet;
    SheetPos m_active;
    SheetRange m_selection;
    bool m_fillHandle = false;
    SheetCellPaint m_cells;
    SheetTextCache &m_texts;
};

// SheetCellPaint: paints one cell of the grid into the rectangle the pane painter gives it — fill,
// grid lines, data bar, text (font, colour, alignment, wrapping, indent), borders, the note and
// invalid marks, the filter and list buttons — and decides how far a text spills into the empty
// cells on its right. One is made per frame with what that frame reads of the store.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

#include "sheets/SheetGridColors.h"
#include "sheets/SheetRules.h"
#include "sheets/SheetWorkbook.h"

class QPainter;
class SheetGridLayout;
class SheetTextCache;
class SheetViewBlocks;

class SheetCellPaint {
public:
    // What one frame reads of the store, read once for the frame.
    struct Frame {
        QString sheetId;
        std::optional<SheetFilter> filter;
        SheetPos active;
        std::optional<SheetWorkbook::Editing> editing;
        bool viewer = false;
    };

    SheetCellPaint(QPainter &painter, const SheetWorkbook &model, const SheetGridLayout &layout,
                   SheetViewBlocks &blocks, SheetTextCache &texts, const SheetGridColors &colors, Frame frame);

    // Paints the cell (a merge's top-left cell with the merge's rectangle), its text running
    // `spill` points further right.
    void drawCell(qint64 row, qint64 col, const QRect &rect, int spill, const std::optional<SheetRange> &merge);
    // How far the cell's text runs into the following columns of the pane (0: not at all).
    int spillOf(qint64 row, qint64 col, const QList<qint64> &cols, qsizetype index, const QList<SheetRange> &merges);

    // The colour text a cell is filled with: the rule's fill, else the format's colour or named fill.
    static std::optional<QString> fillText(const std::optional<SheetConditionalStyle> &rule,
                                           const std::optional<SheetFormat> &format);
    // The alignment a cell's text takes: its format's, else by the kind of value.
    static QString alignment(const std::optional<SheetFormat> &format, const QString &kind);
    static void drawBorders(QPainter &painter, const SheetMap<SheetBorderEdge> &borders, const QRect &rect);
    // The button of a filter header or a list cell, 20 by 20 near the right edge.
    static QRect buttonRect(const QRect &cell);

private:
    const SheetCell *stored(qint64 row, qint64 col) const;
    bool editingHere(qint64 row, qint64 col, bool inCell) const;
    void drawText(const SheetCellView &view, const std::optional<SheetFormat> &format,
                  const std::optional<QString> &fill, const QRect &rect, int spill);
    // The filter button; true when the cell is a filter header (which shows no list button).
    bool drawFilterButton(qint64 row, qint64 col, const QRect &rect);
    void drawSymbol(const QString &symbol, const QRect &rect, const QColor &color);

    QPainter &m_painter;
    const SheetWorkbook &m_model;
    const SheetGridLayout &m_layout;
    SheetViewBlocks &m_blocks;
    SheetTextCache &m_texts;
    const SheetGridColors &m_colors;
    Frame m_frame;
};

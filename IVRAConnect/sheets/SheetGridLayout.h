// SheetGridLayout: the grid's geometry — the column and row offsets of one sheet with its sizes,
// hidden lines and frozen panes, and what follows from them: a cell's rectangle, the cell under a
// point, the lines a visible rectangle shows and where to scroll to show a cell. Coordinates are
// the grid's view space: the row header and column header first, then the sheet; frozen lines
// are pinned to the visible rectangle's top-left corner.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <optional>

#include "sheets/SheetGridDrag.h"
#include "sheets/SheetJSON.h"
#include "sheets/SheetMeta.h"

namespace SheetGridMetrics {

inline constexpr int rowHeader = 56;
inline constexpr int colHeader = 28;
inline constexpr qint64 defaultWidth = 100;
inline constexpr qint64 defaultHeight = 28;

} // namespace SheetGridMetrics

// What the offsets are computed from, compared whole: a different sheet, a stored or live size,
// or a hidden or filtered line makes a different key.
struct SheetLayoutKey {
    QString sheetId;
    SheetMap<qint64> widths;
    SheetMap<qint64> heights;
    QList<qint64> hiddenRows;  // the sheet's and the filter's, ascending, each once
    QList<qint64> hiddenCols;  // ascending, each once
    QList<qint64> sheetHiddenRows;  // the rows the sheet hides itself, which the headers mark

    friend bool operator==(const SheetLayoutKey &, const SheetLayoutKey &) = default;
};

// The row (or column) found under a point; none over a header.
struct SheetHit {
    std::optional<qint64> row;
    std::optional<qint64> col;
    friend bool operator==(const SheetHit &, const SheetHit &) = default;
};

class SheetGridLayout {
public:
    // The key of the sheet's layout; a resize drag puts its live size in.
    static SheetLayoutKey keyOf(const SheetMeta &sheet, const QSet<qint64> &filtered,
                                const std::optional<SheetGridDrag> &drag);

    // Recomputes the offsets when the key differs from the last one; true when it did.
    bool update(const SheetLayoutKey &key);
    // The frozen counts are read on every refresh; they do not move any offset.
    void setFrozen(qint64 rows, qint64 cols);

    // Before the first update there are no offsets and nothing is painted.
    bool ready() const { return m_co.size() > 1; }
    const QList<qint64> &co() const { return m_co; }
    const QList<qint64> &ro() const { return m_ro; }
    // The whole view: both headers and every line.
    QSize size() const;
    qint64 frozenRows() const { return m_frozenRows; }
    qint64 frozenCols() const { return m_frozenCols; }
    // The width of the frozen columns and the height of the frozen rows.
    int fw() const;
    int fh() const;
    // Rows hidden by the sheet or its filter, columns hidden by the sheet.
    bool rowHidden(qint64 row) const { return m_hiddenRows.contains(row); }
    bool colHidden(qint64 col) const { return m_hiddenCols.contains(col); }
    // Rows the sheet hides itself, without the filter's.
    bool sheetRowHidden(qint64 row) const { return m_sheetHiddenRows.contains(row); }

    // The cell's rectangle, or the merge's when one is given, in view space.
    QRect rect(qint64 row, qint64 col, const std::optional<SheetRange> &merge, QPoint origin) const;
    // The cell under a point of view space; `visible` is the visible rectangle.
    SheetHit locate(QPoint point, const QRect &visible) const;
    // The visible origin that shows `extent` (a cell or its merge) whose top-left cell is
    // (row, col); the current origin when nothing needs to move.
    QPoint reveal(const SheetRange &extent, const QRect &visible) const;

    // The scrolled rows a visible rectangle shows, with one more above and below, hidden rows
    // dropped; likewise the scrolled columns; and the frozen lines that are not hidden.
    QList<qint64> scrolledRows(const QRect &visible) const;
    QList<qint64> scrolledCols(const QRect &visible) const;
    QList<qint64> frozenRowList() const;
    QList<qint64> frozenColList() const;

private:
    static QList<qint64> offsets(qint64 count, qint64 fallback, const SheetMap<qint64> &sizes,
                                 const QSet<qint64> &hidden);
    QList<qint64> scrolled(const QList<qint64> &offsets, int from, int extent, qint64 frozen, qint64 last,
                           const QSet<qint64> &hidden) const;

    std::optional<SheetLayoutKey> m_key;
    QList<qint64> m_co {0};
    QList<qint64> m_ro {0};
    QSet<qint64> m_hiddenRows;
    QSet<qint64> m_hiddenCols;
    QSet<qint64> m_sheetHiddenRows;
    qint64 m_frozenRows = 0;
    qint64 m_frozenCols = 0;
};

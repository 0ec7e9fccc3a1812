/*
 * Reduces a sheet to two lists of running sums, m_co for columns and m_ro for rows, and answers
 * the geometry questions from them. Entry i is where line i starts and entry i + 1 where it ends,
 * so a hidden line has equal neighbours and the last entry is the total extent. keyOf gathers the
 * inputs, and update rebuilds the lists only when that key changed. The frozen counts come in
 * separately through setFrozen and are applied when a question is asked.
 */
#include "sheets/SheetGridLayout.h"

#include <algorithm>

#include "sheets/SheetGeometry.h"
#include "sheets/SheetNames.h"

using namespace SheetGridMetrics;

namespace {

// std::unique drops only neighbouring duplicates, so the sort has to come first: {5, 2, 5} becomes
// {2, 5, 5} and then {2, 5}.
QList<qint64> sortedOnce(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// An index past the end gives the total extent and a negative one gives 0. The list must hold at
// least one entry, which the initial {0} of m_co and m_ro ensures before the first update.
qint64 at(const QList<qint64> &offsets, qint64 index)
{
    return offsets[std::clamp<qint64>(index, 0, offsets.size() - 1)];
}

} // namespace

SheetLayoutKey SheetGridLayout::keyOf(const SheetMeta &sheet, const QSet<qint64> &filtered,
                                      const std::optional<SheetGridDrag> &drag)
{
    SheetLayoutKey key {sheet.id, sheet.colWidths, sheet.rowHeights, sheet.hiddenRows, sheet.hiddenCols,
                        sortedOnce(sheet.hiddenRows)};
    if (drag) {
        if (const auto *resize = std::get_if<SheetGridDrag::Resize>(&drag->kind)) {
            SheetMap<qint64> &sizes = resize->axis == SheetWorkbook::Axis::col ? key.widths : key.heights;
            // The live size goes into the key's own copy under the index as decimal text, the form
            // offsets looks up, so the sheet's stored sizes stay as they were.
            sizes.insert(QString::number(resize->index), resize->now);
        }
    }
    // A QSet has no fixed iteration order, and a row may be hidden by both the sheet and the
    // filter. Without the sorting below, equal sets could give unequal keys and force a rebuild.
    key.hiddenRows += QList<qint64>(filtered.begin(), filtered.end());
    key.hiddenRows = sortedOnce(key.hiddenRows);
    key.hiddenCols = sortedOnce(key.hiddenCols);
    return key;
}

bool SheetGridLayout::update(const SheetLayoutKey &key)
{
    if (m_key && *m_key == key)
        return false;
    m_key = key;
    m_hiddenRows = QSet<qint64>(key.hiddenRows.begin(), key.hiddenRows.end());
    m_hiddenCols = QSet<qint64>(key.hiddenCols.begin(), key.hiddenCols.end());
    m_sheetHiddenRows = QSet<qint64>(key.sheetHiddenRows.begin(), key.sheetHiddenRows.end());
    // The hidden sets must be refilled before this point, because offsets gives the lines in them
    // no extent.
    m_co = offsets(SheetNames::columnCount, defaultWidth, key.widths, m_hiddenCols);
    m_ro = offsets(SheetNames::rowCount, defaultHeight, key.heights, m_hiddenRows);
    return true;
}

// Only negative counts are corrected here. A count beyond the sheet is kept, and the readers limit
// it to the lines there are.
void SheetGridLayout::setFrozen(qint64 rows, qint64 cols)
{
    m_frozenRows = std::max<qint64>(0, rows);
    m_frozenCols = std::max<qint64>(0, cols);
}

QList<qint64> SheetGridLayout::offsets(qint64 count, qint64 fallback, const SheetMap<qint64> &sizes,
                                       const QSet<qint64> &hidden)
{
    QList<qint64> edges;
    edges.reserve(count + 1);
    edges.append(0);
    for (qint64 i = 0; i < count; ++i) {
        qint64 extent = 0;
        if (!hidden.contains(i)) {
            const auto stored = sizes.constFind(QString::number(i));
            // A negative size from the server would run the offsets backwards.
            extent = stored == sizes.cend() ? fallback : std::max<qint64>(0, *stored);
        }
        edges.append(edges.last() + extent);
    }
    return edges;
}

QSize SheetGridLayout::size() const
{
    return {int(m_co.last()) + rowHeader, int(m_ro.last()) + colHeader};
}

int SheetGridLayout::fw() const
{
    return int(at(m_co, m_frozenCols));
}

int SheetGridLayout::fh() const
{
    return int(at(m_ro, m_frozenRows));
}

// Size minus 2 is the last line's index, since there is one more edge than lines. A frozen line is
// shifted by the scroll origin to stay pinned: with origin x 300, frozen column 0 starts at 56 +
// 300 = 356. A merge sets only the far edges, so row and col must be its top-left cell to cover it
// whole.
QRect SheetGridLayout::rect(qint64 row, qint64 col, const std::optional<SheetRange> &merge, QPoint origin) const
{
    if (!ready())
        return {};
    row = std::clamp<qint64>(row, 0, m_ro.size() - 2);
    col = std::clamp<qint64>(col, 0, m_co.size() - 2);
    const int x = rowHeader + int(m_co[col]) + (col < m_frozenCols ? origin.x() : 0);
    const int y = colHeader + int(m_ro[row]) + (row < m_frozenRows ? origin.y() : 0);
    const qint64 endRow = merge ? merge->r2 : row;
    const qint64 endCol = merge ? merge->c2 : col;
    return {x, y, int(at(m_co, endCol + 1) - m_co[col]), int(at(m_ro, endRow + 1) - m_ro[row])};
}

// Over the frozen part the distance from the visible corner counts, elsewhere the scrolled
// position. With visible x 300 and one frozen column of 100, x 390 gives u = 34 and so column 0,
// while x 500 gives u = 144 and is looked up at 444.
SheetHit SheetGridLayout::locate(QPoint point, const QRect &visible) const
{
    SheetHit hit;
    if (!ready())
        return hit;
    const int dx = point.x() - visible.x();
    if (dx >= rowHeader) {
        const int u = dx - rowHeader;
        hit.col = SheetGeometry::index(m_co, u < fw() ? u : point.x() - rowHeader);
    }
    const int dy = point.y() - visible.y();
    if (dy >= colHeader) {
        const int v = dy - colHeader;
        hit.row = SheetGeometry::index(m_ro, v < fh() ? v : point.y() - colHeader);
    }
    return hit;
}

QPoint SheetGridLayout::reveal(const SheetRange &extent, const QRect &visible) const
{
    const QPoint origin = visible.topLeft();
    // A view no larger than the headers and frozen lines has no room to scroll in.
    if (!ready() || visible.width() <= fw() + rowHeader || visible.height() <= fh() + colHeader
        || extent.r1 >= m_ro.size() - 1 || extent.c1 >= m_co.size() - 1 || extent.r1 < 0 || extent.c1 < 0)
        return origin;
    int x = origin.x();
    int y = origin.y();
    if (extent.c1 >= m_frozenCols) {
        const int far = rowHeader + int(at(m_co, extent.c2 + 1));
        // The row header's width is on both sides of this comparison and cancels out. With fw()
        // 100, visible x 250 and a column starting at 300, 350 > 300 holds and x becomes 200,
        // which puts the column right beside the frozen ones.
        if (visible.x() + fw() > m_co[extent.c1])
            x = int(m_co[extent.c1]) - fw();
        else if (far > visible.x() + visible.width())
            x = far - visible.width();
    }
    if (extent.r1 >= m_frozenRows) {
        const int far = colHeader + int(at(m_ro, extent.r2 + 1));
        if (visible.y() + fh() > m_ro[extent.r1])
            y = int(m_ro[extent.r1]) - fh();
        else if (far > visible.y() + visible.height())
            y = far - visible.height();
    }
    return {x, y};
}

QList<qint64> SheetGridLayout::scrolled(const QList<qint64> &offsets, int from, int extent, qint64 frozen,
                                        qint64 last, const QSet<qint64> &hidden) const
{
    QList<qint64> lines;
    if (!ready())
        return lines;
    // One extra line is taken on each side, but never a frozen one or one past the end. With
    // default heights and nothing frozen, from 262 and extent 280 give rows 8 to 20.
    const qint64 first = std::max(SheetGeometry::index(offsets, std::max(from, 0)) - 1, frozen);
    const qint64 end = std::min(SheetGeometry::index(offsets, std::max(from + extent, 0)) + 1, last);
    for (qint64 line = first; line <= end; ++line)
        if (!hidden.contains(line))
            lines.append(line);
    return lines;
}

QList<qint64> SheetGridLayout::scrolledRows(const QRect &visible) const
{
    return scrolled(m_ro, visible.y() - colHeader + fh(), visible.height(), m_frozenRows, m_ro.size() - 2,
                    m_hiddenRows);
}

QList<qint64> SheetGridLayout::scrolledCols(const QRect &visible) const
{
    return scrolled(m_co, visible.x() - rowHeader + fw(), visible.width(), m_frozenCols, m_co.size() - 2,
                    m_hiddenCols);
}

QList<qint64> SheetGridLayout::frozenRowList() const
{
    QList<qint64> rows;
    // Size minus 1 is the number of rows, so too large a frozen count stops at the last row and
    // the list is empty before the first update.
    for (qint64 row = 0; row < std::min<qint64>(m_frozenRows, m_ro.size() - 1); ++row)
        if (!m_hiddenRows.contains(row))
            rows.append(row);
    return rows;
}

QList<qint64> SheetGridLayout::frozenColList() const
{
    QList<qint64> cols;
    for (qint64 col = 0; col < std::min<qint64>(m_frozenCols, m_co.size() - 1); ++col)
        if (!m_hiddenCols.contains(col))
            cols.append(col);
    return cols;
}

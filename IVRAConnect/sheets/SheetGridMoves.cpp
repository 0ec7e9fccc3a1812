/*
 * Works out the result of keyboard steps, paging, fill drags and resizes as plain functions that
 * return a new position, range or size and keep no state. Cell moves respect merges and hidden
 * lines, and the caller applies the result.
 */
#include "sheets/SheetGridMoves.h"

#include <algorithm>
#include <cmath>

#include "sheets/SheetGeometry.h"

namespace SheetGridMoves {

namespace {

// Zero counts as forward, so a hidden line on the axis that does not move is left downwards or to
// the right.
qint64 sign(qint64 value)
{
    return value < 0 ? -1 : 1;
}

SheetPos topLeftOf(const SheetMeta &sheet, SheetPos pos)
{
    if (const std::optional<SheetRange> merge = SheetGeometry::mergeAt(sheet.merges, pos.r, pos.c))
        return {merge->r1, merge->c1};
    return pos;
}

} // namespace

// The move starts from the merge's edge on the side it heads for: with rows 2 to 4 merged, one
// step down gives row 5, or 6 if 5 is hidden. Leaving the sheet on either axis cancels the whole
// move.
SheetPos step(const SheetMeta &sheet, const QSet<qint64> &filtered, SheetPos active, qint64 dr, qint64 dc)
{
    qint64 row = active.r;
    qint64 col = active.c;
    if (const std::optional<SheetRange> merge = SheetGeometry::mergeAt(sheet.merges, active.r, active.c)) {
        row = dr > 0 ? merge->r2 : dr < 0 ? merge->r1 : active.r;
        col = dc > 0 ? merge->c2 : dc < 0 ? merge->c1 : active.c;
    }
    row += dr;
    col += dc;
    const QSet<qint64> hiddenRows = filtered + QSet<qint64>(sheet.hiddenRows.cbegin(), sheet.hiddenRows.cend());
    const QSet<qint64> hiddenCols(sheet.hiddenCols.cbegin(), sheet.hiddenCols.cend());
    while (row >= 0 && row <= lastRow && hiddenRows.contains(row))
        row += sign(dr);
    while (col >= 0 && col <= lastCol && hiddenCols.contains(col))
        col += sign(dc);
    if (row < 0 || row > lastRow || col < 0 || col > lastCol)
        return active;
    return topLeftOf(sheet, {row, col});
}

SheetPos home(const SheetMeta &sheet, SheetPos active, bool toOrigin)
{
    return topLeftOf(sheet, toOrigin ? SheetPos {0, 0} : SheetPos {active.r, 0});
}

// One line less than fits, so that pages overlap, and at least 1: height 600 gives 572 / 28 = 20
// lines and a step of 19.
qint64 pageRows(int visibleHeight)
{
    const qint64 lines = (visibleHeight - 28) / 28;
    return lines - 1 < 2 ? 1 : lines - 1;
}

// Extends the range along one axis only, the one the pointer has left further, with ties going to
// rows. From rows 2 to 4 in column 1, a pointer at row 7, column 2 is 3 against 1 away and gives
// rows 2 to 7. The result includes the source.
SheetRange fillTarget(const SheetRange &s, qint64 row, qint64 col)
{
    const qint64 dv = std::max(row - s.r2, s.r1 - row);
    const qint64 dh = std::max(col - s.c2, s.c1 - col);
    if (dv < 1 && dh < 1)
        return s;
    if (dv < dh)
        return col - s.c2 < 1 ? SheetRange {s.r1, col, s.r2, s.c2} : SheetRange {s.r1, s.c1, s.r2, col};
    return row - s.r2 < 1 ? SheetRange {row, s.c1, s.r2, s.c2} : SheetRange {s.r1, s.c1, row, s.c2};
}

qint64 resized(bool column, qint64 size, double moved)
{
    const qint64 grown = size + qint64(std::round(moved));
    return column ? std::clamp<qint64>(grown, 24, 800) : std::clamp<qint64>(grown, 12, 600);
}

} // namespace SheetGridMoves

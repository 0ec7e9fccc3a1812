// SheetGridMoves: where the grid's movement keys take the active cell, as pure functions of the
// sheet's hidden lines and merges.
#pragma once

#include <QSet>

#include "sheets/SheetMeta.h"
#include "sheets/SheetNames.h"

namespace SheetGridMoves {

inline constexpr qint64 lastRow = SheetNames::rowCount - 1;
inline constexpr qint64 lastCol = SheetNames::columnCount - 1;

// One step of (dr, dc) from the active cell: from the far side of its merge, over hidden rows
// (the sheet's and the filter's) and columns, onto a merge's top-left cell. Off the grid the
// active cell itself.
SheetPos step(const SheetMeta &sheet, const QSet<qint64> &filtered, SheetPos active, qint64 dr, qint64 dc);
// Home: the row's first cell, or A1; a merge there gives its top-left cell.
SheetPos home(const SheetMeta &sheet, SheetPos active, bool toOrigin);
// The rows one Page Up or Page Down moves in a viewport of that height.
qint64 pageRows(int visibleHeight);

// The range a fill handle dragged from the selection to (row, col) covers: the selection itself
// from inside it, else grown towards the cell along the farther axis (down or up on a tie).
SheetRange fillTarget(const SheetRange &selection, qint64 row, qint64 col);
// The live size of a line dragged by its header edge `moved` points: rounded half away from
// zero, 24 to 800 for a column, 12 to 600 for a row.
qint64 resized(bool column, qint64 size, double moved);

} // namespace SheetGridMoves

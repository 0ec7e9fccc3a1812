// SheetGeometry: what a selection covers among merged cells, the row or column under a
// coordinate, readable text on a fill, mixing colours, and the named fills.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "sheets/SheetFormat.h"

namespace SheetGeometry {

// The rectangle spanned by two cells, grown until it cuts no merge.
SheetRange selection(SheetPos a, SheetPos b, const QList<SheetRange> &merges);
// The row (or column) under `coordinate`, given the running edges [0, end of row 0, ...];
// clamped to the first and last row, and 0 for fewer than three edges.
qint64 index(const QList<qint64> &offsets, qint64 coordinate);
// The first merge, in list order, that holds the cell.
std::optional<SheetRange> mergeAt(const QList<SheetRange> &merges, qint64 row, qint64 col);
// The cell lies in a merge and is not its top-left cell, where the merge's content is drawn.
bool mergeHides(const QList<SheetRange> &merges, qint64 row, qint64 col);
// "#1b1f2a" on a light fill, "#ffffff" on a dark one; an unreadable colour counts as black.
QString textOn(const QString &fill);
// a × (1 − t) + b × t per channel, as "#rrggbb".
QString mix(const QString &a, const QString &b, double t);
// Fill names the toolbar writes, with their colours ("yellow" → "#fff3bf").
const QMap<QString, QString> &fills();

} // namespace SheetGeometry

// SheetNames: column letters and A1 references of the 10,000-row, 200-column grid.
#pragma once

#include <QString>
#include <optional>

#include "sheets/SheetFormat.h"

namespace SheetNames {

inline constexpr qint64 rowCount = 10000;
inline constexpr qint64 columnCount = 200;

// Letters of a 0-based column: 0 "A", 25 "Z", 26 "AA", 199 "GR"; a negative column gives "".
QString column(qint64 column);
// The 1-based number of upper-case letters: "A" 1, "AA" 27. Callers upper-case and subtract 1.
qint64 columnIndex(QStringView letters);
// "B3", "$A$1:c10" as an ordered range inside the grid; nothing for any other text (sheet names,
// whole rows or columns, cells outside the grid).
std::optional<SheetRange> parseRange(const QString &text);
// A cell as users see it: "B3" for row 2, column 1.
QString cell(SheetPos pos);
// "B2:D4"; a single cell without the colon.
QString range(const SheetRange &range);

} // namespace SheetNames

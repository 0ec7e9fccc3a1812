// SheetWorkbook: column widths and row heights, set or fitted to the texts, and hidden rows and
// columns, all through the sheet's metadata.
#include <algorithm>
#include <cmath>

#include "sheets/SheetGeometry.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Sets, fits and hides the columns and rows of the active sheet. Every change ends as one
// MetaPatch for setSheetMeta, which records it for undo and sends it. Sizes are stored under the
// line's index as text, and a line without an entry counts as 100 wide or 28 high. autoFit
// measures through fittedWidth or fittedHeight, clamps the result and passes it to resize. Hiding
// lines also moves the cursor, once the patch has been handed over.
bool wraps(const std::optional<SheetFormat> &format)
{
    return format && format->wrap == QStringLiteral("wrap");
}

} // namespace

void SheetWorkbook::resize(Axis axis, qint64 index, qint64 size)
{
    MetaPatch patch;
    const SheetMap<qint64> sizes {{QString::number(index), size}};
    if (axis == Axis::col)
        patch.colWidths = sizes;
    else
        patch.rowHeights = sizes;
    setSheetMeta(sheet().id, patch, true);
}

void SheetWorkbook::resizeLines(Axis axis, qint64 from, qint64 to, qint64 size)
{
    // At most 501 lines at once; the rest of a longer range keeps its size.
    const qint64 last = std::min(to, from + 500);
    SheetMap<qint64> sizes;
    for (qint64 index = from; index <= last; ++index)
        sizes.insert(QString::number(index), size);
    // One patch for all the lines makes the change a single undo step and a single request.
    MetaPatch patch;
    if (axis == Axis::row)
        patch.rowHeights = sizes;
    else
        patch.colWidths = sizes;
    setSheetMeta(sheet().id, patch, true);
}

// The defaults have to match those that restoring() puts into undo patches, 28 and 100.
qint64 SheetWorkbook::lineSize(Axis axis, qint64 index) const
{
    const SheetMeta current = sheet();
    const QString key = QString::number(index);
    return axis == Axis::row ? current.rowHeights.value(key, 28) : current.colWidths.value(key, 100);
}

// Keeps a fitted width within 24 to 800 and a fitted height within 28 to 600, so one very long
// text cannot stretch a column without end: 1200 becomes 800.
void SheetWorkbook::autoFit(Axis axis, qint64 index)
{
    const SheetMeta current = sheet();
    if (axis == Axis::col)
        resize(axis, index, std::clamp<qint64>(fittedWidth(current, index), 24, 800));
    else
        resize(axis, index, std::clamp<qint64>(fittedHeight(current, index), 28, 600));
}

qint64 SheetWorkbook::fittedWidth(const SheetMeta &current, qint64 col)
{
    // The larger of the two extents, so that rows known to only one of them are measured too.
    const qint64 rows = std::max(m_logic.extent(current.id).rows, usedExtent(current.id).rows);
    // Rows out of sight, filtered or hidden, do not widen the column.
    QSet<qint64> skipped = filtered();
    for (const qint64 row : current.hiddenRows)
        skipped.insert(row);
    QList<SheetPos> positions;
    for (qint64 row = 0; row < rows; ++row)
        if (!skipped.contains(row))
            positions.append({row, col});
    const QList<SheetLogic::ReadValue> values = m_logic.read(current.id, positions);
    double widest = 0;
    for (qsizetype i = 0; i < std::min(values.size(), positions.size()); ++i) {
        if (values[i].text.isEmpty())
            continue;
        const std::optional<SheetCell> stored = cell(current.id, positions[i].r, col);
        const std::optional<SheetFormat> format = stored ? stored->format : std::nullopt;
        // Wrapped text adapts to the width of the column, so it does not ask for more.
        if (wraps(format))
            continue;
        const qint64 indent = format ? format->indent.value_or(0) : 0;
        // 16 is added to every text and 10 for each indent step: a text measuring 70.2 with indent
        // 2 needs 106.2, which is rounded up to 107.
        widest = std::max(widest, m_measure(values[i].text, format) + 16 + 10.0 * double(indent));
    }
    // With nothing to measure, the column goes to the default width.
    return widest > 0 ? qint64(std::ceil(widest)) : 100;
}

qint64 SheetWorkbook::fittedHeight(const SheetMeta &current, qint64 row)
{
    const qint64 cols = m_logic.extent(current.id).cols;
    QList<SheetPos> positions;
    for (qint64 col = 0; col < cols; ++col)
        positions.append({row, col});
    const QList<SheetLogic::ReadValue> values = m_logic.read(current.id, positions);
    qint64 tallest = 0;
    for (qsizetype col = 0; col < std::min(values.size(), positions.size()); ++col) {
        const QString &text = values[col].text;
        const std::optional<SheetCell> stored = cell(current.id, row, col);
        const std::optional<SheetFormat> format = stored ? stored->format : std::nullopt;
        const std::optional<qint64> size = format ? format->size : std::nullopt;
        // An empty cell still counts if its format sets a font size, so the row is fitted to that
        // size.
        if (text.isEmpty() && !size)
            continue;
        // ⌈1.35 × size⌉ in whole numbers; 18 for the default 13.
        const qint64 line = (135 * size.value_or(13) + 99) / 100;
        const auto width = current.colWidths.constFind(QString::number(col));
        // The width less 12; 88 is the same for a column of the default width 100.
        const qint64 usable = width != current.colWidths.cend() ? *width - 12 : 88;
        qint64 lines = 1;
        // A text measuring 200 in a column 100 wide takes 200 / 88, rounded up to 3 lines; at the
        // default size that makes 18 × 3 + 8 = 62. The floor of 10 keeps the divisor positive in
        // columns 12 wide or less.
        if (wraps(format))
            lines = std::max<qint64>(1, qint64(std::ceil(m_measure(text, format) / double(std::max<qint64>(usable, 10)))));
        tallest = std::max(tallest, line * lines + 8);
    }
    // Stays 0 for a row without content; autoFit then raises it to 28.
    return tallest;
}

void SheetWorkbook::setHidden(Axis axis, qint64 first, qint64 last, bool hide)
{
    const SheetMeta current = sheet();
    const bool rows = axis == Axis::row;
    // Refers into `current`, a copy taken before the patch, so it still shows the old state after
    // setSheetMeta.
    const QList<qint64> &before = rows ? current.hiddenRows : current.hiddenCols;
    QSet<qint64> hidden(before.cbegin(), before.cend());
    // `first` is handled even when `last` lies before it.
    for (qint64 index = first; index <= std::max(first, last); ++index) {
        if (hide)
            hidden.insert(index);
        else
            hidden.remove(index);
    }
    // Tested on the whole resulting set, before any change, so lines hidden earlier count as well.
    if (hide && !rows && hidden.size() >= SheetNames::columnCount) {
        setError(QStringLiteral("At least one column stays visible."));
        return;
    }
    if (hide && rows && hidden.size() >= SheetNames::rowCount) {
        setError(QStringLiteral("At least one row stays visible."));
        return;
    }
    // The set has no order; the patch carries the indexes ascending.
    QList<qint64> sorted(hidden.cbegin(), hidden.cend());
    std::sort(sorted.begin(), sorted.end());
    MetaPatch patch;
    if (rows)
        patch.hiddenRows = sorted;
    else
        patch.hiddenCols = sorted;
    setSheetMeta(current.id, patch, true);
    if (!hide)
        return;

    // The cursor leaves the hidden lines: past them, or past a merge that holds the last one.
    const SheetPos from = active();
    SheetPos start = rows ? SheetPos {last, from.c} : SheetPos {from.r, last};
    // If the last hidden row is 4 and a merge there covers rows 4 to 6, the search starts after
    // row 6.
    if (const auto merge = SheetGeometry::mergeAt(current.merges, start.r, start.c))
        (rows ? start.r : start.c) = rows ? merge->r2 : merge->c2;
    SheetPos pos = start;
    ++(rows ? pos.r : pos.c);
    // `hidden` stands in for the changed axis, because `current` does not contain the lines hidden
    // just now.
    const QSet<qint64> hiddenRows = rows ? hidden : QSet<qint64>(current.hiddenRows.cbegin(), current.hiddenRows.cend());
    const QSet<qint64> hiddenCols = rows ? QSet<qint64>(current.hiddenCols.cbegin(), current.hiddenCols.cend()) : hidden;
    const QSet<qint64> filteredRows = filtered();
    // After hiding rows 2 to 4 with row 5 already hidden, this moves from 5 to 6. Both axes are
    // stepped, since the cursor's other coordinate may be out of sight too.
    while (pos.r <= SheetNames::rowCount - 1 && (hiddenRows.contains(pos.r) || filteredRows.contains(pos.r)))
        ++pos.r;
    while (pos.c <= SheetNames::columnCount - 1 && hiddenCols.contains(pos.c))
        ++pos.c;
    SheetPos landing = start;
    if (pos.r <= SheetNames::rowCount - 1 && pos.c >= 0 && pos.c <= SheetNames::columnCount - 1) {
        const auto merge = SheetGeometry::mergeAt(current.merges, pos.r, pos.c);
        // Inside a merge the cursor belongs on the top-left cell.
        landing = merge ? SheetPos {merge->r1, merge->c1} : pos;
    }
    // Anchor and active cell get the same position, so the old selection does not stretch across
    // the hidden lines.
    setAnchor(landing);
    setRawActive(landing);
}

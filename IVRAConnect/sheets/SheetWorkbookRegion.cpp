// SheetWorkbook: the ranges the commands on the selection work on: the selection, its used part,
// the block of filled cells around a cell, the header guess and the cell-count guard.
#include <QLocale>
#include <algorithm>

#include "sheets/SheetGeometry.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Whether the sorted list holds a value within [low, high].
bool anyWithin(const QList<qint64> &sorted, qint64 low, qint64 high)
{
    // Finds the first value not below `low`, which is within the bounds only if it is also at most
    // `high`. For 2, 5, 9 and the bounds 3 to 4 it finds 5, so the answer is no.
    const auto found = std::lower_bound(sorted.cbegin(), sorted.cend(), low);
    return found != sorted.cend() && *found <= high;
}

bool isNumber(const JSONValue &value)
{
    // Tests whether a number is held, not its value, so 0 counts too.
    return value.get<qint64>() || value.get<double>();
}

bool isNonEmptyText(const JSONValue &value)
{
    const QString *text = value.get<QString>();
    return text && !text->isEmpty();
}

} // namespace

QString SheetWorkbook::atMostText(const QString &verb)
{
    return QStringLiteral("%1 at most %2 cells at a time.").arg(verb, QLocale().toString(selectionLimit));
}

bool SheetWorkbook::meets(const SheetRange &a, const SheetRange &b)
{
    // Bounds are inclusive, so ranges that share only an edge row or a corner cell meet.
    return a.r1 <= b.r2 && a.r2 >= b.r1 && a.c1 <= b.c2 && a.c2 >= b.c1;
}

SheetRange SheetWorkbook::selection() const
{
    return SheetGeometry::selection(m_anchor, active(), sheet().merges);
}

// Cuts a range that spans all rows or all columns down to the used extent; other ranges come back
// unchanged. With 12 used rows, a whole column ends at row 11. On an empty sheet it ends at row 0,
// so at least one cell remains.
SheetRange SheetWorkbook::usedSel(const std::optional<SheetRange> &range)
{
    SheetRange used = range ? *range : selection();
    const SheetLogic::Extent extent = usedExtent(sheet().id);
    if (used.r1 == 0 && used.r2 == SheetNames::rowCount - 1)
        used.r2 = std::max<qint64>(extent.rows - 1, 0);
    if (used.c1 == 0 && used.c2 == SheetNames::columnCount - 1)
        used.c2 = std::max<qint64>(extent.cols - 1, 0);
    return used;
}

// Counts the used part only, so a whole column passes while few of its rows are in use. Sets the
// error itself; the caller only has to stop on true.
bool SheetWorkbook::tooMany(const std::optional<SheetRange> &range)
{
    const SheetRange used = usedSel(range);
    if ((used.r2 - used.r1 + 1) * (used.c2 - used.c1 + 1) <= selectionLimit)
        return false;
    setError(atMostText(QStringLiteral("Select")));
    return true;
}

// Starts from one cell, filled or not, and grows by a line on each side as long as a filled cell
// touches that side, corners included. With (1, 1) and (2, 2) filled, starting at (1, 1) gives
// rows 1 to 2 and columns 1 to 2.
SheetRange SheetWorkbook::currentRegion(SheetPos pos) const
{
    // The filled cells of the sheet by row and by column, so that each side test is a search.
    const QString sheetId = sheet().id;
    QHash<qint64, QList<qint64>> colsOfRow;
    QHash<qint64, QList<qint64>> rowsOfCol;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        if (it.key().sheet != sheetId || it->input.isEmpty())
            continue;
        colsOfRow[it.key().row].append(it.key().col);
        rowsOfCol[it.key().col].append(it.key().row);
    }
    // The hash delivers cells in no fixed order, while anyWithin needs ascending lists.
    for (QList<qint64> &cols : colsOfRow)
        std::sort(cols.begin(), cols.end());
    for (QList<qint64> &rows : rowsOfCol)
        std::sort(rows.begin(), rows.end());
    // value() gives an empty list for a row without filled cells and adds no entry to the hash.
    // The bounds are clamped because callers reach one past the region, which can be off the
    // sheet.
    const auto rowHas = [&colsOfRow](qint64 row, qint64 c1, qint64 c2) {
        return anyWithin(colsOfRow.value(row), std::max<qint64>(c1, 0), std::min(c2, SheetNames::columnCount - 1));
    };
    const auto colHas = [&rowsOfCol](qint64 col, qint64 r1, qint64 r2) {
        return anyWithin(rowsOfCol.value(col), std::max<qint64>(r1, 0), std::min(r2, SheetNames::rowCount - 1));
    };

    SheetRange region {pos.r, pos.c, pos.r, pos.c};
    // Each pass adds at most one line per side, so the limit on passes also bounds how far the
    // region can reach.
    for (qint64 pass = 0; pass < selectionLimit; ++pass) {
        bool grown = false;
        // One column more on either side makes diagonal neighbours count. Later tests in the same
        // pass already use the grown region.
        if (region.r1 > 0 && rowHas(region.r1 - 1, region.c1 - 1, region.c2 + 1)) {
            --region.r1;
            grown = true;
        }
        if (region.r2 < SheetNames::rowCount - 1 && rowHas(region.r2 + 1, region.c1 - 1, region.c2 + 1)) {
            ++region.r2;
            grown = true;
        }
        if (region.c1 > 0 && colHas(region.c1 - 1, region.r1 - 1, region.r2 + 1)) {
            --region.c1;
            grown = true;
        }
        if (region.c2 < SheetNames::columnCount - 1 && colHas(region.c2 + 1, region.r1 - 1, region.r2 + 1)) {
            ++region.c2;
            grown = true;
        }
        if (!grown)
            break;
    }
    return region;
}

// Guesses a header when every cell of the first row is non-empty text and the second row holds at
// least one number. "Name", "Age" above "Ann", 30 passes; one blank cell in the first row fails.
bool SheetWorkbook::looksLikeHeader(const SheetRange &range)
{
    // A single row has nothing below it to compare with.
    if (range.r2 <= range.r1)
        return false;
    QList<SheetPos> positions;
    for (qint64 row = range.r1; row <= range.r1 + 1; ++row)
        for (qint64 col = range.c1; col <= range.c2; ++col)
            positions.append({row, col});
    const QList<SheetLogic::ReadValue> values = m_logic.read(sheet().id, positions);
    // The iterators below reach over two full rows, so a shorter reply must stop here.
    if (values.size() < positions.size())
        return false;
    const qsizetype width = range.c2 - range.c1 + 1;
    const auto first = values.cbegin();
    // The values follow the order of the positions: with a width of 3, entries 0 to 2 are the
    // first row and 3 to 5 the second.
    const auto second = values.cbegin() + width;
    const auto text = [](const SheetLogic::ReadValue &read) { return isNonEmptyText(read.value); };
    const auto number = [](const SheetLogic::ReadValue &read) { return isNumber(read.value); };
    return std::all_of(first, second, text) && std::any_of(second, second + width, number);
}

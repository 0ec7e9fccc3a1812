// SheetWorkbook: sorting a range by columns, the one-click sort, and the sheet's filter.
#include <algorithm>

#include "sheets/SheetWorkbook.h"

// Asks the logic for a row order, then rewrites the cells of the rows that change place as a
// single recorded write. Viewers and calls without keys return silently, while a merge touching
// the range is refused with a message, before any cell is read.
void SheetWorkbook::sortRange(const SheetRange &range, const QList<SheetLogic::SortKey> &keys, bool header)
{
    if (isViewer() || keys.isEmpty())
        return;
    const SheetMeta current = sheet();
    for (const SheetRange &merge : current.merges) {
        if (meets(merge, range)) {
            setError(QStringLiteral("Unmerge the cells in the range before sorting."));
            return;
        }
    }
    const SheetRange used = usedSel(range);
    const qint64 first = range.r1 + (header ? 1 : 0);
    // Rows past the used extent are left out, so a whole-column selection costs no more than its
    // filled part. With r1 at 0, a header and 10 used rows, the rows 1 to 9 are sorted; fewer than
    // two rows need no sort.
    const qint64 last = std::min(used.r2, usedExtent(current.id).rows - 1);
    if (last - first + 1 < 2)
        return;
    const qint64 width = used.c2 - used.c1 + 1;
    if ((last - first + 1) * width > selectionLimit) {
        setError(atMostText(QStringLiteral("Sort")));
        return;
    }
    QList<qint64> rows;
    for (qint64 row = first; row <= last; ++row)
        rows.append(row);
    const QList<qint64> order = m_logic.sortOrder(current.id, rows, keys);

    // Only the rows that change place move, each with its formulas shifted to the new row.
    QList<SheetEdit> edits;
    QList<SheetLogic::FormulaShift> shifts;
    QList<SheetCell> moved;
    // order[k] is the row whose content belongs at rows[k]. For rows 4, 5, 6 and order 6, 5, 4,
    // row 4 takes row 6 with a shift of 4 - 6 = -2, row 5 is skipped, and row 6 takes row 4 with
    // +2.
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (order[k] == rows[k])
            continue;
        for (qint64 col = used.c1; col <= used.c2; ++col) {
            // Sources are read from the store before anything is written, so a row that is itself
            // overwritten still hands on its old content. An absent cell yields an edit too, which
            // lets gaps travel with their row.
            const SheetCell source = cell(current.id, order[k], col).value_or(SheetCell());
            edits.append({rows[k], col, QString(), std::nullopt, std::nullopt});
            shifts.append({source.input, rows[k] - order[k], 0});
            moved.append(source);
        }
    }
    const QStringList shifted = m_logic.shiftFormulas(shifts);
    for (qsizetype i = 0; i < edits.size(); ++i) {
        edits[i].input = i < shifted.size() ? shifted[i] : shifts[i].input;
        edits[i].format = moved[i].format;
        // A moved cell without a note removes the one at its new place.
        edits[i].note = moved[i].note.value_or(QString());
    }
    if (!edits.isEmpty())
        write(edits, current.id, true);
}

// Picks the range in a fixed order: the filtered table if it covers the column, then a selection
// of several cells, then the region around the active cell. The first has a header row, the second
// is taken as having none, and the third is tested for one.
void SheetWorkbook::quickSort(bool desc, std::optional<qint64> col)
{
    const qint64 column = col.value_or(active().c);
    const QList<SheetLogic::SortKey> keys {{column, desc}};
    const SheetMeta current = sheet();
    if (current.filter && column >= current.filter->range.c1 && column <= current.filter->range.c2) {
        // The filtered table, also where it has grown below the filter's last row.
        SheetRange range = current.filter->range;
        range.r2 = std::max(range.r2, usedExtent(current.id).rows - 1);
        sortRange(range, keys, true);
        return;
    }
    const SheetRange selected = selection();
    if (selected.r1 != selected.r2 || selected.c1 != selected.c2) {
        sortRange(selected, keys, false);
        return;
    }
    const SheetRange region = currentRegion(active());
    sortRange(region, keys, looksLikeHeader(region));
}

void SheetWorkbook::toggleFilter()
{
    const SheetMeta current = sheet();
    MetaPatch patch;
    if (current.filter) {
        // The patch field is an optional holding an optional: filled with nullopt it says "no
        // filter", whereas left unset it would say nothing about the filter.
        patch.filter.emplace(std::nullopt);
    } else {
        const SheetRange selected = selection();
        const bool many = selected.r1 != selected.r2 || selected.c1 != selected.c2;
        patch.filter.emplace(SheetFilter {many ? usedSel(selected) : currentRegion(active()), {}});
    }
    setSheetMeta(current.id, patch, true);
}

// Criteria are keyed by the column number as text, so column 3 is stored under "3". The filter is
// copied, changed and sent whole, which keeps the other columns' criteria; without a filter the
// call does nothing.
void SheetWorkbook::setCriterion(qint64 col, const std::optional<SheetCriterion> &criterion)
{
    const SheetMeta current = sheet();
    if (!current.filter)
        return;
    SheetFilter filter = *current.filter;
    const QString key = QString::number(col);
    if (criterion)
        filter.criteria.insert(key, *criterion);
    else
        filter.criteria.remove(key);
    MetaPatch patch;
    patch.filter.emplace(filter);
    setSheetMeta(current.id, patch, true);
}

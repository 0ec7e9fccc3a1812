// SheetWorkbook: merging and unmerging cells, frozen panes and notes, on the active sheet.
#include <QLocale>

#include "sheets/SheetWorkbook.h"

namespace {

// Merges and unmerges cells, freezes panes and sets notes on the active sheet. Merges and panes
// travel as a MetaPatch to setSheetMeta, which records the undo step and sends the change; a note
// belongs to a cell and goes through write instead. Merging can take two rounds: if mergeLosses
// finds inputs that would vanish, mergeRanges only stores a question and changes nothing until it
// is called again with `confirmed` set. Refusals are reported through setError and leave the sheet
// as it was.
constexpr qint64 mergeLimit = 1000;

bool holds(const SheetRange &range, qint64 row, qint64 col)
{
    return row >= range.r1 && row <= range.r2 && col >= range.c1 && col <= range.c2;
}

} // namespace

// "all" makes the selection one merge, "rows" one merge per row, and any other mode one per
// column. A selection 2 rows high and 3 columns wide gives 1, 2 or 3 ranges.
void SheetWorkbook::merge(const QString &mode)
{
    const SheetRange area = selection();
    QList<SheetRange> ranges;
    if (mode == QLatin1StringView("all")) {
        ranges.append(area);
    } else {
        const bool rows = mode == QLatin1StringView("rows");
        // Bounds are inclusive, hence the + 1: rows 0 to 999 count as 1000 and pass. Checked
        // before the list is built, so a selection of whole columns does not produce a range for
        // every row.
        if ((rows ? area.r2 - area.r1 : area.c2 - area.c1) + 1 > mergeLimit) {
            setError(QStringLiteral("Merge at most %1 rows or columns at once.").arg(QLocale().toString(mergeLimit)));
            return;
        }
        if (rows) {
            for (qint64 row = area.r1; row <= area.r2; ++row)
                ranges.append({row, area.c1, row, area.c2});
        } else {
            for (qint64 col = area.c1; col <= area.c2; ++col)
                ranges.append({area.r1, col, area.r2, col});
        }
    }
    mergeRanges(ranges, false);
}

// Lists the edits that empty every filled cell a merge would cover, except the top-left cell of
// its range, whose input survives.
QList<SheetEdit> SheetWorkbook::mergeLosses(const QString &sheetId, const QList<SheetRange> &ranges) const
{
    QList<SheetEdit> lost;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const CellKey &key = it.key();
        // Cells with only a format or a note have no input to lose.
        if (key.sheet != sheetId || it->input.isEmpty())
            continue;
        for (const SheetRange &range : ranges) {
            if (!holds(range, key.row, key.col))
                continue;
            if (key.row != range.r1 || key.col != range.c1)
                lost.append({key.row, key.col, QString(), it->format, std::nullopt});
            // The first range that holds the cell decides, so a cell is listed at most once.
            break;
        }
    }
    // The hash has no fixed order; sorting gives the edits row by row.
    std::sort(lost.begin(), lost.end(), [](const SheetEdit &a, const SheetEdit &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return lost;
}

void SheetWorkbook::mergeRanges(const QList<SheetRange> &ranges, bool confirmed)
{
    // A question left from an earlier attempt no longer applies.
    setMergeAsk(std::nullopt);
    const SheetMeta current = sheet();
    // Checked before the losses, so that nobody is asked to confirm a merge that would then be
    // refused.
    const SheetLogic::MergeResult result = m_logic.applyMerges(current.merges, ranges, current.frozenRows, current.frozenCols);
    if (result.problem) {
        setError(result.problem);
        return;
    }
    // Without a merge list from the engine nothing is merged, so no value may be cleared.
    if (!result.merges) {
        setError(mergeFailedText());
        return;
    }
    const QList<SheetEdit> lost = mergeLosses(current.id, ranges);
    if (!lost.isEmpty() && !confirmed) {
        // The ranges are kept with the question, so the confirmed call can use the same ones even
        // if the selection has moved.
        setMergeAsk(MergeAsk {ranges, lost.size()});
        return;
    }
    setError(std::nullopt);
    MetaPatch patch;
    patch.merges = *result.merges;
    // Clearing the covered cells and setting the merges belong together, so they share one history
    // group.
    m_history.grouped([this, &lost, &current, &patch] {
        write(lost, current.id, true);
        setSheetMeta(current.id, patch, true);
    });
}

void SheetWorkbook::unmerge()
{
    const SheetRange area = selection();
    const SheetMeta current = sheet();
    QList<SheetRange> kept;
    for (const SheetRange &merge : current.merges) {
        // A merge that shares even one cell with the selection is removed whole.
        if (!meets(merge, area))
            kept.append(merge);
    }
    if (kept.size() == current.merges.size()) {
        setError(QStringLiteral("There are no merged cells in the selection."));
        return;
    }
    setError(std::nullopt);
    MetaPatch patch;
    patch.merges = kept;
    setSheetMeta(current.id, patch, true);
}

// An absent argument leaves that side as it is: the check uses the current value for it, and the
// patch does not carry it.
void SheetWorkbook::freeze(std::optional<qint64> rows, std::optional<qint64> cols)
{
    const SheetMeta current = sheet();
    if (const std::optional<QString> problem =
            m_logic.mergeProblem(current.merges, rows.value_or(current.frozenRows), cols.value_or(current.frozenCols))) {
        setError(problem);
        return;
    }
    setError(std::nullopt);
    MetaPatch patch;
    patch.frozenRows = rows;
    patch.frozenCols = cols;
    setSheetMeta(current.id, patch, true);
}

void SheetWorkbook::setNote(SheetPos pos, const QString &note)
{
    const QString sheetId = sheet().id;
    const std::optional<SheetCell> stored = cell(sheetId, pos.r, pos.c);
    // The stored input and format are written back with the note, so that setting a note does not
    // change them.
    write({SheetEdit {pos.r, pos.c, stored ? stored->input : QString(), stored ? stored->format : std::nullopt, note}},
          sheetId, true);
}

const QString &SheetWorkbook::mergeFailedText()
{
    static const QString text = QStringLiteral("The cells could not be merged. Nothing was changed.");
    return text;
}

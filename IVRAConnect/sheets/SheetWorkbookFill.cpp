// SheetWorkbook: filling a target range with the series the engine continues from a source block.
#include <algorithm>

#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

// Extends a source block into a target range in one direction: down goes before up, and either
// goes before sideways. fill settles the direction and the number of steps, then calls fillLine
// for each line of the source, which has the engine continue the series and turns the reply into
// edits. All lines go into one write, so they are undone together, and the target becomes the
// selection.
void SheetWorkbook::fill(const SheetRange &target, const std::optional<SheetRange> &source)
{
    if (isViewer())
        return;
    const SheetRange from = source.value_or(selection());
    const bool below = from.r2 < target.r2;
    const bool above = target.r1 < from.r1;
    const bool right = from.c2 < target.c2;
    const bool left = target.c1 < from.c1;
    const bool vertical = below || above;
    if (!vertical && !right && !left)
        return;
    for (const SheetRange &merge : sheet().merges) {
        if (meets(merge, target)) {
            setError(QStringLiteral("Unmerge the cells first; filling does not cross merged cells."));
            return;
        }
    }
    // Counts only the cells beyond the source: source rows 1 to 3 and target rows 1 to 10 give 7.
    const qint64 count = below   ? target.r2 - from.r2
                         : above ? from.r1 - target.r1
                         : right ? target.c2 - from.c2
                                 : from.c1 - target.c1;
    // Backward only when the extension chosen above runs up or left: a target that also reaches
    // to the side of a downward fill must not send the cells above the source.
    const bool back = vertical ? !below : !right;
    // A line is a column in a vertical fill and a row in a sideways one. The lines come from the
    // source, so a wider target does not widen the fill.
    const qint64 firstLine = vertical ? from.c1 : from.r1;
    const qint64 lastLine = vertical ? from.c2 : from.r2;
    if ((lastLine - firstLine + 1) * count > selectionLimit) {
        setError(atMostText(QStringLiteral("Fill")));
        return;
    }
    QList<SheetEdit> edits;
    for (qint64 line = firstLine; line <= lastLine; ++line)
        edits.append(fillLine(from, line, count, SheetLogic::FillOptions {vertical, back, {}}));
    write(edits, std::nullopt, true);
    setAnchor({target.r1, target.c1});
    setRawActive({target.r2, target.c2});
}

QList<SheetEdit> SheetWorkbook::fillLine(const SheetRange &source, qint64 line, qint64 count,
                                         SheetLogic::FillOptions options)
{
    const QString sheetId = sheet().id;
    const qint64 n = options.vertical ? source.r2 - source.r1 + 1 : source.c2 - source.c1 + 1;
    QStringList inputs;
    QList<std::optional<SheetFormat>> formats;
    for (qint64 i = 0; i < n; ++i) {
        const std::optional<SheetCell> stored = options.vertical ? cell(sheetId, source.r1 + i, line)
                                                                 : cell(sheetId, line, source.c1 + i);
        inputs.append(stored ? stored->input : QString());
        formats.append(stored ? stored->format : std::nullopt);
        // The options are this call's own copy with an empty dates list, so each line collects one
        // flag per source cell.
        options.dates.append(m_logic.displayType(inputs.last(), formats.last()) == QStringLiteral("date"));
    }
    const QStringList texts = m_logic.fillSeries(inputs, count, options);
    QList<SheetEdit> edits;
    // Only the target's cells: a longer reply would write past it, off the grid even.
    const qint64 end = options.vertical ? SheetNames::rowCount : SheetNames::columnCount;
    for (qint64 k = 0; k < std::min<qint64>(texts.size(), count); ++k) {
        const qint64 d = k + 1;
        // The first text lands right beside the source: for source rows 4 to 6 that is row 7 going
        // down and row 3 going up.
        const qint64 along = options.vertical ? (options.back ? source.r1 - d : source.r2 + d)
                                              : (options.back ? source.c1 - d : source.c2 + d);
        if (along < 0 || along >= end)
            break;
        // The formats repeat outward from the source. With three source cells a forward fill takes
        // 0, 1, 2, 0, and a backward one takes 2, 1, 0, 2.
        const std::optional<SheetFormat> &format = formats[options.back ? n - 1 - (k % n) : k % n];
        // A text over the limit leaves its cell empty but formatted, so the cells after it keep
        // their places.
        const QString text = overInputLimit(texts[k]) ? QString() : texts[k];
        if (options.vertical)
            edits.append({along, line, text, format, std::nullopt});
        else
            edits.append({line, along, text, format, std::nullopt});
    }
    return edits;
}

// SheetWorkbook: copy and paste. Other programs get the shown texts as tab-separated rows; the
// store keeps the copied cells themselves, so that pasting its own copy brings formulas (moved to
// their new place), formats and notes along.
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

#include "service/Graphemes.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Copying turns the used part of the selection into a Clip, which holds the full cells and the
// text of what the grid shows. Pasting compares the incoming text with the text kept in m_clip: a
// match takes the cells from there, anything else is parsed as plain rows. Both ways only build a
// list of edits and the far corner of the block; paste then passes the list to write and selects
// the block. m_clip stays set after a paste, so one copy can be pasted several times.
const QString tab = QStringLiteral("\t");

// The bottom-right cell of a block of `rows` rows, the longest `width` wide, placed at `origin`.
SheetPos blockEnd(SheetPos origin, qint64 rows, qint64 width)
{
    // An empty block still counts as one cell, and the end is held inside the grid: three rows
    // placed on the last row also end on that row.
    return {std::min(origin.r + std::max<qint64>(rows, 1) - 1, SheetNames::rowCount - 1),
            std::min(origin.c + std::max<qint64>(width, 1) - 1, SheetNames::columnCount - 1)};
}

// Only the upper bounds are tested, because the callers add offsets of zero or more to the paste
// origin.
bool onGrid(qint64 row, qint64 col)
{
    return row < SheetNames::rowCount && col < SheetNames::columnCount;
}

} // namespace

bool SheetWorkbook::overInputLimit(const QString &input)
{
    // A grapheme takes at least one UTF-16 unit, so the cheap size test settles nearly all inputs
    // and graphemes are counted only when the units exceed the limit.
    return input.size() > inputLimit && Graphemes::count(input) > inputLimit;
}

// Returns nothing when the block is too large; the earlier m_clip then stays and a cut clears
// nothing.
std::optional<QString> SheetWorkbook::copy(bool cut)
{
    const SheetRange block = usedSel(std::nullopt);
    if (tooMany(block))
        return std::nullopt;
    const QString sheetId = sheet().id;
    QList<SheetPos> positions;
    // The block's top-left corner is kept with the cells, since ownPaste measures how far formulas
    // move from it.
    Clip clip {QString(), block.r1, block.c1, {}};
    for (qint64 row = block.r1; row <= block.r2; ++row) {
        QList<SheetCell> cells;
        for (qint64 col = block.c1; col <= block.c2; ++col) {
            positions.append({row, col});
            cells.append(cell(sheetId, row, col).value_or(SheetCell()));
        }
        clip.cells.append(cells);
    }
    // The shown texts, so that other programs get what the grid shows.
    const QList<SheetLogic::ReadValue> values = m_logic.read(sheetId, positions);
    const qsizetype width = block.c2 - block.c1 + 1;
    QList<QStringList> rows;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        // The positions run row by row, so a new row starts at each multiple of the width: with
        // three columns, at 0, 3 and 6.
        if (i % width == 0)
            rows.append(QStringList());
        rows.last().append(i < values.size() ? values[i].text : QString());
    }
    clip.text = m_logic.stringifyDelimited(rows, tab);
    m_clip = clip;
    // The clip already holds its own copies of the cells, so a cut can still be pasted after this.
    // Clearing empties the inputs only; formats and notes stay at the source.
    if (cut)
        clear();
    return clip.text;
}

void SheetWorkbook::paste(const QString &text)
{
    const SheetRange selected = selection();
    const SheetPos origin {selected.r1, selected.c1};
    SheetPos far = origin;
    const std::optional<QList<SheetEdit>> edits =
        m_clip && m_clip->text == text ? ownPaste(origin, far) : foreignPaste(text, origin, far);
    if (!edits)
        return;
    // Cells off the grid or over the input limit were dropped before this and do not count.
    if (edits->size() > selectionLimit) {
        setError(atMostText(QStringLiteral("Paste")));
        return;
    }
    write(*edits, std::nullopt, true);
    setAnchor(origin);
    setRawActive(far);
}

std::optional<QList<SheetEdit>> SheetWorkbook::ownPaste(SheetPos origin, SheetPos &far)
{
    const Clip &clip = *m_clip;
    if (clip.cells.isEmpty())
        return std::nullopt;
    QList<SheetEdit> edits;
    // These three lists grow together, so one index names the same cell in all of them. The
    // pointers in placed lead into m_clip, which must not change until the last loop is done.
    QList<SheetLogic::FormulaShift> shifts;
    QList<const SheetCell *> placed;
    qint64 width = 0;
    for (qsizetype i = 0; i < clip.cells.size(); ++i) {
        width = std::max<qint64>(width, clip.cells[i].size());
        for (qsizetype k = 0; k < clip.cells[i].size(); ++k) {
            if (!onGrid(origin.r + i, origin.c + k))
                continue;
            placed.append(&clip.cells[i][k]);
            edits.append({origin.r + i, origin.c + k, QString(), std::nullopt, std::nullopt});
            // Every cell moves by the same distance: a block copied from row 2 and pasted at row 5
            // shifts all its formulas by 3 rows.
            shifts.append({clip.cells[i][k].input, origin.r - clip.r1, origin.c - clip.c1});
        }
    }
    far = blockEnd(origin, clip.cells.size(), width);
    const QStringList shifted = m_logic.shiftFormulas(shifts);
    QList<SheetEdit> kept;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const QString &input = i < shifted.size() ? shifted[i] : shifts[i].input;
        // A formula can grow when it is shifted. One that passes the limit is left out, and its
        // target keeps what it had.
        if (overInputLimit(input))
            continue;
        // The whole copied cell: a cell without a note removes the target's.
        kept.append({edits[i].row, edits[i].col, input, placed[i]->format, placed[i]->note.value_or(QString())});
    }
    return kept;
}

std::optional<QList<SheetEdit>> SheetWorkbook::foreignPaste(const QString &text, SheetPos origin, SheetPos &far)
{
    static const QRegularExpression trailingBreak(QStringLiteral("\r?\n$"));
    QString trimmed = text;
    trimmed.replace(trailingBreak, QString());
    const QList<QStringList> rows = m_logic.parseDelimited(trimmed, tab);
    if (rows.isEmpty())
        return std::nullopt;
    const QString sheetId = sheet().id;
    QList<SheetEdit> edits;
    edits.reserve(std::accumulate(rows.cbegin(), rows.cend(), qsizetype(0),
                                  [](qsizetype sum, const QStringList &row) { return sum + row.size(); }));
    qint64 width = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        width = std::max<qint64>(width, rows[i].size());
        for (qsizetype k = 0; k < rows[i].size(); ++k) {
            const qint64 row = origin.r + i;
            const qint64 col = origin.c + k;
            if (!onGrid(row, col) || overInputLimit(rows[i][k]))
                continue;
            // Values only: the target keeps its format and note.
            const auto target = m_cells.constFind({sheetId, row, col});
            // write stores the format exactly as an edit gives it, so the target's own must be
            // handed back, while an absent note already means that the old one stays.
            edits.append({row, col, rows[i][k], target == m_cells.cend() ? std::nullopt : target->format, std::nullopt});
        }
    }
    far = blockEnd(origin, rows.size(), width);
    return edits;
}

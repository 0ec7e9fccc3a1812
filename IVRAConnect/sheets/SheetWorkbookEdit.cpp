// SheetWorkbook: cell editing and the bulk write every change of cell content ends in.
#include <QLocale>

#include "service/Graphemes.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetJSON.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetSaver.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Opens and commits the edit of a cell, moves the selection on, clears ranges and applies bulk
// edits. commit checks the typed text, gives write at most one edit and then steps to the next
// cell; clear makes an edit for each filled cell in the range. write first refuses a batch it
// cannot take as a whole, then compares each edit with m_cells and, for real changes, queues the
// save and updates the map. The engine and the undo history get the finished batch after that.
QString groupedNumber(qint64 number)
{
    return QLocale().toString(number);
}

bool isFormula(const QString &text)
{
    // A lone equals sign is plain text; a formula needs at least one character after it.
    return text.size() >= 2 && text.startsWith(u'=');
}

qint64 sign(qint64 step)
{
    // Zero must give 1 here: moveTarget adds the result in its skipping loops, which would never
    // leave a hidden row if it were 0.
    return step < 0 ? -1 : 1;
}

bool inGrid(qint64 row, qint64 col)
{
    return row >= 0 && row < SheetNames::rowCount && col >= 0 && col < SheetNames::columnCount;
}

// The message of a validation the value breaks.
QString brokenRule(const SheetValidation &validation, qint64 row, qint64 col)
{
    if (validation.message && !validation.message->isEmpty())
        return *validation.message;
    // Rows count from zero in the code and from one in names, so row 4 gives a name ending in 5.
    const QString name = SheetNames::column(col) + QString::number(row + 1);
    const QString &kind = validation.rule.kind;
    if (kind == QLatin1StringView("list") || kind == QLatin1StringView("listRange"))
        return name + QStringLiteral(" takes only a value from its list.");
    return name + QStringLiteral(" has a rule its value breaks.");
}

// The edits' formats as the engine normalises them. Each distinct format is asked once, and an
// absent one not at all (the engine keeps it absent): a paste of 20,000 plain values costs no call.
struct NormalizedFormats {
    QList<std::optional<SheetFormat>> formats;
    QList<qsizetype> index;  // per edit, its entry of `formats`; -1 without a format

    // The reference leads into formats or to the shared empty value, so it may be used only while
    // this object lives unchanged.
    const std::optional<SheetFormat> &of(qsizetype edit) const
    {
        static const std::optional<SheetFormat> absent;
        return index[edit] < 0 ? absent : formats[index[edit]];
    }
};

NormalizedFormats normalizedFormats(SheetLogic &logic, const QList<SheetEdit> &edits)
{
    NormalizedFormats result;
    // Maps each format to its place in result.formats. Edits with the formats A, none, A give the
    // index 0, -1, 0 and a single entry for A.
    QHash<SheetFormat, qsizetype> seen;
    result.index.reserve(edits.size());
    for (const SheetEdit &edit : edits) {
        if (!edit.format) {
            result.index.append(-1);
            continue;
        }
        auto entry = seen.constFind(*edit.format);
        if (entry == seen.cend()) {
            entry = seen.insert(*edit.format, result.formats.size());
            result.formats.append(edit.format);
        }
        result.index.append(*entry);
    }
    // The engine answers one format per format given, or the given ones when it fails.
    if (!result.formats.isEmpty())
        result.formats = logic.normalize(result.formats);
    return result;
}

} // namespace

void SheetWorkbook::beginEditing(const std::optional<QString> &text, const QString &place)
{
    if (isViewer() || m_restructuring)
        return;
    const SheetPos pos = active();
    // Without a given text the edit starts from the stored input, so a formula opens as the
    // formula and not as its result.
    const QString start = text ? *text : cell(sheet().id, pos.r, pos.c).value_or(SheetCell()).input;
    setEditing(Editing {pos, start, place});
}

// A refusal before the edit is closed leaves it open, so the typed text can be corrected. Once it
// is closed, a value rejected by a validation is dropped and the selection stays where it is.
void SheetWorkbook::commit(const QString &typed, qint64 rowStep, qint64 colStep)
{
    if (!m_editing)
        return;
    // The edit stays open until the structure change has been adopted.
    if (m_restructuring) {
        setError(restructuringText());
        return;
    }
    if (Graphemes::count(typed) > inputLimit) {
        setError(QStringLiteral("A cell holds at most %1 characters.").arg(groupedNumber(inputLimit)));
        return;
    }
    const SheetPos pos = m_editing->pos;
    // Copied before the edit closes: callers pass the open edit's own text.
    QString text = typed;
    setEditing(std::nullopt);
    const std::optional<SheetCell> stored = cell(sheet().id, pos.r, pos.c);
    const bool formula = isFormula(text);

    // Text typed into a text-formatted cell stays text.
    if (stored && stored->format && stored->format->type == QLatin1StringView("text") && !text.isEmpty()
        && !formula && !text.startsWith(u'\'')) {
        // Asks the engine what the text would be read as. Unless the answer is a string, a leading
        // apostrophe is added: if 12 would be read as a number, '12 is stored. A missing answer is
        // treated the same way.
        const std::optional<JSONValue> literal = m_logic.literal(text);
        if (!literal || !literal->get<QString>())
            text.prepend(u'\'');
    }

    if (!formula) {
        if (const std::optional<SheetValidation> rule = validation(pos.r, pos.c)) {
            const JSONValue literal = m_logic.literal(text).value_or(JSONValue());
            // The rule judges the text as it would be stored, with any apostrophe added above. No
            // answer from the engine counts as a pass.
            if (!m_logic.validationPasses(rule->rule, literal, optionsOf(*rule)).value_or(true)) {
                const QString message = brokenRule(*rule, pos.r, pos.c);
                // A rejecting rule ends here with nothing stored; any other rule only shows its
                // message, and the value is still written.
                if (rule->reject) {
                    setError(QStringLiteral("Not saved: ") + message);
                    return;
                }
                setNotice(message);
            }
        }
    }

    // Confirming an unchanged text adds no undo step and no save. The stored format is passed
    // along because write would otherwise remove it.
    if (text != (stored ? stored->input : QString()))
        write({SheetEdit {pos.r, pos.c, text, stored ? stored->format : std::nullopt, std::nullopt}}, std::nullopt, true);

    const SheetPos target = moveTarget(pos, rowStep, colStep);
    setAnchor(target);
    setRawActive(target);
}

SheetPos SheetWorkbook::moveTarget(SheetPos from, qint64 rowStep, qint64 colStep)
{
    const SheetMeta current = sheet();
    SheetPos start = from;
    if (const auto merge = SheetGeometry::mergeAt(current.merges, from.r, from.c)) {
        // A move leaves a merge from the side it heads for: in a merge of rows 2 to 4, one step
        // down from row 2 reaches row 5, not row 3 inside the same merge.
        start.r = rowStep > 0 ? merge->r2 : rowStep < 0 ? merge->r1 : from.r;
        start.c = colStep > 0 ? merge->c2 : colStep < 0 ? merge->c1 : from.c;
    }
    SheetPos target {start.r + rowStep, start.c + colStep};
    const QSet<qint64> hiddenRows(current.hiddenRows.begin(), current.hiddenRows.end());
    const QSet<qint64> hiddenCols(current.hiddenCols.begin(), current.hiddenCols.end());
    const QSet<qint64> filteredRows = filtered();
    // The bounds are tested on every round, so a run of hidden rows up to the edge ends the loop
    // just off the grid.
    while (target.r >= 0 && target.r < SheetNames::rowCount
           && (hiddenRows.contains(target.r) || filteredRows.contains(target.r)))
        target.r += sign(rowStep);
    while (target.c >= 0 && target.c < SheetNames::columnCount && hiddenCols.contains(target.c))
        target.c += sign(colStep);
    // With no visible cell left in that direction, the selection stays where it was.
    if (!inGrid(target.r, target.c))
        return from;
    // Inside a merge the top-left cell stands for the whole area, as write lets no value into the
    // others.
    if (const auto merge = SheetGeometry::mergeAt(current.merges, target.r, target.c))
        return {merge->r1, merge->c1};
    return target;
}

void SheetWorkbook::clear()
{
    const SheetMeta current = sheet();
    const SheetRange range = SheetGeometry::selection(m_anchor, active(), current.merges);
    QList<SheetEdit> edits;
    // Walks the stored cells and not the range, so clearing whole columns costs no more than the
    // cells that exist.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const CellKey &key = it.key();
        if (key.sheet != current.id || it->input.isEmpty())
            continue;
        if (key.row >= range.r1 && key.row <= range.r2 && key.col >= range.c1 && key.col <= range.c2)
            edits.append({key.row, key.col, QString(), it->format, std::nullopt});
    }
    // The engine and the save see the cells in grid order, whatever the map's order.
    std::sort(edits.begin(), edits.end(), [](const SheetEdit &a, const SheetEdit &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    write(edits, current.id, true);
}

bool SheetWorkbook::withinLimits(const QList<SheetEdit> &edits, const QString &sheetId)
{
    qsizetype fresh = 0;
    for (const SheetEdit &edit : edits) {
        // Only an edit that brings an input, a format or a note can add a cell, and only where the
        // map has none yet.
        const bool brings = !edit.input.isEmpty() || edit.format || (edit.note && !edit.note->isEmpty());
        if (brings && !m_cells.contains({sheetId, edit.row, edit.col}))
            ++fresh;
    }
    // Edits that merely change or empty existing cells pass even when a limit is already reached,
    // and they spare the count over the whole map.
    if (fresh == 0)
        return true;
    const qsizetype onSheet = std::count_if(m_cells.keyBegin(), m_cells.keyEnd(),
                                            [&sheetId](const CellKey &key) { return key.sheet == sheetId; });
    if (onSheet + fresh <= sheetCellLimit && m_cells.size() + fresh <= workbookCellLimit)
        return true;
    setError(QStringLiteral("That would fill %1 more cells, past the limit of %2 filled cells per sheet and %3 per "
                            "workbook. Select fewer cells.")
                 .arg(groupedNumber(fresh), groupedNumber(sheetCellLimit), groupedNumber(workbookCellLimit)));
    return false;
}

// Returns how many edits were not kept out by a merge, unchanged ones included, or 0 when the
// whole batch is refused. An absent format removes the cell's format, while an absent note keeps
// the old note and an empty one removes it. With record false the cells change without an undo
// step.
qsizetype SheetWorkbook::write(const QList<SheetEdit> &edits, const std::optional<QString> &sheetId, bool record)
{
    const QString target = sheetId ? *sheetId : sheet().id;
    if (isViewer() || edits.isEmpty())
        return 0;
    if (m_restructuring) {
        setError(restructuringText());
        return 0;
    }
    if (!withinLimits(edits, target))
        return 0;
    const SheetMeta *found = findSheet(target);
    const QList<SheetRange> merges = found ? found->merges : QList<SheetRange>();
    const NormalizedFormats normalized = normalizedFormats(m_logic, edits);

    // Serves as the old state of a cell that is not in the map, so undoing a new cell brings back
    // an empty one.
    static const SheetCell none;
    QList<CellState> before;
    QList<CellState> after;
    before.reserve(edits.size());
    after.reserve(edits.size());
    qint64 keptOut = 0;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const SheetEdit &edit = edits[i];
        // Only values are kept out of the covered cells of a merge. An empty input passes, so
        // those cells can still be cleared or formatted.
        if (!edit.input.isEmpty() && SheetGeometry::mergeHides(merges, edit.row, edit.col)) {
            ++keptOut;
            continue;
        }
        const std::optional<SheetFormat> &format = normalized.of(i);
        const CellKey key {target, edit.row, edit.col};
        const auto stored = m_cells.constFind(key);
        const SheetCell &old = stored == m_cells.cend() ? none : *stored;
        std::optional<QString> note = edit.note ? edit.note : old.note;
        if (note && note->isEmpty())
            note.reset();
        if (edit.input == old.input && format == old.format && note == old.note)
            continue;
        // The old state has to be copied before the map changes below, because old may refer to an
        // entry that insert or remove invalidates.
        before.append({target, edit.row, edit.col, old.input, old.format, old.note});
        after.append({target, edit.row, edit.col, edit.input, format, note});
        setPending({target, edit.row, edit.col, edit.input, format, note.value_or(QString()), std::nullopt});
        SheetCell next {edit.input, format, std::move(note)};
        if (next.isEmpty())
            m_cells.remove(key);
        else
            m_cells.insert(key, std::move(next));
    }
    // The engine must get the batch before the history takes it over, since record is given after
    // by move.
    m_logic.setCells(after);
    if (!after.isEmpty()) {
        stepVersion();
        if (record)
            m_history.record(UndoEntry {UndoEntry::Cells {std::move(before), std::move(after)}});
    }
    if (keptOut > 0) {
        setError(keptOut == 1 ? QStringLiteral("1 value was not put in: cells inside a merged area stay empty. "
                                               "Unmerge first.")
                              : QStringLiteral("%1 values were not put in: cells inside a merged area stay empty. "
                                               "Unmerge first.")
                                    .arg(groupedNumber(keptOut)));
    }
    // Asks for a save whenever edits are pending, even if this call changed nothing itself.
    if (!m_pending.isEmpty())
        m_saver->schedule();
    return edits.size() - keptOut;
}

// SheetWorkbook: inserting and deleting rows and columns. The server rewrites the workbook and
// the store adopts its answer; nothing is shifted here.
#include <QPointer>

#include "service/SheetsRequests.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/FailureText.h"

namespace {

// Wraps a ready answer in a task, so that both arms of the conditional in restructure's operation
// have the same type.
QCoro::Task<bool> answered(bool answer)
{
    co_return answer;
}

// Every layout field of the sheet as it stands, to put back after undoing a structure change.
MetaPatch wholeLayout(const SheetMeta &sheet)
{
    MetaPatch patch;
    patch.colWidths = sheet.colWidths;
    patch.rowHeights = sheet.rowHeights;
    patch.hiddenRows = sheet.hiddenRows;
    patch.hiddenCols = sheet.hiddenCols;
    patch.frozenRows = sheet.frozenRows;
    patch.frozenCols = sheet.frozenCols;
    patch.merges = sheet.merges;
    // Assigning the optional fills the patch field even when the sheet has no filter, so undo can
    // also take away a filter.
    patch.filter = sheet.filter;
    patch.validations = sheet.validations;
    patch.conditionalFormats = sheet.conditionalFormats;
    return patch;
}

} // namespace

// Collects what the inverse operation cannot bring back: the cells in deleted rows or columns, and
// formulas elsewhere whose text the change alters. An insert deletes nothing and so captures
// formulas only.
QList<CellState> SheetWorkbook::structureCapture(const SheetMeta &sheet, const StructureOp &op)
{
    const bool rows = op.onRows();
    const bool deletes = !op.inserts();
    QList<CellState> captured;
    QList<SheetLogic::StructureInput> inputs;
    QList<CellState> candidates;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const CellKey &key = it.key();
        const CellState state {key.sheet, key.row, key.col, it->input, it->format, it->note};
        const qint64 position = rows ? key.row : key.col;
        const bool onSheet = key.sheet == sheet.id;
        // The end is exclusive: deleting 2 rows at 3 captures rows 3 and 4, and row 5 counts as a
        // survivor.
        if (deletes && onSheet && position >= op.at && position < op.at + op.count) {
            captured.append(state);
        } else if (it->input.size() >= 2 && it->input.startsWith(u'=')) {
            candidates.append(state);
            // Formulas on other sheets are tested as well, because they can refer to this sheet by
            // name; the flag tells the logic which ones sit on the changed sheet itself.
            inputs.append({it->input, onSheet});
        }
    }
    if (candidates.isEmpty())
        return captured;
    const QStringList shifted = m_logic.shiftStructure(inputs, op.shift(sheet.name));
    for (qsizetype i = 0; i < candidates.size() && i < shifted.size(); ++i) {
        // The old text and old position are kept, since undo writes them after the inverse
        // operation has moved the cells back.
        if (shifted[i] != candidates[i].input)
            captured.append(candidates[i]);
    }
    return captured;
}

// Flushes pending edits, sends the change through the operation queue and records it for undo once
// it succeeds. Undo and redo call this with `record` false, so they add no step of their own. An
// unknown sheet or a viewer gets false.
QCoro::Task<bool> SheetWorkbook::restructure(StructureOp op, bool record, std::optional<QString> sheetId)
{
    const QString targetId = sheetId ? *sheetId : sheet().id;
    const SheetMeta *found = findSheet(targetId);
    if (!found || isViewer())
        co_return false;
    // An open edit is committed first, so its text is part of both the capture and the flush
    // below.
    if (m_editing)
        commit(m_editing->text, 0, 0);
    const SheetMeta target = *found;
    const QList<CellState> restore = record ? structureCapture(target, op) : QList<CellState>();
    const MetaPatch layout = wholeLayout(target);

    // From the save before it to the adoption of the answer, edits would be overwritten: they
    // are refused meanwhile.
    ++m_restructures;
    setRestructuring(true);
    // The workbook can be destroyed during any co_await, so `self` is tested after each one before
    // a member is used.
    const QPointer<SheetWorkbook> self(this);
    bool done = false;
    if (co_await flush() && self) {
        // The operation may run after others in the queue, hence captures by value and another
        // test of `self` when it starts.
        std::function<QCoro::Task<bool>()> operation = [self, targetId, op] {
            return self ? self->sendStructure(targetId, op) : answered(false);
        };
        try {
            done = co_await enqueue<bool>(std::move(operation));
        } catch (const std::exception &error) {
            qWarning("structure change: %s", error.what());
        }
    }
    if (!self)
        co_return done;
    // A count and not a flag, because calls can overlap: when the first of two ends, 2 drops to 1
    // and edits stay refused until the second brings it to 0. A failed flush or an exception also
    // reaches this line.
    setRestructuring(--m_restructures > 0);
    if (done && record)
        m_history.record(UndoEntry {UndoEntry::Structure {targetId, op, restore, layout}});
    co_return done;
}

// Sends one change and adopts the workbook in the answer. True means the answer has been adopted;
// a failed request becomes the sheet error and false, so restructure records no undo step for it.
QCoro::Task<bool> SheetWorkbook::sendStructure(QString sheetId, StructureOp op)
{
    const QPointer<SheetWorkbook> self(this);
    std::optional<QString> failure;
    try {
        const WorkbookDTO answer = co_await call<WorkbookDTO>(m_api, SheetsRequests::structure(m_id, sheetId, op.body()));
        if (!self)
            co_return false;
        setSheetError(std::nullopt);
        replace(answer);
        co_return true;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (self)
        setSheetError(failure);
    co_return false;
}

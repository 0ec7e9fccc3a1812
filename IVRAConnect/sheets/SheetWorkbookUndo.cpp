// SheetWorkbook: undo and redo of the recorded steps, cell writes, layout changes and row and
// column changes alike, through the same writers with recording off.
#include <QPointer>

#include "sheets/SheetWorkbook.h"

QCoro::Task<> SheetWorkbook::history(bool back)
{
    // A structure change under way would overwrite what undo writes.
    if (isViewer() || m_history.undoing() || m_restructuring)
        co_return;
    QList<UndoEntry> &from = back ? m_history.undoStack() : m_history.redoStack();
    if (from.isEmpty())
        co_return;
    UndoEntry entry = from.takeLast();
    m_history.setUndoing(true);
    setEditing(std::nullopt);
    const QPointer<SheetWorkbook> self(this);
    const bool applied = co_await applyEntry(entry, back);
    if (!self)
        co_return;
    // A step that could not be applied leaves the history.
    if (applied)
        (back ? m_history.redoStack() : m_history.undoStack()).append(std::move(entry));
    m_history.setUndoing(false);
    m_history.changed();
    stepVersion();
}

QCoro::Task<bool> SheetWorkbook::applyEntry(UndoEntry entry, bool back)
{
    if (const auto *cells = std::get_if<UndoEntry::Cells>(&entry.step)) {
        writeStates(back ? cells->before : cells->after, false);
        co_return true;
    }
    if (const auto *meta = std::get_if<UndoEntry::Meta>(&entry.step)) {
        setSheetMeta(meta->sheetId, back ? meta->before : meta->after, false);
        co_return true;
    }
    const QPointer<SheetWorkbook> self(this);
    if (const auto *structure = std::get_if<UndoEntry::Structure>(&entry.step)) {
        const UndoEntry::Structure step = *structure;
        // Named, not a conditional inside the co_await: GCC 12 destroys such a temporary twice.
        const StructureOp op = back ? step.op.inverse() : step.op;
        const std::optional<QString> sheetId = step.sheetId;
        const bool done = co_await restructure(op, false, sheetId);
        if (!self)
            co_return false;
        if (done && back) {
            writeStates(step.restore, false);
            setSheetMeta(step.sheetId, step.meta, false);
        }
        co_return done;
    }
    const auto &group = std::get<UndoEntry::Group>(entry.step);
    const std::vector<UndoEntry> members = group.entries;
    for (size_t i = 0; i < members.size(); ++i) {
        const UndoEntry &member = members[back ? members.size() - 1 - i : i];
        if (!co_await applyEntry(member, back) || !self)
            co_return false;
    }
    co_return true;
}

void SheetWorkbook::writeStates(const QList<CellState> &states, bool record)
{
    QStringList order;
    QHash<QString, QList<SheetEdit>> edits;
    for (const CellState &state : states) {
        if (!edits.contains(state.sheetId))
            order.append(state.sheetId);
        // A cell that had no note loses the one it has now.
        edits[state.sheetId].append({state.row, state.col, state.input, state.format, state.note.value_or(QString())});
    }
    for (const QString &sheetId : order)
        write(edits.value(sheetId), sheetId, record);
}

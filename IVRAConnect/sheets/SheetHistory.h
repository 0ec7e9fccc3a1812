// SheetHistory: the undo and redo stacks of one open workbook and the grouping that turns the
// entries of one command into a single step.
#pragma once

#include <QList>
#include <functional>
#include <optional>
#include <vector>

#include "sheets/UndoEntry.h"

class SheetHistory {
public:
    static constexpr qsizetype limit = 100;

    const QList<UndoEntry> &undoStack() const { return m_undo; }
    const QList<UndoEntry> &redoStack() const { return m_redo; }
    QList<UndoEntry> &undoStack() { return m_undo; }
    QList<UndoEntry> &redoStack() { return m_redo; }
    bool undoing() const { return m_undoing; }
    void setUndoing(bool undoing) { m_undoing = undoing; }

    // Joins the open group, or becomes the newest step (the oldest beyond 100 goes) and empties
    // the redo stack.
    void record(UndoEntry entry);
    // Runs `work` so that whatever it records is one step. Groups do not nest: inside an open
    // group the work just joins it.
    void grouped(const std::function<void()> &work);
    // Forgets both stacks (a reload or a restored version).
    void clear();
    // Called after every step recorded or forgotten here; the store publishes it.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    void changed() const
    {
        if (m_changed)
            m_changed();
    }

private:
    QList<UndoEntry> m_undo;
    QList<UndoEntry> m_redo;
    std::optional<std::vector<UndoEntry>> m_group;
    bool m_undoing = false;
    std::function<void()> m_changed;
};

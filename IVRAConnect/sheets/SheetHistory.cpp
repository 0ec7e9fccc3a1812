/*
 * Keeps the step stacks: entries go straight onto the undo stack, or wait in m_group until
 * grouped() ends and records them as one.
 */
#include "sheets/SheetHistory.h"

void SheetHistory::record(UndoEntry entry)
{
    if (m_group) {
        m_group->push_back(std::move(entry));
        return;
    }
    if (m_undo.size() >= limit)
        m_undo.removeFirst();
    m_undo.append(std::move(entry));
    m_redo.clear();
    changed();
}

void SheetHistory::grouped(const std::function<void()> &work)
{
    if (m_group) {
        work();
        return;
    }
    m_group.emplace();
    // The group closes even when the work throws, so that later steps are not swallowed by it.
    struct Close {
        SheetHistory &history;
        ~Close()
        {
            std::vector<UndoEntry> entries = std::move(*history.m_group);
            // The group must be gone before record() is called, or the entry would go back into
            // it. A group without entries records nothing, and a single entry stays unwrapped.
            history.m_group.reset();
            if (entries.size() == 1)
                history.record(std::move(entries.front()));
            else if (entries.size() > 1)
                history.record(UndoEntry {UndoEntry::Group {std::move(entries)}});
        }
    } close {*this};
    work();
}

void SheetHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    changed();
}

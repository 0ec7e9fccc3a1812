/*
 * Holds unsaved cells in hash maps that share one cell key. Content and sequence number are added
 * and removed together, so sorting the numbers gives the edit order that takeBatch follows. Bases
 * live apart from the changes and outlast a taken batch, so a change put back by requeue claims
 * its base again.
 */
#include "sheets/SheetPending.h"

#include <algorithm>

// A UTF-16 unit needs at most three bytes in UTF-8. The input "abc" without a note counts 3 × 3 +
// 400 = 409.
qint64 SheetPending::estimate(const SheetCellChange &change)
{
    return 3 * (change.input.size() + change.note.size()) + 400;
}

std::optional<qint64> SheetPending::seqOf(const CellKey &key) const
{
    const auto found = m_seq.constFind(key);
    return found == m_seq.cend() ? std::nullopt : std::optional<qint64>(*found);
}

void SheetPending::set(SheetCellChange change)
{
    const CellKey key = keyOf(change);
    // takeBatch fills the base from m_bases, so one still attached to a requeued change must not
    // survive here.
    change.base.reset();
    const auto found = m_changes.find(key);
    if (found != m_changes.end()) {
        *found = std::move(change);
        return;
    }
    m_seq.insert(key, ++m_last);
    m_changes.insert(key, std::move(change));
}

QList<SheetCellChange> SheetPending::takeBatch()
{
    QList<std::pair<qint64, CellKey>> order;
    order.reserve(m_seq.size());
    for (auto it = m_seq.cbegin(); it != m_seq.cend(); ++it)
        order.append({it.value(), it.key()});
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QList<SheetCellChange> batch;
    qint64 total = 0;
    for (const auto &[seq, key] : std::as_const(order)) {
        SheetCellChange change = m_changes.value(key);
        const qint64 size = estimate(change);
        // The batch ends at the first change that does not fit, even if a smaller one follows,
        // which keeps the edit order. At a total of 799,800 a change of 409 would reach 800,209
        // and waits.
        if (!batch.isEmpty() && (batch.size() >= batchChanges || total + size > batchSize))
            break;
        const auto base = m_bases.constFind(key);
        change.base = base == m_bases.cend() ? std::nullopt : std::optional<qint64>(*base);
        batch.append(change);
        total += size;
        m_changes.remove(key);
        m_seq.remove(key);
    }
    return batch;
}

void SheetPending::requeue(const QList<SheetCellChange> &changes)
{
    for (const SheetCellChange &change : changes) {
        if (!m_changes.contains(keyOf(change)))
            set(change);
    }
}

void SheetPending::markUnanswered(const QList<SheetCellChange> &changes)
{
    for (const SheetCellChange &change : changes)
        m_unanswered[keyOf(change)].append(change);
}

bool SheetPending::holds(const SheetCellDTO &cell, const SheetCellChange &change)
{
    // A missing note and an empty one count as equal.
    return cell.input == change.input && cell.format == change.format && cell.note.value_or(QString()) == change.note;
}

bool SheetPending::sentUnanswered(const SheetCellDTO &cell) const
{
    const QList<SheetCellChange> sent = m_unanswered.value({cell.sheetId, cell.row, cell.col});
    return std::any_of(sent.cbegin(), sent.cend(), [&cell](const SheetCellChange &change) { return holds(cell, change); });
}

void SheetPending::keepSheets(const QSet<QString> &live)
{
    const auto gone = [&live](const CellKey &key) { return !live.contains(key.sheet); };
    m_unanswered.removeIf([&gone](const auto &entry) { return gone(entry.key()); });
    // keys() returns a copy, so removing entries inside the loop does not disturb it.
    for (const CellKey &key : m_changes.keys()) {
        if (gone(key)) {
            m_changes.remove(key);
            m_seq.remove(key);
            m_bases.remove(key);
        }
    }
}

void SheetPending::clear()
{
    // m_last keeps counting, so later edits never reuse a number.
    m_changes.clear();
    m_seq.clear();
    m_bases.clear();
    m_unanswered.clear();
}

// SheetPending: the unsaved cell changes of a workbook in edit order, the bases claimed for
// changes that met a newer server change, the changes sent without an answer, and the taking of
// bounded batches.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

#include "sheets/SheetCell.h"

class SheetPending {
public:
    static constexpr qsizetype batchChanges = 2000;
    static constexpr qint64 batchSize = 800000;

    // 3 × (UTF-16 length of input + note) + 400; the format is not counted.
    static qint64 estimate(const SheetCellChange &change);
    static CellKey keyOf(const SheetCellChange &change) { return {change.sheetId, change.row, change.col}; }

    bool isEmpty() const { return m_changes.isEmpty(); }
    qsizetype size() const { return m_changes.size(); }
    bool contains(const CellKey &key) const { return m_changes.contains(key); }
    const QHash<CellKey, SheetCellChange> &changes() const { return m_changes; }
    std::optional<qint64> seqOf(const CellKey &key) const;
    const QHash<CellKey, qint64> &bases() const { return m_bases; }

    // The latest content of the cell; a cell already pending keeps its place in the order.
    void set(SheetCellChange change);
    // The oldest pending cells, at most 2000 and 800,000 by estimate (the first always goes),
    // each with its base; they leave the pending changes, their bases stay.
    QList<SheetCellChange> takeBatch();
    // Puts changes back at the end of the order, unless the cell was edited again meanwhile.
    void requeue(const QList<SheetCellChange> &changes);

    void setBase(const CellKey &key, qint64 base) { m_bases.insert(key, base); }
    void removeBase(const CellKey &key) { m_bases.remove(key); }

    // Changes sent whose reply never came: the server may hold them.
    void markUnanswered(const QList<SheetCellChange> &changes);
    // Whether the server's cell holds what was sent for it without an answer.
    bool sentUnanswered(const SheetCellDTO &cell) const;
    // The server's answer for the cell came: it holds the latest of what was sent, or someone else's.
    void settle(const CellKey &key) { m_unanswered.remove(key); }
    // The server's cell holds the change's content.
    static bool holds(const SheetCellDTO &cell, const SheetCellChange &change);
    // Forgets the changes and bases of the sheets not in `live`.
    void keepSheets(const QSet<QString> &live);
    void clear();

private:
    QHash<CellKey, SheetCellChange> m_changes;
    QHash<CellKey, qint64> m_seq;
    QHash<CellKey, qint64> m_bases;
    QHash<CellKey, QList<SheetCellChange>> m_unanswered;
    qint64 m_last = 0;
};

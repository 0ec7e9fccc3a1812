/*
 * Answers cell lookups from a cache of engine results. view maps a cell to its block, block
 * fetches that block on a miss, and restamp drops everything when the stamp has changed.
 */
#include "sheets/SheetViewBlocks.h"

#include <algorithm>

#include "sheets/SheetNames.h"

bool SheetViewBlocks::restamp(const SheetViewStamp &stamp)
{
    if (m_stamp == stamp)
        return false;
    m_stamp = stamp;
    m_blocks.clear();
    // Pointed into the hash just emptied and would dangle.
    m_last = nullptr;
    m_lastKey = {-1, -1};
    return true;
}

const SheetViewBlocks::Block &SheetViewBlocks::block(BlockKey key)
{
    if (m_last && key == m_lastKey)
        return *m_last;
    auto found = m_blocks.constFind(key);
    if (found == m_blocks.cend()) {
        // Row 40 lies in block row 1, which covers rows 32 to 63; the minimum below clips a block
        // at the grid's edge.
        const qint64 r0 = key.row * side;
        const qint64 c0 = key.col * side;
        const SheetLogic::Lines rows {r0, std::min(r0 + side - 1, SheetNames::rowCount - 1)};
        const SheetLogic::Lines cols {c0, std::min(c0 + side - 1, SheetNames::columnCount - 1)};
        ++m_fetches;
        found = m_blocks.insert(key, m_fetch(m_stamp, rows, cols));
    }
    // An insert may move the hash's entries, so the pointer is set anew after each lookup.
    m_lastKey = key;
    m_last = &*found;
    return *m_last;
}

const SheetCellView &SheetViewBlocks::view(qint64 row, qint64 col)
{
    static const SheetCellView empty;
    if (row < 0 || col < 0 || row >= SheetNames::rowCount || col >= SheetNames::columnCount)
        return empty;
    const Block &cells = block({row / side, col / side});
    const auto found = cells.constFind(SheetPos {row, col});
    return found == cells.cend() ? empty : *found;
}

bool SheetViewBlocks::holds(qint64 row, qint64 col) const
{
    if (row < 0 || col < 0 || row >= SheetNames::rowCount || col >= SheetNames::columnCount)
        return true;
    return m_blocks.contains({row / side, col / side});
}

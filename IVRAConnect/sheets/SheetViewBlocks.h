// SheetViewBlocks: what the engine shows of a sheet's cells, fetched in blocks of 32 rows by 32
// columns (one engine call per block) and kept while the stamp holds: the workbook's version, the
// sheet, and its conditional formats and validations, compared whole.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

#include "sheets/SheetLogic.h"

struct SheetViewStamp {
    qint64 version = 0;
    QString sheetId;
    QList<SheetConditionalFormat> rules;
    QList<SheetValidation> validations;

    friend bool operator==(const SheetViewStamp &, const SheetViewStamp &) = default;
};

class SheetViewBlocks {
public:
    static constexpr qint64 side = 32;
    // The engine's views of the cells of the rectangle under the stamp.
    using Fetch = std::function<QHash<SheetPos, SheetCellView>(const SheetViewStamp &stamp, SheetLogic::Lines rows,
                                                               SheetLogic::Lines cols)>;

    explicit SheetViewBlocks(Fetch fetch) : m_fetch(std::move(fetch)) { }

    // Empties the cache when the stamp differs from the one it holds; true when it did.
    bool restamp(const SheetViewStamp &stamp);
    const SheetViewStamp &stamp() const { return m_stamp; }
    // The cell's view, its block fetched first when it is not held; the empty view for a cell the
    // engine does not report.
    const SheetCellView &view(qint64 row, qint64 col);
    // Whether the block holding the cell is held (a cell outside the grid counts as held).
    bool holds(qint64 row, qint64 col) const;
    // How many blocks were fetched since the cache was made.
    qint64 fetches() const { return m_fetches; }
    qsizetype blockCount() const { return m_blocks.size(); }

private:
    struct BlockKey {
        qint64 row = 0;
        qint64 col = 0;
        friend bool operator==(const BlockKey &, const BlockKey &) = default;
        friend size_t qHash(const BlockKey &key, size_t seed = 0) { return qHashMulti(seed, key.row, key.col); }
    };
    using Block = QHash<SheetPos, SheetCellView>;

    const Block &block(BlockKey key);

    Fetch m_fetch;
    SheetViewStamp m_stamp;
    QHash<BlockKey, Block> m_blocks;
    // The block asked for last: neighbouring cells mostly share it.
    BlockKey m_lastKey {-1, -1};
    const Block *m_last = nullptr;
    qint64 m_fetches = 0;
};

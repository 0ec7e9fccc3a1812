// SheetSaver: the save pipeline of a workbook: the debounced save after the last edit, and the
// batch loop that posts the pending changes in bounded batches with the store's revision and
// handles each reply: merged, put back while the server is out of reach, given up when refused,
// or resolved cell by cell after a conflict.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

#include "service/APIError.h"
#include "service/Timers.h"
#include "sheets/SheetCell.h"
#include "sheets/SheetMeta.h"

class SheetWorkbook;

class SheetSaver {
public:
    explicit SheetSaver(SheetWorkbook &book) : m_book(book) { }
    ~SheetSaver();
    SheetSaver(const SheetSaver &) = delete;
    SheetSaver &operator=(const SheetSaver &) = delete;

    // `status` becomes pending and the save starts once no edit has come for the save delay.
    void schedule();
    // The batch loop, run in the operation chain; true when nothing is left unsaved.
    QCoro::Task<bool> flush();
    // The batch loop itself; only inside the operation chain.
    QCoro::Task<bool> flushNow();

    // "Someone else changed B3, C4 before your edit was saved. Their version was kept.": the
    // first five cells by row, then column.
    static QString conflictNotice(const QSet<CellKey> &conflicts);

private:
    enum class Next { more, stop };
    struct Sent {
        std::optional<SheetSyncDTO> reply;
        std::optional<APIError> error;
        bool failed = false;  // any other failure
    };

    // The conflicting cells whose server copy is this store's own: `saved` already holds what the
    // batch sends (a save whose reply was lost), `under` an earlier unanswered save of the cell
    // that the batch's newer edit goes over.
    struct OwnSaves {
        QSet<CellKey> saved;
        QSet<CellKey> under;
    };

    void cancelScheduled();
    OwnSaves ownSaves(const QList<SheetCellChange> &batch, const SheetSyncDTO &changes,
                      const QSet<CellKey> &conflicts) const;
    // Posts one batch; never throws.
    QCoro::Task<Sent> send(QList<SheetCellChange> batch);
    // A 409: catch up, keep the server's version of the conflicting cells, requeue the rest.
    QCoro::Task<Next> resolve(QList<SheetCellChange> batch, APIError conflict);
    // A batch that did not reach the server stays pending.
    void keep(const QList<SheetCellChange> &batch, const std::optional<APIError> &error);
    // Whether the outcome leaves the batch with the server or pending again; false for a refusal.
    static bool retried(const APIError &error);

    SheetWorkbook &m_book;
    Timers::Id m_timer = 0;
};

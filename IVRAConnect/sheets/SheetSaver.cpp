/*
 * Sends pending cell changes to the server in batches and decides what becomes of each batch.
 * schedule delays a save, flush queues it in the workbook's operation chain, and flushNow does the
 * work there: it takes a batch, sends it and acts on the outcome. Taking a batch removes it from
 * the pending changes, so every outcome has to settle, requeue or drop it. A conflict goes to
 * resolve, which pulls the server's changes and puts back what can still be saved. Awaits may
 * outlast the workbook, hence the QPointer tests after them.
 */
#include "sheets/SheetSaver.h"

#include <QLocale>
#include <algorithm>

#include "service/PendingWork.h"
#include "service/SheetsRequests.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Follows directly on the server's error message, hence the leading space.
const QString keptSuffix = QStringLiteral(" Your edits are kept here and saved when the connection is back.");
const QString conflictReload = QStringLiteral(
    "Someone restored a version, imported a file or inserted or deleted rows or columns while you were editing. "
    "Your latest edits could not be kept.");

QCoro::Task<bool> savedAnswer(bool answer)
{
    co_return answer;
}

QSet<CellKey> batchKeys(const QList<SheetCellChange> &batch)
{
    QSet<CellKey> keys;
    for (const SheetCellChange &change : batch)
        keys.insert(SheetPending::keyOf(change));
    return keys;
}

} // namespace

SheetSaver::~SheetSaver()
{
    // The callback reaches the saver through the workbook, so no timer may remain armed once the
    // saver is gone.
    cancelScheduled();
}

void SheetSaver::cancelScheduled()
{
    if (m_timer != 0)
        m_book.timers().cancel(m_timer);
    m_timer = 0;
}

void SheetSaver::schedule()
{
    m_book.setStatus(SheetWorkbook::Status::pending);
    // Each call restarts the delay, so edits that come faster than the delay lead to one save
    // after the last of them.
    cancelScheduled();
    const QPointer<SheetWorkbook> book(&m_book);
    m_timer = m_book.timers().after(m_book.saveDelay(), [book] {
        if (!book)
            return;
        book->m_saver->m_timer = 0;
        // The task is not awaited; it runs on by itself, and flush turns exceptions into false, so
        // none is lost here.
        book->flush();
    });
}

QCoro::Task<bool> SheetSaver::flush()
{
    const QPointer<SheetWorkbook> book(&m_book);
    std::function<QCoro::Task<bool>()> operation = [book] {
        return book ? book->m_saver->flushNow() : savedAnswer(false);
    };
    try {
        co_return co_await m_book.enqueue<bool>(std::move(operation));
    } catch (const std::exception &error) {
        qWarning("saving the workbook failed: %s", error.what());
        co_return false;
    }
}

// Decides between keeping a batch and dropping it: 503 keeps it for a later attempt, 400 drops it.
// A 409 is handled before this is asked.
bool SheetSaver::retried(const APIError &error)
{
    // 408 and 429 say "not now", not "never": the batch waits like an offline one.
    return error.status == 0 || error.status >= 500 || error.status == 408 || error.status == 429;
}

// Returns true only when nothing is left pending and no batch was refused. Edits made while a
// batch is under way are pending again and go out in a later round of the same loop.
QCoro::Task<bool> SheetSaver::flushNow()
{
    const QPointer<SheetWorkbook> book(&m_book);
    // This run takes everything pending, so a save still scheduled would have nothing to add.
    cancelScheduled();
    if (m_book.m_pending.isEmpty()) {
        m_book.setStatus(SheetWorkbook::Status::saved);
        co_return true;
    }
    // Lasts until the coroutine returns, across all batches and awaits.
    const PendingWork::Hold hold;
    std::optional<QString> refusal;
    while (!m_book.m_pending.isEmpty()) {
        m_book.setStatus(SheetWorkbook::Status::saving);
        const QList<SheetCellChange> batch = m_book.m_pending.takeBatch();
        const Sent sent = co_await send(batch);
        if (!book)
            co_return false;
        if (sent.reply) {
            const QSet<CellKey> own = batchKeys(batch);
            // The server has answered for these cells, so their claimed bases and remembered
            // unanswered copies no longer apply.
            for (const CellKey &key : own) {
                m_book.m_pending.removeBase(key);
                m_book.m_pending.settle(key);
            }
            if (sent.reply->reload) {
                // The server holds the batch, but the workbook changed under the edits still here.
                const bool dropped = refusal || !m_book.m_pending.isEmpty();
                // Edits still pending, or an earlier refusal, make the result false even when the
                // reload succeeds.
                const bool loaded = co_await m_book.reload(SheetWorkbook::reloadedText());
                co_return loaded && !dropped;
            }
            m_book.apply(*sent.reply, {}, own);
            m_book.setError(std::nullopt);
        } else if (sent.error && sent.error->status == 409) {
            // After Next::more the loop goes on with what resolve has put back.
            if (co_await resolve(batch, *sent.error) == Next::stop || !book)
                co_return false;
        } else if (sent.error && !retried(*sent.error)) {
            // A refused batch is not requeued, since sending it again would be refused again. The
            // loop continues, so one bad batch does not hold up the others; with several refusals
            // the last message is the one shown.
            for (const SheetCellChange &change : batch)
                m_book.m_pending.removeBase(SheetPending::keyOf(change));
            refusal = sent.error->message;
        } else {
            // Leaving the loop matters here: the batch is pending again and would otherwise be
            // resent at once, without a pause.
            keep(batch, sent.error);
            co_return false;
        }
    }
    if (refusal) {
        co_await m_book.reload(QStringLiteral("Not saved: ") + *refusal);
        co_return false;
    }
    m_book.setStatus(SheetWorkbook::Status::saved);
    co_return true;
}

// Turns every outcome into a value: exactly one of reply, error and failed is set. The batch is
// taken by value, so the coroutine owns it across the await.
QCoro::Task<SheetSaver::Sent> SheetSaver::send(QList<SheetCellChange> batch)
{
    QList<JSONValue> changes;
    changes.reserve(batch.size());
    for (const SheetCellChange &change : batch)
        changes.append(change.json());
    Sent sent;
    try {
        sent.reply = co_await call<SheetSyncDTO>(m_book.api(),
                                                 SheetsRequests::saveCells(m_book.id(), m_book.revision(), changes));
    } catch (const APIError &error) {
        sent.error = error;
    } catch (const std::exception &error) {
        qWarning("saving cells failed: %s", error.what());
        sent.failed = true;
    }
    co_return sent;
}

// With a 503 the batch is only requeued; with status 0 or no error at all it is also remembered as
// unanswered, so that ownSaves can later recognise it on the server.
void SheetSaver::keep(const QList<SheetCellChange> &batch, const std::optional<APIError> &error)
{
    // Without a reply the server may have stored the batch all the same.
    if (!error || error->status == 0)
        m_book.m_pending.markUnanswered(batch);
    // A cell edited again during the request keeps its newer content, because requeue skips it.
    m_book.m_pending.requeue(batch);
    m_book.setStatus(SheetWorkbook::Status::offline);
    if (error)
        m_book.setError(error->message + keptSuffix);
}

// Sorts the conflicting cells into those where the server already holds this batch's content,
// those where it holds an earlier unanswered copy of ours, and those changed by someone else. For
// a batch of three cells with conflicts on the first two, where the first matches the server and
// the second is foreign, the second is reported as lost and only the third is requeued.
QCoro::Task<SheetSaver::Next> SheetSaver::resolve(QList<SheetCellChange> batch, APIError conflict)
{
    const QPointer<SheetWorkbook> book(&m_book);
    QSet<CellKey> conflicts;
    for (auto it = conflict.fieldErrors.cbegin(); it != conflict.fieldErrors.cend(); ++it) {
        // Field errors whose path does not name a cell are passed over.
        if (const std::optional<CellKey> key = CellKey::fromPath(it.key()))
            conflicts.insert(*key);
    }
    std::optional<SheetSyncDTO> changes;
    try {
        changes = co_await call<SheetSyncDTO>(m_book.api(), SheetsRequests::changes(m_book.id(), m_book.revision()));
    } catch (const std::exception &error) {
        qWarning("catching up after a conflict failed: %s", error.what());
    }
    if (!book)
        co_return Next::stop;
    // Without the server's changes the conflicts cannot be judged, so the whole batch is kept for
    // later.
    if (!changes) {
        keep(batch, std::nullopt);
        co_return Next::stop;
    }
    // The batch is not requeued on this path, which is why the text speaks of lost edits.
    if (changes->reload) {
        co_await m_book.reload(conflictReload);
        co_return Next::stop;
    }
    const OwnSaves own = ownSaves(batch, *changes, conflicts);
    // A conflicting cell edited again meanwhile keeps that newer edit, so it is not named as lost.
    QSet<CellKey> lost;
    for (const CellKey &key : std::as_const(conflicts)) {
        if (!m_book.m_pending.contains(key) && !own.saved.contains(key) && !own.under.contains(key))
            lost.insert(key);
    }
    // Pending again before the merge, so that the server's older copy of our own does not replace them.
    QList<SheetCellChange> newer;
    for (const SheetCellChange &change : std::as_const(batch)) {
        if (own.under.contains(SheetPending::keyOf(change)))
            newer.append(change);
    }
    m_book.m_pending.requeue(newer);
    m_book.apply(*changes, conflicts - own.under, own.under);
    // Must come after ownSaves, which still reads the unanswered copies.
    for (const CellKey &key : std::as_const(conflicts))
        m_book.m_pending.settle(key);
    // A batch change whose sheet is not in the reply's list is dropped instead of being sent
    // again.
    QSet<QString> live;
    for (const SheetMeta &sheet : changes->sheets)
        live.insert(sheet.id);
    QList<SheetCellChange> kept;
    for (const SheetCellChange &change : std::as_const(batch)) {
        if (live.contains(change.sheetId) && !conflicts.contains(SheetPending::keyOf(change)))
            kept.append(change);
    }
    // Requeued changes get new sequence numbers and so go behind edits made during the wait.
    m_book.m_pending.requeue(kept);
    // The sets saved and under do not overlap and hold only conflicting cells, so equal counts
    // mean that all conflicts were our own. Two conflicts with one cell in each set give 1 + 1 =
    // 2, and the error is cleared.
    if (!lost.isEmpty())
        m_book.setNotice(conflictNotice(lost));
    else if (!conflicts.isEmpty() && own.saved.size() + own.under.size() == conflicts.size())
        m_book.setError(std::nullopt);  // the server had the batch: the save went through after all
    co_return Next::more;
}

// Judges only cells that are in the batch, in the conflicts and in the server's changes; a
// conflicting cell missing from the reply lands in neither set.
SheetSaver::OwnSaves SheetSaver::ownSaves(const QList<SheetCellChange> &batch, const SheetSyncDTO &changes,
                                          const QSet<CellKey> &conflicts) const
{
    QHash<CellKey, SheetCellChange> sent;
    for (const SheetCellChange &change : batch)
        sent.insert(SheetPending::keyOf(change), change);
    OwnSaves own;
    for (const SheetCellDTO &cell : changes.remote) {
        const CellKey key {cell.sheetId, cell.row, cell.col};
        const auto change = sent.constFind(key);
        if (!conflicts.contains(key) || change == sent.cend())
            continue;
        // The batch's own content is tested first, so a cell that also matches an older unanswered
        // copy counts as saved and is not sent again.
        if (SheetPending::holds(cell, *change))
            own.saved.insert(key);
        else if (m_book.m_pending.sentUnanswered(cell))
            own.under.insert(key);
    }
    return own;
}

QString SheetSaver::conflictNotice(const QSet<CellKey> &conflicts)
{
    QList<CellKey> keys(conflicts.begin(), conflicts.end());
    // Orders by row, then column; the sheet plays no part, and the names do not show it either.
    std::sort(keys.begin(), keys.end(), [](const CellKey &a, const CellKey &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    QStringList names;
    // Names at most five cells: with seven, five are listed and "and more" follows. Rows are
    // stored from 0 and shown from 1.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, keys.size()); ++i)
        names.append(SheetNames::column(keys[i].col) + QString::number(keys[i].row + 1));
    return QStringLiteral("Someone else changed ") + names.join(QStringLiteral(", "))
           + (keys.size() > 5 ? QStringLiteral(" and more") : QString())
           + QStringLiteral(" before your edit was saved. Their version was kept.");
}

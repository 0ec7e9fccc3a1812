// SheetWorkbook: server state entering the store: change sets merged cell by cell, reloads and
// restored versions.
#include <QPointer>

#include "service/APIError.h"
#include "service/SheetsRequests.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/FailureText.h"

namespace {

const QString restoredNotice = QStringLiteral("Version restored. What it replaced is kept as an automatic version.");

} // namespace

void SheetWorkbook::takeRemote(const SheetCellDTO &dto, const CellKey &key, QList<CellState> &engine)
{
    m_pending.removeBase(key);
    const bool noNote = !dto.note || dto.note->isEmpty();
    const SheetCell cell {dto.input, dto.format, noNote ? std::nullopt : dto.note};
    if (cell.isEmpty())
        m_cells.remove(key);
    else
        m_cells.insert(key, cell);
    engine.append({dto.sheetId, dto.row, dto.col, dto.input, dto.format, {}});
}

void SheetWorkbook::apply(const SheetSyncDTO &changes, const QSet<CellKey> &force, const QSet<CellKey> &own)
{
    const qint64 earlier = m_revision;
    m_revision = std::max(m_revision, changes.revision);
    QSet<QString> live;
    for (const SheetMeta &sheet : changes.sheets)
        live.insert(sheet.id);
    const QString sheetsKey = keyOf(changes.sheets);
    const bool sheetsChanged = sheetsKey != m_sheetsKey;
    if (sheetsChanged) {
        m_sheetsKey = sheetsKey;
        m_cells.removeIf([&live](const auto &entry) { return !live.contains(entry.key().sheet); });
        m_pending.keepSheets(live);
        m_logic.setSheets(changes.sheets);
    }

    QList<CellState> engine;
    for (const SheetCellDTO &dto : changes.remote) {
        if (!live.contains(dto.sheetId))
            continue;
        const CellKey key {dto.sheetId, dto.row, dto.col};
        if (!m_pending.contains(key)) {
            takeRemote(dto, key, engine);
        } else if (force.contains(key)) {
            // Edited again while its refused batch was out: that newer edit stays on screen and
            // goes out as a fresh change.
            m_pending.removeBase(key);
        } else if (!own.contains(key)) {
            // Saved later against the older revision, so that the server reports the conflict.
            const qint64 base = m_pending.bases().value(key, earlier);
            m_pending.setBase(key, std::min(base, earlier));
        }
    }
    m_logic.setCells(engine);

    WorkbookMeta meta = m_meta;
    meta.name = changes.name;
    // Layout changes still on their way to the server stay on screen.
    meta.sheets = m_metaSends.over(changes.sheets);
    meta.revision = m_revision;
    setMeta(meta);
    if (!live.contains(m_activeId) && !changes.sheets.isEmpty())
        setActiveId(changes.sheets.first().id);
    if (!changes.remote.isEmpty() || sheetsChanged)
        stepVersion();
}

QCoro::Task<> SheetWorkbook::fetchAndReplace()
{
    const QPointer<SheetWorkbook> self(this);
    const WorkbookDTO workbook = co_await call<WorkbookDTO>(m_api, SheetsRequests::workbook(m_id));
    if (!self)
        co_return;
    replace(workbook);
}

QCoro::Task<bool> SheetWorkbook::reload(QString notice)
{
    const QPointer<SheetWorkbook> self(this);
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        co_await fetchAndReplace();
    } catch (const RequestCancelled &) {
        cancelled = true;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return false;
    if (failure || cancelled) {
        // The pending changes stay; the poll tries the reload again.
        m_owedReload = notice;
        if (failure)
            setError(failure);
        if (m_status == Status::saving)
            setStatus(m_pending.isEmpty() ? Status::saved : Status::pending);
        co_return false;
    }
    m_owedReload.reset();
    m_history.clear();
    setNotice(notice);
    setStatus(Status::saved);
    co_return true;
}

void SheetWorkbook::restored(const WorkbookDTO &workbook)
{
    replace(workbook);
    m_owedReload.reset();
    m_history.clear();
    setNotice(restoredNotice);
    setStatus(Status::saved);
}

// SheetWorkbook: a sheet's metadata changes, and adding, renaming and deleting sheets and
// renaming the workbook.
#include <QPointer>

#include "service/SheetsRequests.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/FailureText.h"

namespace {

const QString unsentText = QStringLiteral("The change to the sheet could not be saved, so it was undone.");

// A sheet request whose reply is the workbook's metadata.
QCoro::Task<std::optional<WorkbookMeta>> metaOf(APIClient &api, Endpoint endpoint)
{
    co_return co_await call<WorkbookMeta>(api, std::move(endpoint));
}

SheetWorkbook::SheetOperation sheetRequest(APIClient &api, const Endpoint &endpoint, std::shared_ptr<bool> ran = {})
{
    return [&api, endpoint, ran] {
        if (ran)
            *ran = true;
        return metaOf(api, endpoint);
    };
}

// The sheet's sizes under the keys of `keys`, `fallback` for those it does not store.
SheetMap<qint64> sizesOf(const SheetMap<qint64> &sizes, const SheetMap<qint64> &keys, qint64 fallback)
{
    SheetMap<qint64> found;
    for (const QString &key : keys.keys())
        found.insert(key, sizes.value(key, fallback));
    return found;
}

// The patch that puts back what `patch` changes of `sheet`; never the name.
MetaPatch restoring(const SheetMeta &sheet, const MetaPatch &patch)
{
    MetaPatch before;
    if (patch.colWidths)
        before.colWidths = sizesOf(sheet.colWidths, *patch.colWidths, 100);
    if (patch.rowHeights)
        before.rowHeights = sizesOf(sheet.rowHeights, *patch.rowHeights, 28);
    if (patch.hiddenRows)
        before.hiddenRows = sheet.hiddenRows;
    if (patch.hiddenCols)
        before.hiddenCols = sheet.hiddenCols;
    if (patch.frozenRows)
        before.frozenRows = sheet.frozenRows;
    if (patch.frozenCols)
        before.frozenCols = sheet.frozenCols;
    if (patch.merges)
        before.merges = sheet.merges;
    if (patch.filter)
        before.filter = sheet.filter;
    if (patch.validations)
        before.validations = sheet.validations;
    if (patch.conditionalFormats)
        before.conditionalFormats = sheet.conditionalFormats;
    return before;
}

} // namespace

const QString &SheetWorkbook::restructuringText()
{
    static const QString text = QStringLiteral("Wait until the rows or columns have been inserted or deleted.");
    return text;
}

void SheetWorkbook::setRestructuring(bool restructuring)
{
    assign(m_restructuring, restructuring, &SheetWorkbook::restructuringChanged);
}

void SheetWorkbook::setSheetMeta(const QString &sheetId, const MetaPatch &patch, bool record)
{
    if (isViewer())
        return;
    const SheetMeta *found = findSheet(sheetId);
    if (!found)
        return;
    // The answer of the structure change replaces every sheet's layout.
    if (m_restructuring) {
        setError(restructuringText());
        return;
    }
    const MetaPatch before = restoring(*found, patch);
    if (record)
        m_history.record(UndoEntry {UndoEntry::Meta {sheetId, before, patch}});
    WorkbookMeta meta = m_meta;
    for (SheetMeta &sheet : meta.sheets) {
        if (sheet.id == sheetId)
            sheet = patch.applied(sheet);
    }
    setMeta(meta);
    stepVersion();
    sendMeta(sheetId, patch, m_metaSends.add(sheetId, patch, before));
}

QCoro::Task<> SheetWorkbook::sendMeta(QString sheetId, MetaPatch patch, quint64 ticket)
{
    const QPointer<SheetWorkbook> self(this);
    const auto ran = std::make_shared<bool>(false);
    const std::optional<WorkbookMeta> answer =
        co_await runSheet(sheetRequest(m_api, SheetsRequests::patchSheet(m_id, sheetId, patch.body()), ran));
    if (!self)
        co_return;
    if (answer) {
        m_metaSends.sent(ticket);
        co_return;
    }
    // Not on the server: undone here, so that the next pull does not take it back unseen.
    const MetaPatch undo = m_metaSends.failed(ticket);
    if (!*ran)
        setSheetError(unsentText);
    if (undo == MetaPatch() || !findSheet(sheetId))
        co_return;
    WorkbookMeta meta = m_meta;
    for (SheetMeta &sheet : meta.sheets) {
        if (sheet.id == sheetId)
            sheet = undo.applied(sheet);
    }
    setMeta(meta);
    stepVersion();
}

QCoro::Task<std::optional<WorkbookMeta>> SheetWorkbook::postSheet(QString name)
{
    // Built before the co_await: GCC 12 may destroy temporaries of a co_await expression twice.
    SheetOperation operation = sheetRequest(m_api, SheetsRequests::addSheet(m_id, name));
    co_return co_await runSheet(std::move(operation));
}

QCoro::Task<bool> SheetWorkbook::addSheet(QString name)
{
    const QPointer<SheetWorkbook> self(this);
    const std::optional<WorkbookMeta> answer = co_await postSheet(name);
    if (!answer)
        co_return false;
    if (self && !answer->sheets.isEmpty())
        switchSheet(answer->sheets.last().id);
    co_return true;
}

QCoro::Task<bool> SheetWorkbook::renameSheet(QString name)
{
    const std::optional<WorkbookMeta> answer =
        co_await runSheet(sheetRequest(m_api, SheetsRequests::renameSheet(m_id, sheet().id, name)));
    co_return answer.has_value();
}

QCoro::Task<> SheetWorkbook::deleteSheet()
{
    co_await runSheet(sheetRequest(m_api, SheetsRequests::deleteSheet(m_id, sheet().id)));
}

QCoro::Task<> SheetWorkbook::renameWorkbook(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == m_meta.name)
        co_return;
    const QPointer<SheetWorkbook> self(this);
    // Renames are not queued: an answer older than one already shown is dropped, so a late reply
    // never puts back a name the user has since replaced.
    const quint64 ticket = ++m_renames;
    std::optional<QString> failure;
    try {
        const WorkbookMeta answer = co_await call<WorkbookMeta>(m_api, SheetsRequests::renameWorkbook(m_id, trimmed));
        if (!self || ticket < m_renameShown)
            co_return;
        m_renameShown = ticket;
        WorkbookMeta meta = m_meta;
        meta.name = answer.name;
        setMeta(meta);
        setSheetError(std::nullopt);
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self || ticket < m_renameShown)
        co_return;
    m_renameShown = ticket;
    setSheetError(failure);
}

// SheetWorkbook: the saved versions of the workbook. Saving and restoring first send every pending
// edit through the operation chain; their own requests go out after that, outside the chain.
#include <QPointer>

#include "service/SheetsRequests.h"
#include "sheets/SheetWorkbook.h"

QCoro::Task<std::optional<QList<SheetVersionDTO>>> SheetWorkbook::versions()
{
    co_return co_await call<std::optional<QList<SheetVersionDTO>>>(m_api, SheetsRequests::versions(m_id));
}

QCoro::Task<std::pair<SheetWorkbook::VersionStep, std::optional<QList<SheetVersionDTO>>>>
SheetWorkbook::saveVersion(QString label)
{
    const QPointer<SheetWorkbook> self(this);
    const bool flushed = co_await flush();
    // A workbook closed meanwhile has nothing left to keep a version of.
    if (!flushed || !self)
        co_return {VersionStep::unsaved, std::nullopt};
    auto list = co_await call<std::optional<QList<SheetVersionDTO>>>(m_api, SheetsRequests::saveVersion(m_id, label));
    co_return {VersionStep::done, std::move(list)};
}

QCoro::Task<SheetWorkbook::VersionStep> SheetWorkbook::restoreVersion(QString versionId)
{
    const QPointer<SheetWorkbook> self(this);
    const bool flushed = co_await flush();
    if (!flushed || !self)
        co_return VersionStep::unsaved;
    const WorkbookDTO workbook = co_await call<WorkbookDTO>(m_api, SheetsRequests::restoreVersion(m_id, versionId));
    // The server has restored it; a closed workbook has nothing to adopt it into.
    if (self)
        restored(workbook);
    co_return VersionStep::done;
}

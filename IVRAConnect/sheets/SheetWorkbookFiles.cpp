// SheetWorkbook: the CSV of one sheet and the XLSX file of the workbook. Each first sends every
// pending edit through the operation chain; its own request goes out after that, outside the chain.
#include <QFile>
#include <QPointer>
#include <QTimeZone>

#include "service/APIError.h"
#include "service/JSON.h"
#include "service/SheetsRequests.h"
#include "sheets/SheetWorkbook.h"

namespace {

// The reply to a CSV import: how many cells the server wrote.
struct CsvImportDTO {
    qint64 cells = 0;

    static constexpr auto fields = JSON::fields(JSON::required("cells", &CsvImportDTO::cells));
};

QByteArray csvReadWhole(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw APIError::client(QStringLiteral("The file could not be read (%1).").arg(file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw APIError::client(QStringLiteral("The file could not be read (%1).").arg(file.errorString()));
    return bytes;
}

} // namespace

QCoro::Task<std::pair<SheetWorkbook::FileStep, SheetCsvDTO>> SheetWorkbook::exportCsv(QString sheetId)
{
    const QPointer<SheetWorkbook> self(this);
    const bool flushed = co_await flush();
    if (!flushed || !self)
        co_return {FileStep::unsaved, {}};
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    SheetCsvDTO csv = co_await call<SheetCsvDTO>(m_api, SheetsRequests::exportCsv(m_id, sheetId, zone));
    co_return {FileStep::done, std::move(csv)};
}

QCoro::Task<std::pair<SheetWorkbook::FileStep, qint64>> SheetWorkbook::importCsv(QString sheetId, QString filePath)
{
    const QPointer<SheetWorkbook> self(this);
    const bool flushed = co_await flush();
    if (!flushed || !self)
        co_return {FileStep::unsaved, 0};
    const QByteArray bytes = csvReadWhole(filePath);
    const CsvImportDTO reply = co_await m_api.upload<CsvImportDTO>(
        SheetsRequests::csvPath(m_id, sheetId), bytes, SheetsRequests::csvType, {}, "POST");
    co_return {FileStep::done, reply.cells};
}

QCoro::Task<std::pair<SheetWorkbook::FileStep, std::optional<QByteArray>>> SheetWorkbook::xlsxFile()
{
    const QPointer<SheetWorkbook> self(this);
    const bool flushed = co_await flush();
    if (!flushed || !self)
        co_return {FileStep::unsaved, std::nullopt};
    co_return {FileStep::done, m_logic.xlsx(m_meta.sheets)};
}

QString SheetWorkbook::unsavedFirstText(const QString &stopped)
{
    return stopped + QStringLiteral(": your latest changes could not be saved first. Try again once they are saved.");
}

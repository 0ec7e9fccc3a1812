// SheetsRequests: the spreadsheet endpoints, each written once: the workbook list with creating and
// deleting workbooks, and of an open workbook: loading the whole workbook, saving cell changes, pulling the changes made since a revision, and changing
// the sheet list, a sheet's layout and its rows and columns, and the saved versions.
#pragma once

#include <QList>
#include <QString>
#include <utility>

#include "service/Endpoint.h"
#include "service/JSONValue.h"

namespace SheetsRequests {

// GET /sheets/workbooks: the workbooks the user owns or that are shared with them.
Endpoint workbooks();
// POST /sheets/workbooks {"name"}: a new workbook; replies with the whole workbook.
Endpoint createWorkbook(const QString &name);
// DELETE /sheets/workbooks/<id>.
Endpoint deleteWorkbook(const QString &id);

// GET /sheets/workbooks/<id>: the whole workbook with its cells.
Endpoint workbook(const QString &id);
// POST /sheets/workbooks/<id>/cells {"since": revision, "changes": the changes in order}.
Endpoint saveCells(const QString &id, qint64 since, const QList<JSONValue> &changes);
// GET /sheets/workbooks/<id>/changes with "since" as decimal text.
Endpoint changes(const QString &id, qint64 since);

// ---- Sheets and structure ----
// POST /sheets/workbooks/<id>/sheets {"name"}: adds a sheet; replies with the workbook's metadata.
Endpoint addSheet(const QString &id, const QString &name);
// PATCH /sheets/workbooks/<id>/sheets/<sheetId> with a metadata patch's body.
Endpoint patchSheet(const QString &id, const QString &sheetId, const JSONValue &patch);
// PATCH /sheets/workbooks/<id>/sheets/<sheetId> {"name"}.
Endpoint renameSheet(const QString &id, const QString &sheetId, const QString &name);
// DELETE /sheets/workbooks/<id>/sheets/<sheetId>.
Endpoint deleteSheet(const QString &id, const QString &sheetId);
// PATCH /sheets/workbooks/<id> {"name"}.
Endpoint renameWorkbook(const QString &id, const QString &name);
// POST /sheets/workbooks/<id>/sheets/<sheetId>/structure {"op", "at", "count"}; replies with the
// whole workbook afterwards.
Endpoint structure(const QString &id, const QString &sheetId, const JSONValue &operation);

// ---- Versions ----
// GET /sheets/workbooks/<id>/versions: the saved versions, newest first as the server keeps them.
Endpoint versions(const QString &id);
// POST /sheets/workbooks/<id>/versions {"label"}: saves the workbook as it is; replies with the list.
Endpoint saveVersion(const QString &id, const QString &label);
// POST /sheets/workbooks/<id>/versions/<versionId>/restore {}: replies with the whole workbook.
Endpoint restoreVersion(const QString &id, const QString &versionId);

// ---- Sharing and the public link ----
// GET /sheets/people: the staff a workbook can be shared with.
Endpoint people();
// PUT /sheets/workbooks/<id>/sharing {"shares": [{"userId", "role"}, ...]} in the order given;
// replies with the workbook's metadata.
Endpoint setSharing(const QString &id, const QList<std::pair<QString, QString>> &shares);
// PUT /sheets/workbooks/<id>/public {"enabled", "regenerate"}; replies with the workbook's metadata.
Endpoint setPublicLink(const QString &id, bool enabled, bool regenerate);

// ---- CSV of one sheet ----
// GET /sheets/workbooks/<id>/sheets/<sheetId>/csv with "timeZone" (an IANA name): the sheet's
// computed values as {"filename", "csv"}.
Endpoint exportCsv(const QString &id, const QString &sheetId, const QString &timeZone);
// The sheet's CSV path. A POST of a file's raw bytes there (never multipart), as `csvType` and
// without query items, replaces the sheet's cells; it replies with {"cells"}.
QString csvPath(const QString &id, const QString &sheetId);
inline constexpr char csvType[] = "text/csv";

// ---- Charts ----
// GET /sheets/workbooks/<id>/charts: every chart of the workbook.
Endpoint charts(const QString &id);
// POST /sheets/workbooks/<id>/charts with the create body; replies with the new chart.
Endpoint createChart(const QString &id, const JSONValue &body);
// PATCH /sheets/workbooks/<id>/charts/<chartId> with the changed members; replies with the chart.
Endpoint patchChart(const QString &id, const QString &chartId, const JSONValue &patch);
// DELETE /sheets/workbooks/<id>/charts/<chartId>.
Endpoint deleteChart(const QString &id, const QString &chartId);

} // namespace SheetsRequests

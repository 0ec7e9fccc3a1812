// SheetsRequests: the spreadsheet endpoints of an open workbook, each written once: loading the
// whole workbook, saving cell changes and pulling the changes made since a revision.
#pragma once

#include <QList>
#include <QString>

#include "service/Endpoint.h"
#include "service/JSONValue.h"

namespace SheetsRequests {

// GET /sheets/workbooks/<id>: the whole workbook with its cells.
Endpoint workbook(const QString &id);
// POST /sheets/workbooks/<id>/cells {"since": revision, "changes": the changes in order}.
Endpoint saveCells(const QString &id, qint64 since, const QList<JSONValue> &changes);
// GET /sheets/workbooks/<id>/changes with "since" as decimal text.
Endpoint changes(const QString &id, qint64 since);

} // namespace SheetsRequests

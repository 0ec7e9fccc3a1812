#include "service/SheetsRequests.h"

#include "service/APIClient.h"

namespace {

QString workbookPath(const QString &id)
{
    return QStringLiteral("/sheets/workbooks/") + APIClient::segment(id);
}

} // namespace

Endpoint SheetsRequests::workbook(const QString &id)
{
    return {Endpoint::Method::get, workbookPath(id), {}, {}};
}

Endpoint SheetsRequests::saveCells(const QString &id, qint64 since, const QList<JSONValue> &changes)
{
    const JSONValue::Object body {
        {QStringLiteral("since"), JSONValue(since)},
        {QStringLiteral("changes"), JSONValue(changes)},
    };
    return {Endpoint::Method::post, workbookPath(id) + QStringLiteral("/cells"), {}, body};
}

Endpoint SheetsRequests::changes(const QString &id, qint64 since)
{
    return {Endpoint::Method::get, workbookPath(id) + QStringLiteral("/changes"),
            {{QStringLiteral("since"), QString::number(since)}}, {}};
}

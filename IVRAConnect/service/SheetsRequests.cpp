/*
 * Builds the Endpoint values for the spreadsheet calls; nothing is sent from here. Each is filled
 * in the order method, path, query items, body, with {} where a call gives no query items or no
 * body. The path helpers build on one another, from workbook to sheet to CSV, so a change to
 * workbookPath() reaches every call that names a workbook.
 */
#include "service/SheetsRequests.h"

#include "service/APIClient.h"

namespace {

// APIClient::segment() gets the id alone and not the joined path, whose slashes must stay
// separators.
QString workbookPath(const QString &id)
{
    return QStringLiteral("/sheets/workbooks/") + APIClient::segment(id);
}

// Workbook w1 and sheet s2 give /sheets/workbooks/w1/sheets/s2.
QString sheetPath(const QString &id, const QString &sheetId)
{
    return workbookPath(id) + QStringLiteral("/sheets/") + APIClient::segment(sheetId);
}

// The one-member body shared by creating and renaming, for workbooks and sheets alike. The name is
// passed on as given, even when empty.
JSONValue named(const QString &name)
{
    return JSONValue::Object {{QStringLiteral("name"), name}};
}

} // namespace

Endpoint SheetsRequests::workbooks()
{
    return {Endpoint::Method::get, QStringLiteral("/sheets/workbooks"), {}, {}};
}

Endpoint SheetsRequests::createWorkbook(const QString &name)
{
    return {Endpoint::Method::post, QStringLiteral("/sheets/workbooks"), {}, named(name)};
}

Endpoint SheetsRequests::deleteWorkbook(const QString &id)
{
    return {Endpoint::Method::del, workbookPath(id), {}, {}};
}

Endpoint SheetsRequests::workbook(const QString &id)
{
    return {Endpoint::Method::get, workbookPath(id), {}, {}};
}

Endpoint SheetsRequests::saveCells(const QString &id, qint64 since, const QList<JSONValue> &changes)
{
    // Here the revision travels as a JSON number, while changes() sends it as query text. An empty
    // list of changes is still sent, as an empty array.
    const JSONValue::Object body {
        {QStringLiteral("since"), JSONValue(since)},
        {QStringLiteral("changes"), JSONValue(changes)},
    };
    return {Endpoint::Method::post, workbookPath(id) + QStringLiteral("/cells"), {}, body};
}

Endpoint SheetsRequests::changes(const QString &id, qint64 since)
{
    // QString::number() ignores the user's locale, so 12000 is sent as "12000" without a group
    // separator.
    return {Endpoint::Method::get, workbookPath(id) + QStringLiteral("/changes"),
            {{QStringLiteral("since"), QString::number(since)}}, {}};
}

Endpoint SheetsRequests::addSheet(const QString &id, const QString &name)
{
    return {Endpoint::Method::post, workbookPath(id) + QStringLiteral("/sheets"), {}, named(name)};
}

// The patch is passed on unchecked. renameSheet() uses the same method and path with a body that
// holds the name alone.
Endpoint SheetsRequests::patchSheet(const QString &id, const QString &sheetId, const JSONValue &patch)
{
    return {Endpoint::Method::patch, sheetPath(id, sheetId), {}, patch};
}

Endpoint SheetsRequests::renameSheet(const QString &id, const QString &sheetId, const QString &name)
{
    return {Endpoint::Method::patch, sheetPath(id, sheetId), {}, named(name)};
}

Endpoint SheetsRequests::deleteSheet(const QString &id, const QString &sheetId)
{
    return {Endpoint::Method::del, sheetPath(id, sheetId), {}, {}};
}

Endpoint SheetsRequests::renameWorkbook(const QString &id, const QString &name)
{
    return {Endpoint::Method::patch, workbookPath(id), {}, named(name)};
}

// The operation becomes the body as it is, so the caller must supply its members.
Endpoint SheetsRequests::structure(const QString &id, const QString &sheetId, const JSONValue &operation)
{
    return {Endpoint::Method::post, sheetPath(id, sheetId) + QStringLiteral("/structure"), {}, operation};
}

Endpoint SheetsRequests::versions(const QString &id)
{
    return {Endpoint::Method::get, workbookPath(id) + QStringLiteral("/versions"), {}, {}};
}

Endpoint SheetsRequests::saveVersion(const QString &id, const QString &label)
{
    // The member is "label" and not "name", so named() does not fit here.
    const JSONValue::Object body {{QStringLiteral("label"), label}};
    return {Endpoint::Method::post, workbookPath(id) + QStringLiteral("/versions"), {}, body};
}

Endpoint SheetsRequests::restoreVersion(const QString &id, const QString &versionId)
{
    // The body is spelled out as an empty object, unlike the {} that stands for no body in the
    // other calls.
    return {Endpoint::Method::post,
            workbookPath(id) + QStringLiteral("/versions/") + APIClient::segment(versionId) + QStringLiteral("/restore"),
            {}, JSONValue::Object()};
}

Endpoint SheetsRequests::people()
{
    return {Endpoint::Method::get, QStringLiteral("/sheets/people"), {}, {}};
}

Endpoint SheetsRequests::setSharing(const QString &id, const QList<std::pair<QString, QString>> &shares)
{
    // The list is built pair by pair, in order, without merging a user who appears twice. No
    // shares at all still send an empty "shares" array and not a missing member.
    JSONValue::Array list;
    for (const auto &[userId, role] : shares)
        list.append(JSONValue::Object {{QStringLiteral("userId"), userId}, {QStringLiteral("role"), role}});
    const JSONValue::Object body {{QStringLiteral("shares"), JSONValue(list)}};
    return {Endpoint::Method::put, workbookPath(id) + QStringLiteral("/sharing"), {}, body};
}

Endpoint SheetsRequests::setPublicLink(const QString &id, bool enabled, bool regenerate)
{
    // Both flags are sent each time, and their combination is not checked here.
    const JSONValue::Object body {{QStringLiteral("enabled"), enabled}, {QStringLiteral("regenerate"), regenerate}};
    return {Endpoint::Method::put, workbookPath(id) + QStringLiteral("/public"), {}, body};
}

// ---- CSV of one sheet ----
Endpoint SheetsRequests::exportCsv(const QString &id, const QString &sheetId, const QString &timeZone)
{
    return {Endpoint::Method::get, csvPath(id, sheetId), {{QStringLiteral("timeZone"), timeZone}}, {}};
}

// Public because an upload posts raw bytes to this path without an Endpoint from here; exportCsv()
// uses it too, so both directions keep the same address.
QString SheetsRequests::csvPath(const QString &id, const QString &sheetId)
{
    return sheetPath(id, sheetId) + QStringLiteral("/csv");
}

// ---- Charts ----
namespace {

// The collection's path; the calls for a single chart append its id.
QString chartsPath(const QString &id)
{
    return workbookPath(id) + QStringLiteral("/charts");
}

} // namespace

Endpoint SheetsRequests::charts(const QString &id)
{
    return {Endpoint::Method::get, chartsPath(id), {}, {}};
}

Endpoint SheetsRequests::createChart(const QString &id, const JSONValue &body)
{
    return {Endpoint::Method::post, chartsPath(id), {}, body};
}

Endpoint SheetsRequests::patchChart(const QString &id, const QString &chartId, const JSONValue &patch)
{
    // A chart is addressed below its workbook, so both ids are needed: chart c3 of workbook w1 is
    // /sheets/workbooks/w1/charts/c3.
    return {Endpoint::Method::patch, chartsPath(id) + u'/' + APIClient::segment(chartId), {}, patch};
}

Endpoint SheetsRequests::deleteChart(const QString &id, const QString &chartId)
{
    return {Endpoint::Method::del, chartsPath(id) + u'/' + APIClient::segment(chartId), {}, {}};
}

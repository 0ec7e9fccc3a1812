// A stand-in for the server's sheet routes that keeps the sheet list, and an engine host that
// answers chosen operations its own way, for the tests of sheet operations, undo, merges and
// import.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <functional>

#include "WorkbookRig.h"
#include "service/Logic.h"

namespace SheetTests {

// The bundled engine, except that an operation given an answer through "test.answer" gets it
// ("throw" throws; null drops the answer), and "xlsx.read" of a file that begins with "{" reads
// it as {"sheets": [{"name", "rows"}]}, where a sheet may give "fill": [rows, cols, value]
// instead of its rows.
inline Logic &scriptedEngine()
{
    static Logic logic(Logic::shared().script() + QStringLiteral(R"(
(function () {
    var realCall = IVRALogic.call;
    var realBinary = IVRALogic.binary;
    var replies = {};
    IVRALogic.call = function (name, args) {
        if (name === "test.answer") {
            var set = JSON.parse(args);
            if (set[1] === null) delete replies[set[0]]; else replies[set[0]] = set[1];
            return "null";
        }
        if (Object.prototype.hasOwnProperty.call(replies, name)) {
            if (replies[name] === "throw") throw new Error("scripted failure");
            return replies[name];
        }
        return realCall(name, args);
    };
    IVRALogic.binary = function (name, bytes) {
        if (name !== "xlsx.read" || bytes[0] !== 123) return realBinary(name, bytes);
        var text = "";
        for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
        var sheets = JSON.parse(text).sheets.map(function (sheet) {
            if (!sheet.fill) return sheet;
            var rows = [];
            for (var r = 0; r < sheet.fill[0]; r++) {
                var row = [];
                for (var c = 0; c < sheet.fill[1]; c++) row.push(sheet.fill[2]);
                rows.push(row);
            }
            return { name: sheet.name, rows: rows };
        });
        var pieces = [], index = {}, layout = [sheets.length], kinds = [], numbers = [], texts = [];
        var textIndex = function (t) {
            if (!Object.prototype.hasOwnProperty.call(index, t)) { index[t] = pieces.length; pieces.push(t); }
            return index[t];
        };
        sheets.forEach(function (sheet) {
            layout.push(textIndex(sheet.name), sheet.rows.length);
            sheet.rows.forEach(function (row) {
                layout.push(row.length);
                row.forEach(function (v) {
                    if (typeof v === "string") { kinds.push(2); texts.push(textIndex(v)); }
                    else if (typeof v === "number") { kinds.push(1); numbers.push(v); }
                    else if (v === true) kinds.push(4);
                    else if (v === false) kinds.push(3);
                    else kinds.push(0);
                });
            });
        });
        var ends = [], end = 0;
        pieces.forEach(function (p) { ends.push(end += p.length); });
        return [new Int32Array(layout), new Uint8Array(kinds), new Float64Array(numbers), new Int32Array(texts),
                new Int32Array(ends), pieces.join("")];
    };
})();)"));
    return logic;
}

// Gives the scripted engine's answer for `operation`; an empty text drops it.
inline void answerEngine(const QString &operation, const QString &reply)
{
    scriptedEngine().raw(QStringLiteral("test.answer"), {operation, reply.isEmpty() ? JSONValue() : JSONValue(reply)});
}

// The server's side of one workbook: saves accepted, pulls answered with its sheet list, sheets
// added, renamed and deleted, the workbook renamed, and a structure change answered with
// `structureAnswer`. A request for which `refuse` is true is answered 400 "Refused."; with
// `offlineSaves` the saves do not reach it.
struct SheetsServer {
    WorkbookMeta meta = workbook().workbook;
    WorkbookDTO structureAnswer = workbook();
    std::function<bool(const HTTPRequest &)> refuse = [](const HTTPRequest &) { return false; };
    bool offlineSaves = false;
    int added = 0;

    static QJsonObject bodyOf(const HTTPRequest &request) { return JSON::parse(*request.body).toObject(); }

    HTTPReply answer(const HTTPRequest &request)
    {
        if (offlineSaves && isSave(request))
            throw TransportError("offline");
        if (refuse(request))
            return failure(400, QStringLiteral("Refused."));
        const QString path = request.url.path();
        if (isSave(request) || isPull(request)) {
            SheetSyncDTO sync = syncDTO(isSave(request) ? since(request) + 1 : meta.revision);
            sync.sheets = meta.sheets;
            sync.name = meta.name;
            return syncReply(sync);
        }
        if (path.endsWith(QStringLiteral("/structure")))
            return workbookReply(structureAnswer);
        if (request.method == "POST" && path.endsWith(QStringLiteral("/sheets"))) {
            meta.sheets.append(sheetMeta(QStringLiteral("n%1").arg(++added), bodyOf(request).value("name").toString()));
            return FakeTransport::data(jsonText(meta));
        }
        if (request.method == "PATCH" && path.contains(QStringLiteral("/w1/sheets/"))) {
            const QString id = path.section(u'/', -1);
            const QJsonObject body = bodyOf(request);
            for (SheetMeta &sheet : meta.sheets) {
                if (sheet.id == id && body.contains("name"))
                    sheet.name = body.value("name").toString();
            }
            return FakeTransport::data(jsonText(meta));
        }
        if (request.method == "DELETE") {
            const QString id = path.section(u'/', -1);
            meta.sheets.removeIf([&id](const SheetMeta &sheet) { return sheet.id == id; });
            return FakeTransport::data(jsonText(meta));
        }
        if (request.method == "PATCH") {
            meta.name = bodyOf(request).value("name").toString();
            return FakeTransport::data(jsonText(meta));
        }
        WorkbookDTO whole;
        whole.workbook = meta;
        return workbookReply(whole);
    }

    void serve(WorkbookRig &rig)
    {
        rig.transport->handler = [this](const HTTPRequest &request) { return answer(request); };
    }
};

} // namespace SheetTests

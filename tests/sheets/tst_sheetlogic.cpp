/*
 * Checks the bridge between typed C++ calls and the JavaScript engine, using small scripts in
 * place of the engine. In the main path a row names an invoker; engineOperation() gives the
 * engine's name for it, answer() stores a reply under that name, the invoker calls SheetLogic and
 * turns the result into JSON, and calls() tells what arrived. The fallback rows use the same
 * invokers with no reply stored, so the script throws. Reading a file goes another way: the read
 * has a host of its own, so its tests write the reply into the script.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "CapturedOutput.h"
#include "service/APIError.h"
#include "service/Logic.h"
#include "sheets/SheetLogic.h"
#include "sheets/SheetPatch.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

using SheetTests::capturedOutput;

// A stand-in engine: answers each operation with the reply text set for it through
// "test.answer" (any other value than a text is answered as it is), throws for an operation
// without one, and lists the calls it received through "test.calls". On bytes (the arguments'
// JSON text, ASCII here) it answers a reply {"values": [...], "texts": {...}} as the two parts
// of the chart data, a Float64Array (NaN for null) and the texts' JSON, and any other as it is.
const QString scriptedEngineSource = QStringLiteral(R"(
var IVRALogic = (function () {
    var replies = {};
    var calls = [];
    function reply(name, args) {
        calls.push([name, args]);
        if (!Object.prototype.hasOwnProperty.call(replies, name)) throw new Error("no reply for " + name);
        return replies[name];
    }
    return { call: function (name, args) {
        if (name === "test.answer") { var set = JSON.parse(args); replies[set[0]] = set[1]; return "null"; }
        if (name === "test.calls") { var list = JSON.stringify(calls); calls = []; return list; }
        return reply(name, JSON.parse(args));
    }, binary: function (name, bytes) {
        var parts = JSON.parse(reply(name, JSON.parse(String.fromCharCode.apply(null, bytes))));
        if (!parts || !Array.isArray(parts.values)) return parts;
        return [new Float64Array(parts.values.map(function (v) { return v === null ? NaN : v; })), JSON.stringify(parts.texts)];
    } };
})();)");

QJsonValue json(const QByteArray &text)
{
    return JSON::parse(text);
}

SheetFormat boldTwelve()
{
    SheetFormat format;
    format.bold = true;
    format.size = 12;
    return format;
}

// Budget fills the optional parts and Lists leaves them at their defaults, so one call shows how
// both are written.
QList<SheetMeta> sheets()
{
    SheetMeta budget;
    budget.id = "s1";
    budget.name = "Budget";
    budget.colWidths = SheetMap<qint64> {{"1", 120}};
    budget.merges = {{0, 0, 0, 1}};
    budget.frozenRows = 1;
    // Has to stay out of what is sent: setSheets sends id and name, and xlsx adds merges, widths
    // and frozen counts.
    budget.hiddenRows = {4};
    SheetMeta lists;
    lists.id = "s2";
    lists.name = "Lists";
    return {budget, lists};
}

// One list rule over A1:A10 that takes its choices from A1:A3. The members left empty here are
// left out of the JSON, while reject is written even when false.
QList<SheetValidation> validations()
{
    return {{{0, 0, 9, 0}, {"listRange", {}, QStringLiteral("A1:A3"), {}, {}, {}}, false, {}}};
}

QList<SheetConditionalFormat> rules()
{
    SheetConditionalRule bar;
    bar.kind = "bar";
    bar.color = "#ff0000";
    return {{{0, 0, 9, 0}, bar}};
}

// The criteria are keyed by column, written as a text because it becomes a JSON member name. Here
// column 2 hides the value “x” in the range A1:C10.
SheetFilter filter()
{
    return {{0, 0, 9, 2}, SheetMap<SheetCriterion> {{"2", SheetCriterion {QStringList {"x"}, {}}}}};
}

SheetChart chart()
{
    SheetChart chart;
    // Not among the members the engine is sent; the chart data row expects range, seriesIn,
    // seriesNames and categoryLabels.
    chart.id = "c1";
    chart.range = "A1:B4";
    chart.seriesIn = "columns";
    chart.seriesNames = true;
    return chart;
}

// One array per cell: row, column, text, kind, rule or null, then the list and invalid flags. A
// QHash has no fixed order, so the keys are sorted by row and then column; without that the
// comparison could fail from run to run.
QJsonValue viewsJSON(const QHash<SheetPos, SheetCellView> &views)
{
    QList<SheetPos> keys = views.keys();
    std::sort(keys.begin(), keys.end(), [](SheetPos a, SheetPos b) { return std::pair(a.r, a.c) < std::pair(b.r, b.c); });
    QJsonArray list;
    for (const SheetPos &pos : keys) {
        const SheetCellView &view = views[pos];
        list.append(QJsonArray {pos.r, pos.c, view.text, view.kind, view.rule ? JSON::write(*view.rule) : QJsonValue(),
                                view.list, view.invalid});
    }
    return list;
}

// Null stands for no value. A result that can itself be JSON null needs another form, as in the
// literal invoker.
template <typename T>
QJsonValue optionalJSON(const std::optional<T> &value)
{
    return value ? JSON::write(*value) : QJsonValue();
}

// Each operation called with fixed arguments, its result in a JSON form to compare.
using Invoke = std::function<QJsonValue(SheetLogic &)>;

// The keys name a call with its arguments and not an engine operation: chartGuess and
// chartGuessAtTheEdge call the same method with different selections. A method that returns
// nothing gives null, so its rows rest on the calls sent. The map is built once and shared by the
// rows.
const QMap<QString, Invoke> &invokers()
{
    static const QMap<QString, Invoke> all {
        {"extent", [](SheetLogic &l) {
             const SheetLogic::Extent extent = l.extent("s1");
             return QJsonValue(QJsonObject {{"rows", extent.rows}, {"cols", extent.cols}});
         }},
        {"read", [](SheetLogic &l) {
             QJsonArray list;
             for (const SheetLogic::ReadValue &value : l.read("s1", {{0, 0}, {1, 2}}))
                 list.append(QJsonArray {value.value.toJson(), value.text});
             return QJsonValue(list);
         }},
        {"view", [](SheetLogic &l) { return viewsJSON(l.view("s1", {0, 31}, {32, 63}, rules(), validations())); }},
        {"setCells", [](SheetLogic &l) {
             // The first cell has a note, which the expected call leaves out; the second has
             // neither format nor note.
             l.setCells({{"s1", 0, 0, "1", boldTwelve(), QStringLiteral("note")}, {"s1", 0, 1, "", {}, {}}});
             return QJsonValue();
         }},
        {"setNoCells", [](SheetLogic &l) {
             l.setCells({});
             return QJsonValue();
         }},
        {"setSheets", [](SheetLogic &l) {
             l.setSheets(sheets());
             return QJsonValue();
         }},
        {"lists", [](SheetLogic &l) { return JSON::write(l.lists("s1", validations())); }},
        {"filterHidden", [](SheetLogic &l) { return JSON::write(l.filterHidden("s1", filter())); }},
        {"filterValues", [](SheetLogic &l) { return JSON::write(l.filterValues("s1", filter(), 2)); }},
        {"sortOrder", [](SheetLogic &l) { return JSON::write(l.sortOrder("s1", {3, 4, 5}, {{1, true}, {0, false}})); }},
        {"totals", [](SheetLogic &l) { return optionalJSON(l.totals("s1", {0, 0, 4, 2}, {7, 3})); }},
        {"find", [](SheetLogic &l) {
             QJsonArray list;
             for (const CellKey &key : l.find({"s1", "s2"}, "x", true, false, true))
                 list.append(QJsonArray {key.sheet, key.row, key.col});
             return QJsonValue(list);
         }},
        {"replaced", [](SheetLogic &l) { return optionalJSON(l.replaced("=A1", "A", "B", false, false, true)); }},
        {"chartData", [](SheetLogic &l) { return JSON::write(l.chartData("s1", chart())); }},
        {"chartGuess", [](SheetLogic &l) { return l.chartGuess("s1", {1, 1, 4, 3}).toJson(); }},
        {"chartGuessAtTheEdge", [](SheetLogic &l) { return l.chartGuess("s1", {0, 190, 0, 198}).toJson(); }},
        {"xlsx", [](SheetLogic &l) {
             // Turned back into base64 so that the bytes can be compared as a JSON text; null
             // means no file.
             const std::optional<QByteArray> file = l.xlsx(sheets());
             return file ? QJsonValue(QString::fromLatin1(file->toBase64())) : QJsonValue();
         }},
        {"normalize", [](SheetLogic &l) {
             QJsonArray list;
             for (const std::optional<SheetFormat> &format : l.normalize({boldTwelve(), std::nullopt}))
                 list.append(optionalJSON(format));
             return QJsonValue(list);
         }},
        {"shiftFormulas", [](SheetLogic &l) { return JSON::write(l.shiftFormulas({{"=A1", 1, 2}, {"=B2", -1, 0}})); }},
        {"shiftNoFormulas", [](SheetLogic &l) { return JSON::write(l.shiftFormulas({})); }},
        {"shiftStructure", [](SheetLogic &l) {
             // The shift is made from the operation: deleting one row at 0 becomes axis row, at 0,
             // count -1.
             return JSON::write(l.shiftStructure({{"=A1", true}, {"=Lists!A1", false}},
                                                 StructureOp {"deleteRows", 0, 1}.shift("Budget")));
         }},
        {"shiftNoStructure", [](SheetLogic &l) {
             return JSON::write(l.shiftStructure({}, StructureOp {"insertCols", 0, 1}.shift("Budget")));
         }},
        {"displayType", [](SheetLogic &l) { return optionalJSON(l.displayType("1/2/2024", boldTwelve())); }},
        {"parseDelimited", [](SheetLogic &l) { return JSON::write(l.parseDelimited("a\tb\n", "\t")); }},
        {"stringifyDelimited", [](SheetLogic &l) { return QJsonValue(l.stringifyDelimited({{"a", "b"}, {"c"}}, "\t")); }},
        {"functions", [](SheetLogic &l) {
             QJsonArray list;
             for (const SheetLogic::Function &function : l.functions())
                 list.append(QJsonArray {function.name, function.sig, function.desc});
             return QJsonValue(list);
         }},
        {"literal", [](SheetLogic &l) {
             // Wrapped in an object because the literal may be JSON null: {"literal": null} is a
             // null that was read, plain null is no literal.
             const std::optional<JSONValue> literal = l.literal("042");
             return literal ? QJsonValue(QJsonObject {{"literal", literal->toJson()}}) : QJsonValue();
         }},
        {"validationPasses", [](SheetLogic &l) {
             return optionalJSON(l.validationPasses({"list", QStringList {"a"}, {}, {}, {}, {}}, "a", {"a"}));
         }},
        {"fillSeries", [](SheetLogic &l) { return JSON::write(l.fillSeries({"1", "2"}, 3, {true, true, {false, true}})); }},
        {"applyMerges", [](SheetLogic &l) {
             // One merge exists and one is added. The result can carry a problem, the merges or
             // neither, so both members are written.
             const SheetLogic::MergeResult result = l.applyMerges({{0, 0, 0, 1}}, {{2, 2, 3, 3}}, 1, 0);
             return QJsonValue(QJsonObject {{"problem", optionalJSON(result.problem)}, {"merges", optionalJSON(result.merges)}});
         }},
        {"mergeProblem", [](SheetLogic &l) { return optionalJSON(l.mergeProblem({{0, 0, 0, 1}}, 1, 0)); }},
        {"chartTicks", [](SheetLogic &l) { return JSON::write(l.chartTicks(0, 9.5, 5)); }},
    };
    return all;
}

// The engine operation each invoker calls last (the one whose reply a row sets).
QString engineOperation(const QString &invoker)
{
    // A new invoker needs an entry here too. value() gives an empty name for an unknown key; the
    // reply would then be stored where no call looks for it, and the script would throw.
    static const QMap<QString, QString> names {
        {"extent", "book.extent"}, {"read", "book.read"}, {"view", "book.view"}, {"setCells", "book.set"},
        {"setNoCells", "book.set"}, {"setSheets", "book.setSheets"}, {"lists", "book.lists"},
        {"filterHidden", "book.filterHidden"}, {"filterValues", "book.filterValues"}, {"sortOrder", "book.sortOrder"},
        {"totals", "book.totals"}, {"find", "book.find"}, {"replaced", "book.replaced"}, {"chartData", "book.chartData"},
        {"chartGuess", "book.chartGuess"}, {"chartGuessAtTheEdge", "book.chartGuess"}, {"xlsx", "book.xlsx"},
        {"normalize", "sheetNormalizeFormats"}, {"shiftFormulas", "sheetShiftFormulaMany"},
        {"shiftNoFormulas", "sheetShiftFormulaMany"}, {"shiftStructure", "sheetShiftStructureMany"},
        {"shiftNoStructure", "sheetShiftStructureMany"}, {"displayType", "sheetDisplayFormat"},
        {"parseDelimited", "sheetParseDelimited"}, {"stringifyDelimited", "sheetStringifyDelimited"},
        {"functions", "sheetFunctions"}, {"literal", "sheetLiteral"}, {"validationPasses", "sheetValidationPassesValue"},
        {"fillSeries", "sheetFillSeries"}, {"applyMerges", "sheetApplyMerges"}, {"mergeProblem", "sheetMergeProblem"},
        {"chartTicks", "sheetChartTicks"},
    };
    return names.value(invoker);
}

// What chartGuess returns for the selection {1, 1, 4, 3} when the engine proposes nothing: the
// selection as a range text, and an anchor in its first row, two columns past its last one (3 + 2
// = 5).
const QByteArray guessDefaults =
    R"({"sheetId": "s1", "range": "B2:D5", "type": "column", "seriesNames": true, "categoryLabels": true,
        "anchor": {"row": 1, "col": 5}, "offsetX": 0, "offsetY": 0})";
// The reason reported for a file when the engine gives no usable one of its own.
const QByteArray unreadable = R"({"error": "This file could not be read as an .xlsx spreadsheet"})";

// Each operation with a reply: the calls the engine received (empty: not checked) and the result
// in its JSON form. Replies of another shape give the fallback.
void operationRows()
{
    QTest::addColumn<QString>("invoker");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("sent");    // the calls the engine received; empty: not checked
    QTest::addColumn<QByteArray>("result");  // the result in its JSON form

    QTest::newRow("extent") << "extent" << QByteArray(R"({"rows": 12, "cols": 3, "more": 1})")
                            << QByteArray(R"([["book.extent", ["s1"]]])") << QByteArray(R"({"rows": 12, "cols": 3})");
    // A missing member, a text, a fraction, a list and broken JSON all count as another shape. One
    // bad member gives up the whole extent, so rows 12 is not kept with cols 0.
    for (const char *shape : {R"({"rows": 12})", R"({"rows": "12", "cols": 3})", R"({"rows": 1.5, "cols": 3})", "[12, 3]", "{"})
        QTest::addRow("extent of %s", shape) << "extent" << QByteArray(shape) << QByteArray() << QByteArray(R"({"rows": 0, "cols": 0})");

    // A malformed entry keeps its place as null with an empty text, so the entries after it stay
    // matched to their cells. The exact length matters: [true, "TRUE", 3] has one member too many.
    // The reply is not cut to the two cells asked for.
    QTest::newRow("read") << "read" << QByteArray(R"([[5, "5"], [1], null, [true, "TRUE", 3]])")
                          << QByteArray(R"([["book.read", ["s1", [[0, 0], [1, 2]]]]])")
                          << QByteArray(R"([[5, "5"], [null, ""], [null, ""], [null, ""]])");
    QTest::newRow("read of an object") << "read" << QByteArray(R"({"0": [5, "5"]})") << QByteArray() << QByteArray("[]");

    QTest::newRow("view")
        << "view"
        << QByteArray(R"([[0, 32, "1", "n", null, 0], [1, 33, "x", "s", {}, 3],
            [2, 34, "#DIV/0!", "e", {"bold": "yes", "italic": true, "fill": "#eeeeee", "bar": {"pct": 0.5, "color": "#ff0000"}}, 4],
            [3, 35, "seven", "n", null, 0, 1], [4, "36", "row text", "n", null, 0], [5, 40, "a", "s", {"bar": {"pct": 0.5}, "color": 3}, 2],
            [0, 32, "later", "s", [1], 1]])")
        << QByteArray(R"([["book.view", ["s1", 0, 31, 32, 63,
            [{"range": {"r1": 0, "c1": 0, "r2": 9, "c2": 0}, "rule": {"kind": "bar", "color": "#ff0000"}}],
            [{"range": {"r1": 0, "c1": 0, "r2": 9, "c2": 0}, "rule": {"kind": "listRange", "source": "A1:A3"}, "reject": false}]]]])")
        << QByteArray(R"([[0, 32, "later", "s", null, true, false], [1, 33, "x", "s", {}, true, true],
            [2, 34, "#DIV/0!", "e", {"italic": true, "fill": "#eeeeee", "bar": {"pct": 0.5, "color": "#ff0000"}}, false, false],
            [5, 40, "a", "s", {}, false, true]])");
    // An entry that is no array empties the whole view, whereas an array of the wrong form, as in
    // the row before, is dropped alone. In that row the sixth member holds two flags, 1 for list
    // and 2 for invalid, so 3 sets both and 4 neither. The later entry for (0, 32) replaces the
    // first, and rule members of a wrong type are left out one by one.
    QTest::newRow("view with one element not an array")
        << "view" << QByteArray(R"([[0, 0, "a", "s", null, 0], 5])") << QByteArray() << QByteArray("[]");
    QTest::newRow("view of an object") << "view" << QByteArray(R"({"cells": []})") << QByteArray() << QByteArray("[]");

    QTest::newRow("set cells") << "setCells" << QByteArray("null")
                               << QByteArray(R"([["book.set", [[{"sheetId": "s1", "row": 0, "col": 0, "input": "1", "format": {"bold": true, "size": 12}},
                                               {"sheetId": "s1", "row": 0, "col": 1, "input": "", "format": null}]]]])")
                               << QByteArray("null");
    // The text [] is a check, unlike an empty byte array: it says that no call was made.
    QTest::newRow("set no cells") << "setNoCells" << QByteArray("null") << QByteArray("[]") << QByteArray("null");
    QTest::newRow("set sheets") << "setSheets" << QByteArray("null")
                                << QByteArray(R"([["book.setSheets", [[{"id": "s1", "name": "Budget"}, {"id": "s2", "name": "Lists"}]]]])")
                                << QByteArray("null");

    QTest::newRow("lists") << "lists" << QByteArray(R"([["a", "b"], []])")
                           << QByteArray(R"([["book.lists", ["s1", [{"range": {"r1": 0, "c1": 0, "r2": 9, "c2": 0},
                                           "rule": {"kind": "listRange", "source": "A1:A3"}, "reject": false}]]]])")
                           << QByteArray(R"([["a", "b"], []])");
    // One number spoils the whole list of lists; the choices before it are not kept.
    QTest::newRow("lists with a number") << "lists" << QByteArray(R"([["a", 1]])") << QByteArray() << QByteArray("[]");
    QTest::newRow("filter hidden") << "filterHidden" << QByteArray("[2, 5]")
                                   << QByteArray(R"([["book.filterHidden", ["s1", {"range": {"r1": 0, "c1": 0, "r2": 9, "c2": 2},
                                                   "criteria": {"2": {"hidden": ["x"]}}}]]])")
                                   << QByteArray("[2, 5]");
    QTest::newRow("filter hidden as texts") << "filterHidden" << QByteArray(R"(["2"])") << QByteArray() << QByteArray("[]");
    QTest::newRow("filter values") << "filterValues" << QByteArray(R"(["", "x"])")
                                   << QByteArray(R"([["book.filterValues", ["s1", {"range": {"r1": 0, "c1": 0, "r2": 9, "c2": 2},
                                                   "criteria": {"2": {"hidden": ["x"]}}}, 2]]])")
                                   << QByteArray(R"(["", "x"])");
    QTest::newRow("filter values with a number") << "filterValues" << QByteArray("[1]") << QByteArray() << QByteArray("[]");
    // The reply is cut to the three rows asked for before it is judged, so the extra 9 does no
    // harm.
    QTest::newRow("sort order") << "sortOrder" << QByteArray("[5, 3, 4, 9]")
                                << QByteArray(R"([["book.sortOrder", ["s1", [3, 4, 5], [{"col": 1, "desc": true}, {"col": 0, "desc": false}]]]])")
                                << QByteArray("[5, 3, 4]");
    // The fallback is the order that was passed in, so moving rows by it changes nothing.
    QTest::newRow("sort order too short") << "sortOrder" << QByteArray("[5, 3]") << QByteArray() << QByteArray("[3, 4, 5]");
    // Moving rows by an order that repeats or invents a row would lose a row's content.
    for (const char *order : {"[3, 3, 4]", "[5, 3, 9]"})
        QTest::addRow("sort order %s", order) << "sortOrder" << QByteArray(order) << QByteArray() << QByteArray("[3, 4, 5]");
    QTest::newRow("sort order as texts") << "sortOrder" << QByteArray(R"(["5", "3", "4"])") << QByteArray() << QByteArray("[3, 4, 5]");
    // The rows are passed as {7, 3} and arrive sorted as [3, 7], which gives the comparison a
    // fixed order.
    QTest::newRow("totals") << "totals" << QByteArray(R"("Sum: 6")")
                            << QByteArray(R"([["book.totals", ["s1", 0, 0, 4, 2, [3, 7]]]])") << QByteArray(R"("Sum: 6")");
    QTest::newRow("totals as a number") << "totals" << QByteArray("6") << QByteArray() << QByteArray("null");
    // Hits are judged one at a time: the text for a row, the pair, the bare 7 and the four members
    // go, and the two correct hits stay in order.
    QTest::newRow("find") << "find" << QByteArray(R"([["s1", 0, 1], ["s2", "3", 1], ["s2", 2], 7, ["s2", 4, 0, 1], ["s2", 4, 0]])")
                          << QByteArray(R"([["book.find", [["s1", "s2"], "x", true, false, true]]])")
                          << QByteArray(R"([["s1", 0, 1], ["s2", 4, 0]])");
    QTest::newRow("find of an object") << "find" << QByteArray(R"({"hits": []})") << QByteArray() << QByteArray("[]");
    QTest::newRow("replaced") << "replaced" << QByteArray(R"("=B1")")
                              << QByteArray(R"([["book.replaced", ["=A1", "A", "B", false, false, true]]])") << QByteArray(R"("=B1")");
    QTest::newRow("replaced by null") << "replaced" << QByteArray("null") << QByteArray() << QByteArray("null");

    // The chart data comes on bytes: the values as doubles, the texts as JSON.
    QTest::newRow("chart data")
        << "chartData" << QByteArray(R"({"values": [1, null, 2.5, -4], "texts": {"categories": ["a", "b"], "names": ["S", "T"]}})")
        << QByteArray(R"([["book.chartData", ["s1", {"range": "A1:B4", "seriesIn": "columns",
                        "seriesNames": true, "categoryLabels": false}]]])")
        << QByteArray(R"({"categories": ["a", "b"], "series": [{"name": "S", "values": [1, null]}, {"name": "T", "values": [2.5, -4]}]})");
    // The values lie flat, one series after another. In the row before, two names and two
    // categories split [1, null, 2.5, -4] into [1, null] and [2.5, -4]; null travels as NaN and
    // comes back as null. Here 1 × 2 values are needed and one is given, so the chart data is
    // empty.
    QTest::newRow("chart data with values missing")
        << "chartData" << QByteArray(R"({"values": [1], "texts": {"categories": ["a", "b"], "names": ["S"]}})") << QByteArray()
        << QByteArray(R"({"categories": [], "series": []})");
    QTest::newRow("chart data with a number for a name")
        << "chartData" << QByteArray(R"({"values": [1], "texts": {"categories": ["a"], "names": [1]}})") << QByteArray()
        << QByteArray(R"({"categories": [], "series": []})");
    // The scripted engine hands on a list without values as it is, so this reaches the bridge as
    // one text instead of two parts.
    QTest::newRow("chart data of another shape") << "chartData" << QByteArray(R"(["none"])") << QByteArray()
                                                  << QByteArray(R"({"categories": [], "series": []})");
    // The proposed sel replaces the selection: rows 0 to 9 and columns 0 to 2 become A1:C10, and
    // the anchor moves to column 2 + 2 = 4. categoryLabels is not in the reply and keeps its
    // default.
    QTest::newRow("chart guess") << "chartGuess"
                                 << QByteArray(R"({"sel": {"r1": 0, "c1": 0, "r2": 9, "c2": 2}, "type": "line", "seriesNames": false, "other": 1})")
                                 << QByteArray(R"([["book.chartGuess", ["s1", {"r1": 1, "c1": 1, "r2": 4, "c2": 3}]]])")
                                 << QByteArray(R"({"sheetId": "s1", "range": "A1:C10", "type": "line", "seriesNames": false,
                                                 "categoryLabels": true, "anchor": {"row": 0, "col": 4}, "offsetX": 0, "offsetY": 0})");
    // A range text in the reply is used for the range alone; sel is no object here, so the anchor
    // stays where the selection passed in puts it.
    QTest::newRow("chart guess with its own range") << "chartGuess" << QByteArray(R"({"range": "B2:C3", "sel": "A1"})") << QByteArray()
                                                    << QByteArray(guessDefaults).replace("B2:D5", "B2:C3");
    QTest::newRow("chart guess of {}") << "chartGuess" << QByteArray("{}") << QByteArray() << guessDefaults;
    // A proposed range that is not a range of the grid, and null members, leave the defaults.
    QTest::newRow("chart guess off the grid")
        << "chartGuess" << QByteArray(R"({"sel": {"r1": 0, "c1": -1, "r2": 3, "c2": 2}, "range": null, "type": null})")
        << QByteArray() << guessDefaults;
    // Column 199 is the last of the grid, so 200 drops the whole proposal; it is not pulled back
    // to the edge.
    QTest::newRow("chart guess past the last column") << "chartGuess" << QByteArray(R"({"sel": {"r1": 0, "c1": 0, "r2": 3, "c2": 200}})")
                                                      << QByteArray() << guessDefaults;
    // Corners in the wrong order are refused, not swapped.
    QTest::newRow("chart guess with swapped corners") << "chartGuess" << QByteArray(R"({"sel": {"r1": 5, "c1": 0, "r2": 1, "c2": 2}})")
                                                      << QByteArray() << guessDefaults;
    QTest::newRow("chart guess of an array") << "chartGuess" << QByteArray("[1]") << QByteArray() << guessDefaults;
    // 198 + 2 would be column 200, so the anchor stops at 199.
    QTest::newRow("chart guess at the last columns") << "chartGuessAtTheEdge" << QByteArray("{}") << QByteArray()
                                                     << QByteArray(R"({"sheetId": "s1", "range": "GI1:GQ1", "type": "column",
                                                         "seriesNames": true, "categoryLabels": true, "anchor": {"row": 0, "col": 199},
                                                         "offsetX": 0, "offsetY": 0})");
    // Lists has nothing set, yet its empty merges and widths and its zero counts are sent.
    QTest::newRow("xlsx") << "xlsx" << QByteArray(R"("UEsDBA==")")
                          << QByteArray(R"([["book.xlsx", [[{"id": "s1", "name": "Budget", "merges": [{"r1": 0, "c1": 0, "r2": 0, "c2": 1}],
                                          "colWidths": {"1": 120}, "frozenRows": 1, "frozenCols": 0},
                                          {"id": "s2", "name": "Lists", "merges": [], "colWidths": {}, "frozenRows": 0, "frozenCols": 0}]]]])")
                          << QByteArray(R"("UEsDBA==")");
    // QByteArray's default decoding skips characters outside base64 and would give bytes for this
    // text; the result has to be no file.
    QTest::newRow("xlsx not base64") << "xlsx" << QByteArray(R"("not base64!")") << QByteArray() << QByteArray("null");
    QTest::newRow("xlsx as a number") << "xlsx" << QByteArray("5") << QByteArray() << QByteArray("null");


    // Formats are matched to the input by position, so a third one in the reply is cut off.
    QTest::newRow("normalize") << "normalize" << QByteArray(R"([{"bold": true}, null, {"italic": true}])")
                               << QByteArray(R"([["sheetNormalizeFormats", [[{"bold": true, "size": 12}, null]]]])")
                               << QByteArray(R"([{"bold": true}, null])");
    // With too few formats the input comes back as a whole; the one that did arrive is not used.
    QTest::newRow("normalize too short") << "normalize" << QByteArray(R"([{"bold": true}])") << QByteArray()
                                         << QByteArray(R"([{"bold": true, "size": 12}, null])");
    // The bad size does not just lose its member as in a view's rule: the whole reply is dropped.
    QTest::newRow("normalize with a bad format") << "normalize" << QByteArray(R"([{"size": "12"}, null])") << QByteArray()
                                                 << QByteArray(R"([{"bold": true, "size": 12}, null])");
    // “=Z9” answers no formula that was sent and is cut off.
    QTest::newRow("shift formulas") << "shiftFormulas" << QByteArray(R"(["=C2", "=B1", "=Z9"])")
                                    << QByteArray(R"([["sheetShiftFormulaMany", [[["=A1", 1, 2], ["=B2", -1, 0]]]]])")
                                    << QByteArray(R"(["=C2", "=B1"])");
    // Unshifted formulas come back rather than a shorter list, which a caller pairing by position
    // could not use.
    QTest::newRow("shift formulas too short") << "shiftFormulas" << QByteArray(R"(["=C2"])") << QByteArray()
                                              << QByteArray(R"(["=A1", "=B2"])");
    // With nothing to shift the engine is not called, and the reply set here is not used.
    QTest::newRow("shift no formulas") << "shiftNoFormulas" << QByteArray(R"(["=C2"])") << QByteArray("[]") << QByteArray("[]");
    QTest::newRow("shift structure") << "shiftStructure" << QByteArray(R"(["=#REF!", "=Lists!A1"])")
                                     << QByteArray(R"([["sheetShiftStructureMany", [[["=A1", true], ["=Lists!A1", false]],
                                                     {"sheet": "Budget", "axis": "row", "at": 0, "count": -1}]]])")
                                     << QByteArray(R"(["=#REF!", "=Lists!A1"])");
    QTest::newRow("shift structure as numbers") << "shiftStructure" << QByteArray("[1, 2]") << QByteArray()
                                                << QByteArray(R"(["=A1", "=Lists!A1"])");
    QTest::newRow("shift no structure") << "shiftNoStructure" << QByteArray(R"(["=C2"])") << QByteArray("[]") << QByteArray("[]");
    QTest::newRow("display type") << "displayType" << QByteArray(R"({"type": "date", "text": "1/2/2024"})")
                                  << QByteArray(R"([["sheetDisplayFormat", ["1/2/2024", {"bold": true, "size": 12}]]])")
                                  << QByteArray(R"("date")");
    QTest::newRow("display type not a text") << "displayType" << QByteArray(R"({"type": 5})") << QByteArray() << QByteArray("null");
    // The type has to be inside an object, so a bare text gives none.
    QTest::newRow("display type bare") << "displayType" << QByteArray(R"("date")") << QByteArray() << QByteArray("null");
    QTest::newRow("parse delimited") << "parseDelimited" << QByteArray(R"([["a", "b"]])")
                                     << QByteArray(R"([["sheetParseDelimited", ["a\tb\n", "\t"]]])") << QByteArray(R"([["a", "b"]])");
    QTest::newRow("parse delimited with a number") << "parseDelimited" << QByteArray(R"([["a", 1]])") << QByteArray() << QByteArray("[]");
    QTest::newRow("stringify delimited") << "stringifyDelimited" << QByteArray(R"("a\tb\nc")")
                                         << QByteArray(R"([["sheetStringifyDelimited", [[["a", "b"], ["c"]], "\t"]]])")
                                         << QByteArray(R"("a\tb\nc")");
    QTest::newRow("stringify delimited as a list") << "stringifyDelimited" << QByteArray(R"(["a"])") << QByteArray() << QByteArray(R"("")");
    // The js delimiter is needed because the text holds )" itself, which would end a plain raw
    // string. ["BAD"] has one member in place of three and is left out; SUM stays.
    QTest::newRow("functions") << "functions" << QByteArray(R"js([["SUM", "SUM(number, …)", "Adds"], ["BAD"]])js")
                               << QByteArray(R"([["sheetFunctions", []]])") << QByteArray(R"js([["SUM", "SUM(number, …)", "Adds"]])js");
    QTest::newRow("functions with a number") << "functions" << QByteArray(R"([["SUM", 1, "Adds"]])") << QByteArray() << QByteArray("[]");
    QTest::newRow("literal") << "literal" << QByteArray("42") << QByteArray(R"([["sheetLiteral", ["042"]]])")
                             << QByteArray(R"({"literal": 42})");
    // A null reply is a literal of its own here, where for replaced it means no result.
    QTest::newRow("literal null") << "literal" << QByteArray("null") << QByteArray() << QByteArray(R"({"literal": null})");
    QTest::newRow("validation passes") << "validationPasses" << QByteArray("false")
                                       << QByteArray(R"([["sheetValidationPassesValue", [{"kind": "list", "values": ["a"]}, "a", ["a"]]]])")
                                       << QByteArray("false");
    // No answer stays apart from false: a caller can tell a failed check from one that could not
    // be made.
    QTest::newRow("validation passes as text") << "validationPasses" << QByteArray(R"("yes")") << QByteArray() << QByteArray("null");
    // The first true becomes axis row, the second back, and the list of truth values is sent as
    // dates.
    QTest::newRow("fill series") << "fillSeries" << QByteArray(R"(["3", "4", "5"])")
                                 << QByteArray(R"([["sheetFillSeries", [["1", "2"], 3, {"axis": "row", "back": true, "dates": [false, true]}]]])")
                                 << QByteArray(R"(["3", "4", "5"])");
    QTest::newRow("fill series as numbers") << "fillSeries" << QByteArray("[3]") << QByteArray() << QByteArray("[]");
    // The added merges are sent inside a merge member, apart from the list of those that exist.
    QTest::newRow("apply merges") << "applyMerges" << QByteArray(R"([{"r1": 0, "c1": 0, "r2": 0, "c2": 1}, {"r1": 2, "c1": 2, "r2": 3, "c2": 3}])")
                                  << QByteArray(R"([["sheetApplyMerges", [[{"r1": 0, "c1": 0, "r2": 0, "c2": 1}],
                                                  {"merge": [{"r1": 2, "c1": 2, "r2": 3, "c2": 3}]}, 1, 0]]])")
                                  << QByteArray(R"({"problem": null, "merges": [{"r1": 0, "c1": 0, "r2": 0, "c2": 1}, {"r1": 2, "c1": 2, "r2": 3, "c2": 3}]})");
    // The reply's type decides: a text is the reason for refusing, a list is the new merges.
    QTest::newRow("apply merges refused") << "applyMerges" << QByteArray(R"("Merged cells cannot cross the frozen rows.")") << QByteArray()
                                          << QByteArray(R"({"problem": "Merged cells cannot cross the frozen rows.",
                                                          "merges": null})");
    for (const char *shape : {"null", R"([{"r1": 0}])", "{}"})
        QTest::addRow("apply merges of %s", shape) << "applyMerges" << QByteArray(shape) << QByteArray()
                                                   << QByteArray(R"({"problem": null, "merges": null})");
    QTest::newRow("merge problem") << "mergeProblem" << QByteArray(R"("The frozen rows cut a merge.")")
                                   << QByteArray(R"([["sheetMergeProblem", [[{"r1": 0, "c1": 0, "r2": 0, "c2": 1}], 1, 0]]])")
                                   << QByteArray(R"("The frozen rows cut a merge.")");
    // Also what a failed call gives, so null does not prove that the engine looked at the merges.
    QTest::newRow("merge problem null") << "mergeProblem" << QByteArray("null") << QByteArray() << QByteArray("null");
    QTest::newRow("chart ticks") << "chartTicks" << QByteArray(R"({"min": 0, "max": 10, "ticks": [0, 2.5, 5, 7.5, 10]})")
                                 << QByteArray(R"([["sheetChartTicks", [0, 9.5, 5]]])")
                                 << QByteArray(R"({"min": 0, "max": 10, "ticks": [0, 2.5, 5, 7.5, 10]})");
    // One text among the numbers replaces the whole scale by 0 to 1, so min, max and ticks still
    // belong together.
    QTest::newRow("chart ticks without a number") << "chartTicks" << QByteArray(R"({"min": 0, "max": "10", "ticks": []})")
                                                  << QByteArray() << QByteArray(R"({"min": 0, "max": 1, "ticks": [0, 1]})");
}

// Each operation's fallback when the engine throws.
void fallbackRows()
{
    // The rows name invokers that reach the engine. setNoCells, shiftNoFormulas and
    // shiftNoStructure make no call, so they would print nothing and fail the output check.
    QTest::addColumn<QString>("invoker");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("extent") << "extent" << QByteArray(R"({"rows": 0, "cols": 0})");
    QTest::newRow("read") << "read" << QByteArray("[]");
    QTest::newRow("view") << "view" << QByteArray("[]");
    // There is no result to fall back to; the row is here for the printed lines.
    QTest::newRow("set cells") << "setCells" << QByteArray("null");
    QTest::newRow("lists") << "lists" << QByteArray("[]");
    QTest::newRow("filter hidden") << "filterHidden" << QByteArray("[]");
    QTest::newRow("filter values") << "filterValues" << QByteArray("[]");
    QTest::newRow("sort order") << "sortOrder" << QByteArray("[3, 4, 5]");
    QTest::newRow("totals") << "totals" << QByteArray("null");
    QTest::newRow("find") << "find" << QByteArray("[]");
    QTest::newRow("replaced") << "replaced" << QByteArray("null");
    QTest::newRow("chart data") << "chartData" << QByteArray(R"({"categories": [], "series": []})");
    QTest::newRow("chart guess") << "chartGuess" << guessDefaults;
    QTest::newRow("xlsx") << "xlsx" << QByteArray("null");
    QTest::newRow("normalize") << "normalize" << QByteArray(R"([{"bold": true, "size": 12}, null])");
    QTest::newRow("shift formulas") << "shiftFormulas" << QByteArray(R"(["=A1", "=B2"])");
    QTest::newRow("shift structure") << "shiftStructure" << QByteArray(R"(["=A1", "=Lists!A1"])");
    QTest::newRow("display type") << "displayType" << QByteArray("null");
    QTest::newRow("parse delimited") << "parseDelimited" << QByteArray("[]");
    QTest::newRow("stringify delimited") << "stringifyDelimited" << QByteArray(R"("")");
    QTest::newRow("functions") << "functions" << QByteArray("[]");
    QTest::newRow("literal") << "literal" << QByteArray("null");
    QTest::newRow("validation passes") << "validationPasses" << QByteArray("null");
    QTest::newRow("fill series") << "fillSeries" << QByteArray("[]");
    QTest::newRow("apply merges") << "applyMerges" << QByteArray(R"({"problem": null, "merges": null})");
    QTest::newRow("merge problem") << "mergeProblem" << QByteArray("null");
    // A scale with some length, so a division by max - min gets 1 and not 0.
    QTest::newRow("chart ticks") << "chartTicks" << QByteArray(R"({"min": 0, "max": 1, "ticks": [0, 1]})");
}

} // namespace

// SheetLogic against a scripted engine: what each operation sends, how it reads the reply, and
// its fallback when the call fails or the reply has another shape.
class TestSheetLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<Logic> m_logic;

    // Passes the reply as a text inside the arguments, so broken JSON can be set as a reply too.
    // The script does not record this call.
    void answer(const QString &operation, const QByteArray &reply)
    {
        m_logic->raw("test.answer", {operation, QString::fromUtf8(reply)});
    }
    // Reading empties the script's record, so a second call returns what came after the first.
    QJsonValue calls() { return json(m_logic->raw("test.calls", {})); }

private Q_SLOTS:
    // Qt runs this before each data row. Replies and recorded calls live in the script, so a new
    // host keeps one row's reply from answering the next.
    void init() { m_logic = std::make_unique<Logic>(scriptedEngineSource); }

    void operations_data() { operationRows(); }
    void operations()
    {
        QFETCH(QString, invoker);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, result);
        // Looking up a missing name in the const map would give an empty std::function, which
        // throws when called.
        QVERIFY(invokers().contains(invoker));
        answer(engineOperation(invoker), reply);
        calls();
        SheetLogic logic(*m_logic);
        QJsonValue found;
        // A reply that is valid or of another shape is never printed.
        QCOMPARE(capturedOutput([&] { found = invokers()[invoker](logic); }), QByteArray());
        QCOMPARE(found, json(result));
        if (!sent.isEmpty())
            QCOMPARE(calls(), json(sent));
    }

    void failedCallsPrintAndFallBack_data() { fallbackRows(); }
    void failedCallsPrintAndFallBack()
    {
        QFETCH(QString, invoker);
        QFETCH(QByteArray, result);
        // No reply is set in this test, so the script throws for whichever operation is called.
        SheetLogic logic(*m_logic);
        QJsonValue found;
        const QByteArray output = capturedOutput([&] { found = invokers()[invoker](logic); });
        QCOMPARE(found, json(result));
        const QString operation = engineOperation(invoker);
        // The host's own line, then the bridge's.
        QCOMPARE(QString::fromUtf8(output), QStringLiteral("logic: Error: no reply for %1\nsheet logic %1: Error: no reply for %1\n").arg(operation));
    }

    // A read runs in a host of its own made from the engine's script: here one that checks the
    // file it is given, then answers the packed reply `reply` (a script expression), or throws
    // without one.
    static QString readerScript(const QString &reply)
    {
        // 80 and 75 are “PK”, the two bytes readWith() passes, so the script also checks that the
        // file arrives unchanged. isNull() and not isEmpty() picks the throwing script: a null
        // QString becomes the word null in the script.
        return QStringLiteral(R"(
var IVRALogic = { binary: function (name, bytes) {
    if (name !== "xlsx.read" || bytes.length !== 2 || bytes[0] !== 80 || bytes[1] !== 75) throw new Error("wrong file");
    var reply = %1;
    if (reply !== null) return reply;
    throw new Error("no result");
} };)").arg(reply.isNull() ? QStringLiteral("null") : reply);
    }

    // The sheets, or the reason, of a read in a host that runs `script`.
    static QJsonValue readWith(const QString &script, QByteArray &printed)
    {
        Logic host(script);
        const SheetLogic logic(host);
        QJsonValue found;
        // The wait is inside the capture, so lines printed by the read's own host are caught too.
        printed = capturedOutput([&] {
            try {
                found = QJsonObject {{"sheets", JSON::write(TestSupport::awaitTask(logic.readXlsx("PK")))}};
            } catch (const APIError &error) {
                // A failed read has to be an error made on this side: status 0, code CLIENT and no
                // field errors. Another kind gives a text that matches no row.
                if (error.status != 0 || error.code != QStringLiteral("CLIENT") || !error.fieldErrors.isEmpty())
                    found = QStringLiteral("not the client's own error");
                else
                    found = QJsonObject {{"error", error.message}};
            }
        });
        return found;
    }

    void readXlsx_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QByteArray>("output");
        const QByteArray none;
        const QByteArray oneRow = R"({"sheets": [{"name": "A", "rows": [["x", 1, true, null]]}]})";
        // [layout, kinds, numbers, texts, ends, table], as logic/src/sheet/xlsx-reply.js packs them.
        const auto packed = [](const char *layout, const char *kinds, const char *numbers, const char *texts,
                               const char *ends, const char *table) {
            // Kinds are 0 for null, 1 for a number, 2 for a text, 3 for false and 4 for true.
            // Layout gives the number of sheets, then for each sheet its name's index, its row
            // count and the length of each row. Ends holds where each text stops in the table; a
            // text starts where the one before stops.
            return QStringLiteral("[new Int32Array([%1]), new Uint8Array([%2]), new Float64Array([%3]), "
                                  "new Int32Array([%4]), new Int32Array([%5]), \"%6\"]")
                .arg(layout, kinds, numbers, texts, ends, table);
        };
        // One sheet named by text 0, with one row of four cells. Kinds 2, 1, 4, 0 take text 1, the
        // number 1, true and null. The ends 1 and 2 split “Ax” into “A” and “x”.
        QTest::newRow("sheets") << packed("1, 0, 1, 4", "2, 1, 4, 0", "1", "1", "1, 2", "Ax") << oneRow << none;
        // The 9s lie outside the views. They would turn up in the result if a part were read from
        // the start of its buffer instead of by the view's offset and length.
        QTest::newRow("views into larger arrays")
            << "[new Int32Array([9, 1, 0, 1, 4]).subarray(1), new Uint8Array([9, 2, 1, 4, 0, 9]).subarray(1, 5), "
               "new Float64Array([9, 1]).subarray(1), new Int32Array([9, 1]).subarray(1), new Int32Array([1, 2, 9]).subarray(0, 2), \"Ax\"]"
            << oneRow << none;
        // Layout read in order: two sheets; name 0, two rows of 2 and 0 cells; name 1, no rows.
        // The text “B” is both the second sheet's name and the first cell, stored once.
        QTest::newRow("shared texts, empty rows, a sheet without rows")
            << packed("2, 0, 2, 2, 0, 1, 0", "2, 3", "", "1", "1, 2", "AB")
            << QByteArray(R"({"sheets": [{"name": "A", "rows": [["B", false], []]}, {"name": "B", "rows": []}]})") << none;
        QTest::newRow("no sheets") << packed("0", "", "", "", "", "") << QByteArray(R"({"sheets": []})") << none;
        QTest::newRow("error") << R"(["The file is too large."])" << QByteArray(R"({"error": "The file is too large."})") << none;
        // An empty reason would tell the user nothing, so the general one takes its place.
        QTest::newRow("an empty error") << R"([""])" << unreadable << none;
        // Parts that do not fit together are no file; nothing is printed.
        QTest::newRow("a sheet too many") << packed("2, 0, 1, 4", "2, 1, 4, 0", "1", "1", "1, 2", "Ax") << unreadable << none;
        // The row lengths add up to 4 but there are five kinds. What is left over counts as an
        // error, just as what is missing does in the next row.
        QTest::newRow("a cell left over") << packed("1, 0, 1, 4", "2, 1, 4, 0, 0", "1", "1", "1, 2", "Ax") << unreadable << none;
        QTest::newRow("a number missing") << packed("1, 0, 1, 4", "2, 1, 4, 0", "", "1", "1, 2", "Ax") << unreadable << none;
        QTest::newRow("a text outside the table") << packed("1, 0, 1, 4", "2, 1, 4, 0", "1", "2", "1, 2", "Ax") << unreadable << none;
        QTest::newRow("a name outside the table") << packed("1, 5, 1, 4", "2, 1, 4, 0", "1", "1", "1, 2", "Ax") << unreadable << none;
        QTest::newRow("an unknown kind") << packed("1, 0, 1, 4", "2, 1, 9, 0", "1", "1", "1, 2", "Ax") << unreadable << none;
        // Five cells are announced and four kinds follow, so the length has to be checked before
        // the cells are read.
        QTest::newRow("a row longer than the cells") << packed("1, 0, 1, 5", "2, 1, 4, 0", "1", "1", "1, 2", "Ax") << unreadable << none;
        // The counts are signed, so a negative one has to be refused and not used as a size.
        QTest::newRow("a negative row count") << packed("1, 0, -1", "", "", "", "1", "A") << unreadable << none;
        QTest::newRow("texts past the table's end") << packed("1, 0, 1, 4", "2, 1, 4, 0", "1", "1", "1, 3", "Ax") << unreadable << none;
        // The second text would run from 2 back to 1, a negative length.
        QTest::newRow("texts ending before they start") << packed("1, 0, 1, 4", "2, 1, 4, 0", "1", "1", "2, 1", "Ax") << unreadable << none;
        // Three bytes are no whole number of 8-byte doubles.
        QTest::newRow("a cut number")
            << "[new Int32Array([1, 0, 1, 1]), new Uint8Array([1]), new Uint8Array(3), new Int32Array(0), new Int32Array([1]), \"A\"]"
            << unreadable << none;
        // Five parts where six are packed; the ends are absent.
        QTest::newRow("a part missing") << "[new Int32Array([0]), new Uint8Array(0), new Float64Array(0), new Int32Array(0), \"\"]"
                                        << unreadable << none;
        // The empty table is the one pair of quotes in this packed reply, so replace() changes
        // just that part.
        QTest::newRow("the table not a text") << packed("0", "", "", "", "", "").replace("\"\"", "new Uint16Array(0)")
                                              << unreadable << none;
        // A list of one text is a reason; two are neither a reason nor a file.
        QTest::newRow("two reasons") << R"(["a", "b"])" << unreadable << none;
        // A reply that is no list of parts fails in the host, which says so.
        QTest::newRow("not a list") << "{}" << unreadable << QByteArray("sheet logic xlsx.read: no result\n");
        // A null QString picks the throwing script. The host prints the exception and the bridge
        // adds its line, where the row before has the bridge's line alone.
        QTest::newRow("the engine throws") << QString() << unreadable
                                           << QByteArray("logic: Error: no result\nsheet logic xlsx.read: Error: no result\n");
    }
    void readXlsx()
    {
        QFETCH(QString, reply);
        QFETCH(QByteArray, result);
        QFETCH(QByteArray, output);
        QByteArray printed;
        QCOMPARE(readWith(readerScript(reply), printed), json(result));
        QCOMPARE(printed, output);
    }

    // The script has call but no binary, and a read needs the latter; the message is the one an
    // empty script gives.
    void readXlsxWithoutAnEntryPoint()
    {
        QByteArray printed;
        QCOMPARE(readWith(QStringLiteral("var IVRALogic = { call: function () { return 'null'; } };"), printed), json(unreadable));
        QCOMPARE(printed, QByteArray("sheet logic xlsx.read: the logic script has no entry point\n"));
    }

    // Numbers read as a JSON reply would: whole ones within 64 bits as integers, the rest as
    // doubles, and what JSON cannot hold as null.
    void readXlsxNumbers()
    {
        Logic host(readerScript(QStringLiteral(
            "[new Int32Array([1, 0, 1, 10]), new Uint8Array(10).fill(1), new Float64Array([1, 1.5, -0, 2 ** 53, 1e300, "
            "2 ** 63, -(2 ** 63), -2.5, NaN, Infinity]), new Int32Array(0), new Int32Array([1]), \"A\"]")));
        const SheetLogic logic(host);
        const QList<SheetLogic::XlsxSheet> sheets = TestSupport::awaitTask(logic.readXlsx("PK"));
        QCOMPARE(sheets.size(), 1);
        // 2 ** 63 is one more than a qint64 holds and stays a double, while -(2 ** 63) is its
        // lowest value and becomes an integer. -0 is whole and turns into 0, and 1e300 is whole
        // but too large.
        const QList<JSONValue> expected {1, JSONValue::fromDouble(1.5), 0, qint64(1) << 53, JSONValue::fromDouble(1e300),
                                         JSONValue::fromDouble(0x1p63), std::numeric_limits<qint64>::min(),
                                         JSONValue::fromDouble(-2.5), JSONValue(), JSONValue()};
        QCOMPARE(sheets[0].rows, QList<QList<JSONValue>> {expected});
    }

    // The read runs on a worker thread: this thread's timers keep firing while the engine works.
    void readXlsxLeavesThisThreadFree()
    {
        // The loop keeps its thread busy for 600 ms. If that were this thread, the timer would not
        // fire in the meantime.
        Logic host(QStringLiteral(R"(
var IVRALogic = { binary: function (name) {
    var end = Date.now() + 600;
    while (Date.now() < end) {}
    return ["Too slow."];
} };)"));
        const SheetLogic logic(host);
        QTimer timer;
        int ticks = 0;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(20);
        QElapsedTimer clock;
        clock.start();
        try {
            // The script answers with a reason, so the read has to throw; coming back normally is
            // a failure.
            TestSupport::awaitTask(logic.readXlsx("PK"));
            QFAIL("read");
        } catch (const APIError &error) {
            QCOMPARE(error.message, QStringLiteral("Too slow."));
        }
        // Shows that the engine did run for the full time, without which the tick count would
        // prove little.
        QVERIFY(clock.elapsed() >= 600);
        // 600 ms at 20 ms would give about 30 ticks; 10 leaves room for a busy machine.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    }

    void failureDescriptions()
    {
        // A reply that is not a text.
        m_logic->raw("test.answer", {"book.extent", 12});
        // answer() would have made a text of the 12, so the line above goes to the host directly.
        SheetLogic logic(*m_logic);
        QCOMPARE(capturedOutput([&] { QCOMPARE(logic.extent("s1"), (SheetLogic::Extent {0, 0})); }),
                 QByteArray("sheet logic book.extent: no result\n"));

        // An argument that JSON cannot hold never reaches the engine.
        answer("sheetChartTicks", R"({"min": 0, "max": 10, "ticks": [0, 10]})");
        calls();
        // The engine would answer max 10, so 1.0 can only be the fallback. The empty record
        // afterwards shows that the arguments were refused before the call.
        QCOMPARE(capturedOutput([&] { QCOMPARE(logic.chartTicks(0, NAN, 5).max, 1.0); }),
                 QByteArray("sheet logic sheetChartTicks: a number that is not finite cannot be written as JSON\n"));
        QCOMPARE(calls(), QJsonValue(QJsonArray {}));

        // A script without an entry point.
        Logic empty(QString {});
        SheetLogic none(empty);
        QCOMPARE(capturedOutput([&] { QVERIFY(none.view("s1", {0, 31}, {0, 31}, {}, {}).isEmpty()); }),
                 QByteArray("sheet logic book.view: the logic script has no entry point\n"));
    }

    void loadSendsTheCellsAsOneText()
    {
        answer("book.load", "null");
        SheetLogic logic(*m_logic);
        const QList<SheetCellDTO> cells {
            {"s1", 0, 0, "1", boldTwelve(), QStringLiteral("a note"), 3},
            {"s1", 1, 0, "=A1*2", std::nullopt, std::nullopt, std::nullopt},
            {"s2", 0, 0, "", SheetFormat {}, std::nullopt, std::nullopt},
        };
        // The cells go as one JSON text inside the arguments, so the second argument arrives as a
        // string and is parsed once more below.
        logic.load(sheets(), cells, JSONValue());
        const QJsonArray sent = calls().toArray();
        QCOMPARE(sent.size(), 1);
        const QJsonArray arguments = sent[0].toArray()[1].toArray();
        QCOMPARE(sent[0].toArray()[0], QJsonValue("book.load"));
        QCOMPARE(arguments.size(), 3);
        QCOMPARE(arguments[0], json(R"([{"id": "s1", "name": "Budget"}, {"id": "s2", "name": "Lists"}])"));
        QVERIFY(arguments[1].isString());
        // No note, no revision; an empty format is an empty object, no format is null.
        QCOMPARE(json(arguments[1].toString().toUtf8()),
                 json(R"([{"sheetId": "s1", "row": 0, "col": 0, "input": "1", "format": {"bold": true, "size": 12}},
                          {"sheetId": "s1", "row": 1, "col": 0, "input": "=A1*2", "format": null},
                          {"sheetId": "s2", "row": 0, "col": 0, "input": "", "format": {}}])"));
        QVERIFY(arguments[2].isNull());

        // An empty workbook is still loaded, unlike setCells with no cells, which makes no call.
        // The cells are then the text “[]” and not an empty array.
        logic.load({}, {}, JSONValue());
        QCOMPARE(calls(), json(R"([["book.load", [[], "[]", null]]])"));
    }
};

IVRA_TEST(TestSheetLogic)
#include "tst_sheetlogic.moc"

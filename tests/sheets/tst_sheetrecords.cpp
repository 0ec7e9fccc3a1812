/*
 * Checks that the sheet, workbook, cell, sync, version and chart records read from JSON, refuse
 * malformed input and come back the same after being written. The functions at the top build a
 * complete JSON sample of each record, the larger ones nesting the smaller, so a change to
 * sheetObject() also reaches the workbook and sync samples. The decoding table edits one key of a
 * sample at a time and says whether the result still reads. The remaining cases check single
 * values, what is left out when writing, equality and hashing, and the text forms of ranges and
 * cell keys.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <limits>

#include "SheetMetaTypes.h"
#include "sheets/SheetCell.h"
#include "sheets/SheetChart.h"
#include "sheets/SheetFormat.h"
#include "sheets/SheetMeta.h"
#include "sheets/SheetRules.h"
#include "support/Decoding.h"
#include "support/TestMain.h"


namespace {

// The details matter to the cases below: hiddenRows is out of order so that sorting would show,
// criterion "3" is empty so that dropping it would show, and the two conditional formats differ in
// kind so that their order can be checked.
QJsonObject sheetObject()
{
    return TestSupport::object(R"({"id": "s1", "name": "Budget", "colWidths": {"0": 120, "3": 64},
        "rowHeights": {}, "hiddenRows": [4, 2], "hiddenCols": [], "frozenRows": 1, "frozenCols": 0,
        "merges": [{"r1": 0, "c1": 0, "r2": 0, "c2": 2}],
        "filter": {"range": {"r1": 0, "c1": 0, "r2": 9, "c2": 3},
                   "criteria": {"2": {"hidden": ["", "b"], "condition": {"op": "between", "a": "1", "b": "5"}},
                                "3": {}}},
        "validations": [{"range": {"r1": 1, "c1": 1, "r2": 5, "c2": 1},
                         "rule": {"kind": "number", "op": "between", "a": 1, "b": 5.5}, "reject": true,
                         "message": "1 to 5.5"}],
        "conditionalFormats": [
            {"range": {"r1": 0, "c1": 0, "r2": 9, "c2": 0},
             "rule": {"kind": "cell", "op": "gt", "a": "10", "style": {"fill": "#ffe3e3", "bold": true}}},
            {"range": {"r1": 0, "c1": 1, "r2": 9, "c2": 1}, "rule": {"kind": "scale", "min": "#ffffff", "max": "#000000"}}]})");
}

// The sheet list is inserted afterwards so that it reuses sheetObject() instead of repeating it.
QJsonObject recordsWorkbook()
{
    QJsonObject recordJson = TestSupport::object(R"({"id": "w1", "name": "Plan", "owner": {"id": "u1", "name": "Ada"},
        "access": "owner", "sheetCount": 1, "updatedAt": "2024-05-01T08:00:00Z", "revision": 12,
        "shares": [{"userId": "u2", "name": "Grace", "role": "edit"}], "publicPath": "/p/x"})");
    recordJson.insert("sheets", QJsonArray {sheetObject()});
    return recordJson;
}

// bold is false and not absent, which lets the cases tell a field set to false from one that is
// unset.
QJsonObject cell()
{
    return TestSupport::object(R"({"sheetId": "s1", "row": 0, "col": 1, "input": "=A1*2", "rev": 7,
        "note": "check", "format": {"bold": false, "size": 11, "borders": {"t": {"style": "thin", "color": "#000000"}}}})");
}

QJsonObject recordsSyncReply()
{
    QJsonObject recordJson = TestSupport::object(R"({"revision": 12, "name": "Plan", "reload": false})");
    recordJson.insert("sheets", QJsonArray {sheetObject()});
    recordJson.insert("remote", QJsonArray {cell()});
    return recordJson;
}

// The time has a fraction of 250 milliseconds, which must survive reading and writing.
QJsonObject version()
{
    return TestSupport::object(R"({"id": "v1", "label": "", "auto": true, "revision": 12, "cells": 40,
        "createdBy": "Ada", "createdAt": "2024-05-01T08:00:00.250Z"})");
}

// The first series colour is null and the second is set, so a reader that skipped nulls would move
// the colour to the wrong series.
QJsonObject chartObject()
{
    return TestSupport::object(R"({"id": "c1", "workbookId": "w1", "sheetId": "s1", "type": "line", "title": "",
        "range": "A1:C10", "seriesIn": "columns", "seriesNames": true, "categoryLabels": false, "legend": "bottom",
        "xAxisTitle": "", "yAxisTitle": "Total", "palette": "cool", "seriesColors": [null, "#ff0000"],
        "dataLabels": false, "anchor": {"row": 2, "col": 5}, "offsetX": 4, "offsetY": 0, "width": 480, "height": 300})");
}

// The null among the values stands between two numbers, so a lost gap would shift the last one.
QJsonObject chartData()
{
    return TestSupport::object(R"({"categories": ["Jan", "Feb", "Mar"],
        "series": [{"name": "Sales", "values": [1, null, 3.5]}]})");
}

// Built on the first call and shared from then on. The keys are the names that the decoding rows
// use in their record column, so a new record needs an entry here before rows can refer to it.
const QMap<QString, TestSupport::RecordSample> &samples()
{
    static const QMap<QString, TestSupport::RecordSample> all {
        {QStringLiteral("SheetMeta"), TestSupport::sample<SheetMeta>(sheetObject())},
        {QStringLiteral("WorkbookMeta"), TestSupport::sample<WorkbookMeta>(recordsWorkbook())},
        {QStringLiteral("SheetCellDTO"), TestSupport::sample<SheetCellDTO>(cell())},
        {QStringLiteral("SheetSyncDTO"), TestSupport::sample<SheetSyncDTO>(recordsSyncReply())},
        {QStringLiteral("SheetVersionDTO"), TestSupport::sample<SheetVersionDTO>(version())},
        {QStringLiteral("SheetChart"), TestSupport::sample<SheetChart>(chartObject())},
        {QStringLiteral("SheetChartData"), TestSupport::sample<SheetChartData>(chartData())},
    };
    return all;
}

// A record written and read back.
template <typename T>
T roundTrip(const T &record)
{
    // The type is spelled out for decode because it cannot be deduced from the encoded text.
    return JSON::decode<T>(JSON::encode(record));
}

// One edit of a record's sample: the key set to the value (removed when undefined) reads or fails.
struct DecodingRow {
    // One of the keys of samples().
    const char *record;
    // A dot steps into a nested object: "filter.criteria" edits the criteria inside the filter.
    const char *key;
    QJsonValue value;
    // Whether the whole record is expected to read after the edit.
    bool reads;
};

// A format with all seventeen fields set; read and written, it stays the same.
QByteArray everyField()
{
    // underline is false, so a writer that left out false values would be noticed.
    return R"({"bold": true, "italic": true, "underline": false, "strike": true, "font": "code",
        "size": 12, "color": "#112233", "align": "right", "valign": "top", "wrap": "clip", "indent": 2,
        "type": "currency", "decimals": 2, "currency": "EUR", "thousands": true, "fill": "yellow",
        "borders": {"b": {"style": "double", "color": "#000000"}, "l": {"style": "thin", "color": "#ff0000"}}})";
}

// Returns a QJsonValue so that the object can stand directly in a row's value column.
QJsonValue recordJson(const char *text)
{
    return TestSupport::object(text);
}

// The counterpart for arrays. Text that does not parse gives an empty array, which would quietly
// change what a row tests.
QJsonValue array(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

// Brings a JSONValue to Qt's own type, so that it can be compared with an expectation built from
// text.
QJsonValue jsonOf(const JSONValue &value)
{
    return value.toJson();
}

} // namespace

class TestSheetRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoding_data()
    {
        // This has to come first: QTest needs the columns to exist before any row is added, and
        // this function adds none itself.
        TestSupport::decodingTable(samples());
        // An undefined value removes the key, whereas null keeps the key with a null in it. Both
        // need rows, since a field may be missing in either way.
        const QJsonValue absent(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        // Optional members may be absent or null, but a required one fails the whole record, also
        // when it is deep inside a list or map. Values are not converted: the text "0" is no row
        // number, 1 is no boolean, and 1.5 is refused where an integer is needed. Empty lists are
        // fine as long as the key is there.
        const DecodingRow rows[] = {
            {"SheetMeta", "filter", absent, true},
            {"SheetMeta", "filter", null, true},
            {"SheetMeta", "merges", absent, false},
            {"SheetMeta", "frozenRows", null, false},
            {"SheetMeta", "colWidths", QJsonObject {{"0", "wide"}}, false},
            {"SheetMeta", "colWidths", QJsonObject {{"0", null}}, false},
            {"SheetMeta", "hiddenRows", QJsonObject {}, false},
            {"SheetMeta", "filter.criteria", absent, false},
            {"SheetMeta", "merges", array(R"([{"r1": 0, "c1": 0, "c2": 1}])"), false},
            {"SheetMeta", "filter.criteria", recordJson(R"({"2": {"condition": {"op": "eq", "a": 5}}})"), false},
            {"SheetMeta", "filter.criteria", recordJson(R"({"2": {"hidden": null, "condition": null}})"), true},
            {"SheetMeta", "validations", array(R"([{"range": {"r1": 0, "c1": 0, "r2": 0, "c2": 0},
                "rule": {"kind": "list"}}])"), false},
            {"SheetMeta", "validations", array(R"([{"range": {"r1": 0, "c1": 0, "r2": 0, "c2": 0},
                "rule": {"kind": "number", "a": "5"}, "reject": false}])"), false},
            {"SheetMeta", "validations", array(R"([{"range": {"r1": 0, "c1": 0, "r2": 0, "c2": 0},
                "rule": {"kind": "list", "values": ["a"]}, "reject": false, "message": null}])"), true},
            {"SheetMeta", "conditionalFormats", array(R"([{"range": {"r1": 0, "c1": 0, "r2": 0, "c2": 0},
                "rule": {"op": "gt"}}])"), false},
            {"WorkbookMeta", "publicPath", absent, true},
            {"WorkbookMeta", "shares", absent, false},
            {"WorkbookMeta", "sheets", QJsonArray {TestSupport::edited(sheetObject(), "name", absent)}, false},
            {"WorkbookMeta", "owner.name", absent, false},
            {"SheetCellDTO", "input", absent, false},
            {"SheetCellDTO", "row", "0", false},
            {"SheetCellDTO", "row", 1.5, false},
            {"SheetCellDTO", "format", null, true},
            {"SheetCellDTO", "note", null, true},
            {"SheetCellDTO", "format.size", "11", false},
            {"SheetCellDTO", "format.bold", null, true},
            {"SheetCellDTO", "format.borders", QJsonObject {{"t", QJsonObject {{"style", "thin"}}}}, false},
            {"SheetSyncDTO", "reload", absent, false},
            {"SheetSyncDTO", "remote", absent, false},
            {"SheetSyncDTO", "remote", QJsonArray {TestSupport::edited(cell(), "sheetId", 4)}, false},
            {"SheetChart", "seriesColors", QJsonArray {}, true},
            {"SheetVersionDTO", "label", absent, false},
            {"SheetVersionDTO", "createdAt", "2024-05-01T08:00:00Z", true},
            {"SheetVersionDTO", "createdAt", "yesterday", false},
            {"SheetVersionDTO", "auto", 1, false},
            {"SheetChart", "dataLabels", absent, false},
            {"SheetChart", "title", null, false},
            {"SheetChart", "seriesColors", null, false},
            {"SheetChart", "seriesColors", QJsonArray {1}, false},
            {"SheetChart", "anchor.col", absent, false},
            {"SheetChartData", "series", array(R"([{"name": "a", "values": [1, "2"]}])"), false},
            {"SheetChartData", "series", array(R"([{"values": []}])"), false},
            {"SheetChartData", "categories", QJsonArray {}, true},
        };
        // The row name combines record, key and outcome, as in "SheetMeta merges fails". The last
        // column holds "*" for a row that must fail.
        for (const DecodingRow &row : rows)
            QTest::addRow("%s %s %s", row.record, row.key, row.reads ? "reads" : "fails")
                << row.record << row.key << row.value << (row.reads ? "" : "*");
    }
    void decoding() { TestSupport::checkDecoding(samples()); }

    void readsASheetWhole()
    {
        const SheetMeta read = JSON::decode<SheetMeta>(TestSupport::bytes(sheetObject()));
        QCOMPARE(read.colWidths, (SheetMap<qint64> {{"0", 120}, {"3", 64}}));
        QVERIFY(read.rowHeights.isEmpty());
        // The rows keep the order of the JSON, not their numeric order.
        QCOMPARE(read.hiddenRows, (QList<qint64> {4, 2}));
        QCOMPARE(read.merges, (QList<SheetRange> {{0, 0, 0, 2}}));
        QVERIFY(read.filter);
        QCOMPARE(read.filter->criteria.keys(), (QStringList {"2", "3"}));
        QCOMPARE(read.filter->criteria["2"].hidden, (QStringList {"", "b"}));
        QCOMPARE(read.filter->criteria["2"].condition, (SheetConditionSpec {"between", "1", "5"}));
        // A criterion with no members is still an entry of its own and reads as a default one.
        QCOMPARE(read.filter->criteria["3"], SheetCriterion {});
        QCOMPARE(read.validations.first().rule.b, 5.5);
        QCOMPARE(read.conditionalFormats.size(), 2);
        QCOMPARE(read.conditionalFormats.first().rule.style->bold, true);
        // A style member missing from the JSON stays unset, unlike bold, which is set to true.
        QVERIFY(!read.conditionalFormats.first().rule.style->italic);
        QCOMPARE(read.conditionalFormats.last().rule.kind, QStringLiteral("scale"));

        // Written and read again, the sheet is the same, rule order and all.
        QCOMPARE(roundTrip(read), read);
        const QJsonObject written = JSON::write(read).toObject();
        // Had the key been dropped, value("3") would be undefined, which is not equal to an empty
        // object.
        QCOMPARE(written.value("filter").toObject().value("criteria").toObject().value("3"), QJsonObject());
        // The number rule has no value list, and the unset member is left out instead of being
        // written as null or as an empty list.
        QVERIFY(!written.value("validations").toArray().first().toObject().value("rule").toObject().contains("values"));
        SheetMeta unfiltered = read;
        // Removing the filter removes its key as well. The decoding table shows that such a sheet
        // reads back without one.
        unfiltered.filter.reset();
        QVERIFY(!JSON::write(unfiltered).toObject().contains("filter"));
    }

    void readsWorkbookSyncAndVersion()
    {
        const WorkbookMeta meta = JSON::decode<WorkbookMeta>(TestSupport::bytes(recordsWorkbook()));
        QCOMPARE(meta.owner, (SheetPersonRef {"u1", "Ada"}));
        QCOMPARE(meta.shares, (QList<WorkbookShare> {{"u2", "Grace", "edit"}}));
        QCOMPARE(meta.publicPath, QStringLiteral("/p/x"));
        QCOMPARE(roundTrip(meta), meta);

        const SheetSyncDTO reply = JSON::decode<SheetSyncDTO>(TestSupport::bytes(recordsSyncReply()));
        QCOMPARE(reply.revision, 12);
        QCOMPARE(reply.remote.first().input, QStringLiteral("=A1*2"));

        const SheetVersionDTO saved = JSON::decode<SheetVersionDTO>(TestSupport::bytes(version()));
        // The JSON key is "auto", which is a C++ keyword and cannot name a member.
        QVERIFY(saved.autoSaved);
        QCOMPARE(saved.label, QString());
        // The fraction .250 becomes 250 milliseconds, and the Z makes the time UTC.
        QCOMPARE(saved.createdAt, QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0, 250), Qt::UTC));
        // Writing must go back to the JSON key, not use the member's name.
        QCOMPARE(JSON::write(saved).toObject().value("auto"), QJsonValue(true));
        QCOMPARE(roundTrip(saved), saved);
    }

    void cellDTOKeepsOnlyWhatIsSet()
    {
        // A null note and a missing format both end up unset, and the unknown member "extra" is
        // skipped without failing the record.
        const SheetCellDTO read = JSON::decode<SheetCellDTO>(
            R"({"sheetId": "a", "row": 0, "col": 1, "input": "x", "note": null, "rev": 7, "extra": [1]})");
        QVERIFY(!read.format);
        QVERIFY(!read.note);
        QCOMPARE(read.rev, 7);
        // Neither the null note nor the unknown member comes back, so writing is not a copy of
        // what was read.
        QCOMPARE(JSON::write(read).toObject(),
                 TestSupport::object(R"({"sheetId": "a", "row": 0, "col": 1, "input": "x", "rev": 7})"));
        const SheetCellDTO full = JSON::decode<SheetCellDTO>(TestSupport::bytes(cell()));
        QCOMPARE(full.format->borders->value("t"), (SheetBorderEdge {"thin", "#000000"}));
        // Comparing with false also proves that the field is set, since an unset optional is not
        // equal to it.
        QCOMPARE(full.format->bold, false);
        QCOMPARE(roundTrip(full), full);
    }

    void formatJSON_data()
    {
        QTest::addColumn<QByteArray>("format");  // the format as read
        QTest::addColumn<QByteArray>("recordJson");    // SheetFormat::json, which is also its written form
        QTest::newRow("empty") << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("bold false is set") << QByteArray(R"({"bold": false})") << QByteArray(R"({"bold": false})");
        QTest::newRow("null and unknown members") << QByteArray(R"({"bold": null, "size": 11, "shade": 3})")
                                                  << QByteArray(R"({"size": 11})");
        QTest::newRow("empty borders") << QByteArray(R"({"borders": {}})") << QByteArray(R"({"borders": {}})");
        QTest::newRow("every field") << everyField() << everyField();
    }
    void formatJSON()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, recordJson);
        const SheetFormat read = JSON::decode<SheetFormat>(format);
        const QJsonValue expected = JSON::parse(recordJson);
        // The format is written in two ways, by its own json() and by the general writer. Both
        // must give the same object, so a new field has to be added to each.
        QCOMPARE(jsonOf(read.json()), expected);
        QCOMPARE(JSON::write(read), expected);
        QCOMPARE(roundTrip(read), read);
    }

    // A size of 12 has to stay an integer: the first check compares the value, the second the
    // exact bytes, where a form such as 12.0 would show.
    void formatNumbersStayIntegers()
    {
        SheetFormat format;
        format.size = 12;
        const JSONValue recordJson = format.json();
        QVERIFY(recordJson.get<JSONValue::Object>()->value("size") == JSONValue(12));
        QCOMPARE(JSONValue(recordJson).serialized(), QByteArray(R"({"size":12})"));
    }

    void equalityAndHashing()
    {
        SheetFormat unset;
        SheetFormat notBold;
        // False and unset are different formats, so a field may not be compared by its value
        // alone.
        notBold.bold = false;
        QVERIFY(unset != notBold);
        QVERIFY(unset == SheetFormat {});
        SheetFormat emptyBorders;
        // This creates an empty map, which differs from having no borders at all, just as
        // "borders": {} is kept in formatJSON.
        emptyBorders.borders.emplace();
        QVERIFY(emptyBorders != unset);

        // The same edges entered in another order.
        SheetFormat first;
        first.borders.emplace();
        first.borders->insert("t", {"thin", "#000000"});
        first.borders->insert("b", {"thick", "#ff0000"});
        SheetFormat second;
        second.borders.emplace();
        second.borders->insert("b", {"thick", "#ff0000"});
        second.borders->insert("t", {"thin", "#000000"});
        QVERIFY(first == second);
        // Equal formats must hash alike whatever the order of insertion, or a hash table would
        // hold the same format twice.
        QCOMPARE(qHash(first, 0), qHash(second, 0));
        // Inserting an existing key replaces its edge, so the two formats now differ in one colour
        // digit only.
        second.borders->insert("t", {"thin", "#000001"});
        QVERIFY(first != second);

        SheetMeta a = JSON::decode<SheetMeta>(TestSupport::bytes(sheetObject()));
        SheetMeta b = a;
        QCOMPARE(qHash(a, 0), qHash(b, 0));
        // The non-const begin() detaches b from the data it shares with a, so only b is reversed.
        // The same rows in another order, {2, 4} against {4, 2}, make a different sheet.
        std::reverse(b.hiddenRows.begin(), b.hiddenRows.end());
        QVERIFY(a != b);

        SheetConditionalRule plain {"cell", "gt", "1", {}, SheetConditionalStyle {}, {}, {}, {}, {}};
        SheetConditionalRule bold = plain;
        // The change must stay in the copy: a style shared by both rules would leave them equal.
        bold.style->bold = true;
        QVERIFY(plain != bold);

        SheetValidationRule five = JSON::decode<SheetValidationRule>(R"({"kind": "number", "op": "gt", "a": 5})");
        // 5 and 5.0 are the same number, so how the server writes the operand does not matter.
        QVERIFY(five == JSON::decode<SheetValidationRule>(R"({"kind": "number", "op": "gt", "a": 5.0})"));

        SheetChart chartA = JSON::decode<SheetChart>(TestSupport::bytes(chartObject()));
        SheetChart chartB = chartA;
        chartB.offsetX += 1;
        QVERIFY(chartA != chartB);
        // Unequal records may in general share a hash. This pair is checked to show that offsetX
        // takes part in it; the seed is the same on both sides.
        QVERIFY(qHash(chartA, 0) != qHash(chartB, 0));

        // Each cell has one of the two optional members set. The hash must tell which one, not
        // only that something is set.
        SheetCell withNote {"", std::nullopt, QStringLiteral("n")};
        SheetCell withFormat {"", SheetFormat {}, std::nullopt};
        QVERIFY(qHash(withNote, 0) != qHash(withFormat, 0));
    }

    void rangeText_data()
    {
        QTest::addColumn<SheetRange>("range");
        QTest::addColumn<QString>("text");
        // A range of a single cell is written once, not as "A1:A1".
        QTest::newRow("one cell") << SheetRange {0, 0, 0, 0} << "A1";
        // Rows and columns count from zero, while the text counts rows from one: row 2 becomes 3
        // and column 1 becomes B.
        QTest::newRow("row 2 column 1") << SheetRange {2, 1, 2, 1} << "B3";
        QTest::newRow("block") << SheetRange {0, 0, 9, 2} << "A1:C10";
        // Column 25 is Z, so 26 is the first with two letters.
        QTest::newRow("two letters") << SheetRange {0, 26, 0, 26} << "AA1";
        QTest::newRow("one row") << SheetRange {4, 1, 4, 3} << "B5:D5";
        // The corners are printed in the order given; text() does not sort them.
        QTest::newRow("reversed corners stay") << SheetRange {5, 5, 0, 0} << "F6:A1";
        // Server data may hold any index: the largest ones still read, without overflowing.
        constexpr qint64 largest = std::numeric_limits<qint64>::max();
        // The row number shown is the index plus one, 9223372036854775808, which no longer fits a
        // qint64. Adding one in the signed type would overflow, and the column has the same
        // problem.
        QTest::newRow("largest indexes") << SheetRange {largest, largest, largest, largest}
                                         << "CRPXNLSKVLJFHH9223372036854775808";
    }
    void rangeText()
    {
        QFETCH(SheetRange, range);
        QFETCH(QString, text);
        QCOMPARE(range.text(), text);
    }

    // A path is sheet id, row and column joined by colons. Anything that does not yield exactly
    // these three pieces with two whole numbers gives no key.
    void cellKeyFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<CellKey>>("key");
        const std::optional<CellKey> none;
        QTest::newRow("origin") << "s1:0:0" << std::optional(CellKey {"s1", 0, 0});
        QTest::newRow("plain") << "s1:12:3" << std::optional(CellKey {"s1", 12, 3});
        // Empty pieces are dropped before counting, so doubled, leading and trailing colons do no
        // harm: "s1::4:2" still splits into s1, 4 and 2.
        QTest::newRow("double colon") << "s1::4:2" << std::optional(CellKey {"s1", 4, 2});
        QTest::newRow("leading colon") << ":s1:4:2" << std::optional(CellKey {"s1", 4, 2});
        QTest::newRow("trailing colon") << "s1:4:2:" << std::optional(CellKey {"s1", 4, 2});
        // A sign is part of the number, and a negative index is not refused here. Code that uses
        // the key must not take it to be in range.
        QTest::newRow("signs") << "s1:+4:-2" << std::optional(CellKey {"s1", 4, -2});
        QTest::newRow("two pieces") << "s1:4" << none;
        QTest::newRow("four pieces") << "s1:4:2:7" << none;
        QTest::newRow("letters") << "s1:x:2" << none;
        // Numbers are not trimmed, so the space after the 4 spoils the piece.
        QTest::newRow("space") << "s1:4 :2" << none;
        QTest::newRow("fraction") << "s1:4:2.0" << none;
        QTest::newRow("sign alone") << "s1:-:2" << none;
        // This is one more than the largest qint64, and it is refused instead of wrapping round.
        QTest::newRow("beyond 64 bits") << "s1:9223372036854775808:2" << none;
        // The extra colon makes four pieces, so a sheet id that contains one cannot be read back
        // from a path.
        QTest::newRow("colon in the sheet id") << "a:b:1:2" << none;
    }
    void cellKeyFromPath()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<CellKey>, key);
        QCOMPARE(CellKey::fromPath(path), key);
    }

    void cellEmptiness()
    {
        QVERIFY((SheetCell {"", std::nullopt, std::nullopt}).isEmpty());
        // An empty note counts the same as no note.
        QVERIFY((SheetCell {"", std::nullopt, QString()}).isEmpty());
        // A format counts as soon as it is present, even with no field set.
        QVERIFY(!(SheetCell {"", SheetFormat {}, QString()}).isEmpty());
        // White space is content here, in the note as in the input below. Trimming is done by the
        // note editor before saving, not by the cell.
        QVERIFY(!(SheetCell {"", std::nullopt, QStringLiteral(" ")}).isEmpty());
        QVERIFY(!(SheetCell {" ", std::nullopt, std::nullopt}).isEmpty());
    }

    // A change has two written forms. json() always names the format, as null when unset, and adds
    // base only when it is set; JSON::write leaves out both when unset.
    void cellChangeWireObject()
    {
        SheetCellChange change {"s1", 3, 4, "12", std::nullopt, "", std::nullopt};
        QCOMPARE(jsonOf(change.json()), QJsonValue(TestSupport::object(
            R"({"sheetId": "s1", "row": 3, "col": 4, "input": "12", "format": null, "note": ""})")));
        // With a base set, the key "base" joins the object, and the format is now written out
        // instead of null.
        change.base = 41;
        change.format = SheetFormat {};
        change.format->bold = false;
        QCOMPARE(jsonOf(change.json()), QJsonValue(TestSupport::object(
            R"({"sheetId": "s1", "row": 3, "col": 4, "input": "12", "format": {"bold": false}, "note": "", "base": 41})")));
        // The keyed form leaves out what is unset and always writes the note.
        change.format.reset();
        change.base.reset();
        QCOMPARE(JSON::write(change).toObject(), TestSupport::object(
            R"({"sheetId": "s1", "row": 3, "col": 4, "input": "12", "note": ""})"));
    }

    void chartKeepsColourPositions()
    {
        const SheetChart read = JSON::decode<SheetChart>(TestSupport::bytes(chartObject()));
        // The null keeps its place in the list, so the red stays with the second series.
        QCOMPARE(read.seriesColors, (QList<std::optional<QString>> {std::nullopt, QStringLiteral("#ff0000")}));
        QCOMPARE(read.anchor, (SheetChart::Anchor {2, 5}));
        // The whole object comes back, including the null colour and the empty titles.
        QCOMPARE(JSON::write(read).toObject(), chartObject());
        QCOMPARE(roundTrip(read), read);

        const SheetChartData data = JSON::decode<SheetChartData>(TestSupport::bytes(chartData()));
        QCOMPARE(data.categories, (QStringList {"Jan", "Feb", "Mar"}));
        // The gap stays between 1 and 3.5, so the three values still line up with Jan, Feb and
        // Mar.
        QCOMPARE(data.series.first().values, (QList<std::optional<double>> {1.0, std::nullopt, 3.5}));
    }
};

IVRA_TEST(TestSheetRecords)
#include "tst_sheetrecords.moc"

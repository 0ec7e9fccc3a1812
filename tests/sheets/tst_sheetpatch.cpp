/*
 * Checks how a partial change to a sheet's metadata is written as a JSON body and applied to a
 * sheet, how a row or column operation is inverted and described as a shift, and how ranges pass
 * through JSON values. Bodies are compared as parsed JSON, so key order and spacing in the
 * expected text do not matter. The patches that are applied all start from the same sheet()
 * fixture, while the body checks need no sheet at all.
 */
#include <QJsonDocument>
#include <QTest>
#include <cmath>

#include "sheets/SheetPatch.h"
#include "support/Decoding.h"
#include "support/TestMain.h"

namespace {

// Text that does not parse, or is not an object, comes back as an empty object, so a typo in an
// expectation looks like "{}".
QJsonValue parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Two column widths are set so that a patch can overwrite one and leave the other.
SheetMeta sheet()
{
    SheetMeta meta;
    meta.id = "s1";
    meta.name = "Budget";
    meta.colWidths = SheetMap<qint64> {{"0", 100}, {"5", 40}};
    meta.rowHeights = SheetMap<qint64> {{"2", 30}};
    meta.hiddenRows = {3};
    meta.frozenRows = 2;
    meta.merges = {{0, 0, 1, 1}};
    meta.filter = SheetFilter {{0, 0, 9, 2}, {}};
    return meta;
}

} // namespace

class TestSheetPatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bodyCarriesOnlyWhatIsSet()
    {
        QCOMPARE(MetaPatch {}.body().toJson(), parsed("{}"));

        // Zero is a value of its own, not "unset": unfreezing has to reach the body as 0.
        MetaPatch unfreeze;
        unfreeze.frozenRows = 0;
        QCOMPARE(unfreeze.body().toJson(), parsed(R"({"frozenRows": 0})"));

        // An empty list is sent too, since it is what clears the hidden columns.
        MetaPatch shown;
        shown.hiddenCols = QList<qint64> {};
        QCOMPARE(shown.body().toJson(), parsed(R"({"hiddenCols": []})"));

        MetaPatch resize;
        resize.colWidths = SheetMap<qint64> {{"3", 120}};
        resize.name = "Costs";
        QCOMPARE(resize.body().toJson(), parsed(R"({"colWidths": {"3": 120}, "name": "Costs"})"));

        // The filter has two levels: an unset outer value leaves it alone, a set outer value
        // holding nothing removes it. Assigning plain std::nullopt would only unset the outer one.
        MetaPatch removeFilter;
        removeFilter.filter = std::optional<SheetFilter>();
        QCOMPARE(removeFilter.body().toJson(), parsed(R"({"filter": null})"));

        MetaPatch rules;
        rules.merges = QList<SheetRange> {{0, 0, 9, 2}};
        rules.filter = SheetFilter {{0, 0, 9, 2}, SheetMap<SheetCriterion> {{"2", SheetCriterion {}}}};
        rules.validations = QList<SheetValidation> {{{1, 1, 1, 1}, {"list", QStringList {"a", "b"}, {}, {}, {}, {}}, true, {}}};
        rules.conditionalFormats = QList<SheetConditionalFormat> {};
        rules.hiddenRows = QList<qint64> {7, 1};
        QCOMPARE(rules.body().toJson(), parsed(R"({"merges": [{"r1": 0, "c1": 0, "r2": 9, "c2": 2}],
            "filter": {"range": {"r1": 0, "c1": 0, "r2": 9, "c2": 2}, "criteria": {"2": {}}},
            "validations": [{"range": {"r1": 1, "c1": 1, "r2": 1, "c2": 1},
                             "rule": {"kind": "list", "values": ["a", "b"]}, "reject": true}],
            "conditionalFormats": [], "hiddenRows": [7, 1]})"));

        // A list that JSON cannot hold is sent as null rather than failing the patch.
        MetaPatch unwritable;
        // NAN is the operand JSON has no number for.
        unwritable.validations = QList<SheetValidation> {{{0, 0, 0, 0}, {"number", {}, {}, "gt", NAN, {}}, false, {}}};
        QCOMPARE(unwritable.body().toJson(), parsed(R"({"validations": null})"));
    }

    void appliedMergesSizesAndReplacesTheRest()
    {
        const SheetMeta before = sheet();
        MetaPatch patch;
        // Sizes merge by key: "0" goes from 100 to 80, while "5" keeps its 40.
        patch.colWidths = SheetMap<qint64> {{"0", 80}};
        // Lists are replaced whole, so the empty one drops hidden row 3.
        patch.hiddenRows = QList<qint64> {};
        patch.name = "Costs";
        const SheetMeta after = patch.applied(before);
        QCOMPARE(after.colWidths, (SheetMap<qint64> {{"0", 80}, {"5", 40}}));
        QCOMPARE(after.rowHeights, before.rowHeights);
        QVERIFY(after.hiddenRows.isEmpty());
        QCOMPARE(after.name, QStringLiteral("Costs"));
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.filter, before.filter);  // not part of the patch
        QCOMPARE(after.frozenRows, 2);
        QCOMPARE(before.colWidths.value("0"), 100);  // the argument is left alone

        MetaPatch removeFilter;
        removeFilter.filter = std::optional<SheetFilter>();
        QVERIFY(!removeFilter.applied(before).filter);

        MetaPatch setFilter;
        setFilter.filter = SheetFilter {{2, 2, 4, 4}, {}};
        QCOMPARE(setFilter.applied(before).filter->range, (SheetRange {2, 2, 4, 4}));

        // Keeping, removing and setting the filter are three different patches.
        QVERIFY(MetaPatch {} != removeFilter);
        QVERIFY(removeFilter != setFilter);
    }

    void structureOperations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("inverse");
        QTest::addColumn<QString>("axis");
        QTest::addColumn<qint64>("count");  // of the shift, for 4 lines
        QTest::newRow("insert rows") << "insertRows" << "deleteRows" << "row" << qint64(4);
        QTest::newRow("delete rows") << "deleteRows" << "insertRows" << "row" << qint64(-4);
        QTest::newRow("insert columns") << "insertCols" << "deleteCols" << "col" << qint64(4);
        QTest::newRow("delete columns") << "deleteCols" << "insertCols" << "col" << qint64(-4);
    }
    void structureOperations()
    {
        QFETCH(QString, op);
        QFETCH(QString, inverse);
        QFETCH(QString, axis);
        QFETCH(qint64, count);
        // The inverse swaps only the operation and keeps position and count: four rows inserted at
        // 2 are undone by deleting four rows at 2.
        const StructureOp change {op, 2, 4};
        QCOMPARE(change.inverse(), (StructureOp {inverse, 2, 4}));
        QCOMPARE(change.inverse().inverse(), change);
        // The body always carries the positive count; only the shift has a sign, so deleteRows
        // gives 4 here and -4 below.
        QVERIFY(change.body() == JSONValue(JSONValue::Object {{"op", op}, {"at", 2}, {"count", 4}}));
        QVERIFY(change.shift("Budget")
                == JSONValue(JSONValue::Object {{"sheet", "Budget"}, {"axis", axis}, {"at", 2}, {"count", count}}));
    }

    void convertsThroughJSON()
    {
        const SheetRange range {0, 0, 9, 2};
        QCOMPARE(SheetJSON::value(range).toJson(), parsed(R"({"r1": 0, "c1": 0, "r2": 9, "c2": 2})"));
        QCOMPARE(SheetJSON::decode<SheetRange>(SheetJSON::value(range)), range);
        // A value of the wrong shape, or a range with corners missing, decodes to nothing instead
        // of being filled with zeros.
        QVERIFY(!SheetJSON::decode<SheetRange>(JSONValue("A1")));
        QVERIFY(!SheetJSON::decode<SheetRange>(JSONValue::Object {{"r1", 0}}));
        QCOMPARE(SheetJSON::decode<QList<SheetRange>>(JSONValue::Array {SheetJSON::value(range)}),
                 QList<SheetRange> {range});
    }
};

IVRA_TEST(TestSheetPatch)
#include "tst_sheetpatch.moc"

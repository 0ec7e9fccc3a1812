#include <QTest>
#include <cmath>
#include <functional>

#include "CapturedOutput.h"
#include "service/APIError.h"
#include "service/Logic.h"
#include "sheets/SheetLogic.h"
#include "support/TestMain.h"

namespace {

using SheetTests::capturedOutput;

} // namespace

// SheetLogic against the bundled logic script.
class TestSheetEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theBundleAnswers()
    {
        QCOMPARE(Logic::shared().raw("ping", {"sheet", 1}), QByteArray(R"(["sheet",1])"));
    }

    void failuresFallBack()
    {
        SheetLogic logic(Logic::shared());
        // An axis that JSON cannot carry fails before the script and falls back.
        SheetLogic::Ticks ticks;
        const QByteArray output = capturedOutput([&] { ticks = logic.chartTicks(NAN, 1, 5); });
        QCOMPARE(ticks, (SheetLogic::Ticks {0, 1, {0, 1}}));
        QCOMPARE(output, QByteArray("sheet logic sheetChartTicks: a number that is not finite cannot be written as JSON\n"));

        // Bytes that are no XLSX file are refused as the client's own error.
        try {
            capturedOutput([&] { logic.readXlsx("not a spreadsheet"); });
            QFAIL("read");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 0);
            QCOMPARE(error.code, QStringLiteral("CLIENT"));
            QVERIFY(!error.message.isEmpty());
        }

        // A sheet the engine does not hold shows nothing.
        capturedOutput([&] {
            QCOMPARE(logic.extent("no-such-sheet"), (SheetLogic::Extent {0, 0}));
            for (const SheetLogic::ReadValue &value : logic.read("no-such-sheet", {{0, 0}}))
                QCOMPARE(value.text, QString());
            const auto views = logic.view("no-such-sheet", {0, 31}, {0, 31}, {}, {});
            for (const SheetCellView &view : views)
                QCOMPARE(view.text, QString());
        });
    }

    void loadsAndReadsBack()
    {
        SheetLogic logic(Logic::shared());
        SheetMeta sheet;
        sheet.id = "s1";
        sheet.name = "Budget";
        logic.load({sheet}, {{"s1", 0, 0, "2", {}, {}, {}}, {"s1", 1, 0, "=A1*3", {}, {}, {}}, {"s1", 0, 1, "hello", {}, {}, {}}},
                   JSONValue());
        const QList<SheetLogic::ReadValue> values = logic.read("s1", {{0, 0}, {1, 0}, {0, 1}});
        QCOMPARE(values.size(), 3);
        QVERIFY(values[1].value == JSONValue(6) || values[1].value == JSONValue::fromDouble(6));
        QCOMPARE(values[1].text, QStringLiteral("6"));
        QVERIFY(values[2].value == JSONValue("hello"));
        QCOMPARE(logic.extent("s1"), (SheetLogic::Extent {2, 2}));
        const auto views = logic.view("s1", {0, 31}, {0, 31}, {}, {});
        QCOMPARE(views.value({1, 0}).text, QStringLiteral("6"));
        QCOMPARE(views.value({1, 0}).kind, QStringLiteral("n"));
        QCOMPARE(views.value({0, 1}).kind, QStringLiteral("s"));

        // Keeping in step: a changed cell recalculates its dependants.
        logic.setCells({{"s1", 0, 0, "5", {}, {}}});
        QCOMPARE(logic.read("s1", {{1, 0}}).value(0).text, QStringLiteral("15"));
    }

    void delimitedTextRoundTrips()
    {
        SheetLogic logic(Logic::shared());
        const QList<QStringList> rows {{"a", "b c"}, {"with\ttab", "\"quoted\""}};
        const QString text = logic.stringifyDelimited(rows, "\t");
        QVERIFY(!text.isEmpty());
        QCOMPARE(logic.parseDelimited(text, "\t"), rows);
    }

    void formulaHelpersAnswer()
    {
        SheetLogic logic(Logic::shared());
        const QList<SheetLogic::Function> functions = logic.functions();
        QVERIFY(std::any_of(functions.begin(), functions.end(), [](const auto &f) { return f.name == u"SUM"; }));
        QCOMPARE(logic.shiftFormulas({{"=A1+$B$1", 1, 1}}), QStringList {"=B2+$B$1"});
    }

    void chartTicksCoverTheData()
    {
        SheetLogic logic(Logic::shared());
        const SheetLogic::Ticks ticks = logic.chartTicks(0, 9.5, 5);
        QVERIFY(ticks.min <= 0 && ticks.max >= 9.5);
        QVERIFY(ticks.ticks.size() >= 2);
        QVERIFY(std::is_sorted(ticks.ticks.begin(), ticks.ticks.end()));
    }
};

IVRA_TEST(TestSheetEngine)
#include "tst_sheetengine.moc"

// The status line under the grid: what it says of the active cell, which selections get totals,
// what the engine is asked for them, and when it is asked again.
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetFooter.h"
#include "support/TestMain.h"

using namespace SheetTests;

namespace {

// The bundled engine, except that totals answer with the arguments they were given (as JSON
// text) and count the calls, read through "test.totalsCalls".
Logic &echoingTotals()
{
    static Logic logic(Logic::shared().script() + QStringLiteral(R"(
(function () {
    var realCall = IVRALogic.call;
    var calls = 0;
    IVRALogic.call = function (name, args) {
        if (name === "test.totalsCalls") return JSON.stringify(calls);
        if (name === "book.totals") { calls++; return JSON.stringify(args); }
        return realCall(name, args);
    };
})();)"));
    return logic;
}

int totalsCalls()
{
    return echoingTotals().raw(QStringLiteral("test.totalsCalls"), {}).toInt();
}

WorkbookDTO footerBook(const QList<SheetCellDTO> &cells, const QList<qint64> &hiddenRows = {},
                       const QList<SheetRange> &merges = {})
{
    WorkbookDTO dto = workbook(cells);
    dto.workbook.sheets[0].hiddenRows = hiddenRows;
    dto.workbook.sheets[0].merges = merges;
    return dto;
}

} // namespace

class TestSheetFooter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellText_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::newRow("formatted number") << 0 << 0 << "A1, 42.00";
        QTest::newRow("formula result") << 0 << 1 << "B1, 84.00";
        QTest::newRow("empty") << 6 << 2 << "C7, empty";
        QTest::newRow("note") << 2 << 1 << "B3, empty · Note: check";
    }
    void cellText()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, text);
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "42", format("{'type':'number','decimals':2}")),
                                  cellDTO(s1, 0, 1, "=A1*2"), cellDTO(s1, 2, 1, "", QStringLiteral("check"))}));
        select(*rig.book, row, col, row, col);
        SheetFooter footer(*rig.book);
        QCOMPARE(footer.shownCell(), text);
        QCOMPARE(footer.shownTotals(), QString());
    }

    // What the engine is asked for: the used part of the selection, the hidden rows of both
    // kinds in ascending order; nothing for one cell or more than 20,000.
    void totalsRequest_data()
    {
        QTest::addColumn<SheetRange>("selection");
        QTest::addColumn<QString>("asked");  // empty: no totals, no call
        QTest::newRow("one cell") << SheetRange {3, 3, 3, 3} << "";
        QTest::newRow("two cells") << SheetRange {0, 0, 1, 0} << R"(["s1",0,0,1,0,[7]])";
        QTest::newRow("20,000 cells") << SheetRange {0, 0, 199, 99} << R"(["s1",0,0,199,99,[7]])";
        QTest::newRow("20,001 cells") << SheetRange {0, 0, 200, 99} << "";
        QTest::newRow("whole column") << SheetRange {0, 2, 9999, 2} << R"(["s1",0,2,49,2,[7]])";
        QTest::newRow("merge clicked") << SheetRange {11, 1, 11, 1} << R"(["s1",10,0,11,1,[7]])";
    }
    void totalsRequest()
    {
        QFETCH(SheetRange, selection);
        QFETCH(QString, asked);
        WorkbookRig rig(footerBook({cellDTO(s1, 49, 0, "5")}, {7}, {{10, 0, 11, 1}}), echoingTotals());
        select(*rig.book, selection.r1, selection.c1, selection.r2, selection.c2);
        const int before = totalsCalls();
        SheetFooter footer(*rig.book);
        QCOMPARE(footer.shownTotals(), asked);
        QCOMPARE(totalsCalls() - before, asked.isEmpty() ? 0 : 1);
        if (QTest::currentDataTag() == QLatin1StringView("merge clicked"))
            QVERIFY(footer.shownCell().startsWith(QStringLiteral("A11, ")));
    }

    // The answer is kept while nothing it depends on changes; an edit anywhere, a hidden row
    // and the filter's rows each ask again.
    void totalsAreAskedAgainOnChange()
    {
        WorkbookRig rig(footerBook({cellDTO(s1, 0, 0, "1"), cellDTO(s1, 1, 0, "x"), cellDTO(s1, 2, 0, "3")}),
                        echoingTotals());
        SheetFooter footer(*rig.book);
        const int start = totalsCalls();
        select(*rig.book, 0, 0, 2, 0);
        QCOMPARE(footer.shownTotals(), QStringLiteral(R"(["s1",0,0,2,0,[]])"));
        QCOMPARE(totalsCalls(), start + 1);
        // Selecting the same range again, from the other corner, asks nothing.
        select(*rig.book, 2, 0, 0, 0);
        QCOMPARE(totalsCalls(), start + 1);

        rig.type(8, 8, QStringLiteral("9"));
        QCOMPARE(totalsCalls(), start + 2);

        // Hiding moves the cursor off the hidden row; showing it again leaves the selection.
        rig.book->setHidden(SheetWorkbook::Axis::row, 1, 1, true);
        select(*rig.book, 0, 0, 2, 0);
        QCOMPARE(footer.shownTotals(), QStringLiteral(R"(["s1",0,0,2,0,[1]])"));
        rig.book->setHidden(SheetWorkbook::Axis::row, 1, 1, false);
        QCOMPARE(footer.shownTotals(), QStringLiteral(R"(["s1",0,0,2,0,[]])"));

        rig.book->setHidden(SheetWorkbook::Axis::row, 1, 1, true);
        select(*rig.book, 0, 0, 2, 0);
        rig.book->toggleFilter();
        rig.book->setCriterion(0, SheetCriterion {QStringList {QStringLiteral("3")}, std::nullopt});
        select(*rig.book, 0, 0, 2, 0);
        QCOMPARE(footer.shownTotals(), QStringLiteral(R"(["s1",0,0,2,0,[1,2]])"));
    }
};

IVRA_TEST(TestSheetFooter)
#include "tst_sheetfooter.moc"

/*
 * Drives the store's merge, unmerge, freeze and note edits and checks cells, sheet metadata, error
 * text and undo stack afterwards. A test builds a rig, usually selects through anchor and active
 * cell, makes its edits and, where undo matters, waits for history(true). Two tests use a scripted
 * engine whose reply to sheetApplyMerges is set through answerEngine; that reply lives outside the
 * rig, so cleanup() clears it.
 */
#include <QLocale>
#include <QTest>

#include "CapturedOutput.h"
#include "SheetsServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using TestSupport::awaitTask;

namespace {


SheetFormat bold()
{
    SheetFormat format;
    format.bold = true;
    return format;
}

// A1, B2 and C3 hold values; B2 is bold with a note; B3 holds only a note.
WorkbookDTO diagonal()
{
    SheetCellDTO b2 = cellDTO(s1, 1, 1, "b", QStringLiteral("kept"));
    b2.format = bold();
    return workbook({cellDTO(s1, 0, 0, "a"), b2, cellDTO(s1, 2, 2, "c"), cellDTO(s1, 2, 1, "", QStringLiteral("only"))});
}

// The two corners may come in any order: one test selects from C3 back to A1 and still gets the
// range {0, 0, 2, 2}.
void select(SheetWorkbook &book, SheetPos from, SheetPos to)
{
    book.setAnchor(from);
    book.setRawActive(to);
}

} // namespace

// Merging and unmerging, frozen panes and notes.
class TestSheetMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale, so text formatted through it does not change with the machine
    // running the tests.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    // QTest calls this after each test function and data row, even a failed one, so neither a
    // scripted engine reply nor the locale carries over to the next.
    void cleanup()
    {
        answerEngine(QStringLiteral("sheetApplyMerges"), {});
        QLocale::setDefault(QLocale::c());
    }

    // Merging with loss takes two steps. merge() only records the question and leaves the sheet
    // alone; mergeRanges() with true then carries it out, and one undo takes back all of it.
    void mergeAsksBeforeValuesAreLost()
    {
        WorkbookRig rig(diagonal());
        SheetsServer server;
        server.serve(rig);
        select(*rig.book, {0, 0}, {2, 2});
        rig.book->merge(QStringLiteral("all"));
        // The 2 counts the values that would be lost, in B2 and C3. A1 is the corner that keeps
        // its value, and B3 has only a note.
        QCOMPARE(rig.book->mergeAsk(), (SheetWorkbook::MergeAsk {{{0, 0, 2, 2}}, 2}));
        QVERIFY(rig.book->sheet().merges.isEmpty());
        QCOMPARE(rig.book->cell(s1, 1, 1)->input, QStringLiteral("b"));

        // An old error is planted to show that a successful merge clears it along with the open
        // question.
        rig.book->setError(QStringLiteral("old"));
        rig.book->mergeRanges({{0, 0, 2, 2}}, true);
        QCOMPARE(rig.book->mergeAsk(), std::nullopt);
        QCOMPARE(rig.book->error(), std::nullopt);
        QCOMPARE(rig.book->sheet().merges, (QList<SheetRange> {{0, 0, 2, 2}}));
        // Emptied, with format and note kept; a note alone is no value.
        QCOMPARE(rig.book->cell(s1, 1, 1), (SheetCell {"", bold(), "kept"}));
        // C3 had neither format nor note, so once its value is emptied nothing is left and the
        // cell itself is gone.
        QVERIFY(!rig.book->cell(s1, 2, 2));
        QCOMPARE(rig.book->cell(s1, 2, 1)->note, QStringLiteral("only"));
        QCOMPARE(rig.book->undoStack().size(), 1);

        // One undo puts back the values and the merges.
        awaitTask(rig.book->history(true));
        QVERIFY(rig.book->sheet().merges.isEmpty());
        QCOMPARE(rig.book->cell(s1, 1, 1), (SheetCell {"b", bold(), "kept"}));
        QCOMPARE(rig.book->cell(s1, 2, 2)->input, QStringLiteral("c"));
    }

    void mergeWithoutLossGoesAtOnce()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a")}));
        SheetsServer server;
        server.serve(rig);
        select(*rig.book, {2, 2}, {0, 0});
        rig.book->merge(QStringLiteral("all"));
        QCOMPARE(rig.book->mergeAsk(), std::nullopt);
        QCOMPARE(rig.book->sheet().merges, (QList<SheetRange> {{0, 0, 2, 2}}));
        QTRY_COMPARE(rig.sent("PATCH", "/sheets/s1").size(), 1);
        // A metadata step alone is recorded as itself.
        QVERIFY(std::get_if<UndoEntry::Meta>(&rig.book->undoStack().last().step));
    }

    // The mode decides how many merges a selection makes: 3 rows by 2 columns gives 3 in "rows"
    // and 2 in "cols". The limit of 1,000 applies to that split, so "all" over 5,000 rows passes
    // as a single merge.
    void mergeModesAndLimit_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("cols");
        QTest::addColumn<qsizetype>("merges");  // -1: refused
        QTest::newRow("rows") << "rows" << qint64(3) << qint64(2) << qsizetype(3);
        QTest::newRow("cols") << "cols" << qint64(3) << qint64(2) << qsizetype(2);
        QTest::newRow("1000 rows") << "rows" << qint64(1000) << qint64(2) << qsizetype(1000);
        QTest::newRow("1001 rows") << "rows" << qint64(1001) << qint64(2) << qsizetype(-1);
        QTest::newRow("all over 5000 rows") << "all" << qint64(5000) << qint64(2) << qsizetype(1);
    }
    void mergeModesAndLimit()
    {
        QFETCH(QString, mode);
        QFETCH(qint64, rows);
        QFETCH(qint64, cols);
        QFETCH(qsizetype, merges);
        WorkbookRig rig;
        select(*rig.book, {0, 0}, {rows - 1, cols - 1});
        rig.book->merge(mode);
        if (merges < 0) {
            QCOMPARE(rig.book->error(), QStringLiteral("Merge at most 1,000 rows or columns at once."));
            QVERIFY(rig.book->sheet().merges.isEmpty());
            return;
        }
        QCOMPARE(rig.book->sheet().merges.size(), merges);
        // Each merge in "rows" mode is one row high and as wide as the selection. For 1,000 rows
        // the last is {999, 0, 999, 1}.
        if (mode == "rows")
            QCOMPARE(rig.book->sheet().merges.last(), (SheetRange {rows - 1, 0, rows - 1, cols - 1}));
    }

    // An engine that fails, or answers no list, merges nothing and empties no cell.
    void failedEngineChangesNothing_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("throws") << "throw";
        QTest::newRow("an object") << "{}";
        // This reply is a list, but its range lacks three of the four bounds. One such entry is
        // enough to refuse the whole reply.
        QTest::newRow("a cut range") << R"([{"r1": 0}])";
    }
    void failedEngineChangesNothing()
    {
        QFETCH(QString, reply);
        WorkbookRig rig(diagonal(), scriptedEngine());
        answerEngine(QStringLiteral("sheetApplyMerges"), reply);
        capturedOutput([&] { rig.book->mergeRanges({{0, 0, 2, 2}}, true); });
        QCOMPARE(rig.book->error(), SheetWorkbook::mergeFailedText());
        QCOMPARE(rig.book->cell(s1, 1, 1)->input, QStringLiteral("b"));
        QVERIFY(rig.book->sheet().merges.isEmpty());
        // A failed merge leaves no undo step and no pending entry, so a later undo cannot land on
        // a change that did not happen.
        QVERIFY(rig.book->undoStack().isEmpty());
        QVERIFY(rig.book->pending().isEmpty());
    }

    void engineRefusalIsShown()
    {
        WorkbookRig rig(diagonal(), scriptedEngine());
        // The reply is JSON, hence the inner quotes. A list means the new merges, while a string
        // is a refusal whose text becomes the error as it stands.
        answerEngine(QStringLiteral("sheetApplyMerges"), QStringLiteral("\"Merged cells cannot cross the frozen rows.\""));
        // A question about another range is left open first, to show that a refusal closes it as
        // well.
        rig.book->setMergeAsk(SheetWorkbook::MergeAsk {{{0, 0, 1, 1}}, 1});
        rig.book->mergeRanges({{0, 0, 2, 2}}, false);
        QCOMPARE(rig.book->error(), QStringLiteral("Merged cells cannot cross the frozen rows."));
        QCOMPARE(rig.book->mergeAsk(), std::nullopt);
        QVERIFY(rig.book->sheet().merges.isEmpty());
    }

    void unmergeRemovesEveryOverlap()
    {
        WorkbookDTO dto = workbook();
        dto.workbook.sheets[0].merges = {{0, 0, 9, 3}, {20, 0, 21, 1}};
        WorkbookRig rig(dto);
        // Rows 12 to 15 lie between the merges, which cover rows 0 to 9 and 20 to 21, so there is
        // nothing to unmerge and both stay.
        select(*rig.book, {12, 0}, {15, 5});
        rig.book->unmerge();
        QCOMPARE(rig.book->error(), QStringLiteral("There are no merged cells in the selection."));
        QCOMPARE(rig.book->sheet().merges.size(), 2);
        // This selection meets the first merge only in its corner cell D10, and that removes the
        // whole merge. Success also clears the error from the attempt before.
        select(*rig.book, {9, 3}, {12, 5});
        rig.book->unmerge();
        QCOMPARE(rig.book->error(), std::nullopt);
        QCOMPARE(rig.book->sheet().merges, (QList<SheetRange> {{20, 0, 21, 1}}));
        awaitTask(rig.book->history(true));
        QCOMPARE(rig.book->sheet().merges.size(), 2);
    }

    void freezeChecksTheMerges()
    {
        WorkbookDTO dto = workbook();
        dto.workbook.sheets[0].merges = {{1, 0, 3, 0}};
        dto.workbook.sheets[0].frozenCols = 1;
        WorkbookRig rig(dto);
        SheetsServer server;
        server.serve(rig);
        // The merge covers rows 1 to 3. Freezing 2 rows would put the edge between rows 1 and 2,
        // through the merge, so it is refused; freezing 4 puts the edge just below it. The nullopt
        // leaves the frozen column as it is.
        rig.book->freeze(2, std::nullopt);
        QVERIFY(rig.book->error());
        QCOMPARE(rig.book->sheet().frozenRows, 0);
        rig.book->freeze(4, std::nullopt);
        QCOMPARE(rig.book->error(), std::nullopt);
        QCOMPARE(rig.book->sheet().frozenRows, 4);
        QCOMPARE(rig.book->sheet().frozenCols, 1);
        // Only one PATCH goes out, so the refused freeze sent nothing. Its body names frozenRows
        // alone, since the columns were not changed.
        QTRY_COMPARE(rig.sent("PATCH", "/sheets/s1").size(), 1);
        QCOMPARE(JSON::parse(*rig.sent("PATCH", "/sheets/s1").first().body), (QJsonValue(QJsonObject {{"frozenRows", 4}})));
    }

    void notesAreWrittenWithTheCell()
    {
        WorkbookRig rig(diagonal());
        rig.book->setNote({1, 1}, QStringLiteral("new"));
        QCOMPARE(rig.book->cell(s1, 1, 1), (SheetCell {"b", bold(), "new"}));
        // A note on an empty cell creates a cell with empty input. An empty note takes the note
        // away again, and with nothing left the cell disappears.
        rig.book->setNote({5, 5}, QStringLiteral("on empty"));
        QCOMPARE(rig.book->cell(s1, 5, 5), (SheetCell {"", {}, "on empty"}));
        rig.book->setNote({5, 5}, QString());
        QVERIFY(!rig.book->cell(s1, 5, 5));
        QCOMPARE(rig.book->undoStack().size(), 3);
        // Three edits made three undo steps. Undoing goes backwards through the removal and the
        // addition on F6, and only the third brings back the note "kept" on B2.
        awaitTask(rig.book->history(true));
        awaitTask(rig.book->history(true));
        awaitTask(rig.book->history(true));
        QCOMPARE(rig.book->cell(s1, 1, 1)->note, QStringLiteral("kept"));
    }
};

IVRA_TEST(TestSheetMerge)
#include "tst_sheetmerge.moc"

/*
 * Runs row and column insertions and deletions through SheetWorkbook::restructure() against a
 * SheetsServer that answers for the backend. The call posts the operation to the sheet's structure
 * path and, when that succeeds, the book takes over the returned workbook. With recording on, an
 * undo step keeps the operation, the cells needed to go back and the sheet's settings. From the
 * call until the answer arrives, restructuring() is true and edits are turned away. Tests can
 * refuse or hold the request, fail the saves, or script the engine to throw.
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


bool isStructure(const HTTPRequest &request)
{
    return request.url.path().endsWith(QStringLiteral("/structure"));
}

// Null means either an empty stack or a last step of another kind. Otherwise the pointer leads
// into the last entry, so read it before another step is recorded.
const UndoEntry::Structure *lastStructure(const SheetWorkbook &book)
{
    return book.undoStack().isEmpty() ? nullptr : std::get_if<UndoEntry::Structure>(&book.undoStack().last().step);
}

// Budget: values in rows 3 to 7 of column A, a formula above the band, one below it on Budget
// and two on Lists; Budget has a stored width and a merge.
WorkbookDTO table()
{
    // Cell references count rows from one, positions from zero: =A8 points at row 7 and =Budget!A9
    // at row 8, both below a band of rows 4 to 6, while =A2 and =Budget!A1 point above it. A
    // change at row 4 therefore rewrites only the first two.
    WorkbookDTO dto = workbook({cellDTO(s1, 3, 0, "3"), cellDTO(s1, 4, 0, "4"), cellDTO(s1, 5, 0, "5", "n"),
                                cellDTO(s1, 6, 0, "6"), cellDTO(s1, 7, 0, "7"), cellDTO(s1, 1, 1, "=A2"),
                                cellDTO(s1, 9, 1, "=A8"), cellDTO(s2, 0, 0, "=Budget!A9"), cellDTO(s2, 1, 0, "=Budget!A1")});
    dto.workbook.sheets[0].colWidths = SheetMap<qint64> {{"0", 80}};
    dto.workbook.sheets[0].merges = {{0, 2, 1, 3}};
    return dto;
}

} // namespace

// Row and column changes: what undo captures, the request, the adoption of the answer, and
// edits held off while the request runs.
class TestSheetStructure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup()
    {
        // engineUseOfTheCapture() scripts this engine function to throw; replacing that answer
        // after each test keeps it from carrying over.
        answerEngine(QStringLiteral("sheetShiftStructureMany"), {});
        QLocale::setDefault(QLocale::c());
    }

    void deleteCapturesTheBandAndRewrittenFormulas()
    {
        WorkbookRig rig(table());
        SheetsServer server;
        server.serve(rig);
        // The answer holds a single cell, far fewer than deleting three rows from table() would
        // leave, so a count of one can only come from adopting it. The value 7 sits where the
        // deletion puts it: row 7 less three rows is row 4.
        server.structureAnswer = workbook({cellDTO(s1, 4, 0, "7")});
        server.structureAnswer.workbook.revision = 9;
        rig.book->setSheetError(QStringLiteral("old"));
        rig.book->setRawActive({2, 2});

        QVERIFY(awaitTask(rig.book->restructure({"deleteRows", 4, 3}, true)));
        const QList<HTTPRequest> sent = rig.sent("POST", "/sheets/workbooks/w1/sheets/s1/structure");
        QCOMPARE(sent.size(), 1);
        // Position 4 with a count of 3 means rows 4, 5 and 6.
        QCOMPARE(JSON::parse(*sent.first().body), (QJsonValue(QJsonObject {{"op", "deleteRows"}, {"at", 4}, {"count", 3}})));
        // The answer is adopted whole; the selection stays.
        QCOMPARE(rig.book->cells().size(), 1);
        QCOMPARE(rig.book->cell(s1, 4, 0)->input, QStringLiteral("7"));
        QCOMPARE(rig.book->revision(), 9);
        QCOMPARE(rig.book->rawActive(), (SheetPos {2, 2}));
        QCOMPARE(rig.book->sheetError(), std::nullopt);

        const UndoEntry::Structure *step = lastStructure(*rig.book);
        QVERIFY(step);
        QCOMPARE(step->sheetId, s1);
        QCOMPARE(step->op, (StructureOp {"deleteRows", 4, 3}));
        // Comparing as sets leaves the order of the captured cells open.
        const QSet<CellState> restore(step->restore.begin(), step->restore.end());
        // Two kinds of cell are kept: those in the deleted rows 4 to 6, note included, and the
        // formulas elsewhere whose references the deletion changes, on the other sheet as well.
        // Rows 3 and 7 are missing because their values are not lost, and =A2 and =Budget!A1
        // because their text stays the same.
        const QSet<CellState> expected {{s1, 4, 0, "4", {}, {}}, {s1, 5, 0, "5", {}, "n"}, {s1, 6, 0, "6", {}, {}},
                                        {s1, 9, 1, "=A8", {}, {}}, {s2, 0, 0, "=Budget!A9", {}, {}}};
        QCOMPARE(restore, expected);
        QCOMPARE(step->meta.colWidths, (SheetMap<qint64> {{"0", 80}}));
        QCOMPARE(step->meta.merges, (QList<SheetRange> {{0, 2, 1, 3}}));
        QCOMPARE(step->meta.frozenRows, 0);
        // The outer optional is set and the inner one empty: the step records that the sheet had
        // no filter. The name, in contrast, is left out of the step.
        QVERIFY(step->meta.filter && !*step->meta.filter);
        QVERIFY(!step->meta.name);
    }

    void insertCapturesOnlyRewrittenFormulas()
    {
        WorkbookRig rig(table());
        SheetsServer server;
        server.serve(rig);
        QVERIFY(awaitTask(rig.book->restructure({"insertRows", 4, 2}, true, s1)));
        const QList<CellState> restore = lastStructure(*rig.book)->restore;
        const QSet<CellState> found(restore.begin(), restore.end());
        // An insertion removes no cell, so only the two formulas pointing below row 4 are kept,
        // with the text they had before.
        QCOMPARE(found, (QSet<CellState> {{s1, 9, 1, "=A8", {}, {}}, {s2, 0, 0, "=Budget!A9", {}, {}}}));
    }

    // Without recording the engine is not asked; an engine that fails captures no formula.
    void engineUseOfTheCapture()
    {
        WorkbookRig rig(table(), scriptedEngine());
        SheetsServer server;
        server.structureAnswer = table();
        server.serve(rig);
        answerEngine(QStringLiteral("sheetShiftStructureMany"), QStringLiteral("throw"));
        QByteArray output = capturedOutput([&] { QVERIFY(awaitTask(rig.book->restructure({"insertCols", 0, 1}, false))); });
        // The scripted throw is already in place, and the recorded call further down shows that it
        // gets logged. Silence here means the engine was not called.
        QCOMPARE(output, QByteArray());
        QVERIFY(rig.book->undoStack().isEmpty());
        output = capturedOutput([&] { QVERIFY(awaitTask(rig.book->restructure({"deleteRows", 3, 1}, true))); });
        QVERIFY(output.contains("sheet logic sheetShiftStructureMany"));
        // The change still succeeds and is recorded. The value in the deleted row 3 is captured
        // without the engine, while =A8 and =Budget!A9, which would need it, are absent.
        QCOMPARE(lastStructure(*rig.book)->restore, (QList<CellState> {{s1, 3, 0, "3", {}, {}}}));
    }

    void refusalsChangeNothing()
    {
        WorkbookRig viewer(workbook({}, QStringLiteral("view")));
        QVERIFY(!awaitTask(viewer.book->restructure({"insertRows", 0, 1}, true)));
        QVERIFY(!awaitTask(viewer.book->restructure({"insertRows", 0, 1}, true, QStringLiteral("gone"))));
        QVERIFY(viewer.transport->requests.isEmpty());

        WorkbookRig rig(table());
        SheetsServer server;
        server.serve(rig);
        // Only the structure request is refused. The book must then keep its cells, record no step
        // and drop the restructuring flag, or editing would stay blocked.
        server.refuse = isStructure;
        QVERIFY(!awaitTask(rig.book->restructure({"deleteRows", 4, 3}, true)));
        QCOMPARE(rig.book->sheetError(), QStringLiteral("Refused."));
        QCOMPARE(rig.book->cells().size(), table().cells.size());
        QVERIFY(rig.book->undoStack().isEmpty());
        QVERIFY(!rig.book->restructuring());

        // An open edit is committed first; a save that fails keeps the request from going.
        server.refuse = [](const HTTPRequest &) { return false; };
        server.offlineSaves = true;
        rig.book->setRawActive({0, 0});
        rig.book->beginEditing(QStringLiteral("typed"), QStringLiteral("cell"));
        QVERIFY(!awaitTask(rig.book->restructure({"insertRows", 0, 1}, true)));
        // The typed value stays in the book although its save failed.
        QCOMPARE(rig.book->cell(s1, 0, 0)->input, QStringLiteral("typed"));
        QCOMPARE(rig.book->rawActive(), (SheetPos {0, 0}));
        // The one request counted is the refused deletion above; the insertion never went out.
        QCOMPARE(rig.sent("POST", "/structure").size(), 1);
    }

    // While the request runs nothing can be edited, so the adopted answer overwrites nothing.
    void editsAreRefusedWhileTheRequestRuns()
    {
        WorkbookRig rig(table());
        SheetsServer server;
        server.structureAnswer = workbook({cellDTO(s1, 0, 0, "server")});
        server.serve(rig);
        // This gives the undo stack one step, so the undo tried during the request has something
        // it could take back.
        rig.type(8, 8, "u");
        rig.transport->hold = isStructure;
        rig.book->setRawActive({0, 0});
        rig.book->setAnchor({0, 0});
        QSignalSpy busy(rig.book.get(), &SheetWorkbook::restructuringChanged);
        QCoro::Task<bool> task = rig.book->restructure({"insertRows", 0, 1}, true);
        // The task runs as soon as it is called, up to its first wait, so the flag is already set
        // before the event loop turns.
        QVERIFY(rig.book->restructuring());
        QTRY_COMPARE(rig.transport->held(), 1);

        rig.type(2, 2, "lost?");
        QCOMPARE(rig.book->error(), SheetWorkbook::restructuringText());
        QVERIFY(!rig.book->cell(s1, 2, 2));
        rig.book->beginEditing(QStringLiteral("x"), QStringLiteral("cell"));
        QVERIFY(!rig.book->editing());
        // beginEditing() has just been turned away, so the edit is set directly to stand for one
        // that is open during the request. A refused commit must leave it open, or the typed text
        // would be lost.
        rig.book->setEditing(SheetWorkbook::Editing {{1, 0}, QStringLiteral("kept open"), QStringLiteral("cell")});
        rig.book->commit(QStringLiteral("kept open"), 1, 0);
        QVERIFY(rig.book->editing());
        MetaPatch frozen;
        frozen.frozenRows = 2;
        rig.book->setSheetMeta(s1, frozen, true);
        QCOMPARE(rig.book->sheet().frozenRows, 0);
        awaitTask(rig.book->history(true));
        QCOMPARE(rig.book->cell(s1, 8, 8)->input, QStringLiteral("u"));
        // Undo was refused as well: the value u is still there and its step still on the stack.
        QCOMPARE(rig.book->undoStack().size(), 1);
        QVERIFY(rig.book->pending().isEmpty());

        rig.transport->release();
        QVERIFY(awaitTask(task));
        QVERIFY(!rig.book->restructuring());
        // One signal for the flag going on, one for it going off.
        QCOMPARE(busy.size(), 2);
        QCOMPARE(rig.book->cell(s1, 0, 0)->input, QStringLiteral("server"));
        // The edit left open goes in now, against the new layout.
        rig.book->commit(QStringLiteral("kept open"), 1, 0);
        QCOMPARE(rig.book->cell(s1, 1, 0)->input, QStringLiteral("kept open"));
    }
};

IVRA_TEST(TestSheetStructure)
#include "tst_sheetstructure.moc"

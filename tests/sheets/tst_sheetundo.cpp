#include <QLocale>
#include <QTest>

#include "SheetsServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using TestSupport::awaitTask;

namespace {

QString undoInputAt(const SheetWorkbook &book, const QString &sheet, qint64 row, qint64 col)
{
    const std::optional<SheetCell> cell = book.cell(sheet, row, col);
    return cell ? cell->input : QString();
}

// What the server holds of the sheets' cells after each request: the saves in order.
QStringList undoRequestKinds(const WorkbookRig &rig)
{
    QStringList kinds;
    for (const HTTPRequest &request : rig.transport->requests) {
        if (isSave(request))
            kinds.append(QStringLiteral("save"));
        else if (request.url.path().endsWith(QStringLiteral("/structure")))
            kinds.append(JSON::parse(*request.body).toObject().value("op").toString());
        else if (request.method == "PATCH")
            kinds.append(QStringLiteral("patch"));
    }
    return kinds;
}

} // namespace

// Undo and redo of cell writes, layout changes and row and column changes.
class TestSheetUndo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void cellsGoBackAndForth()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a", "note")}));
        SheetsServer server;
        server.serve(rig);
        rig.type(0, 0, "b");
        rig.type(1, 0, "c", s2);
        const qint64 version = rig.book->version();
        rig.book->beginEditing(QStringLiteral("not committed"), QStringLiteral("cell"));

        awaitTask(rig.book->history(true));
        QVERIFY(!rig.book->editing());
        QCOMPARE(undoInputAt(*rig.book, s2, 1, 0), QString());
        QCOMPARE(rig.book->version(), version + 2);  // the write and the undo's own step
        awaitTask(rig.book->history(true));
        QCOMPARE(rig.book->cell(s1, 0, 0), (SheetCell {"a", {}, "note"}));
        QCOMPARE(rig.book->undoStack().size(), 0);
        QCOMPARE(rig.book->redoStack().size(), 2);
        // Nothing left to undo: nothing happens.
        awaitTask(rig.book->history(true));
        QCOMPARE(rig.book->redoStack().size(), 2);

        awaitTask(rig.book->history(false));
        awaitTask(rig.book->history(false));
        QCOMPARE(undoInputAt(*rig.book, s1, 0, 0), QStringLiteral("b"));
        QCOMPARE(undoInputAt(*rig.book, s2, 1, 0), QStringLiteral("c"));
        QCOMPARE(rig.book->undoStack().size(), 2);
        QVERIFY(rig.book->redoStack().isEmpty());
        // The undone and redone contents are saved like any edit.
        QVERIFY(rig.book->pending().contains({s1, 0, 0}));
    }

    void snapshotsWriteNotesBack()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a", "kept"), cellDTO(s1, 1, 0, "b")}));
        rig.book->setNote({1, 0}, QStringLiteral("new"));
        rig.book->writeStates({{s1, 1, 0, "b", {}, {}}, {s2, 0, 0, "x", {}, "n"}, {s1, 0, 0, "a2", {}, {}}}, false);
        // A state without a note removes the one the cell has now.
        QCOMPARE(rig.book->cell(s1, 1, 0), (SheetCell {"b", {}, {}}));
        QCOMPARE(rig.book->cell(s1, 0, 0), (SheetCell {"a2", {}, {}}));
        QCOMPARE(rig.book->cell(s2, 0, 0), (SheetCell {"x", {}, "n"}));
        QCOMPARE(rig.book->undoStack().size(), 1);
    }

    void metadataGoesBackAndForth()
    {
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        MetaPatch wider;
        wider.colWidths = SheetMap<qint64> {{"3", 150}};
        rig.book->setSheetMeta(s1, wider, true);
        awaitTask(rig.book->history(true));
        // The width the column never stored comes back as 100, not as no entry.
        QCOMPARE(rig.book->sheet().colWidths, (SheetMap<qint64> {{"3", 100}}));
        awaitTask(rig.book->history(false));
        QCOMPARE(rig.book->sheet().colWidths, (SheetMap<qint64> {{"3", 150}}));
        QCOMPARE(rig.book->undoStack().size(), 1);
        QTRY_COMPARE(rig.sent("PATCH", "/sheets/s1").size(), 3);
        QCOMPARE(JSON::parse(*rig.sent("PATCH", "/sheets/s1")[1].body), (QJsonValue(QJsonObject {{"colWidths", QJsonObject {{"3", 100}}}})));
    }

    // Undoing a row delete inserts the rows on the server first, then writes the cells back and
    // restores the layout.
    void structureUndoReinsertsFirst()
    {
        WorkbookDTO dto = workbook({cellDTO(s1, 4, 0, "gone"), cellDTO(s2, 0, 0, "=Budget!A9")});
        dto.workbook.sheets[0].rowHeights = SheetMap<qint64> {{"4", 40}};
        WorkbookRig rig(dto);
        SheetsServer server;
        server.structureAnswer = workbook({cellDTO(s2, 0, 0, "=Budget!A8")});
        server.serve(rig);
        QVERIFY(awaitTask(rig.book->restructure({"deleteRows", 4, 1}, true)));
        QCOMPARE(rig.book->cells().size(), 1);

        // The server's answer to the insert: the band empty again, the formula as it left it.
        server.structureAnswer = workbook({cellDTO(s2, 0, 0, "=Budget!A8")});
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/structure"); };
        QCoro::Task<> undo = rig.book->history(true);
        QTRY_COMPARE(rig.transport->held(), 1);
        // A second undo while the first waits does nothing.
        awaitTask(rig.book->history(true));
        awaitTask(rig.book->history(false));
        QVERIFY(rig.book->redoStack().isEmpty());
        rig.transport->hold = nullptr;
        rig.transport->release();
        awaitTask(undo);

        QCOMPARE(undoInputAt(*rig.book, s1, 4, 0), QStringLiteral("gone"));
        QCOMPARE(undoInputAt(*rig.book, s2, 0, 0), QStringLiteral("=Budget!A9"));
        QCOMPARE(rig.book->sheet().rowHeights, (SheetMap<qint64> {{"4", 40}}));
        QCOMPARE(rig.book->redoStack().size(), 1);
        QTRY_COMPARE(undoRequestKinds(rig), (QStringList {"deleteRows", "insertRows", "save", "patch"}));

        // Redo only repeats the operation.
        awaitTask(rig.book->history(false));
        QCOMPARE(undoRequestKinds(rig).mid(4), (QStringList {"deleteRows"}));
        QCOMPARE(rig.book->undoStack().size(), 1);
    }

    void failedStructureStepLeavesTheHistory()
    {
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        QVERIFY(awaitTask(rig.book->restructure({"insertCols", 2, 1}, true)));
        server.refuse = [](const HTTPRequest &request) { return request.url.path().endsWith("/structure"); };
        const qint64 version = rig.book->version();
        awaitTask(rig.book->history(true));
        QVERIFY(rig.book->undoStack().isEmpty() && rig.book->redoStack().isEmpty());
        QCOMPARE(rig.book->version(), version + 1);
        QCOMPARE(rig.book->sheetError(), QStringLiteral("Refused."));
        QVERIFY(!rig.book->history().undoing());
    }

    void viewersCannotUndo()
    {
        WorkbookRig rig(workbook({}, QStringLiteral("view")));
        rig.book->history().record(UndoEntry {UndoEntry::Cells {{{s1, 0, 0, "", {}, {}}}, {{s1, 0, 0, "x", {}, {}}}}});
        awaitTask(rig.book->history(true));
        QCOMPARE(rig.book->undoStack().size(), 1);
    }
};

IVRA_TEST(TestSheetUndo)
#include "tst_sheetundo.moc"

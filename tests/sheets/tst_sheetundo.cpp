/*
 * Runs the store's undo and redo against a rig whose requests a SheetsServer answers. Most tests
 * follow one path: a command changes the book and records a step, history(true) takes it back and
 * moves it to the redo stack, and history(false) applies it again. The table test compares the
 * whole state as text at each stop. The later ones look at single rules: the order of requests,
 * refused steps, groups, merges and read-only access. serve() must be called before a step that
 * waits for the server, and each history() task is awaited before its result is read.
 */
#include <QLocale>
#include <QTest>

#include "SheetsServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using TestSupport::awaitTask;

namespace {

// Gives an empty string both for a missing cell and for one with empty input, so it cannot tell
// the two apart.
QString undoInputAt(const SheetWorkbook &book, const QString &sheet, qint64 row, qint64 col)
{
    const std::optional<SheetCell> cell = book.cell(sheet, row, col);
    return cell ? cell->input : QString();
}

// The requests sent, in order: "save", a structure change by its operation, or "patch".
QStringList undoRequestKinds(const WorkbookRig &rig)
{
    QStringList kinds;
    // Saves are recognised first, then structure changes by their path, and only then other PATCH
    // requests. A request that fits none of these is left out of the list.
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

// Budget: a header row, three rows of items and counts, B2 bold, an empty C2 with a note; Lists
// refers to Budget!B2.
WorkbookDTO undoFixture()
{
    // The counts are 2, 1 and 3 from top to bottom, which is neither ascending nor descending, so
    // a sort in either direction really moves rows.
    SheetCellDTO count = cellDTO(s1, 1, 1, "2");
    count.format = format("{'bold':true}");
    return workbook({cellDTO(s1, 0, 0, "Item"), cellDTO(s1, 0, 1, "Qty"), cellDTO(s1, 1, 0, "pear"), count,
                     cellDTO(s1, 1, 2, "", QStringLiteral("side")), cellDTO(s1, 2, 0, "apple"), cellDTO(s1, 2, 1, "1"),
                     cellDTO(s1, 3, 0, "fig"), cellDTO(s1, 3, 1, "3"), cellDTO(s2, 0, 0, "=Budget!B2")});
}

// Everything undo puts back, as text: the stored cells, every sheet's metadata, and what the
// engine shows for the first cells of both sheets.
QString undoState(SheetWorkbook &book)
{
    QStringList lines;
    for (auto it = book.cells().cbegin(); it != book.cells().cend(); ++it) {
        const QByteArray shape = it->format ? jsonText(*it->format) : QByteArray("-");
        // The last three texts go into one arg() call, which fills them in a single pass. Chained
        // calls would also replace a marker such as %6 that happened to be inside a cell's input.
        lines.append(QStringLiteral("%1!%2,%3 %4 %5 %6")
                         .arg(it.key().sheet)
                         .arg(it.key().row)
                         .arg(it.key().col)
                         .arg(it->input, QString::fromUtf8(shape), it->note.value_or(QStringLiteral("-"))));
    }
    // Sorting makes the text independent of the order in which the cells are stored.
    lines.sort();
    // Undo stores a size the sheet never had as the default size: the same on screen.
    QList<SheetMeta> sheets = book.meta().sheets;
    for (SheetMeta &sheet : sheets) {
        // Works on a copy, so the book keeps its entries. Example: a column without an entry is
        // set to 180, and undo leaves 100 in its place; dropping the 100 makes the text equal to
        // the one from before the change.
        sheet.colWidths.removeIf([](const auto &entry) { return entry.value() == 100; });
        sheet.rowHeights.removeIf([](const auto &entry) { return entry.value() == 28; });
    }
    lines.append(QString::fromUtf8(jsonText(sheets)));
    for (const QString &sheetId : {s1, s2}) {
        QList<SheetPos> positions;
        // Eight rows by four columns take in the whole fixture and the fill case, which reaches
        // down to row 6. Positions outside this block are compared through their stored cells and
        // the metadata only.
        for (qint64 row = 0; row < 8; ++row)
            for (qint64 col = 0; col < 4; ++col)
                positions.append({row, col});
        QStringList shown;
        for (const SheetLogic::ReadValue &value : book.logic().read(sheetId, positions))
            shown.append(value.text);
        lines.append(sheetId + QStringLiteral(" shows ") + shown.join(u'|'));
    }
    return lines.join(u'\n');
}

using UndoBookStep = void (*)(SheetWorkbook &book);

// One command of the store: what sets the scene (may be none), and the command itself.
struct UndoCommandCase {
    // These are plain function pointers, so the lambdas in the table may not capture anything;
    // whatever they need has to come from the book.
    UndoBookStep prepare = nullptr;
    UndoBookStep command = nullptr;
};

} // namespace

// Needed for the struct to be a test data column. The macro has to stand at global scope, outside
// the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(UndoCommandCase)

// Undo and redo of cell writes, layout changes and row and column changes.
class TestSheetUndo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row. A fixed locale keeps number texts the
    // same on each machine, and cleanup() puts the C locale in place, since the default applies to
    // the whole process.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void cellsGoBackAndForth()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a", "note")}));
        SheetsServer server;
        server.serve(rig);
        // The two edits go to different sheets. The undo further down must therefore follow the
        // sheet stored in the step and not the one on screen.
        rig.type(0, 0, "b");
        rig.type(1, 0, "c", s2);
        const qint64 version = rig.book->version();
        // Leaves an edit open on purpose: undo has to close it without committing, and the stack
        // sizes checked later show that it never became a step.
        rig.book->beginEditing(QStringLiteral("not committed"), QStringLiteral("cell"));

        awaitTask(rig.book->history(true));
        QVERIFY(!rig.book->editing());
        QCOMPARE(undoInputAt(*rig.book, s2, 1, 0), QString());
        QCOMPARE(rig.book->version(), version + 2);  // the write and the undo's own step
        awaitTask(rig.book->history(true));
        // The note was there before the edit and is still there after the undo, together with the
        // old input.
        QCOMPARE(rig.book->cell(s1, 0, 0), (SheetCell {"a", {}, "note"}));
        QCOMPARE(rig.book->undoStack().size(), 0);
        QCOMPARE(rig.book->redoStack().size(), 2);
        // Nothing left to undo: nothing happens.
        awaitTask(rig.book->history(true));
        QCOMPARE(rig.book->redoStack().size(), 2);

        // Redo runs in the opposite order to undo, so "b" on the first sheet comes back before "c"
        // on the second.
        awaitTask(rig.book->history(false));
        awaitTask(rig.book->history(false));
        QCOMPARE(undoInputAt(*rig.book, s1, 0, 0), QStringLiteral("b"));
        QCOMPARE(undoInputAt(*rig.book, s2, 1, 0), QStringLiteral("c"));
        QCOMPARE(rig.book->undoStack().size(), 2);
        QVERIFY(rig.book->redoStack().isEmpty());
        // The undone and redone contents are saved like any edit.
        QVERIFY(rig.book->pending().contains({s1, 0, 0}));
    }

    // Every recorded command: one step, undone to exactly where it started (cells, layout and the
    // engine's copy), and redone to exactly where it ended.
    void commandsGoBackAndForth_data()
    {
        using Axis = SheetWorkbook::Axis;
        QTest::addColumn<UndoCommandCase>("steps");
        const auto add = [](const char *name, UndoBookStep prepare, UndoBookStep command) {
            QTest::newRow(name) << UndoCommandCase {prepare, command};
        };
        add("typing", nullptr, [](SheetWorkbook &book) {
            book.setRawActive({5, 0});
            book.beginEditing(QStringLiteral("typed"), QStringLiteral("cell"));
            book.commit(QStringLiteral("typed"), 1, 0);
        });
        // Replaces the formula on the second sheet, which then shows 1 from B3 instead of 2 from
        // B2. Undo has to restore the computed value in the engine as well as the stored text.
        add("bulk write on another sheet", nullptr, [](SheetWorkbook &book) {
            book.write({{0, 0, "=Budget!B3", std::nullopt, std::nullopt}, {0, 1, "x", std::nullopt, "n"}}, s2, true);
        });
        // The range includes the bold count and the cell that has only a note, so undo has more
        // than plain inputs to restore.
        add("clear", nullptr, [](SheetWorkbook &book) {
            select(book, 1, 0, 2, 2);
            book.clear();
        });
        add("bold", nullptr, [](SheetWorkbook &book) {
            select(book, 0, 0, 1, 1);
            book.toggle(SheetWorkbook::TextStyle::bold);
        });
        add("borders", nullptr, [](SheetWorkbook &book) {
            select(book, 0, 0, 2, 1);
            book.applyBorders(QStringLiteral("outer"), QStringLiteral("thin"), QStringLiteral("#000000"));
        });
        // The larger text also makes the rows taller. Cells and row heights change together and
        // still have to form a single step.
        add("font size and row heights", nullptr, [](SheetWorkbook &book) {
            select(book, 0, 0, 3, 0);
            book.setSize(30);
        });
        add("number type", nullptr, [](SheetWorkbook &book) {
            select(book, 1, 1, 3, 1);
            book.setNumberType(QStringLiteral("percent"));
        });
        // B2 is the only formatted cell of the fixture; on another one the command would change
        // nothing and the test would fail at "done != start".
        add("clear formats", nullptr, [](SheetWorkbook &book) {
            select(book, 1, 1, 1, 1);
            book.formatSelection(SheetWorkbook::clearing());
        });
        // Picking up the bold format is part of the scene, and painting it onto two other cells is
        // the command that gets undone.
        add("paint", [](SheetWorkbook &book) {
            select(book, 1, 1, 1, 1);
            book.togglePainter();
        }, [](SheetWorkbook &book) {
            select(book, 2, 0, 3, 0);
            book.paint();
        });
        add("fill", nullptr, [](SheetWorkbook &book) {
            select(book, 2, 1, 3, 1);
            book.fill({2, 1, 6, 1});
        });
        add("column width", nullptr, [](SheetWorkbook &book) { book.resize(Axis::col, 1, 180); });
        add("row height", nullptr, [](SheetWorkbook &book) { book.resize(Axis::row, 2, 60); });
        // The fitted width has to differ from 100, since undoState() drops that value and would
        // see no change.
        add("auto-fit", nullptr, [](SheetWorkbook &book) { book.autoFit(Axis::col, 0); });
        add("hide rows", nullptr, [](SheetWorkbook &book) { book.setHidden(Axis::row, 1, 2, true); });
        // Two columns are hidden and only the first is shown again, so undo must bring back
        // exactly the state with both hidden.
        add("show columns", [](SheetWorkbook &book) { book.setHidden(Axis::col, 0, 1, true); },
            [](SheetWorkbook &book) { book.setHidden(Axis::col, 0, 0, false); });
        add("sort", nullptr, [](SheetWorkbook &book) { book.sortRange({0, 0, 3, 1}, {{1, true}}, true); });
        add("quick sort", nullptr, [](SheetWorkbook &book) {
            select(book, 2, 0, 2, 0);
            book.quickSort(false);
        });
        add("filter on", nullptr, [](SheetWorkbook &book) {
            select(book, 0, 0, 3, 1);
            book.toggleFilter();
        });
        add("filter off", [](SheetWorkbook &book) {
            select(book, 0, 0, 3, 1);
            book.toggleFilter();
        }, [](SheetWorkbook &book) { book.toggleFilter(); });
        // The filter has to be on before a criterion can be set, and undoing the criterion must
        // leave that filter in place.
        add("criterion", [](SheetWorkbook &book) {
            select(book, 0, 0, 3, 1);
            book.toggleFilter();
        }, [](SheetWorkbook &book) { book.setCriterion(0, SheetCriterion {QStringList {"fig"}, std::nullopt}); });
        // This merge discards values, so the step holds both cells and metadata. The next case
        // merges empty cells and changes the metadata alone.
        add("merge losing values", nullptr, [](SheetWorkbook &book) { book.mergeRanges({{1, 0, 2, 1}}, true); });
        add("merge of empty cells", nullptr, [](SheetWorkbook &book) { book.mergeRanges({{5, 5, 6, 6}}, true); });
        // The selected cell is the bottom right corner of the merge, so the command has to find
        // the merge from a cell that is not its first one.
        add("unmerge", [](SheetWorkbook &book) { book.mergeRanges({{5, 5, 6, 6}}, true); }, [](SheetWorkbook &book) {
            select(book, 6, 6, 6, 6);
            book.unmerge();
        });
        add("freeze", nullptr, [](SheetWorkbook &book) { book.freeze(2, 1); });
        add("note", nullptr, [](SheetWorkbook &book) { book.setNote({0, 0}, QStringLiteral("hello")); });
        // This cell has an empty input and exists for its note alone, so undo has to bring back a
        // cell that has no text.
        add("note removed", nullptr, [](SheetWorkbook &book) { book.setNote({1, 2}, QString()); });
        // A cut has to change the cells right away and record its own step; it does not wait for
        // the paste.
        add("cut", nullptr, [](SheetWorkbook &book) {
            select(book, 1, 0, 2, 1);
            book.copy(true);
        });
        add("paste of the own clip", [](SheetWorkbook &book) {
            select(book, 0, 0, 1, 1);
            book.copy(false);
        }, [](SheetWorkbook &book) {
            select(book, 2, 1, 2, 1);
            book.paste(book.clip()->text);
        });
        // Tabs separate columns and line breaks separate rows, so the text is a block of two by
        // two cells, reaching one row below the fixture's data.
        add("paste of text", nullptr, [](SheetWorkbook &book) {
            select(book, 3, 0, 3, 0);
            book.paste(QStringLiteral("1\t2\n3\t4"));
        });
        add("validations", nullptr, [](SheetWorkbook &book) {
            MetaPatch patch;
            patch.validations = JSON::decode<QList<SheetValidation>>(
                R"([{"range": {"r1": 1, "c1": 1, "r2": 3, "c2": 1}, "rule": {"kind": "list", "values": ["1", "2"]},
                    "reject": true}])");
            // The last argument asks for the change to be recorded. undoIntoAMergeKeepsTheStep
            // passes false to keep a change out of the history.
            book.setSheetMeta(s1, patch, true);
        });
        add("conditional formats", nullptr, [](SheetWorkbook &book) {
            MetaPatch patch;
            patch.conditionalFormats = JSON::decode<QList<SheetConditionalFormat>>(
                R"([{"range": {"r1": 1, "c1": 1, "r2": 3, "c2": 1}, "rule": {"kind": "cell", "op": ">", "a": "1"}}])");
            book.setSheetMeta(s2, patch, true);
        });
    }
    void commandsGoBackAndForth()
    {
        QFETCH(UndoCommandCase, steps);
        WorkbookRig rig(undoFixture());
        SheetsServer server;
        server.serve(rig);
        SheetWorkbook &book = *rig.book;
        // The scene is set before the starting state is taken. Steps it records are counted in
        // "recorded", and undo must stop short of them.
        if (steps.prepare)
            steps.prepare(book);
        const QString start = undoState(book);
        const qsizetype recorded = book.undoStack().size();
        steps.command(book);
        // A refused command shows up here with its own message, before the comparisons below could
        // fail for a less obvious reason.
        QCOMPARE(book.error(), std::nullopt);
        const QString done = undoState(book);
        // Guards against a case that does nothing, for which undo and redo would pass without
        // proving anything.
        QVERIFY(done != start);
        // Exactly one step, also for commands that change cells and metadata together; with two, a
        // single undo would go only half way back.
        QCOMPARE(book.undoStack().size(), recorded + 1);

        awaitTask(book.history(true));
        QCOMPARE(undoState(book), start);
        QCOMPARE(book.undoStack().size(), recorded);
        QCOMPARE(book.redoStack().size(), 1);
        awaitTask(book.history(false));
        QCOMPARE(undoState(book), done);
        QCOMPARE(book.undoStack().size(), recorded + 1);
        QVERIFY(book.redoStack().isEmpty());
        // And back once more: redo recorded nothing of its own.
        awaitTask(book.history(true));
        QCOMPARE(undoState(book), start);
        // Whatever was queued for the server ends before the store goes.
        QVERIFY(awaitTask(book.flush()));
    }

    void snapshotsWriteNotesBack()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a", "kept"), cellDTO(s1, 1, 0, "b")}));
        rig.book->setNote({1, 0}, QStringLiteral("new"));
        // The false keeps this write out of the history, so the stack at the end still holds only
        // the note set above. The three states lie on two sheets and are written in one call.
        rig.book->writeStates({{s1, 1, 0, "b", {}, {}}, {s2, 0, 0, "x", {}, "n"}, {s1, 0, 0, "a2", {}, {}}}, false);
        // A state without a note removes the one the cell has now.
        QCOMPARE(rig.book->cell(s1, 1, 0), (SheetCell {"b", {}, {}}));
        // The same rule applies to a note that came with the workbook: "kept" is gone because the
        // written state has none.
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
        // The keys of the width map are column numbers written as text, so this is the column with
        // index 3.
        wider.colWidths = SheetMap<qint64> {{"3", 150}};
        rig.book->setSheetMeta(s1, wider, true);
        awaitTask(rig.book->history(true));
        // The width the column never stored comes back as 100, not as no entry.
        QCOMPARE(rig.book->sheet().colWidths, (SheetMap<qint64> {{"3", 100}}));
        awaitTask(rig.book->history(false));
        QCOMPARE(rig.book->sheet().colWidths, (SheetMap<qint64> {{"3", 150}}));
        QCOMPARE(rig.book->undoStack().size(), 1);
        // The three requests are the change to 150, the undo to 100 and the redo to 150. They may
        // still be on their way when redo returns, so the check is repeated until they have
        // arrived.
        QTRY_COMPARE(rig.sent("PATCH", "/sheets/s1").size(), 3);
        // The second request is the one from the undo. It carries only the key that changed, not
        // the rest of the sheet's metadata.
        QCOMPARE(JSON::parse(*rig.sent("PATCH", "/sheets/s1")[1].body), (QJsonValue(QJsonObject {{"colWidths", QJsonObject {{"3", 100}}}})));
    }

    // Undoing a row delete inserts the rows on the server first, then writes the cells back and
    // restores the layout.
    void structureUndoReinsertsFirst()
    {
        // Row 4 is the one to be deleted, with a cell and a height of its own. The formula on the
        // other sheet points to A9, below that row, so the delete moves it to A8.
        WorkbookDTO dto = workbook({cellDTO(s1, 4, 0, "gone"), cellDTO(s2, 0, 0, "=Budget!A9")});
        dto.workbook.sheets[0].rowHeights = SheetMap<qint64> {{"4", 40}};
        WorkbookRig rig(dto);
        SheetsServer server;
        // The answer has to be set before the delete is sent, since the book takes over the cells
        // it contains. Only the formula is left in it, which gives the single cell counted below.
        server.structureAnswer = workbook({cellDTO(s2, 0, 0, "=Budget!A8")});
        server.serve(rig);
        QVERIFY(awaitTask(rig.book->restructure({"deleteRows", 4, 1}, true)));
        QCOMPARE(rig.book->cells().size(), 1);

        // The server's answer to the insert: the band empty again, the formula as it left it.
        server.structureAnswer = workbook({cellDTO(s2, 0, 0, "=Budget!A8")});
        // Holds back the answer to the insert, so that the test can act while the undo is half
        // done.
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/structure"); };
        // The task is kept and not awaited yet. It runs up to the held request and stops there
        // until release().
        QCoro::Task<> undo = rig.book->history(true);
        QTRY_COMPARE(rig.transport->held(), 1);
        // A second undo while the first waits does nothing.
        awaitTask(rig.book->history(true));
        // Redo is blocked in the same way as a second undo, and the step in progress is on the
        // redo stack only once it has finished.
        awaitTask(rig.book->history(false));
        QVERIFY(rig.book->redoStack().isEmpty());
        // The hold is lifted before the release, or the structure request of the later redo would
        // be stuck as well.
        rig.transport->hold = nullptr;
        rig.transport->release();
        awaitTask(undo);

        QCOMPARE(undoInputAt(*rig.book, s1, 4, 0), QStringLiteral("gone"));
        // The server's answer to the insert still said A8. The recorded cells are written after
        // that answer is taken over, so the original A9 wins.
        QCOMPARE(undoInputAt(*rig.book, s2, 0, 0), QStringLiteral("=Budget!A9"));
        QCOMPARE(rig.book->sheet().rowHeights, (SheetMap<qint64> {{"4", 40}}));
        QCOMPARE(rig.book->redoStack().size(), 1);
        // The order is the point here. If the cells were saved before the rows were inserted,
        // "gone" would be written to a row that the insert then pushes down.
        QTRY_COMPARE(undoRequestKinds(rig), (QStringList {"deleteRows", "insertRows", "save", "patch"}));

        // Redo only repeats the operation.
        awaitTask(rig.book->history(false));
        // mid(4) skips the four requests already checked. The delete itself removes the cells and
        // the height, so no save or patch follows it.
        QCOMPARE(undoRequestKinds(rig).mid(4), (QStringList {"deleteRows"}));
        QCOMPARE(rig.book->undoStack().size(), 1);
    }

    void failedStructureStepLeavesTheHistory()
    {
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        QVERIFY(awaitTask(rig.book->restructure({"insertCols", 2, 1}, true)));
        // Refusal starts only now, so the first insert succeeds and is recorded, and just the
        // request from its undo fails.
        server.refuse = [](const HTTPRequest &request) { return request.url.path().endsWith("/structure"); };
        const qint64 version = rig.book->version();
        awaitTask(rig.book->history(true));
        // A refused structure step is dropped from both stacks and is not offered again.
        QVERIFY(rig.book->undoStack().isEmpty() && rig.book->redoStack().isEmpty());
        QCOMPARE(rig.book->version(), version + 1);
        QCOMPARE(rig.book->sheetError(), QStringLiteral("Refused."));
        // The history must be ready for new steps after a failure; while one counts as running,
        // further calls do nothing.
        QVERIFY(!rig.book->history().undoing());
    }

    // Members go back newest first; the first that fails ends the walk, and what went back stays.
    void groupFailingPartWayKeepsWhatItApplied()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 5, 0, "x")}));
        SheetsServer server;
        server.refuse = [](const HTTPRequest &request) { return request.url.path().endsWith("/structure"); };
        server.serve(rig);
        // The members are listed in the order they were done: rows inserted first, then "x" typed.
        // Each cell entry holds the states before and after, so undo writes the empty input first
        // and only then asks for the rows to be removed.
        std::vector<UndoEntry> members {UndoEntry {UndoEntry::Structure {s1, {"insertRows", 2, 1}, {}, {}}},
                                        UndoEntry {UndoEntry::Cells {{{s1, 5, 0, "", {}, {}}}, {{s1, 5, 0, "x", {}, {}}}}}};
        rig.book->history().record(UndoEntry {UndoEntry::Group {std::move(members)}});
        awaitTask(rig.book->history(true));
        QCOMPARE(undoInputAt(*rig.book, s1, 5, 0), QString());
        // One request shows that the refused member was not tried a second time.
        QCOMPARE(rig.sent("POST", "/structure").size(), 1);
        // An insert is taken back by the opposite operation, so the server receives "deleteRows"
        // although the entry says "insertRows".
        QCOMPARE(JSON::parse(*rig.sent("POST", "/structure").first().body).toObject().value("op").toString(),
                 QStringLiteral("deleteRows"));
        QCOMPARE(rig.book->sheetError(), QStringLiteral("Refused."));
        // The group leaves the history as a whole, even though one of its members did go back.
        QVERIFY(rig.book->undoStack().isEmpty() && rig.book->redoStack().isEmpty());
    }

    // Cells that now lie inside a merge stay empty; the step still moves over.
    void undoIntoAMergeKeepsTheStep()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 1, 1, "old")}));
        SheetsServer server;
        server.serve(rig);
        rig.type(1, 1, "new");
        MetaPatch merged;
        merged.merges = QList<SheetRange> {{0, 0, 1, 1}};
        // Sets the merge without recording it, so the typed value is still the newest step when
        // undo runs.
        rig.book->setSheetMeta(s1, merged, false);
        awaitTask(rig.book->history(true));
        // The cell at row 1, column 1 is inside the merge but is not its top left cell, so the old
        // value is not written and "new" stays as it was.
        QCOMPARE(undoInputAt(*rig.book, s1, 1, 1), QStringLiteral("new"));
        QCOMPARE(rig.book->error(),
                 QStringLiteral("1 value was not put in: cells inside a merged area stay empty. Unmerge first."));
        QCOMPARE(rig.book->redoStack().size(), 1);
        QVERIFY(rig.book->undoStack().isEmpty());
    }

    void viewersCannotUndo()
    {
        WorkbookRig rig(workbook({}, QStringLiteral("view")));
        // The entry is placed in the history directly, so that there is a step to take back in a
        // workbook opened for viewing.
        rig.book->history().record(UndoEntry {UndoEntry::Cells {{{s1, 0, 0, "", {}, {}}}, {{s1, 0, 0, "x", {}, {}}}}});
        awaitTask(rig.book->history(true));
        // The step stays on the undo stack, which shows that the call stopped before touching the
        // history.
        QCOMPARE(rig.book->undoStack().size(), 1);
    }
};

IVRA_TEST(TestSheetUndo)
#include "tst_sheetundo.moc"

/*
 * Checks the context menu that SheetMenus::items builds for a workbook store: which entries it
 * holds, which are disabled and what they do when run. A test builds a WorkbookRig, selects cells
 * in its book, asks for the menu, then compares it as text or runs entries by label and looks at
 * the store, the request sent or the system clipboard. The selection has to be set before the menu
 * is built, because labels, counts and bounds come from it. The floating callback, the third
 * argument of items, receives the requests that entries raise instead of editing the sheet.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetMenus.h"
#include "support/TestMain.h"

using namespace SheetTests;
using Kind = SheetMenus::Kind;

// QTest keeps each table value in a QVariant, so Kind needs a metatype before addColumn<Kind> and
// QFETCH can use it.
Q_DECLARE_METATYPE(SheetMenus::Kind)

namespace {

// The menu as text: "-" for a separator, "!" before a disabled entry.
QStringList menuText(const SheetMenus::Menu &menu)
{
    QStringList lines;
    for (const std::optional<SheetMenus::Item> &item : menu)
        lines.append(!item ? QStringLiteral("-") : (item->disabled ? u'!' + item->label : item->label));
    return lines;
}

// Runs the entry labelled `label`; fails the test when there is none.
bool runEntry(const SheetMenus::Menu &menu, const QString &label)
{
    // Labels are matched whole and the first match wins. The disabled flag is not looked at, so a
    // disabled entry would run too, and the "!" that menuText adds is no part of the label.
    for (const std::optional<SheetMenus::Item> &item : menu)
        if (item && item->label == label) {
            item->run();
            return true;
        }
    return false;
}

// Builds the metadata of sheet s1 with the given hidden lines. The lists hold zero-based indices,
// so 9 stands for the row labelled 10. Tests assign the result to sheets[0] before the rig is
// built from the DTO.
SheetMeta withHidden(const QList<qint64> &rows, const QList<qint64> &cols)
{
    SheetMeta sheet = sheetMeta(s1, QStringLiteral("Budget"));
    sheet.hiddenRows = rows;
    sheet.hiddenCols = cols;
    return sheet;
}

// clipboardLines ends with a separator and cellTail starts with one. The row and column entries go
// between them; where those are absent, as on the whole sheet, the expected list has two
// separators in a row.
const QStringList clipboardLines {"Cut", "Copy", "Paste", "-"};
const QStringList cellTail {"-", "Sort A to Z", "Sort Z to A", "Clear contents", "Clear formatting", "-"};
const QStringList panels {"Data validation…", "Conditional formatting…"};

} // namespace

// The context menu's entries for each selection, header and access, and what they do.
class TestSheetMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Ranges are r1, c1, r2, c2, zero-based and inclusive, so {2, 1, 2, 1} is B3. The last row is
    // 9999 and the last column 199; a range that spans 0 to one of these covers that whole axis.
    void entries_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<SheetRange>("selection");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QList<qint64>>("hiddenRows");
        QTest::addColumn<bool>("noted");
        QTest::addColumn<QStringList>("expected");

        const QStringList b3Rows {"Insert 1 row above", "Insert 1 row below", "Delete row 3", "Hide 1 row"};
        const QStringList b3Cols {"Insert 1 column left", "Insert 1 column right", "Delete column B", "Hide 1 column"};
        QTest::newRow("cell B3") << Kind::cell << SheetRange {2, 1, 2, 1} << "owner" << QList<qint64>() << false
                                 << clipboardLines + b3Rows + b3Cols + cellTail + QStringList {"Insert note"} + panels;
        // A note on the cell turns "Insert note" into "Edit note" and "Delete note". The access is
        // "edit" here, which shows that an editor gets the same row and column entries as an
        // owner.
        QTest::newRow("cell B3 with a note")
            << Kind::cell << SheetRange {2, 1, 2, 1} << "edit" << QList<qint64>() << true
            << clipboardLines + b3Rows + b3Cols + cellTail + QStringList {"Edit note", "Delete note"} + panels;
        // Rows 4 to 7 give a count of 7 - 4 + 1 = 4 and the labels 5–8. A row header offers no
        // column, sort, note or panel entries, but adds the two height entries.
        QTest::newRow("rows 5 to 8 by their header")
            << Kind::row << SheetRange {4, 0, 7, 199} << "owner" << QList<qint64>() << false
            << clipboardLines
                   + QStringList {"Insert 4 rows above", "Insert 4 rows below", "Delete rows 5–8", "Hide 4 rows",
                                  "Row height…", "Fit row to its contents", "-", "Clear contents", "Clear formatting"};
        // Columns 2 to 4 read as C–E and count 3. Unlike a row header, a column header also has
        // sort entries, set off by separators on both sides.
        QTest::newRow("columns C to E by their header")
            << Kind::col << SheetRange {0, 2, 9999, 4} << "owner" << QList<qint64>() << false
            << clipboardLines
                   + QStringList {"Insert 3 columns left", "Insert 3 columns right", "Delete columns C–E",
                                  "Hide 3 columns", "Column width…", "Fit column to its contents", "-",
                                  "Sort sheet A to Z by this column", "Sort sheet Z to A by this column", "-",
                                  "Clear contents", "Clear formatting"};
        // Inserting after the last line would go past the end of the sheet, so those two entries
        // stay visible but disabled, while inserting before it is still possible. Index 199 is the
        // 200th column, and 200 = 7 × 26 + 18 gives G and R.
        QTest::newRow("last row and column")
            << Kind::cell << SheetRange {9999, 199, 9999, 199} << "owner" << QList<qint64>() << false
            << clipboardLines
                   + QStringList {"Insert 1 row above", "!Insert 1 row below", "Delete row 10000", "Hide 1 row",
                                  "Insert 1 column left", "!Insert 1 column right", "Delete column GR", "Hide 1 column"}
                   + cellTail + QStringList {"Insert note"} + panels;
        // With every row and column selected, the insert, delete and hide entries of both axes are
        // left out, not disabled.
        QTest::newRow("whole sheet") << Kind::cell << SheetRange {0, 0, 9999, 199} << "owner" << QList<qint64>() << false
                                     << clipboardLines + cellTail + QStringList {"Insert note"} + panels;
        // The header menu follows the same rule: the structure entries go, the height and clear
        // entries stay.
        QTest::newRow("row header on the whole sheet")
            << Kind::row << SheetRange {0, 0, 9999, 199} << "owner" << QList<qint64>() << false
            << clipboardLines
                   + QStringList {"Row height…", "Fit row to its contents", "-", "Clear contents", "Clear formatting"};
        // Hidden row 9 touches the selection 10 to 12 from above, which is enough to offer "Show
        // hidden rows" although no hidden row lies inside the selection.
        QTest::newRow("hidden row next to the selection")
            << Kind::row << SheetRange {10, 0, 12, 199} << "owner" << QList<qint64> {9} << false
            << clipboardLines
                   + QStringList {"Insert 3 rows above", "Insert 3 rows below", "Delete rows 11–13", "Hide 3 rows",
                                  "Show hidden rows", "Row height…", "Fit row to its contents", "-",
                                  "Clear contents", "Clear formatting"};
        // Rows 9 and 13 are the direct neighbours of 10 to 12. The hidden rows 8 and 14 lie one
        // further out on each side, so the entry must not appear.
        QTest::newRow("hidden row two away")
            << Kind::row << SheetRange {10, 0, 12, 199} << "owner" << QList<qint64> {8, 14} << false
            << clipboardLines
                   + QStringList {"Insert 3 rows above", "Insert 3 rows below", "Delete rows 11–13", "Hide 3 rows",
                                  "Row height…", "Fit row to its contents", "-", "Clear contents", "Clear formatting"};
        // View access cuts the menu to the clipboard entries for all three kinds, with only Copy
        // enabled. The cell has a note, so this also shows that a viewer gets no note entries.
        for (const Kind kind : {Kind::row, Kind::col, Kind::cell})
            QTest::addRow("viewer %d", int(kind)) << kind << SheetRange {2, 1, 2, 1} << "view" << QList<qint64>() << true
                                                  << QStringList {"!Cut", "Copy", "!Paste"};
    }
    void entries()
    {
        QFETCH(Kind, kind);
        QFETCH(SheetRange, selection);
        QFETCH(QString, access);
        QFETCH(QList<qint64>, hiddenRows);
        QFETCH(bool, noted);
        QFETCH(QStringList, expected);

        WorkbookDTO dto = workbook({}, access);
        dto.workbook.sheets[0] = withHidden(hiddenRows, {});
        // The rows that set noted select a single cell, so r2 and c2 name that cell, which is also
        // the active one.
        if (noted)
            dto.cells.append(cellDTO(s1, selection.r2, selection.c2, "7", QStringLiteral("Check")));
        WorkbookRig rig(dto);
        select(*rig.book, selection.r1, selection.c1, selection.r2, selection.c2);
        QCOMPARE(menuText(SheetMenus::items(*rig.book, kind, {})), expected);
    }

    // "Show hidden columns" follows the same rule on the other axis.
    void hiddenColumnsOffered()
    {
        WorkbookDTO dto = workbook();
        // Column 5 borders the selection 2 to 4, so the entry is offered. For the selection 1 to 3
        // below, column 4 lies in between and the entry has to be missing.
        dto.workbook.sheets[0] = withHidden({}, {5});
        WorkbookRig rig(dto);
        select(*rig.book, 0, 2, 9999, 4);
        QVERIFY(menuText(SheetMenus::items(*rig.book, Kind::col, {})).contains("Show hidden columns"));
        select(*rig.book, 0, 1, 9999, 3);
        QVERIFY(!menuText(SheetMenus::items(*rig.book, Kind::col, {})).contains("Show hidden columns"));
    }

    // In the expected bodies, "at" is the zero-based index where the change starts. Keys are in
    // alphabetical order because QJsonObject writes them that way, and the comparison is on the
    // exact text.
    void structureRequests_data()
    {
        QTest::addColumn<SheetRange>("selection");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("body");
        // The label counts the six selected rows, but below row 9996 only 9997, 9998 and 9999 are
        // left. The request is therefore cut to 10000 - 9997 = 3 rows.
        QTest::newRow("six rows ending at 9996, below")
            << SheetRange {9991, 0, 9996, 199} << "Insert 6 rows below" << R"({"at":9997,"count":3,"op":"insertRows"})";
        QTest::newRow("rows above") << SheetRange {4, 0, 7, 199} << "Insert 4 rows above"
                                    << R"({"at":4,"count":4,"op":"insertRows"})";
        QTest::newRow("delete rows") << SheetRange {4, 0, 7, 199} << "Delete rows 5–8"
                                     << R"({"at":4,"count":4,"op":"deleteRows"})";
        // Inserting to the right starts after the last selected column: 4 + 1 = 5.
        QTest::newRow("columns right") << SheetRange {0, 2, 9999, 4} << "Insert 3 columns right"
                                       << R"({"at":5,"count":3,"op":"insertCols"})";
        QTest::newRow("delete column") << SheetRange {0, 2, 9999, 2} << "Delete column C"
                                       << R"({"at":2,"count":1,"op":"deleteCols"})";
    }
    void structureRequests()
    {
        QFETCH(SheetRange, selection);
        QFETCH(QString, label);
        QFETCH(QString, body);
        WorkbookRig rig;
        // Every request gets a complete workbook as its reply, so the structure change has an
        // answer to work with.
        rig.transport->handler = [](const HTTPRequest &) { return workbookReply(workbook()); };
        select(*rig.book, selection.r1, selection.c1, selection.r2, selection.c2);
        // The kind is derived from the range: the row cases run to column 199, while the column
        // cases end at 4 or 2. A new column case ending at 199 would be taken for rows.
        const Kind kind = selection.c2 == 199 ? Kind::row : Kind::col;
        QVERIFY(runEntry(SheetMenus::items(*rig.book, kind, {}), label));
        // QTRY_COMPARE keeps the event loop running until the request has been recorded, so the
        // test does not depend on its being sent within run().
        QTRY_COMPARE(rig.sent("POST", "/structure").size(), 1);
        const QJsonObject sent = JSON::parse(*rig.sent("POST", "/structure").first().body).toObject();
        // The body is parsed and written again in compact form, so spacing and key order in the
        // sent text do not matter.
        QCOMPARE(QJsonDocument(sent).toJson(QJsonDocument::Compact), body.toUtf8());
    }

    // The entries keep the bounds of the menu's opening; the note entries take the active cell
    // when they run.
    void hideShowAndNotes()
    {
        WorkbookDTO dto = workbook({cellDTO(s1, 0, 0, "a", QStringLiteral("first")),
                                    cellDTO(s1, 5, 5, "b", QStringLiteral("second"))});
        dto.workbook.sheets[0] = withHidden({3, 9, 11, 13, 20}, {});
        WorkbookRig rig(dto);
        select(*rig.book, 10, 0, 12, 199);
        const SheetMenus::Menu rows = SheetMenus::items(*rig.book, Kind::row, {});
        QVERIFY(runEntry(rows, "Show hidden rows"));
        // Showing covers the selection and one row on each side, 9 to 13. That takes out 9, 11 and
        // 13 and leaves 3 and 20, which are further away.
        QCOMPARE(rig.book->sheet().hiddenRows, (QList<qint64> {3, 20}));
        // The selection moves to A1 before the second entry runs. The entry still hides rows 10 to
        // 12, the bounds from when the menu was built, and the list stays sorted.
        select(*rig.book, 0, 0, 0, 0);
        QVERIFY(runEntry(rows, "Hide 3 rows"));
        QCOMPARE(rig.book->sheet().hiddenRows, (QList<qint64> {3, 10, 11, 12, 20}));

        // Hiding moved the cursor past the hidden rows; the menu opens on A1 again.
        select(*rig.book, 0, 0, 0, 0);
        const SheetMenus::Menu cell = SheetMenus::items(*rig.book, Kind::cell, {});
        // The menu was built on A1, but F6 is active when the entry runs. So the note "second" has
        // to go and "first" has to stay.
        select(*rig.book, 5, 5, 5, 5);
        QVERIFY(runEntry(cell, "Delete note"));
        QCOMPARE(rig.book->cell(s1, 5, 5)->note, std::nullopt);
        QCOMPARE(rig.book->cell(s1, 0, 0)->note, QStringLiteral("first"));
    }

    void floatingRequests()
    {
        WorkbookRig rig;
        select(*rig.book, 4, 2, 7, 3);
        QList<SheetFloating> asked;
        const auto floating = [&asked](const SheetFloating &request) { asked.append(request); };
        // The cell menu is built while C5:D8 is selected but runs only after the move to B2. That
        // separates the bounds at opening from the active cell at run time.
        const SheetMenus::Menu cell = SheetMenus::items(*rig.book, Kind::cell, floating);
        QVERIFY(runEntry(SheetMenus::items(*rig.book, Kind::row, floating), "Row height…"));
        QVERIFY(runEntry(SheetMenus::items(*rig.book, Kind::col, floating), "Column width…"));
        select(*rig.book, 1, 1, 1, 1);
        QVERIFY(runEntry(cell, "Insert note"));
        QVERIFY(runEntry(cell, "Data validation…"));
        QVERIFY(runEntry(cell, "Conditional formatting…"));

        // One request per entry, in the order the entries ran, which is what the indices below
        // rely on. The size requests carry the selected rows 4 to 7 and columns 2 to 3, while the
        // note request carries B2.
        QCOMPARE(asked.size(), 5);
        const auto *rowSize = std::get_if<SheetFloating::Size>(&asked[0].request);
        QVERIFY(rowSize);
        QCOMPARE(rowSize->axis, QStringLiteral("row"));
        QCOMPARE(rowSize->from, 4);
        QCOMPARE(rowSize->to, 7);
        const auto *colSize = std::get_if<SheetFloating::Size>(&asked[1].request);
        QVERIFY(colSize);
        QCOMPARE(colSize->axis, QStringLiteral("col"));
        QCOMPARE(colSize->from, 2);
        QCOMPARE(colSize->to, 3);
        const auto *note = std::get_if<SheetFloating::Note>(&asked[2].request);
        QVERIFY(note);
        QCOMPARE(note->pos, (SheetPos {1, 1}));
        QCOMPARE(std::get<SheetFloating::Panel>(asked[3].request).name, QStringLiteral("validation"));
        QCOMPARE(std::get<SheetFloating::Panel>(asked[4].request).name, QStringLiteral("conditional"));
    }

    void fitRowsStopsAfterTwoHundred()
    {
        WorkbookRig rig;
        // A fixed 7 units per character replaces real font metrics, so the fitting does not depend
        // on installed fonts.
        rig.book->setMeasure([](const QString &text, const std::optional<SheetFormat> &) { return 7.0 * text.size(); });
        select(*rig.book, 0, 0, 499, 199);
        QVERIFY(runEntry(SheetMenus::items(*rig.book, Kind::row, {}), "Fit row to its contents"));
        const SheetMap<qint64> heights = rig.book->sheet().rowHeights;
        // Of the 500 selected rows, index 200 is the last to get a height, which makes 201 entries
        // counting from 0. The map is keyed by the row index as text.
        QCOMPARE(heights.size(), 201);
        QVERIFY(heights.contains("200") && !heights.contains("201"));
    }

    // The steps build on each other: the first paste needs the clip that Copy left in the store,
    // and the last part needs A1:B1 still filled.
    void clipboardAndClearing()
    {
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "1", format("{'bold':true}")), cellDTO(s1, 0, 1, "2")}));
        QClipboard *clipboard = QGuiApplication::clipboard();
        select(*rig.book, 0, 0, 0, 1);
        QVERIFY(runEntry(SheetMenus::items(*rig.book, Kind::cell, {}), "Copy"));
        QCOMPARE(clipboard->text(), QStringLiteral("1\t2"));

        // No text on the clipboard: the store's own clip is pasted at the active cell.
        clipboard->clear();
        select(*rig.book, 3, 0, 3, 0);
        QVERIFY(runEntry(SheetMenus::items(*rig.book, Kind::cell, {}), "Paste"));
        QCOMPARE(inputAt(*rig.book, 3, 1), QStringLiteral("2"));

        // The store still holds its own clip of "1" and "2" here, so finding "y" in B6 shows that
        // text on the system clipboard goes first.
        clipboard->setText(QStringLiteral("x\ty"));
        select(*rig.book, 5, 0, 5, 0);
        QVERIFY(runEntry(SheetMenus::items(*rig.book, Kind::cell, {}), "Paste"));
        QCOMPARE(inputAt(*rig.book, 5, 1), QStringLiteral("y"));

        select(*rig.book, 0, 0, 0, 1);
        const SheetMenus::Menu menu = SheetMenus::items(*rig.book, Kind::cell, {});
        QVERIFY(runEntry(menu, "Clear formatting"));
        // value_or treats a cell without a format and one with a default format alike, as both
        // mean that nothing is formatted.
        QCOMPARE(formatAt(*rig.book, 0, 0).value_or(SheetFormat()), SheetFormat());
        QCOMPARE(inputAt(*rig.book, 0, 0), QStringLiteral("1"));
        QVERIFY(runEntry(menu, "Cut"));
        QCOMPARE(clipboard->text(), QStringLiteral("1\t2"));
        QCOMPARE(inputAt(*rig.book, 0, 0), QString());
    }

    // The menu may outlive its store: its actions then do nothing.
    void storeGone()
    {
        // Menu and list are declared outside the block so that they outlive the rig; the callback
        // holds a reference to the list. The entries then run with no store left, and even "Edit
        // note" must not raise a request.
        SheetMenus::Menu menu;
        QList<SheetFloating> asked;
        {
            WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a", QStringLiteral("n"))}));
            menu = SheetMenus::items(*rig.book, Kind::cell, [&asked](const SheetFloating &f) { asked.append(f); });
        }
        for (const std::optional<SheetMenus::Item> &item : menu)
            if (item && !item->label.startsWith("Data") && !item->label.startsWith("Conditional"))
                item->run();
        QVERIFY(asked.isEmpty());
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included here; without it
// the members that Q_OBJECT declares would have no definition.
IVRA_TEST(TestSheetMenus)
#include "tst_sheetmenus.moc"

// The find and replace panel over the real engine: stepping through matches with wrap-around and
// across sheets, replacing one match or all of them as one undo step, and what a viewer is offered.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetFindPanel.h"
#include "support/TestMain.h"

using namespace SheetTests;

namespace {

// apple in s1 at A1, C2 and B4; in s2 at A2.
WorkbookDTO orchard(const QString &access = QStringLiteral("owner"))
{
    // Matches are met row by row: A1, C2, B4, then A2 of s2. "Apple" counts because the search
    // ignores case unless told otherwise, and "pear" at A3 serves as a text with a single match.
    // The list order matters too: replacingOne changes cells[1], the "apple pie" at C2.
    return workbook({cellDTO(s1, 0, 0, QStringLiteral("apple")), cellDTO(s1, 1, 2, QStringLiteral("apple pie")),
                     cellDTO(s1, 3, 1, QStringLiteral("Apple")), cellDTO(s1, 2, 0, QStringLiteral("pear")),
                     cellDTO(s2, 1, 0, QStringLiteral("apples"))},
                    access);
}

// Works through the panel's own fields, as a user would. Each call also sets the switch for all
// sheets, so leaving out the argument turns an earlier true off again.
void search(SheetFindPanel &panel, const QString &text, bool allSheets = false)
{
    panel.findChild<QLineEdit *>(QStringLiteral("find"))->setText(text);
    panel.findChild<QCheckBox *>(QStringLiteral("all"))->setChecked(allSheets);
}

// A control that does not exist and one that is hidden both count as not shown, so the tests do
// not depend on which way the panel withholds it. The panel itself is never shown, hence
// isVisibleTo instead of isVisible.
bool findShown(const SheetFindPanel &panel, const char *name)
{
    const QWidget *widget = panel.findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(&panel);
}

} // namespace

class TestSheetFindPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row, with cleanup after each, also after a failure.
    // The default locale belongs to the whole process; cleanup sets the C locale, not whatever was
    // set before.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Positions are zero-based row and column, so {1, 2} is C2. The number in the status is the
    // match's place in the search order, not the number of steps taken.
    void stepping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allSheets");
        QTest::addColumn<QString>("startSheet");
        QTest::addColumn<SheetPos>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<SheetPos>("landed");
        QTest::addColumn<QString>("status");
        QTest::newRow("next from the top") << "apple" << false << s1 << SheetPos {0, 0} << 1 << s1 << SheetPos {1, 2}
                                           << "Match 2 of 3.";
        QTest::newRow("next wraps") << "apple" << false << s1 << SheetPos {3, 1} << 1 << s1 << SheetPos {0, 0}
                                    << "Match 1 of 3.";
        QTest::newRow("previous wraps") << "apple" << false << s1 << SheetPos {0, 0} << -1 << s1 << SheetPos {3, 1}
                                        << "Match 3 of 3.";
        // The start, F3, is not a match itself. Going back from there, A3 holds "pear" and is
        // passed over, so the step lands on C2, the second of the three.
        QTest::newRow("previous steps back") << "apple" << false << s1 << SheetPos {2, 5} << -1 << s1
                                             << SheetPos {1, 2} << "Match 2 of 3.";
        QTest::newRow("only match stays") << "pear" << false << s1 << SheetPos {2, 0} << 1 << s1 << SheetPos {2, 0}
                                          << "Match 1 of 1.";
        QTest::newRow("only match stays back") << "pear" << false << s1 << SheetPos {2, 0} << -1 << s1
                                               << SheetPos {2, 0} << "Match 1 of 1.";
        // B4 is the last match of s1. With three matches there, the one in s2 is number 4, and
        // landing on it makes s2 the active sheet.
        QTest::newRow("on to the next sheet") << "apple" << true << s1 << SheetPos {3, 1} << 1 << s2 << SheetPos {1, 0}
                                              << "Match 4 of 4.";
        // From the last match of the last sheet back to the workbook's first sheet.
        QTest::newRow("wraps to the first sheet") << "apple" << true << s2 << SheetPos {1, 0} << 1 << s1
                                                  << SheetPos {0, 0} << "Match 1 of 4.";
        // Without a match neither the active sheet nor the selected cell may change.
        QTest::newRow("no matches") << "plum" << true << s2 << SheetPos {4, 4} << 1 << s2 << SheetPos {4, 4}
                                    << "No matches.";
        QTest::newRow("empty text") << "" << false << s1 << SheetPos {4, 4} << 1 << s1 << SheetPos {4, 4} << "";
    }
    void stepping()
    {
        QFETCH(QString, text);
        QFETCH(bool, allSheets);
        QFETCH(QString, startSheet);
        QFETCH(SheetPos, start);
        QFETCH(int, step);
        QFETCH(QString, sheet);
        QFETCH(SheetPos, landed);
        QFETCH(QString, status);
        WorkbookRig rig(orchard());
        // The sheet comes first, because the selection is made on the active sheet.
        rig.book->switchSheet(startSheet);
        select(*rig.book, start.r, start.c, start.r, start.c);
        SheetFindPanel panel(*rig.book, false);
        search(panel, text, allSheets);
        panel.next(step);
        QCOMPARE(rig.book->activeId(), sheet);
        QCOMPARE(rig.book->anchor(), landed);
        QCOMPARE(rig.book->rawActive(), landed);
        // The table writes an absent status as an empty text, which is turned back into nullopt
        // here. An empty search thus has no status at all, unlike a search that finds nothing.
        QCOMPARE(panel.status(), status.isEmpty() ? std::nullopt : std::optional<QString>(status));
    }

    // With all sheets the order is the workbook's, whichever sheet is active.
    void theSearchOrderStartsAtTheFirstSheet()
    {
        WorkbookRig rig(orchard());
        rig.book->switchSheet(s2);
        SheetFindPanel panel(*rig.book, false);
        search(panel, QStringLiteral("apple"), false);
        QCOMPARE(panel.order(), QStringList {s2});
        search(panel, QStringLiteral("apple"), true);
        QCOMPARE(panel.order(), (QStringList {s1, s2}));
        panel.findChild<QCheckBox *>(QStringLiteral("matchCase"))->setChecked(true);
        // Four cells match while case is ignored. Matching case drops "Apple" at B4 and leaves
        // "apple", "apple pie" and "apples" in s2.
        QCOMPARE(panel.hits().size(), 3);
    }

    // Replace on a cell that is no match only moves on; on a match it writes the engine's input
    // with the cell's format and note kept, then moves on.
    void replacingOne()
    {
        WorkbookDTO dto = orchard();
        dto.cells[1].format = format("{'bold':true}");
        dto.cells[1].note = QStringLiteral("ripe");
        WorkbookRig rig(dto);
        // F1 is empty and lies between A1 and C2 in the search order, so the first Replace has
        // nothing to write and moves to C2.
        select(*rig.book, 0, 5, 0, 5);
        SheetFindPanel panel(*rig.book, true);
        search(panel, QStringLiteral("apple"));
        panel.findChild<QLineEdit *>(QStringLiteral("replace"))->setText(QStringLiteral("plum"));
        panel.replaceOne();
        QVERIFY(rig.book->undoStack().isEmpty());
        QCOMPARE(rig.book->rawActive(), (SheetPos {1, 2}));

        panel.replaceOne();
        const std::optional<SheetCell> cell = rig.book->cell(s1, 1, 2);
        // Only the matched part of the text is replaced.
        QCOMPARE(cell->input, QStringLiteral("plum pie"));
        QCOMPARE(cell->format, format("{'bold':true}"));
        QCOMPARE(cell->note, QStringLiteral("ripe"));
        QCOMPARE(rig.book->rawActive(), (SheetPos {3, 1}));
        // C2 no longer matches, so two matches are left, A1 and B4, and the active one is the
        // second.
        QCOMPARE(panel.status(), QStringLiteral("Match 2 of 2."));
    }

    // A formula whose result matches is not the engine's to change while formulas are left out:
    // Replace writes nothing and moves on.
    void replacingAFormulaResultWritesNothing()
    {
        // The formula is split so that "apple" appears in its result but not in its own text.
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, QStringLiteral("=\"ap\"&\"ple\"")), cellDTO(s1, 2, 0, QStringLiteral("apple"))}));
        SheetFindPanel panel(*rig.book, true);
        search(panel, QStringLiteral("apple"));
        panel.replaceOne();
        QCOMPARE(inputAt(*rig.book, 0, 0), QStringLiteral("=\"ap\"&\"ple\""));
        QVERIFY(rig.book->undoStack().isEmpty());
        QCOMPARE(rig.book->rawActive(), (SheetPos {2, 0}));
    }

    // Every sheet is written, one Undo takes all of it back, and the status counts the cells
    // changed and the formula results left alone.
    void replacingAll()
    {
        WorkbookDTO dto = orchard();
        // Both formulas in s2 show a matching result, "apple" and "apples", and make up the two
        // left alone in the status. The four cells replaced are A1, C2 and B4 of s1 and A2 of s2.
        dto.cells.append(cellDTO(s2, 5, 5, QStringLiteral("=\"apple\"")));
        dto.cells.append(cellDTO(s2, 6, 5, QStringLiteral("=\"apple\"&\"s\"")));
        WorkbookRig rig(dto);
        SheetFindPanel panel(*rig.book, true);
        search(panel, QStringLiteral("apple"), true);
        panel.findChild<QLineEdit *>(QStringLiteral("replace"))->setText(QStringLiteral("plum"));
        panel.replaceAll();
        QCOMPARE(panel.status(), QStringLiteral("Replaced 4 cells. 2 formula results were left alone; tick "
                                                "\"Also search in formulas\" to change formulas."));
        // The replacement goes in as typed: "Apple" becomes "plum" and does not keep its capital.
        QCOMPARE(inputAt(*rig.book, 3, 1), QStringLiteral("plum"));
        QCOMPARE(rig.book->cell(s2, 1, 0)->input, QStringLiteral("plums"));
        QCOMPARE(rig.book->undoStack().size(), 1);
        // A group holds the changes of both sheets, which is what lets a single Undo reach s1 and
        // s2 together.
        QVERIFY(std::holds_alternative<UndoEntry::Group>(rig.book->undoStack().first().step));

        QCoro::Task<> undo = rig.book->history(true);
        // Undo runs as a coroutine, so the test lets the event loop run until the entry has left
        // the stack, and only then reads the cells. The task is kept in a variable meanwhile.
        QVERIFY(QTest::qWaitFor([&] { return rig.book->undoStack().isEmpty(); }));
        QCOMPARE(inputAt(*rig.book, 3, 1), QStringLiteral("Apple"));
        QCOMPARE(rig.book->cell(s2, 1, 0)->input, QStringLiteral("apples"));

        // After the undo no cell holds "plum", so this replaces nothing. It must not leave an
        // empty undo step behind either.
        search(panel, QStringLiteral("plum"), true);
        panel.replaceAll();
        QCOMPARE(panel.status(), QStringLiteral("Replaced 0 cells."));
        QVERIFY(rig.book->undoStack().isEmpty());
    }

    // A value the store keeps out of a merged area is not counted as replaced, and the status
    // says that some cells were not changed.
    void replacingAllCountsOnlyWhatTheStoreTook()
    {
        WorkbookDTO dto = workbook({cellDTO(s1, 0, 0, QStringLiteral("apple")), cellDTO(s1, 0, 1, QStringLiteral("apple")),
                                    cellDTO(s1, 4, 0, QStringLiteral("apple"))});
        // A1 and B1 are merged, so B1 is covered but still holds its own "apple", and the search
        // finds it. A1, the merge's first cell, and A5 take the new text; B1 is the one that could
        // not be changed.
        dto.workbook.sheets[0].merges = {SheetRange {0, 0, 0, 1}};
        WorkbookRig rig(dto);
        SheetFindPanel panel(*rig.book, true);
        search(panel, QStringLiteral("apple"));
        panel.findChild<QLineEdit *>(QStringLiteral("replace"))->setText(QStringLiteral("plum"));
        panel.replaceAll();
        QCOMPARE(panel.status(), QStringLiteral("Replaced 2 cells. 1 cell could not be changed."));
        QVERIFY(rig.book->error().has_value());
        QCOMPARE(inputAt(*rig.book, 0, 1), QStringLiteral("apple"));
    }

    // The column field stands for the replace field and both replace buttons, opener for the
    // button that reveals them. A viewer gets neither, even when the panel is opened for
    // replacing.
    void theReplaceControls_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("initialReplace");
        QTest::addColumn<bool>("field");
        QTest::addColumn<bool>("opener");
        QTest::newRow("find") << "edit" << false << false << true;
        QTest::newRow("replace") << "edit" << true << true << false;
        QTest::newRow("viewer's replace") << "view" << true << false << false;
        QTest::newRow("viewer's find") << "view" << false << false << false;
    }
    void theReplaceControls()
    {
        QFETCH(QString, access);
        QFETCH(bool, initialReplace);
        QFETCH(bool, field);
        QFETCH(bool, opener);
        WorkbookRig rig(orchard(access));
        SheetFindPanel panel(*rig.book, initialReplace);
        QCOMPARE(findShown(panel, "replace"), field);
        QCOMPARE(findShown(panel, "replaceOne"), field);
        QCOMPARE(findShown(panel, "replaceAll"), field);
        QCOMPARE(findShown(panel, "openReplace"), opener);
        QVERIFY(findShown(panel, "findNext"));
        QVERIFY(findShown(panel, "previous"));
        // Opening the replace controls uses up the opener: once they are shown, the button goes
        // away.
        if (opener) {
            panel.findChild<QPushButton *>(QStringLiteral("openReplace"))->click();
            QVERIFY(findShown(panel, "replace"));
            QVERIFY(!findShown(panel, "openReplace"));
        }
        // This covers only the panel that starts with the replace controls, before any text is in
        // the find field.
        if (field) {
            // Nothing to replace until something is sought.
            QVERIFY(!panel.findChild<QPushButton *>(QStringLiteral("replaceAll"))->isEnabled());
            search(panel, QStringLiteral("a"));
            QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("replaceAll"))->isEnabled());
        }
        // Return in the find field steps to the next match.
        auto *find = panel.findChild<QLineEdit *>(QStringLiteral("find"));
        // "pear" stands in one cell, so the status is the same for every row, the viewer's
        // included.
        find->setText(QStringLiteral("pear"));
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(panel.status(), QStringLiteral("Match 1 of 1."));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the generated .moc file has to be
// included after it.
IVRA_TEST(TestSheetFindPanel)
#include "tst_sheetfindpanel.moc"

// The toolbar's computed and fixed menus: the freeze choices for the active cell, and what the
// border, merge, font and row-and-column entries do.
#include <QComboBox>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetToolbar.h"
#include "sheets/SheetToolbarMenus.h"
#include "support/TestMain.h"

using namespace SheetTests;

namespace {

// Reduces the choices to their labels. The tick for the current choice is part of the label text,
// so comparing labels also checks which one is marked.
QStringList freezeLabels(const QList<SheetToolbarMenus::Freeze> &choices)
{
    QStringList labels;
    for (const SheetToolbarMenus::Freeze &choice : choices)
        labels.append(choice.label);
    return labels;
}

// Searches depth first, so an entry inside a submenu is found before a later entry of the outer
// menu with the same text. The result is nullptr when nothing matches, and the callers trigger it
// at once, so the text has to be exact.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = entry(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// Finds the button by its object name; the name must belong to a tool button that already has its
// menu.
QMenu *menuOf(const SheetToolbar &toolbar, const char *name)
{
    return toolbar.findChild<QToolButton *>(QString::fromLatin1(name))->menu();
}

} // namespace

class TestSheetToolbarMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freezeChoices_data()
    {
        QTest::addColumn<SheetPos>("active");
        QTest::addColumn<int>("frozen");  // rows and columns alike
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("cols");
        // On the first cell an "up to" choice would mean one row, which "1 row" already offers, so
        // it is left out.
        QTest::newRow("first cell") << SheetPos {0, 0} << 0 << QStringList {"No frozen rows ✓", "1 row", "2 rows"}
                                    << QStringList {"No frozen columns ✓", "1 column", "2 columns"};
        // Positions count from 0 and labels from 1: row 4 gives "Rows up to 5", and column 3 gives
        // "Columns up to D".
        QTest::newRow("up to the cell") << SheetPos {4, 3} << 1
                                        << QStringList {"No frozen rows", "1 row ✓", "2 rows", "Rows up to 5"}
                                        << QStringList {"No frozen columns", "1 column ✓", "2 columns", "Columns up to D"};
        // Seven frozen rows match none of the usual choices, so the current count gets an entry of
        // its own to carry the tick. A cell this far out, at row 60 and column 25, gets no "up to"
        // entry.
        QTest::newRow("current beyond") << SheetPos {60, 25} << 7
                                        << QStringList {"No frozen rows", "1 row", "2 rows", "7 rows ✓"}
                                        << QStringList {"No frozen columns", "1 column", "2 columns", "7 columns ✓"};
        // Row 2 means three rows, which is also the current count. The two fall together into one
        // ticked entry, with no separate "3 rows".
        QTest::newRow("at the current") << SheetPos {2, 2} << 3
                                        << QStringList {"No frozen rows", "1 row", "2 rows", "Rows up to 3 ✓"}
                                        << QStringList {"No frozen columns", "1 column", "2 columns", "Columns up to C ✓"};
    }
    void freezeChoices()
    {
        QFETCH(SheetPos, active);
        QFETCH(int, frozen);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, cols);
        WorkbookDTO dto = workbook();
        dto.workbook.sheets[0].frozenRows = frozen;
        dto.workbook.sheets[0].frozenCols = frozen;
        WorkbookRig rig(dto);
        select(*rig.book, active.r, active.c, active.r, active.c);
        QCOMPARE(freezeLabels(SheetToolbarMenus::frozenRows(*rig.book)), rows);
        QCOMPARE(freezeLabels(SheetToolbarMenus::frozenCols(*rig.book)), cols);
    }

    void entriesRunTheStore()
    {
        WorkbookRig rig;
        SheetToolbar toolbar(*rig.book);
        select(*rig.book, 0, 0, 1, 1);

        QMenu *borders = menuOf(toolbar, "borders");
        // Style and colour are chosen before the border command, because the edges it writes take
        // both from the menu.
        entry(borders, QStringLiteral("Dashed"))->trigger();
        entry(borders, QStringLiteral("Red"))->trigger();
        entry(borders, QStringLiteral("Outer borders"))->trigger();
        const SheetBorderEdge red {QStringLiteral("dashed"), QStringLiteral("#dc2626")};
        // Of the selected two by two cells this is the top left one, so only its top and left
        // edges lie on the outside.
        QCOMPARE(formatAt(*rig.book, 0, 0)->borders, (SheetMap<SheetBorderEdge> {{"t", red}, {"l", red}}));

        Q_EMIT toolbar.fontPicker()->activated(2);
        // The opposite corner of the selection is read, to show that the font went to the whole
        // range and not just to the active cell.
        QCOMPARE(formatAt(*rig.book, 1, 1)->font, QStringLiteral("serif"));
        QCOMPARE(toolbar.fontPicker()->currentText(), QStringLiteral("Serif"));

        entry(menuOf(toolbar, "mergeMenu"), QStringLiteral("Merge all"))->trigger();
        QCOMPARE(rig.book->sheet().merges, (QList<SheetRange> {{0, 0, 1, 1}}));

        QMenu *freeze = menuOf(toolbar, "freezeMenu");
        // The menu is never opened here, so the signal that comes before opening is sent by hand
        // for the entries to match the present cell.
        Q_EMIT freeze->aboutToShow();
        entry(freeze, QStringLiteral("2 rows"))->trigger();
        QCOMPARE(rig.book->sheet().frozenRows, 2);

        QMenu *lines = menuOf(toolbar, "rowsMenu");
        Q_EMIT lines->aboutToShow();
        // Without this check an empty menu would pass, as the loop below would have nothing to
        // look at.
        QVERIFY(!lines->actions().isEmpty());
        for (const QAction *action : lines->actions())
            QVERIFY2(QRegularExpression(QStringLiteral("Insert .*(row|column)|Delete (row|column)|Hide|Show hidden"))
                         .match(action->text())
                         .hasMatch(),
                     qPrintable(action->text()));
    }
};

IVRA_TEST(TestSheetToolbarMenus)
#include "tst_sheettoolbarmenus.moc"

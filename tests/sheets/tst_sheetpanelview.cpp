// The side panel host in the editor: which panel each case builds, when a panel is built afresh
// (another case, another sheet or selection rectangle for the selection-bound ones) and when it
// keeps its state.
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetFilesPanel.h"
#include "sheets/SheetFindPanel.h"
#include "sheets/SheetPanelView.h"
#include "sheets/SheetSortPanel.h"
#include "sheets/SheetVersionsPanel.h"
#include "sheets/WorkbookEditor.h"
#include "support/TestMain.h"

using namespace SheetTests;

namespace {

QWidget *shownPanel(const WorkbookEditor &editor)
{
    return editor.panelView() ? editor.panelView()->content() : nullptr;
}

} // namespace

class TestSheetPanelView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Switching from find to replace drops what was typed and opens with the replace controls.
    void findAndReplaceAreTwoPanels()
    {
        WorkbookRig rig;
        WorkbookEditor editor(*rig.book);
        editor.setPanel(SheetPanel::find);
        auto *find = qobject_cast<SheetFindPanel *>(shownPanel(editor));
        QVERIFY(find);
        QVERIFY(!find->showsReplace());
        find->findChild<QLineEdit *>(QStringLiteral("find"))->setText(QStringLiteral("apple"));
        const QPointer<SheetFindPanel> old(find);

        editor.setPanel(SheetPanel::replace);
        auto *replace = qobject_cast<SheetFindPanel *>(shownPanel(editor));
        QVERIFY(replace);
        QVERIFY(replace->showsReplace());
        QCOMPARE(replace->findChild<QLineEdit *>(QStringLiteral("find"))->text(), QString());
        QVERIFY(QTest::qWaitFor([&] { return old.isNull(); }));

        editor.setPanel(std::nullopt);
        QCOMPARE(editor.panelView(), nullptr);
    }

    // The sort panel follows the selection rectangle and the sheet; a click inside the same
    // merged range grows to the same rectangle and leaves it alone.
    void theSortPanelFollowsTheSelection()
    {
        WorkbookDTO dto = workbook({cellDTO(s1, 0, 0, QStringLiteral("1"))});
        dto.workbook.sheets[0].merges = {SheetRange {2, 2, 3, 3}};
        WorkbookRig rig(dto);
        select(*rig.book, 2, 2, 2, 2);
        WorkbookEditor editor(*rig.book);
        editor.setPanel(SheetPanel::sort);
        const QPointer<QWidget> first = shownPanel(editor);
        QVERIFY(qobject_cast<SheetSortPanel *>(first));
        QCOMPARE(first->findChild<QLineEdit *>(QStringLiteral("range"))->text(), QStringLiteral("C3:D4"));

        select(*rig.book, 3, 3, 3, 3);
        QCOMPARE(shownPanel(editor), first.data());

        select(*rig.book, 0, 0, 0, 0);
        QWidget *second = shownPanel(editor);
        QVERIFY(second != first.data());
        QCOMPARE(second->findChild<QLineEdit *>(QStringLiteral("range"))->text(), QStringLiteral("A1"));

        rig.book->switchSheet(s2);
        QVERIFY(shownPanel(editor) != second);
        QVERIFY(qobject_cast<SheetSortPanel *>(shownPanel(editor)));
    }

    // Panels that do not belong to a selection keep their state whatever is selected.
    void otherPanelsKeepTheirState_data()
    {
        QTest::addColumn<SheetPanel>("panel");
        QTest::newRow("versions") << SheetPanel::versions;
        QTest::newRow("find") << SheetPanel::find;
        QTest::newRow("share") << SheetPanel::share;
        QTest::newRow("csv") << SheetPanel::csv;
    }
    void otherPanelsKeepTheirState()
    {
        QFETCH(SheetPanel, panel);
        WorkbookRig rig;
        WorkbookEditor editor(*rig.book);
        editor.setPanel(panel);
        QWidget *shown = shownPanel(editor);
        QVERIFY(shown);
        select(*rig.book, 4, 4, 6, 6);
        rig.book->switchSheet(s2);
        QCOMPARE(shownPanel(editor), shown);
        QCOMPARE(qobject_cast<SheetVersionsPanel *>(shown) != nullptr, panel == SheetPanel::versions);
        QCOMPARE(qobject_cast<SheetFilesPanel *>(shown) != nullptr, panel == SheetPanel::csv);
    }

    // A panel taller than the room it gets scrolls inside the host.
    void aTallPanelScrolls()
    {
        WorkbookRig rig;
        WorkbookEditor editor(*rig.book);
        editor.resize(900, 700);
        editor.setPanel(SheetPanel::sort);
        auto *sort = qobject_cast<SheetSortPanel *>(shownPanel(editor));
        for (int i = 0; i < 4; ++i)
            sort->addKey();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(editor.panelView()->height() <= 340);
        QVERIFY(QTest::qWaitFor([&] { return editor.panelView()->verticalScrollBar()->maximum() > 0; }));
    }
};

IVRA_TEST(TestSheetPanelView)
#include "tst_sheetpanelview.moc"

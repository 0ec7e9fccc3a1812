/*
 * Drives the formula bar with simulated keys and focus changes and checks what becomes of the edit
 * held in the workbook store. The bar and the grid share that single open edit; its place, "bar"
 * or "cell", tells who began it and decides whether the field commits it on losing the keyboard.
 * BarRig puts the bar in a window with a second field, so that focus has somewhere else to go, and
 * records the bar's requests to the grid. Tests that depend on focus need the window active first;
 * the others work on a window that is not shown.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetFormulaBar.h"
#include "sheets/SheetSuggestionRow.h"
#include "support/TestMain.h"

using namespace SheetTests;

namespace {

// The bar in an active window beside another field that can take the keyboard.
struct BarRig {
    // The order of the members matters. The book is built before the bar that refers to it and
    // destroyed after the window, which owns the bar; the spy comes last because its initializer
    // uses the bar.
    WorkbookRig rig;
    QWidget window;
    SheetFormulaBar *bar;
    QLineEdit *other;
    QSignalSpy requests;

    explicit BarRig(const WorkbookDTO &dto = workbook())
        : rig(dto), bar(new SheetFormulaBar(*rig.book, &window)), other(new QLineEdit(&window)),
          requests(bar, &SheetFormulaBar::gridRequested)
    {
        auto *stack = new QVBoxLayout(&window);
        stack->addWidget(bar);
        stack->addWidget(other);
        window.resize(600, 120);
    }
    // Shows the window with the keyboard in the other field.
    bool show()
    {
        // Focus only takes effect in an active window, so callers wrap this in QVERIFY and stop
        // when activation fails.
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        // Starting in the other field means that a later setFocus on the bar's field is a real
        // change of focus, which opens the edit.
        other->setFocus();
        return other->hasFocus();
    }
    QLineEdit *field() const { return bar->field(); }
    SheetWorkbook &book() { return *rig.book; }
    // The store's open edit as "place:text", or "none".
    QString edit()
    {
        const auto &editing = rig.book->editing();
        return editing ? editing->place + u':' + editing->text : QStringLiteral("none");
    }
    // Exactly one request must have been made, so a second one fails the check just as a missing
    // one does.
    bool gridAsked() const { return requests.size() == 1 && requests.first().first().value<SheetGridRequest>() == SheetGridRequest::focus; }
};

} // namespace

// The name box, the field's share of the open edit, and the function suggestions.
class TestSheetFormulaBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The name box shows the whole selection, while the field is named after the active cell, or
    // after the top-left cell of the merge around it.
    void nameBox_data()
    {
        QTest::addColumn<SheetPos>("anchor");
        QTest::addColumn<SheetPos>("active");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fieldName");
        QTest::newRow("one cell") << SheetPos {6, 2} << SheetPos {6, 2} << "C7" << "C7";
        QTest::newRow("dragged range") << SheetPos {1, 1} << SheetPos {3, 3} << "B2:D4" << "D4";
        // Same range as the row above, but the drag ended at B2, so only the field's name differs.
        QTest::newRow("dragged upwards") << SheetPos {3, 3} << SheetPos {1, 1} << "B2:D4" << "B2";
        QTest::newRow("inside a merge") << SheetPos {6, 6} << SheetPos {6, 6} << "F6:G7" << "F6";
        // The range was dragged to F6 only; it grows to G7 because it has to cover the whole merge
        // F6:G7.
        QTest::newRow("range into a merge") << SheetPos {3, 3} << SheetPos {5, 5} << "D4:G7" << "F6";
    }
    void nameBox()
    {
        QFETCH(SheetPos, anchor);
        QFETCH(SheetPos, active);
        QFETCH(QString, name);
        QFETCH(QString, fieldName);
        WorkbookDTO dto = workbook();
        dto.workbook.sheets[0].merges = {SheetRange {5, 5, 6, 6}};
        BarRig bar(dto);
        bar.book().setAnchor(anchor);
        bar.book().setRawActive(active);
        QCOMPARE(bar.bar->nameBox()->text(), name);
        QCOMPARE(bar.field()->accessibleName(), "Formula bar: contents of " + fieldName);
    }

    // The field taking the keyboard as its window opens or comes back opens no edit.
    void windowFocusOpensNoEdit()
    {
        BarRig bar(workbook({cellDTO(s1, 0, 0, "5")}));
        // With the field as its focus proxy, the window hands it the keyboard on activation,
        // without any click or setFocus on the field.
        bar.window.setFocusProxy(bar.field());
        bar.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&bar.window));
        QVERIFY(bar.field()->hasFocus());
        QCOMPARE(bar.edit(), QStringLiteral("none"));
        QTest::keyClicks(bar.field(), "1");
        // The first key opens the edit, and it adds to the cell's contents: "5" becomes "51", not
        // "1".
        QCOMPARE(bar.edit(), QStringLiteral("bar:51"));
    }

    void escapeDropsTheEdit()
    {
        BarRig bar(workbook({cellDTO(s1, 0, 1, "=A1*2")}));
        select(bar.book(), 0, 1, 0, 1);
        QCOMPARE(bar.field()->text(), QStringLiteral("=A1*2"));
        QVERIFY(bar.show());
        bar.field()->setFocus();
        // Unlike the focus that comes with window activation, moving from the other field opens an
        // edit at once, filled with the cell's input.
        QCOMPARE(bar.edit(), QStringLiteral("bar:=A1*2"));
        QCOMPARE(bar.book().editing()->pos, (SheetPos {0, 1}));
        QTest::keyClicks(bar.field(), "5");
        QCOMPARE(bar.edit(), QStringLiteral("bar:=A1*25"));

        // Escape is the field's before any shortcut of the window.
        QShortcut closing(QKeySequence(Qt::Key_Escape), &bar.window);
        // Qt first offers a key to the focused widget as a shortcut override. The field has to
        // claim Escape there, or the shortcut would fire and the edit would stay open.
        QSignalSpy closed(&closing, &QShortcut::activated);
        QTest::keyClick(bar.field(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(bar.edit(), QStringLiteral("none"));
        QCOMPARE(bar.field()->text(), QStringLiteral("=A1*2"));
        QCOMPARE(inputAt(bar.book(), 0, 1), QStringLiteral("=A1*2"));
        QVERIFY(!bar.field()->hasFocus());
        QVERIFY(bar.gridAsked());
    }

    void returnCommitsAndMovesDown()
    {
        BarRig bar;
        select(bar.book(), 4, 2, 4, 2);
        QVERIFY(bar.show());
        bar.field()->setFocus();
        QTest::keyClicks(bar.field(), "42");
        QTest::keyClick(bar.field(), Qt::Key_Return);
        QCOMPARE(inputAt(bar.book(), 4, 2), QStringLiteral("42"));
        QCOMPARE(bar.book().active(), (SheetPos {5, 2}));
        QCOMPARE(bar.edit(), QStringLiteral("none"));
        QVERIFY(!bar.field()->hasFocus());
        QVERIFY(bar.gridAsked());
        // Losing the keyboard also commits an open bar edit, so a single step shows that Return
        // did not store the text twice.
        QCOMPARE(bar.book().undoStack().size(), 1);
    }

    // A refused commit keeps the edit open, yet the keyboard still goes back to the grid.
    void returnWithTooLongText()
    {
        BarRig bar;
        QVERIFY(bar.show());
        bar.field()->setFocus();
        // setText cuts its text at the maximum length, so the field must have room for one
        // character more than inputLimit.
        bar.field()->setMaxLength(10000);
        const QString text(SheetWorkbook::inputLimit + 1, u'x');
        bar.field()->setText(text);
        // setText does not emit textEdited, which is for changes by the user, so the signal is
        // sent by hand to bring the text into the store's edit.
        Q_EMIT bar.field()->textEdited(text);
        QTest::keyClick(bar.field(), Qt::Key_Return);
        QVERIFY(bar.book().error());
        QCOMPARE(bar.edit(), "bar:" + text);
        QCOMPARE(inputAt(bar.book(), 0, 0), QString());
        QVERIFY(!bar.field()->hasFocus());
        QVERIFY(bar.gridAsked());
    }

    // Moving to another field stores the text but leaves the active cell where it is. No request
    // goes to the grid, as the keyboard already has a new place.
    void leavingCommitsInPlace()
    {
        BarRig bar;
        select(bar.book(), 2, 3, 2, 3);
        QVERIFY(bar.show());
        bar.field()->setFocus();
        QTest::keyClicks(bar.field(), "x");
        bar.other->setFocus();
        QCOMPARE(inputAt(bar.book(), 2, 3), QStringLiteral("x"));
        QCOMPARE(bar.book().active(), (SheetPos {2, 3}));
        QCOMPARE(bar.edit(), QStringLiteral("none"));
        QCOMPARE(bar.requests.size(), 0);
    }

    // An edit begun in the cell shows in the field and takes the field's typing, and stays the
    // cell's when the field lets go of the keyboard.
    void sharesTheCellEdit()
    {
        BarRig bar;
        QVERIFY(bar.show());
        bar.book().setEditing(SheetWorkbook::Editing {{0, 0}, "=S", "cell"});
        QCOMPARE(bar.field()->text(), QStringLiteral("=S"));
        bar.book().setEditing(SheetWorkbook::Editing {{0, 0}, "=SU", "cell"});
        QCOMPARE(bar.field()->text(), QStringLiteral("=SU"));
        QVERIFY(bar.bar->suggestions()->isVisibleTo(bar.bar));

        // Taking the keyboard while an edit is open joins that edit: the place stays "cell", and
        // the typed M extends "=SU" to "=SUM".
        bar.field()->setFocus();
        QTest::keyClicks(bar.field(), "M");
        QCOMPARE(bar.edit(), QStringLiteral("cell:=SUM"));
        bar.other->setFocus();
        QCOMPARE(bar.edit(), QStringLiteral("cell:=SUM"));
        // Nothing was stored in A1, because the field commits only edits whose place is "bar".
        QCOMPARE(inputAt(bar.book(), 0, 0), QString());

        // Typing while no edit is open (the grid dropped it) opens one in the bar.
        bar.field()->setFocus();
        bar.book().setEditing(std::nullopt);
        QTest::keyClicks(bar.field(), "7");
        // Dropping the edit put the field back to the contents of A1, which is empty, so the new
        // edit is "7" and not "=SUM7".
        QCOMPARE(bar.edit(), QStringLiteral("bar:7"));
    }

    // Without the right to edit, the field is disabled and drops its hint, but it still shows the
    // formula.
    void viewerLooksOnly()
    {
        BarRig bar(workbook({cellDTO(s1, 0, 0, "=1+1")}, "view"));
        QVERIFY(!bar.field()->isEnabled());
        QCOMPARE(bar.field()->placeholderText(), QString());
        QCOMPARE(bar.field()->text(), QStringLiteral("=1+1"));

        BarRig editor;
        QVERIFY(editor.field()->isEnabled());
        QCOMPARE(editor.field()->placeholderText(), QStringLiteral("Type a value or a formula such as =SUM(A1:A5)"));
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a word") << "=AV" << true;
        QTest::newRow("no edit") << "" << false;
        QTest::newRow("not a formula") << "av" << false;
        QTest::newRow("inside a text") << "=\"av" << false;
        QTest::newRow("after a sheet name") << "=Sheet2!SU" << false;
        QTest::newRow("absolute reference") << "=$A" << false;
        QTest::newRow("name and parenthesis") << "=SUM(" << false;
    }
    void suggestions()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        BarRig bar;
        // An empty text in the table means that no edit is opened at all.
        if (!text.isEmpty())
            bar.book().setEditing(SheetWorkbook::Editing {{0, 0}, text, "bar"});
        SheetSuggestionRow *row = bar.bar->suggestions();
        // The window is not shown here, so isVisible would be false for every row; isVisibleTo
        // asks whether the row would show along with the bar.
        QCOMPARE(row->isVisibleTo(bar.bar), shown);
        QCOMPARE(!row->names().isEmpty(), shown);
        if (!shown)
            return;
        QCOMPARE(row->accessibleName(), QStringLiteral("Matching functions"));
        QVERIFY(row->names().size() <= 8);
        QStringList catalogue;
        for (const SheetLogic::Function &function : bar.book().functions())
            if (function.name.startsWith(QStringLiteral("AV")))
                catalogue.append(function.name);
        // The suggestions keep the order of the function catalogue and stop after eight.
        QCOMPARE(row->names(), catalogue.mid(0, 8));
        // Reading the first name is allowed here: the checks above have shown that the list has at
        // least one entry.
        const SheetLogic::Function &first = *std::find_if(bar.book().functions().begin(), bar.book().functions().end(),
                                                          [&](const auto &f) { return f.name == catalogue.first(); });
        QCOMPARE(row->buttons().first()->toolTip(), first.sig + ": " + first.desc);
        // A button that took the keyboard on a click would make the field lose it, and that would
        // commit the edit before the name is filled in.
        QCOMPARE(row->buttons().first()->focusPolicy(), Qt::NoFocus);
    }

    // Only the word being typed is replaced, whatever its case, and an opening parenthesis is
    // added; "=SUM(A1)+" before it stays as it was.
    void choosingCompletesTheWord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("completed");
        QTest::newRow("start of a formula") << "=su" << "SUM" << "=SUM(";
        QTest::newRow("after other terms") << "=SUM(A1)+av" << "AVERAGE" << "=SUM(A1)+AVERAGE(";
    }
    void choosingCompletesTheWord()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, completed);
        BarRig bar;
        bar.book().setEditing(SheetWorkbook::Editing {{3, 3}, typed, "cell"});
        SheetSuggestionRow *row = bar.bar->suggestions();
        const QList<QPushButton *> buttons = row->buttons();
        const auto button = std::find_if(buttons.begin(), buttons.end(), [&](QPushButton *b) { return b->text() == name; });
        QVERIFY(button != buttons.end());
        (*button)->click();
        QCOMPARE(bar.edit(), "cell:" + completed);
        QCOMPARE(bar.book().editing()->pos, (SheetPos {3, 3}));
        // The text now ends in a parenthesis instead of a word, so there is nothing left to
        // suggest.
        QVERIFY(!row->isVisibleTo(bar.bar));
    }

    void choosingAfterTheEditEnded()
    {
        BarRig bar;
        bar.book().setEditing(SheetWorkbook::Editing {{0, 0}, "=su", "bar"});
        SheetSuggestionRow *row = bar.bar->suggestions();
        QVERIFY(!row->names().isEmpty());
        // The name is copied while the edit is still open, because the suggestions depend on that
        // edit.
        const QString name = row->names().first();
        bar.book().setEditing(std::nullopt);
        // Calls choose directly, as a late click would; it must neither fail nor open a new edit.
        row->choose(name);
        QCOMPARE(bar.edit(), QStringLiteral("none"));
    }
};

IVRA_TEST(TestSheetFormulaBar)
#include "tst_sheetformulabar.moc"

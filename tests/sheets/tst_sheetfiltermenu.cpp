// The column filter menu: the criterion it builds, the values it lists from the engine, what its
// buttons write, and the way from a filter button in the grid to hidden rows.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetConditions.h"
#include "sheets/SheetFilterMenu.h"
#include "sheets/SheetGrid.h"
#include "sheets/WorkbookEditor.h"
#include "support/TestMain.h"

using namespace SheetTests;
using Draft = SheetFilterMenu::Draft;

// Both types travel through test data columns. The macro specialises a template, so it has to
// stand at global scope and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(SheetFilterMenu::Draft)
Q_DECLARE_METATYPE(std::optional<SheetCriterion>)

namespace {

// A table under a header: the item, its colour (one blank) and the day it came, as ISO dates
// of the serial days 45292 to 45296 (2024-01-01 to 2024-01-05).
QList<SheetCellDTO> stockCells()
{
    // The dates are blank here because the loop below computes them. Red stands in rows 1 and 3
    // and the one blank colour in row 4, which the tests on hidden rows and listed values count
    // on.
    const QList<QStringList> rows {{"Item", "Colour", "Came"}, {"Pen", "red", ""},  {"Cup", "blue", ""},
                                   {"Ink", "red", ""},         {"Mug", "", ""},     {"R&D kit", "green", ""}};
    QList<SheetCellDTO> cells;
    for (qint64 row = 0; row < rows.size(); ++row)
        for (qint64 col = 0; col < 3; ++col) {
            QString input = rows[row][col];
            // Row 0 keeps its header text. Row 1 gets 45291 + 1 = 45292, which is 2024-01-01, and
            // row 5 gets 45296.
            if (row > 0 && col == 2)
                input = SerialDate::iso(45291 + double(row));
            // A blank input makes no cell at all, so Mug's colour is an absent cell that the menu
            // still has to offer as a blank value.
            if (!input.isEmpty())
                cells.append(cellDTO(s1, row, col, input));
        }
    return cells;
}

const SheetRange stockRange {0, 0, 5, 2};

// Criteria are keyed by the column number as text, so "1" is the colour column. Without criteria
// the sheet still gets a filter, one that hides nothing; MenuRig dereferences it unchecked.
WorkbookDTO stockBook(const SheetMap<SheetCriterion> &criteria = {})
{
    WorkbookDTO dto = workbook(stockCells());
    dto.workbook.sheets[0].filter = SheetFilter {stockRange, criteria};
    return dto;
}

// A menu over the store's active sheet, counting how often it asks to close.
struct MenuRig {
    // The close callback captures this, so a rig has to stay where it was built.
    explicit MenuRig(qint64 col, const SheetMap<SheetCriterion> &criteria = {})
        : rig(stockBook(criteria)), menu(*rig.book, *rig.book->sheet().filter, col, [this] { ++closed; })
    {
    }
    // Goes by the accessible name, since the drawn text doubles an ampersand. Gives null for a
    // value that is not listed, so a caller that clicks the result must name a listed one.
    QCheckBox *box(const QString &label) const
    {
        for (QCheckBox *box : menu.findChildren<QCheckBox *>())
            if (box->accessibleName() == label)
                return box;
        return nullptr;
    }
    // The labels of the listed switches, with "-" before one that is off.
    QStringList listedSwitches() const
    {
        QStringList labels;
        for (const QCheckBox *box : menu.findChildren<QCheckBox *>())
            labels.append((box->isChecked() ? QString() : QStringLiteral("-")) + box->accessibleName());
        return labels;
    }
    // QFAIL leaves only this helper: the failure is recorded, but the calling test runs on with
    // its next line.
    void press(const QString &title) const
    {
        for (QPushButton *button : menu.findChildren<QPushButton *>())
            if (button->text() == title)
                return button->click();
        QFAIL(qPrintable(QStringLiteral("no button ") + title));
    }
    // Reads the stored inputs, header first, whether or not the filter hides a row.
    QStringList column(qint64 col) const
    {
        QStringList texts;
        for (qint64 row = 0; row <= 5; ++row)
            texts.append(inputAt(*rig.book, row, col));
        return texts;
    }

    // Members are built in this order and destroyed in reverse. The menu is given the book inside
    // rig and its callback changes closed, so both must be declared before it.
    WorkbookRig rig;
    int closed = 0;
    SheetFilterMenu menu;
};

// Keeps the order given. SheetFilterMenu::criterion sorts its values, so an expected list with
// several entries must be written sorted, blank first.
SheetCriterion hiding(const QStringList &values)
{
    return SheetCriterion {values, std::nullopt};
}

// An operand left out is nullopt, which differs from an empty text.
SheetCriterion condition(const QString &op, std::optional<QString> a = {}, std::optional<QString> b = {})
{
    return SheetCriterion {std::nullopt, SheetConditionSpec {op, std::move(a), std::move(b)}};
}

} // namespace

// The class has no fields, so each test builds what it needs. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestSheetFilterMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void criterion_data()
    {
        QTest::addColumn<Draft>("draft");
        QTest::addColumn<std::optional<SheetCriterion>>("expected");
        // A row's values must have exactly the type of their column, so a bare std::nullopt would
        // not do. The std::optional around the other expected values is there for the same reason.
        const std::optional<SheetCriterion> removed;
        QTest::newRow("nothing removes the criterion") << Draft {} << removed;
        QTest::newRow("operands without an operator") << Draft {{}, "", "5", "9"} << removed;
        // The draft keeps hidden values in a set, which has no order; sorting gives the stored
        // list one fixed form.
        QTest::newRow("hidden values, sorted, blank included")
            << Draft {{"red", "", "blue"}, "", "", ""} << std::optional(hiding({"", "blue", "red"}));
        QTest::newRow("no operand") << Draft {{}, "notEmpty", "", ""} << std::optional(condition("notEmpty"));
        QTest::newRow("one operand, untrimmed") << Draft {{}, "contains", " pen ", ""}
                                                << std::optional(condition("contains", " pen "));
        // An empty field becomes an absent operand, and the condition is kept without it.
        QTest::newRow("operand not typed yet") << Draft {{}, "gt", "", ""} << std::optional(condition("gt"));
        QTest::newRow("two operands") << Draft {{}, "between", "1", "9"} << std::optional(condition("between", "1", "9"));
        // Operands keep their places: with the first field empty, "9" does not move up.
        QTest::newRow("second operand alone") << Draft {{}, "notBetween", "", "9"}
                                              << std::optional(condition("notBetween", std::nullopt, "9"));
        // Texts left from another operator are written as they stand.
        QTest::newRow("leftover operands") << Draft {{}, "empty", "x", "y"} << std::optional(condition("empty", "x", "y"));
        QTest::newRow("dates as typed") << Draft {{}, "between", "2024-01-01", "2024-12-31"}
                                        << std::optional(condition("between", "2024-01-01", "2024-12-31"));
        QTest::newRow("values and a condition")
            << Draft {{"x"}, "lte", "3", ""}
            << std::optional(SheetCriterion {QStringList {"x"}, SheetConditionSpec {"lte", "3", std::nullopt}});
    }
    void criterion()
    {
        QFETCH(Draft, draft);
        QFETCH(std::optional<SheetCriterion>, expected);
        QCOMPARE(SheetFilterMenu::criterion(draft), expected);
    }

    void listed_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything while empty") << "" << QStringList {"Red", "blue", "", "Dark red"};
        QTest::newRow("any case, anywhere") << "rE" << QStringList {"Red", "Dark red"};
        QTest::newRow("nothing") << "zz" << QStringList {};
    }
    void listed()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QCOMPARE(SheetFilterMenu::listed({"Red", "blue", "", "Dark red"}, search), expected);
    }

    void listedStopsAt500()
    {
        QStringList many;
        for (int i = 0; i < 600; ++i)
            many.append(QString::number(i));
        QCOMPARE(SheetFilterMenu::listed(many, "").size(), 500);
        // The limit counts matches, not values looked at. Of 0 to 599, 6 * 9 * 9 = 486 have no 9,
        // so 114 match and the last is 599. Cutting the input at 500 first would end at 499.
        QCOMPARE(SheetFilterMenu::listed(many, "9").last(), "599");
    }

    // The offered operators, and which operand fields each one shows.
    void operatorsAndTheirFields()
    {
        MenuRig m(1);
        auto *op = m.menu.findChild<QComboBox *>("op");
        QCOMPARE(op->count(), 15);
        QCOMPARE(op->itemText(0), "None");
        QCOMPARE(op->itemText(1), "Is empty");
        QCOMPARE(op->itemText(14), "Not between");
        const QStringList none {"", "empty", "notEmpty"};
        for (int i = 0; i < op->count(); ++i) {
            op->setCurrentIndex(i);
            const QString key = op->currentData().toString();
            QCOMPARE(m.menu.draft().op, key);
            // The menu is never shown here, so isVisible would be false for both fields.
            // isVisibleTo tells whether a field would show if the menu did.
            QCOMPARE(m.menu.findChild<QLineEdit *>("a")->isVisibleTo(&m.menu), !none.contains(key));
            QCOMPARE(m.menu.findChild<QLineEdit *>("b")->isVisibleTo(&m.menu), key == "between" || key == "notBetween");
        }
    }

    // The menu starts from the stored criterion, and one with an operator it does not offer
    // goes back unchanged.
    void startsFromTheStoredCriterion()
    {
        MenuRig m(1, {{"1", SheetCriterion {QStringList {"red"}, SheetConditionSpec {"between", "1", "9"}}}});
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(m.menu.draft(), (Draft {{"red"}, "between", "1", "9"}));
        QCOMPARE(m.menu.findChild<QComboBox *>("op")->currentText(), "Between");
        QCOMPARE(m.menu.findChild<QLineEdit *>("b")->text(), "9");
        // The column's own criterion hides red, yet red stays listed, or it could not be switched
        // on again.
        QCOMPARE(m.listedSwitches(), (QStringList {"blue", "green", "-red", "(Blanks)"}));
        QCOMPARE(SheetFilterMenu::draftOf(*m.rig.book->sheet().filter, 0), Draft {});

        const SheetCriterion top = condition("top", "3");
        MenuRig other(0, {{"0", top}});
        // The box shows the stored operator although a menu without it offers only the 15 entries
        // counted above. Apply with nothing touched must then write back both "top" and its "3".
        QCOMPARE(other.menu.findChild<QComboBox *>("op")->currentText(), "Top N values");
        other.press("Apply");
        QCOMPARE(other.rig.book->sheet().filter->criteria.value("0"), top);
    }

    // The engine lists a column's values under the rows the other columns leave; a label is
    // drawn as it stands.
    void valuesComeFromTheEngine()
    {
        MenuRig m(1, {{"0", hiding({"Mug"})}, {"1", hiding({"red"})}});
        // Mug's row has the only blank colour and column 0 hides it, so no blank is listed. Red is
        // hidden by column 1 itself, which does not count here.
        QCOMPARE(m.menu.values(), (QStringList {"blue", "green", "red"}));
        MenuRig items(0);
        QCOMPARE(items.menu.values(), (QStringList {"Cup", "Ink", "Mug", "Pen", "R&D kit"}));
        // Qt reads a single ampersand in a button's text as a shortcut mark; a doubled one is
        // drawn as one.
        QCOMPARE(items.box("R&D kit")->text(), "R&&D kit");
    }

    // The search narrows the list only; Clear and Select all reach every value.
    void switchesAndSearch()
    {
        MenuRig m(1);
        m.box("red")->click();
        QCOMPARE(m.menu.draft().hidden, (QSet<QString> {"red"}));
        m.menu.findChild<QLineEdit *>("search")->setText("E");
        QCOMPARE(m.listedSwitches(), (QStringList {"blue", "green", "-red"}));
        m.press("Clear");
        // The blank is hidden too, although the search "E" had left it out of the list.
        QCOMPARE(m.menu.draft().hidden, (QSet<QString> {"blue", "green", "red", ""}));
        QCOMPARE(m.listedSwitches(), (QStringList {"-blue", "-green", "-red"}));
        m.box("green")->click();
        QCOMPARE(m.menu.draft().hidden, (QSet<QString> {"blue", "red", ""}));
        m.menu.setSearch("nothing like it");
        QVERIFY(m.listedSwitches().isEmpty());
        QVERIFY(m.menu.findChild<QWidget *>("noValues"));
        m.press("Select all");
        QVERIFY(m.menu.draft().hidden.isEmpty());
        m.menu.setSearch("");
        QCOMPARE(m.listedSwitches(), (QStringList {"blue", "green", "red", "(Blanks)"}));
        QCOMPARE(m.closed, 0);
    }

    void buttonsWrite_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::optional<SheetCriterion>>("column1");
        QTest::addColumn<int>("steps");
        // The test's clicks turn red back on and blue off, so Apply stores blue. Clear filter
        // drops these edits along with the stored criterion, and Cancel leaves the stored red
        // without an undo step.
        QTest::newRow("apply") << "Apply" << std::optional(SheetCriterion {QStringList {"blue"}, SheetConditionSpec {"neq", "x", {}}})
                               << 1;
        QTest::newRow("clear filter") << "Clear filter" << std::optional<SheetCriterion>() << 1;
        QTest::newRow("cancel") << "Cancel" << std::optional(hiding({"red"})) << 0;
    }
    void buttonsWrite()
    {
        QFETCH(QString, button);
        QFETCH(std::optional<SheetCriterion>, column1);
        QFETCH(int, steps);
        MenuRig m(1, {{"0", hiding({"Pen"})}, {"1", hiding({"red"})}});
        // Column 0 hides Pen, but Ink is red as well, so the red switch is still listed.
        m.box("red")->click();
        m.box("blue")->click();
        auto *op = m.menu.findChild<QComboBox *>("op");
        op->setCurrentIndex(op->findData("neq"));
        QTest::keyClicks(m.menu.findChild<QLineEdit *>("a"), "x");
        m.press(button);
        const SheetFilter filter = *m.rig.book->sheet().filter;
        QCOMPARE(filter.range, stockRange);
        QCOMPARE(filter.criteria.value("0"), hiding({"Pen"}));
        // Looking the key up first tells a removed criterion from one that is there but empty.
        QCOMPARE(filter.criteria.contains("1") ? std::optional(filter.criteria.value("1")) : std::nullopt, column1);
        QCOMPARE(m.rig.book->undoStack().size(), steps);
        QCOMPARE(m.closed, 1);
    }

    // A date condition typed as dates hides the rows of the other days.
    void dateConditionHidesRows()
    {
        MenuRig m(2);
        auto *op = m.menu.findChild<QComboBox *>("op");
        op->setCurrentIndex(op->findData("between"));
        QTest::keyClicks(m.menu.findChild<QLineEdit *>("a"), SerialDate::iso(45293));
        QTest::keyClicks(m.menu.findChild<QLineEdit *>("b"), SerialDate::iso(45295));
        m.press("Apply");
        QCOMPARE(m.rig.book->sheet().filter->criteria.value("2"), condition("between", "2024-01-02", "2024-01-04"));
        // Both bounds belong to the range: rows 2 to 4 hold 2024-01-02 to 2024-01-04 and stay,
        // while row 1 (01-01) and row 5 (01-05) go.
        QCOMPARE(m.rig.book->filtered(), (QSet<qint64> {1, 5}));
    }

    void sortButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("A to Z") << "Sort A to Z" << QStringList {"Item", "Cup", "Ink", "Mug", "Pen", "R&D kit"};
        QTest::newRow("Z to A") << "Sort Z to A" << QStringList {"Item", "R&D kit", "Pen", "Mug", "Ink", "Cup"};
    }
    // Sorting keeps the header and the stored criterion, and drops what was not applied.
    void sortButtons()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, items);
        MenuRig m(0, {{"1", hiding({"blue"})}});
        // Only the draft changes here. Were it applied by the sort, column 0 would have a
        // criterion below. Cup's row is hidden by the blue criterion, and it is sorted with the
        // rest all the same.
        m.box("Mug")->click();
        m.press(button);
        QCOMPARE(m.column(0), items);
        QCOMPARE(m.rig.book->sheet().filter->criteria, (SheetMap<SheetCriterion> {{"1", hiding({"blue"})}}));
        QCOMPARE(m.closed, 1);
    }

    // From the grid's filter button to rows gone from the grid; no menu without a filter.
    void throughTheEditor()
    {
        WorkbookRig rig(stockBook());
        // The server takes the filter, so that it stays.
        rig.transport->handler = [&rig](const HTTPRequest &request) {
            // A request that is not a pull is answered with the book's own current state, and a
            // pull brings the same sheets back, so neither reply undoes the filter just applied.
            if (!isPull(request))
                return FakeTransport::data(jsonText(rig.book->meta()));
            SheetSyncDTO changes = syncDTO(5);
            changes.sheets = rig.book->meta().sheets;
            return syncReply(changes);
        };
        WorkbookEditor editor(*rig.book);
        editor.resize(1000, 720);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        SheetGrid *grid = editor.grid();
        const QRect header = grid->cellRect(0, 1);
        // cellRect counts from the grid's content, mouse events from the viewport, so the scrolled
        // offset is taken off. Ten pixels in from the right edge of the header cell lies on its
        // filter button.
        const QPoint button = QPoint(header.right() - 10, header.center().y()) - grid->visibleRect().topLeft();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // As in real input, a release names the left button as its cause but no longer lists
            // it among the buttons held down.
            QMouseEvent event(type, QPointF(button), QPointF(grid->viewport()->mapToGlobal(button)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &event);
        }
        QWidget *popup = grid->floatingWidget();
        QVERIFY(popup && popup->isVisible());
        auto *menu = popup->findChild<SheetFilterMenu *>();
        QVERIFY(menu);
        QCOMPARE(menu->col(), qint64(1));
        // The pop-up fits the operand fields as they come and go.
        const int height = popup->height();
        auto *op = menu->findChild<QComboBox *>("op");
        op->setCurrentIndex(op->findData("between"));
        // Between shows both operand fields, so the pop-up grows; None hides them, and the height
        // must return exactly.
        QVERIFY(popup->height() > height);
        op->setCurrentIndex(0);
        QCOMPARE(popup->height(), height);
        for (QCheckBox *box : menu->findChildren<QCheckBox *>())
            if (box->accessibleName() == "red")
                box->click();
        for (QPushButton *apply : menu->findChildren<QPushButton *>())
            if (apply->text() == "Apply")
                apply->click();
        // Keeps the event loop running until the pop-up is gone, since it need not vanish within
        // the click.
        QTRY_VERIFY(!grid->floatingWidget());
        // Red stands in rows 1 and 3, Pen and Ink; the row with the blank colour stays visible.
        for (qint64 row = 1; row <= 5; ++row)
            QCOMPARE(grid->gridLayout().rowHidden(row), row == 1 || row == 3);

        // This takes the filter off the sheet, so a request for column 1's menu has nothing to
        // build on and gives null.
        rig.book->toggleFilter();
        QCOMPARE(editor.floating({SheetFloating::Filter {1, {}}}, [] {}), nullptr);
    }
};

IVRA_TEST(TestSheetFilterMenu)
#include "tst_sheetfiltermenu.moc"

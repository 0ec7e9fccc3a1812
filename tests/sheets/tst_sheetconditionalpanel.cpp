// Conditional formats: the one-line text and swatch of a rule, the rule each form gives, the
// list after adding, moving and removing, and the panel writing the sheet's whole list, which the
// engine and the grid then paint.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SheetMetaTypes.h"
#include "SheetsServer.h"
#include "WorkbookRig.h"
#include "sheets/SheetConditionalPanel.h"
#include "sheets/SheetConditions.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetPanelView.h"
#include "sheets/WorkbookEditor.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ColorWell.h"
#include "viewkit/Theme.h"

// Form is a column type in the test tables, which store their values by meta type. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(SheetConditionalRules::Form)

using namespace SheetTests;
namespace ConditionalRules = SheetConditionalRules;

namespace {

// A cell rule over the one-row range at `row`, so that lists can be told apart by their rows.
SheetConditionalFormat condRuleAt(qint64 row)
{
    // "notEmpty" takes no operand, so the rule is complete without a or b.
    SheetConditionalRule rule;
    rule.kind = QStringLiteral("cell");
    rule.op = QStringLiteral("notEmpty");
    return {{row, 0, row, 3}, rule};
}

QList<SheetConditionalFormat> condRulesAt(std::initializer_list<qint64> rows)
{
    QList<SheetConditionalFormat> formats;
    for (const qint64 row : rows)
        formats.append(condRuleAt(row));
    return formats;
}

// Reduces a list to the first row of each range, which is enough to compare order and content for
// lists made by condRulesAt.
QList<qint64> condRows(const QList<SheetConditionalFormat> &formats)
{
    QList<qint64> rows;
    for (const SheetConditionalFormat &format : formats)
        rows.append(format.range.r1);
    return rows;
}

// Puts the rules on the first sheet. The default access is the owner's, which lets the panel edit;
// aViewerOnlyReads passes "view" instead.
WorkbookDTO condWorkbook(std::initializer_list<qint64> rows, const QString &access = QStringLiteral("owner"))
{
    WorkbookDTO dto = workbook({}, access);
    dto.workbook.sheets[0].conditionalFormats = condRulesAt(rows);
    return dto;
}

// The panels here are never shown, so isVisible() would be false for all their children.
// isVisibleTo() asks whether the widget would show along with the panel. A widget that doesn't
// exist counts as not shown, and for a name used more than once the first match decides.
bool condShown(const QWidget &panel, const QString &name)
{
    const QWidget *widget = panel.findChild<QWidget *>(name);
    return widget && widget->isVisibleTo(&panel);
}

// The buttons of the rule rows, in list order.
QList<QAbstractButton *> condButtons(const QWidget &panel, const QString &name)
{
    // The result is a snapshot and holds null for a row without such a button. Look the buttons up
    // again after a change to the list, as movingAndRemoving does.
    QList<QAbstractButton *> buttons;
    for (QWidget *row : panel.findChildren<QWidget *>(QStringLiteral("rule")))
        buttons.append(row->findChild<QAbstractButton *>(name));
    return buttons;
}

// Fields not passed keep the values of a fresh panel: fill, text colour and the scale's middle
// colour are all switched on, which is why they turn up in the expected rules below.
ConditionalRules::Form condForm(const QString &kind, const QString &op = QStringLiteral("gt"), const QString &a = {},
                     const QString &b = {})
{
    ConditionalRules::Form form = ConditionalRules::Form::initial();
    form.kind = kind;
    form.op = op;
    form.a = a;
    form.b = b;
    return form;
}

} // namespace

// Functions ending in _data fill a table, and Qt Test runs the function of the same name once per
// row. Most tests build a workbook rig and a panel on it, find the controls by object name, and
// then check the panel against the rules stored in the workbook.
class TestSheetConditionalPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rules are written as JSON rather than built from a form, so the rows can hold what no
    // form gives: unknown kinds and operators, missing operands and left-over fields.
    void describing_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::newRow("one operand") << R"({"kind":"cell","op":"gt","a":"5"})" << "Greater than 5";
        QTest::newRow("two operands") << R"({"kind":"cell","op":"between","a":"1","b":"10"})" << "Between 1 and 10";
        // A missing operand is read as empty text, so the sentence ends in a space after "and".
        QTest::newRow("second missing") << R"({"kind":"cell","op":"notBetween","a":"1"})" << "Not between 1 and ";
        // The operator decides how many operands are shown, not what is stored: "empty" takes
        // none, so the "x" is passed over.
        QTest::newRow("no operand, one stored") << R"({"kind":"cell","op":"empty","a":"x"})" << "Is empty";
        QTest::newRow("top") << R"({"kind":"cell","op":"top","a":"3"})" << "Top N values 3";
        QTest::newRow("date") << R"({"kind":"cell","op":"lt","a":"2024-01-01"})" << "Less than 2024-01-01";
        // An operator without a label appears as its raw text and is treated as taking one
        // operand, so b is dropped.
        QTest::newRow("unknown operator") << R"({"kind":"cell","op":"foo","a":"7","b":"8"})" << "foo 7";
        // Without an operator the label is empty, and the space before the operand remains.
        QTest::newRow("no operator") << R"({"kind":"cell","a":"7"})" << " 7";
        // A kind that is neither a scale nor a bar is described like a cell rule.
        QTest::newRow("unknown kind") << R"({"kind":"icons","op":"eq","a":"1"})" << "Is equal to 1";
        // The count follows from whether "mid" is present: three colours with it, two without.
        QTest::newRow("scale of three") << R"({"kind":"scale","min":"#000000","mid":"#777777","max":"#ffffff"})"
                                        << "Colour scale (3 colours)";
        QTest::newRow("scale of two") << R"({"kind":"scale","min":"#000000","max":"#ffffff"})"
                                      << "Colour scale (2 colours)";
        QTest::newRow("bars") << R"({"kind":"bar","color":"#638ec6","op":"gt"})" << "Data bars";
    }
    void describing()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QCOMPARE(ConditionalRules::describe(JSON::decode<SheetConditionalRule>(rule.toUtf8())), text);
    }

    // Each kind takes its swatch from a different place: a cell rule from the fill of its style, a
    // bar from "color", a scale from "min". The rows add a colour in one of the other fields to
    // show that it is not used instead.
    void swatches_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("color");  // empty: a clear swatch
        // QColor::name() writes lower case, so the expected text is lower case although the rule's
        // is not.
        QTest::newRow("cell fill") << R"({"kind":"cell","style":{"fill":"#FFE3E3","color":"#000000"}})" << "#ffe3e3";
        QTest::newRow("cell without style") << R"({"kind":"cell","op":"gt","min":"#123456"})" << "";
        QTest::newRow("cell without fill") << R"({"kind":"cell","style":{"color":"#000000"}})" << "";
        QTest::newRow("bar") << R"({"kind":"bar","color":"#638ec6","min":"#000000"})" << "#638ec6";
        QTest::newRow("scale") << R"({"kind":"scale","min":"#f8696b","max":"#63be7b"})" << "#f8696b";
        // QColor knows "red" as a name, but a rule's colour has to be in number form, so the
        // swatch stays clear.
        QTest::newRow("unreadable") << R"({"kind":"scale","min":"red","max":"#63be7b"})" << "";
    }
    void swatches()
    {
        QFETCH(QString, rule);
        QFETCH(QString, color);
        const std::optional<QColor> shown = ConditionalRules::swatch(JSON::decode<SheetConditionalRule>(rule.toUtf8()));
        QCOMPARE(shown.has_value(), !color.isEmpty());
        if (shown)
            QCOMPARE(shown->name(), color);
    }

    // The rule is compared as JSON text, byte for byte, so the expected keys have to be in
    // alphabetical order: a, b, kind, op, style.
    void buildingRules_data()
    {
        QTest::addColumn<ConditionalRules::Form>("form");
        QTest::addColumn<QString>("rule");
        // An operand the operator needs is written even while its field is empty, so a is "" here
        // and not left out.
        QTest::newRow("as the panel opens") << ConditionalRules::Form::initial()
                                            << R"({"a":"","kind":"cell","op":"gt","style":{"color":"#9c0006","fill":"#ffe3e3"}})";
        // Values left in the fields from another operator, here 5 and 6, don't get into a rule
        // whose operator takes none.
        QTest::newRow("no operand") << condForm("cell", "empty", "5", "6")
                                    << R"({"kind":"cell","op":"empty","style":{"color":"#9c0006","fill":"#ffe3e3"}})";
        // Operands are not trimmed, and an empty second one is still written for an operator that
        // takes two.
        QTest::newRow("two operands as typed") << condForm("cell", "between", " 1 ", "")
                                               << R"({"a":" 1 ","b":"","kind":"cell","op":"between","style":{"color":"#9c0006","fill":"#ffe3e3"}})";
        // "top" takes a single operand, so the 9 is dropped; the percent sign stays part of the
        // text.
        QTest::newRow("one operand, no second") << condForm("cell", "top", "10%", "9")
                                                << R"({"a":"10%","kind":"cell","op":"top","style":{"color":"#9c0006","fill":"#ffe3e3"}})";
        QTest::newRow("date operand as typed") << condForm("cell", "gte", "2024-01-01")
                                               << R"({"a":"2024-01-01","kind":"cell","op":"gte","style":{"color":"#9c0006","fill":"#ffe3e3"}})";
        ConditionalRules::Form plain = condForm("cell", "notEmpty");
        // With both colours off and no font option set, the style is an empty object, not a
        // missing key.
        plain.useFill = false;
        plain.useColor = false;
        QTest::newRow("empty style") << plain << R"({"kind":"cell","op":"notEmpty","style":{}})";
        ConditionalRules::Form fonts = plain;
        fonts.bold = true;
        fonts.strike = true;
        fonts.useColor = true;
        // The alpha of 40 must not reach the rule: the stored form is "#rrggbb", so this becomes
        // "#abcdef". Font options that are off are left out rather than written as false.
        fonts.color = QColor(0xAB, 0xCD, 0xEF, 40);
        QTest::newRow("fonts, and a colour without alpha")
            << fonts << R"({"kind":"cell","op":"notEmpty","style":{"bold":true,"color":"#abcdef","strike":true}})";
        // A scale ignores the operator, the operands and the style and writes just its colours.
        QTest::newRow("scale") << condForm("scale", "between", "1", "2")
                               << R"({"kind":"scale","max":"#63be7b","mid":"#ffeb84","min":"#f8696b"})";
        ConditionalRules::Form twoColours = condForm("scale");
        // Switching the middle colour off removes the "mid" key, the same key that describe()
        // counts by.
        twoColours.useMid = false;
        QTest::newRow("scale without middle") << twoColours << R"({"kind":"scale","max":"#63be7b","min":"#f8696b"})";
        QTest::newRow("bars") << condForm("bar", "gt", "1") << R"({"color":"#638ec6","kind":"bar"})";
    }
    void buildingRules()
    {
        QFETCH(ConditionalRules::Form, form);
        QFETCH(QString, rule);
        QCOMPARE(jsonText(ConditionalRules::rule(form)), rule.toUtf8());
    }

    // The list is always the one with rows 0, 1 and 2, so the expected rows read as the old
    // positions in their new order.
    void listChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qsizetype>("index");
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<qint64>>("rows");  // empty: no change
        // The rule at position 0 changes places with the one at 0 + 1, so 0, 1, 2 becomes 1, 0, 2.
        QTest::newRow("down on the first") << "move" << qsizetype(0) << 1 << QList<qint64> {1, 0, 2};
        QTest::newRow("up on the last") << "move" << qsizetype(2) << -1 << QList<qint64> {0, 2, 1};
        // The target would be position -1. A move off either end gives no list at all, so the
        // caller can tell that there is nothing to write.
        QTest::newRow("up on the first") << "move" << qsizetype(0) << -1 << QList<qint64> {};
        QTest::newRow("down on the last") << "move" << qsizetype(2) << 1 << QList<qint64> {};
        QTest::newRow("beyond the list") << "move" << qsizetype(5) << -1 << QList<qint64> {};
        QTest::newRow("remove the middle") << "remove" << qsizetype(1) << 0 << QList<qint64> {0, 2};
        // Position 3 is one past the end of a list of three.
        QTest::newRow("remove beyond") << "remove" << qsizetype(3) << 0 << QList<qint64> {};
    }
    void listChanges()
    {
        QFETCH(QString, change);
        QFETCH(qsizetype, index);
        QFETCH(int, step);
        QFETCH(QList<qint64>, rows);
        const QList<SheetConditionalFormat> formats = condRulesAt({0, 1, 2});
        const auto changed = change == QLatin1StringView("move") ? ConditionalRules::moved(formats, index, step)
                                                                 : ConditionalRules::removed(formats, index);
        // An empty column means that no list is returned, which differs from returning an empty
        // list.
        QCOMPARE(changed.has_value(), !rows.isEmpty());
        if (changed)
            QCOMPARE(condRows(*changed), rows);
    }

    // The range field reads A1 text in either case and order; anything else says how to write
    // it and keeps "Add rule" off.
    void rangeField_data()
    {
        // Expected ranges count from 0 as first row, first column, last row, last column, so "B2"
        // is 1, 1, 1, 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<SheetRange>>("range");
        using Range = std::optional<SheetRange>;
        QTest::newRow("cell") << "B2" << Range(SheetRange {1, 1, 1, 1});
        // The corners are put in order: D20 is row 19, column 3 and A1 is row 0, column 0, which
        // gives 0, 0, 19, 3. Spaces and the line break around the text are ignored.
        QTest::newRow("reversed, lower case, spaced") << " d20:a1 \n" << Range(SheetRange {0, 0, 19, 3});
        QTest::newRow("absolute") << "$A$1:$B$2" << Range(SheetRange {0, 0, 1, 1});
        // G is 7 and R is 18, so GR is 7 * 26 + 18 = 200, the last column, with index 199. GS in a
        // later row is the 201st and is refused.
        QTest::newRow("last row and column") << "GR10000" << Range(SheetRange {9999, 199, 9999, 199});
        QTest::newRow("row 0") << "A0" << Range();
        QTest::newRow("past the last row") << "A10001" << Range();
        QTest::newRow("past the last column") << "GS1" << Range();
        QTest::newRow("open end") << "A1:" << Range();
        QTest::newRow("empty") << "" << Range();
        QTest::newRow("sheet name") << "Lists!A1:B2" << Range();
    }
    void rangeField()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<SheetRange>, range);
        WorkbookRig rig;
        SheetConditionalPanel panel(*rig.book);
        panel.findChild<QLineEdit *>(QStringLiteral("range"))->setText(text);
        QCOMPARE(panel.range(), range);
        QCOMPARE(condShown(panel, QStringLiteral("rangeProblem")), !range.has_value());
        QCOMPARE(panel.findChild<QPushButton *>(QStringLiteral("addRule"))->isEnabled(), range.has_value());
        // click() does nothing on a disabled button, so with a bad range the list has to stay
        // empty.
        panel.findChild<QPushButton *>(QStringLiteral("addRule"))->click();
        QCOMPARE(rig.book->sheet().conditionalFormats.size(), range ? 1 : 0);
    }

    // The field starts as the selection, cut to the used rows for a whole column; "Add rule"
    // appends the form's rule as the last one, in one metadata patch and one undo step, and the
    // form keeps its values.
    void addingAppendsOneUndoableRule()
    {
        // The cell in row 39 of column B is the last used one, so a selection of the whole column,
        // rows 0 to 9999, is offered as B1:B40.
        WorkbookDTO dto = condWorkbook({4, 6});
        dto.cells = {cellDTO(s1, 39, 1, QStringLiteral("x"))};
        WorkbookRig rig(dto);
        SheetsServer server;
        server.serve(rig);
        select(*rig.book, 0, 1, 9999, 1);
        SheetConditionalPanel panel(*rig.book);
        QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("range"))->text(), QStringLiteral("B1:B40"));
        QCOMPARE(panel.findChildren<QWidget *>(QStringLiteral("rule")).size(), 2);
        QVERIFY(!condShown(panel, QStringLiteral("noRules")));

        panel.findChild<QLineEdit *>(QStringLiteral("a"))->setText(QStringLiteral("5"));
        panel.findChild<QPushButton *>(QStringLiteral("addRule"))->click();
        const QList<SheetConditionalFormat> &formats = rig.book->sheet().conditionalFormats;
        // The existing rules keep their order and the new one, whose range starts in row 0, comes
        // last.
        QCOMPARE(condRows(formats), (QList<qint64> {4, 6, 0}));
        QCOMPARE(formats.last().range, (SheetRange {0, 1, 39, 1}));
        QCOMPARE(formats.last().rule.a, QStringLiteral("5"));
        QCOMPARE(rig.book->undoStack().size(), 1);
        QVERIFY(lastMeta(*rig.book));
        QCOMPARE(panel.findChildren<QWidget *>(QStringLiteral("rule")).size(), 3);
        // Just the end of the row's text is checked, the part that describes the rule.
        QCOMPARE(panel.findChildren<QLabel *>(QStringLiteral("ruleText")).last()->text().endsWith(
                     QStringLiteral(" · Greater than 5")),
                 true);
        // The operand is still in its field after the rule rows were brought up to date, so a
        // second rule can be added from the same values.
        QCOMPARE(panel.form().a, QStringLiteral("5"));

        // The store has changed by the time the click returns, but the request goes out later, so
        // this check has to wait for it.
        QTRY_COMPARE(rig.sent("PATCH", "/sheets/s1").size(), 1);
        const QJsonObject body = JSON::parse(*rig.sent("PATCH", "/sheets/s1").first().body).toObject();
        // The patch has a single key and carries the whole list, both old rules and the new one,
        // rather than the added rule alone.
        QCOMPARE(body.keys(), QStringList {QStringLiteral("conditionalFormats")});
        QCOMPARE(body.value("conditionalFormats").toArray().size(), 3);

        // history(true) undoes one step. The panel has to drop the third row by itself, as nothing
        // here tells it to refresh.
        TestSupport::awaitTask(rig.book->history(true));
        QCOMPARE(condRows(rig.book->sheet().conditionalFormats), (QList<qint64> {4, 6}));
        QCOMPARE(panel.findChildren<QWidget *>(QStringLiteral("rule")).size(), 2);
    }

    // "Up" and "Down" are off at the ends; each click and "Remove" is one undo step, and the
    // rows follow the store.
    void movingAndRemoving()
    {
        WorkbookRig rig(condWorkbook({0, 1, 2}));
        // Patches the server refuses are taken back; this one takes them.
        SheetsServer server;
        server.serve(rig);
        SheetConditionalPanel panel(*rig.book);
        QList<QAbstractButton *> ups = condButtons(panel, QStringLiteral("up"));
        QList<QAbstractButton *> downs = condButtons(panel, QStringLiteral("down"));
        QCOMPARE(ups.size(), 3);
        QVERIFY(!ups[0]->isEnabled() && ups[1]->isEnabled() && ups[2]->isEnabled());
        QVERIFY(downs[0]->isEnabled() && downs[1]->isEnabled() && !downs[2]->isEnabled());

        // The list goes from 0, 1, 2 to 1, 0, 2; "Up" on the last row then gives 1, 2, 0, and
        // removing the first leaves 2, 0.
        downs[0]->click();
        QTRY_COMPARE(condRows(rig.book->sheet().conditionalFormats), (QList<qint64> {1, 0, 2}));
        // The buttons are looked up again because positions have changed since the first lists
        // were taken.
        condButtons(panel, QStringLiteral("up"))[2]->click();
        QTRY_COMPARE(condRows(rig.book->sheet().conditionalFormats), (QList<qint64> {1, 2, 0}));
        condButtons(panel, QStringLiteral("remove"))[0]->click();
        QTRY_COMPARE(condRows(rig.book->sheet().conditionalFormats), (QList<qint64> {2, 0}));
        QCOMPARE(rig.book->undoStack().size(), 3);

        // One undo brings back the removal alone; the two moves before it stay.
        TestSupport::awaitTask(rig.book->history(true));
        QCOMPARE(condRows(rig.book->sheet().conditionalFormats), (QList<qint64> {1, 2, 0}));

        // Each call takes the first rule of what is left, so three calls empty the list of three.
        panel.remove(0);
        panel.remove(0);
        panel.remove(0);
        QVERIFY(rig.book->sheet().conditionalFormats.isEmpty());
        QVERIFY(condShown(panel, QStringLiteral("noRules")));
        QVERIFY(!condShown(panel, QStringLiteral("rule")));
        // The form stays when the last rule goes, so that a new one can be added.
        QVERIFY(condShown(panel, QStringLiteral("addRule")));
    }

    void theOnlyRuleMovesNowhere()
    {
        WorkbookRig rig(condWorkbook({3}));
        SheetConditionalPanel panel(*rig.book);
        QVERIFY(!condButtons(panel, QStringLiteral("up"))[0]->isEnabled());
        QVERIFY(!condButtons(panel, QStringLiteral("down"))[0]->isEnabled());
        // Calls the panel directly, past the disabled buttons: a move without a target must not
        // leave an undo step.
        panel.move(0, 1);
        QVERIFY(rig.book->undoStack().isEmpty());
    }

    // With 100 rules "Add rule" stays off without a message; one fewer lets one more in.
    void aHundredRulesAtMost()
    {
        // Starts at 99 so that one click reaches the limit of 100 and the button can be seen on
        // both sides of it.
        WorkbookDTO dto = workbook();
        for (qint64 row = 0; row < 99; ++row)
            dto.workbook.sheets[0].conditionalFormats.append(condRuleAt(row));
        WorkbookRig rig(dto);
        SheetConditionalPanel panel(*rig.book);
        auto *add = panel.findChild<QPushButton *>(QStringLiteral("addRule"));
        QVERIFY(add->isEnabled());
        add->click();
        QCOMPARE(rig.book->sheet().conditionalFormats.size(), 100);
        // The range is still valid here, so the button is off because of the count, and the range
        // message has to stay hidden.
        QVERIFY(!add->isEnabled());
        QVERIFY(!condShown(panel, QStringLiteral("rangeProblem")));
    }

    // Which controls each kind and operator shows; switching kinds keeps what the others hold.
    void formFollowsKindAndOperator_data()
    {
        // A row names the controls that are shown; the test checks every control in its own list,
        // so one that is not named has to be hidden.
        QTest::addColumn<ConditionalRules::Form>("form");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("caption");
        QTest::newRow("cell, one operand") << condForm("cell", "gt")
                                           << QStringList {"op", "a", "useFill", "fill", "color", "preview"} << "Value";
        // "bottom" takes a count rather than a value to compare with, and the caption of the first
        // operand changes to say so.
        QTest::newRow("cell, count") << condForm("cell", "bottom")
                                     << QStringList {"op", "a", "useFill", "fill", "color", "preview"} << "How many";
        // The wells for fill and text colour hide with their switches, while the fill switch
        // itself and the preview stay.
        ConditionalRules::Form bare = condForm("cell", "between");
        bare.useFill = false;
        bare.useColor = false;
        QTest::newRow("cell, two operands, no colours") << bare << QStringList {"op", "a", "b", "useFill", "preview"}
                                                        << "Value";
        QTest::newRow("cell, no operand") << condForm("cell", "unique")
                                          << QStringList {"op", "useFill", "fill", "color", "preview"} << "Value";
        // The form still holds "between", but a scale shows neither the operator nor its two
        // operands.
        QTest::newRow("scale") << condForm("scale", "between") << QStringList {"minC", "midC", "maxC"} << "Value";
        ConditionalRules::Form twoColours = condForm("scale");
        twoColours.useMid = false;
        QTest::newRow("scale without middle") << twoColours << QStringList {"minC", "maxC"} << "Value";
        // The operand field is hidden for bars, yet its caption keeps following the operator, so
        // "top" still gives "How many".
        QTest::newRow("bars") << condForm("bar", "top") << QStringList {"bar"} << "How many";
    }
    void formFollowsKindAndOperator()
    {
        QFETCH(ConditionalRules::Form, form);
        QFETCH(QStringList, shown);
        QFETCH(QString, caption);
        WorkbookRig rig;
        SheetConditionalPanel panel(*rig.book);
        panel.setForm(form);
        // The form read back from the controls must equal the one set, including the values of
        // controls that this kind hides.
        QCOMPARE(panel.form(), form);
        for (const char *name : {"op", "a", "b", "useFill", "fill", "color", "preview", "minC", "midC", "maxC", "bar"})
            QVERIFY2(condShown(panel, QString::fromLatin1(name)) == shown.contains(QString::fromLatin1(name)), name);
        // The caption has no name of its own, so it is found as the label next to the field, under
        // the same parent.
        QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("a"))->parentWidget()->findChild<QLabel *>()->text(),
                 caption);

        // Through another kind and back, the form is as it was.
        auto *kind = panel.findChild<QComboBox *>(QStringLiteral("kind"));
        const int was = kind->currentIndex();
        // Goes to the next kind, and from the last one round to the first, so the kind changes in
        // every row of the table.
        kind->setCurrentIndex((was + 1) % kind->count());
        kind->setCurrentIndex(was);
        QCOMPARE(panel.form(), form);
    }

    // A well opens the colour dialog without opacity; the colour chosen is the rule's.
    void colourWellsChooseWithoutAlpha()
    {
        WorkbookRig rig;
        SheetConditionalPanel panel(*rig.book);
        // A valid range is needed for the "Add rule" click further down; without it the button
        // would be off.
        panel.findChild<QLineEdit *>(QStringLiteral("range"))->setText(QStringLiteral("A1"));
        auto *fill = panel.findChild<ColorWell *>(QStringLiteral("fill"));
        QCOMPARE(fill->color(), QColor(0xff, 0xe3, 0xe3));
        fill->click();
        // The dialog is deleted after it closes. QPointer turns null at that moment, which makes
        // it possible to wait for the deletion without touching a dead object.
        QPointer<QColorDialog> dialog = fill->dialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->testOption(QColorDialog::ShowAlphaChannel));
        QCOMPARE(dialog->currentColor(), QColor(0xff, 0xe3, 0xe3));
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog->accept();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(panel.form().fill, QColor(0x12, 0x34, 0x56));
        panel.findChild<QPushButton *>(QStringLiteral("addRule"))->click();
        QCOMPARE(rig.book->sheet().conditionalFormats.first().rule.style->fill, QStringLiteral("#123456"));

        // A dialog still open goes with its panel.
        panel.findChild<ColorWell *>(QStringLiteral("bar"))->click();
        dialog = panel.findChild<ColorWell *>(QStringLiteral("bar"))->dialog();
        QVERIFY(dialog);
        // Deletes just the well, which is enough to take its open dialog along. The well removes
        // itself from the panel's children, so the panel doesn't delete it again.
        delete panel.findChild<ColorWell *>(QStringLiteral("bar"));
        QTRY_VERIFY(dialog.isNull());
    }

    // A reader sees the rules, but no buttons and no form.
    void aViewerOnlyReads()
    {
        WorkbookRig rig(condWorkbook({0, 1}, QStringLiteral("view")));
        SheetConditionalPanel panel(*rig.book);
        QCOMPARE(panel.findChildren<QWidget *>(QStringLiteral("rule")).size(), 2);
        QVERIFY(condShown(panel, QStringLiteral("rule")));
        // condShown() is false for a hidden control and for a missing one, so the panel may do
        // either for a reader.
        for (const char *name : {"up", "down", "remove", "addRule", "range", "kind"})
            QVERIFY2(!condShown(panel, QString::fromLatin1(name)), name);
    }

    // The host builds the panel for the conditional case and builds it afresh, with a fresh
    // form, for another sheet or selection.
    void theHostRebuildsItForTheSelection()
    {
        WorkbookRig rig;
        select(*rig.book, 2, 2, 3, 3);
        WorkbookEditor editor(*rig.book);
        editor.setPanel(SheetPanel::conditional);
        auto *first = qobject_cast<SheetConditionalPanel *>(editor.panelView()->content());
        QVERIFY(first);
        QCOMPARE(first->findChild<QLineEdit *>(QStringLiteral("range"))->text(), QStringLiteral("C3:D4"));
        // Makes the first form differ from a fresh one, so that the comparison at the end would
        // notice a value carried over to the new panel.
        first->findChild<QLineEdit *>(QStringLiteral("a"))->setText(QStringLiteral("9"));
        rig.book->switchSheet(s2);
        auto *second = qobject_cast<SheetConditionalPanel *>(editor.panelView()->content());
        // The new content is read straight after the switch, without waiting, so the host has to
        // replace the panel before switchSheet() returns.
        QVERIFY(second && second != first);
        QCOMPARE(second->form(), ConditionalRules::Form::initial());
    }

    // Operands go to the engine as typed: a date text compares with the serial day numbers of
    // date cells.
    void theEngineReadsDateOperands_data()
    {
        // A1 to A3 hold 2024-01-01, 2024-03-01 and the day before the first. "gt" leaves out the
        // equal date in row 0, while "between" counts both of its ends and so styles rows 0 and 2.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QList<qint64>>("styled");  // rows of A1:A3 that get the style
        QTest::newRow("after") << "gt" << "2024-01-01" << "" << QList<qint64> {1};
        QTest::newRow("before") << "lt" << "2024-01-01" << "" << QList<qint64> {2};
        QTest::newRow("between") << "between" << "2023-12-31" << "2024-01-01" << QList<qint64> {0, 2};
        QTest::newRow("equal") << "eq" << "2024-03-01" << "" << QList<qint64> {1};
    }
    void theEngineReadsDateOperands()
    {
        QFETCH(QString, op);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QList<qint64>, styled);
        // A3 holds the serial of the day before as a plain number.
        const QString dayBefore = QString::number(*SerialDate::serial(QStringLiteral("2023-12-31")));
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, QStringLiteral("2024-01-01")),
                                  cellDTO(s1, 1, 0, QStringLiteral("2024-03-01")), cellDTO(s1, 2, 0, dayBefore)}));
        SheetConditionalPanel panel(*rig.book);
        panel.setForm(condForm("cell", op, a, b));
        // Adds the form's rule to A1:A3 directly, so the range field and its button play no part
        // here.
        panel.add({0, 0, 2, 0}, {});
        const auto views = rig.book->logic().view(s1, {0, 2}, {0, 0}, rig.book->sheet().conditionalFormats, {});
        for (qint64 row = 0; row < 3; ++row) {
            const std::optional<SheetConditionalStyle> style = views.value(SheetPos {row, 0}).rule;
            QCOMPARE(style.has_value(), styled.contains(row));
            // The fill is the one a fresh form starts with, as condForm() leaves the colours
            // alone.
            if (style)
                QCOMPARE(style->fill, QStringLiteral("#ffe3e3"));
        }
    }

    // The grid paints the fill of a rule written by the panel where its condition holds.
    void theGridPaintsTheRule()
    {
        // B2 holds 7 and B3 holds 3, so "greater than 5" holds for the first and not for the
        // second, and one grid shows both cases.
        WorkbookRig rig(workbook({cellDTO(s1, 1, 1, QStringLiteral("7")), cellDTO(s1, 2, 1, QStringLiteral("3"))}));
        SheetsServer server;
        server.serve(rig);
        select(*rig.book, 1, 1, 2, 1);
        SheetConditionalPanel panel(*rig.book);
        ConditionalRules::Form form = condForm("cell", "gt", "5");
        form.fill = QColor(0x20, 0xc0, 0x40);
        form.useColor = false;
        panel.setForm(form);
        panel.findChild<QPushButton *>(QStringLiteral("addRule"))->click();
        // The selection's tint stays off the cells looked at.
        select(*rig.book, 20, 5, 20, 5);
        SheetGrid grid(*rig.book);
        // A fixed palette, so that the cell without the fill is white whatever colours the system
        // uses.
        grid.setPalette(Theme::lightPalette());
        grid.resize(800, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const auto pixelIn = [&grid](qint64 row) {
            // cellRect() is in sheet coordinates; taking off the corner of the visible part turns
            // them into viewport coordinates. The 4 pixels move the point inside the cell, away
            // from its border.
            const QPoint at = grid.cellRect(row, 1).topLeft() - grid.visibleRect().topLeft() + QPoint(4, 4);
            return grid.viewport()->grab().toImage().pixelColor(at).rgb();
        };
        // Waits for the painted fill to appear. By then the grid has been drawn with the rule, so
        // the row whose condition fails can be read at once.
        QTRY_COMPARE(pixelIn(1), form.fill.rgb());
        QCOMPARE(pixelIn(2), QColor(Qt::white).rgb());
    }
};

IVRA_TEST(TestSheetConditionalPanel)
#include "tst_sheetconditionalpanel.moc"

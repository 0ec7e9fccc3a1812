// Data validation: operator labels and serial dates, the form's checks and the rule each form
// gives, the one-line text of a rule, and the panel writing the sheet's whole rule list.
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetConditions.h"
#include "sheets/SheetValidationPanel.h"
#include "support/TestMain.h"

// Tests the validation code from its helper functions up to the panel. The table-driven tests pair
// a typed value or a JSON rule with the exact text, serial or JSON expected back. The panel tests
// build a workbook rig, select cells, construct a panel over the book, fill its fields by object
// name, then read the sheet's stored rules. Ranges are zero-based and run first row, first column,
// last row, last column, so {1, 1, 4, 2} is B2:C5.
Q_DECLARE_METATYPE(SheetValidationRules::Form)

using namespace SheetTests;
namespace Rules = SheetValidationRules;

namespace {

// The single item doubles as a tag: after a save or removal, it tells which of several rules is
// still there.
SheetValidation validationOver(const SheetRange &range, const QString &item)
{
    SheetValidationRule rule;
    rule.kind = QStringLiteral("list");
    rule.values = QStringList {item};
    return {range, rule, true, std::nullopt};
}

// Leaving out b gives an empty second operand, which is how the cases for a missing limit and for
// one-operand operators are made.
Rules::Form numberForm(const QString &kind, const QString &op, const QString &a, const QString &b = {})
{
    Rules::Form form;
    form.kind = kind;
    form.op = op;
    form.a = a;
    form.b = b;
    return form;
}

// Asks for visibility relative to the panel because the tests never show the panel, and
// isVisible() would then be false for its children. A widget that does not exist also gives false,
// so a negated check passes both for a hidden widget and for one that was never built.
bool ruleShown(const QWidget &panel, const char *name)
{
    const QWidget *widget = panel.findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(&panel);
}

} // namespace

class TestSheetValidationPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void operatorLabels()
    {
        QCOMPARE(SheetConditions::label(QStringLiteral("gte")), QStringLiteral("Greater than or equal to"));
        QCOMPARE(SheetConditions::label(QStringLiteral("between")), QStringLiteral("Between"));
        // An operator without a label comes back as its own key, so a rule with an unfamiliar
        // operator still has text to show.
        QCOMPARE(SheetConditions::label(QStringLiteral("foo")), QStringLiteral("foo"));
        QCOMPARE(SheetConditions::label(QString()), QString());
        QCOMPARE(SheetConditions::labels().size(), 20);
        QCOMPARE(SheetConditions::noOperand().size(), 6);
        QCOMPARE(SheetConditions::twoOperands().size(), 2);
        // "top" is in neither operand set, which leaves it taking one operand.
        QVERIFY(!SheetConditions::noOperand().contains(QStringLiteral("top")));
        QVERIFY(!SheetConditions::twoOperands().contains(QStringLiteral("top")));
    }

    void serialDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("serial");
        // Serials count days from 1899-12-30, so 1900-01-01 is 2 and the day before the epoch is
        // -1.
        QTest::newRow("epoch") << "1899-12-30" << std::optional<qint64>(0);
        QTest::newRow("1900") << "1900-01-01" << std::optional<qint64>(2);
        QTest::newRow("before the epoch") << "1899-12-29" << std::optional<qint64>(-1);
        QTest::newRow("2024") << "2024-01-01" << std::optional<qint64>(45292);
        // 31 days of January plus 28 of February after 45292 gives 45351.
        QTest::newRow("leap day") << "2024-02-29" << std::optional<qint64>(45351);
        // From here on the rows expect no serial. The text must be exactly four, two and two
        // digits joined by hyphens, with no padding around it, and name a day that exists.
        QTest::newRow("short parts") << "2024-1-1" << std::optional<qint64>();
        QTest::newRow("slashes") << "2024/01/01" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
        QTest::newRow("leading space") << " 2024-01-01" << std::optional<qint64>();
        QTest::newRow("trailing space") << "2024-01-01 " << std::optional<qint64>();
        QTest::newRow("month 13") << "2024-13-01" << std::optional<qint64>();
        QTest::newRow("no leap day") << "2023-02-29" << std::optional<qint64>();
        // Full-width digits count as digits in Unicode, so a check built on QChar::isDigit() would
        // let them through. They must be refused.
        QTest::newRow("other digits") << QStringLiteral("２０２４-01-01") << std::optional<qint64>();
    }
    void serialDates()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, serial);
        const std::optional<double> read = SerialDate::serial(text);
        // Compared before anything is dereferenced. QCOMPARE returns from the test on a mismatch,
        // so inside the branch below read holds a value whenever serial does.
        QCOMPARE(read.has_value(), serial.has_value());
        if (serial) {
            QCOMPARE(*read, double(*serial));
            // The round trip must give back the same text, which also covers the negative serial
            // of 1899-12-29.
            QCOMPARE(SerialDate::iso(*read), text);
        }
    }

    void isoOfFractions()
    {
        // The fraction is a part of the day and is dropped, not rounded: 45292.99 still falls on
        // 2024-01-01.
        QCOMPARE(SerialDate::iso(45292.75), QStringLiteral("2024-01-01"));
        QCOMPARE(SerialDate::iso(45292.99), QStringLiteral("2024-01-01"));
        // Below zero the day is rounded down, not towards zero: -0.5 belongs to day -1, where
        // truncation would give day 0, 1899-12-30.
        QCOMPARE(SerialDate::iso(-0.5), QStringLiteral("1899-12-29"));
    }

    void checkingTheForm_data()
    {
        QTest::addColumn<Rules::Form>("form");
        QTest::addColumn<QString>("problem");
        // Keys in the expected JSON stand in alphabetical order, as QJsonObject keeps them,
        // because the comparison is on the text itself.
        QTest::addColumn<QString>("rule");  // the rule as JSON, when there is one
        // The kind is left alone here, so these rows also show that a new form starts as a list.
        Rules::Form list;
        // Items are trimmed, blanks are dropped and a repeat keeps its first place, so this gives
        // a, b, c.
        list.items = QStringLiteral(" a , b,, a ,c ");
        QTest::newRow("items") << list << "" << R"({"kind":"list","values":["a","b","c"]})";
        // The row above took its own copy of the form, so the same variable can be changed and
        // used again.
        list.items = QStringLiteral("Yes, yes");
        QTest::newRow("case counts") << list << "" << R"({"kind":"list","values":["Yes","yes"]})";
        list.items = QStringLiteral(" , ,, ");
        QTest::newRow("no items") << list << "List at least one item, separated by commas." << "";
        Rules::Form source;
        source.kind = QStringLiteral("listRange");
        // A source of blanks counts as missing, while one with blanks around it is trimmed and
        // accepted below.
        source.source = QStringLiteral("   ");
        QTest::newRow("no source") << source << "Name the cells holding the list, such as A1:A9 or Lists!B2:B20."
                                   << "";
        source.source = QStringLiteral(" Lists!B2:B20 ");
        QTest::newRow("source") << source << "" << R"({"kind":"listRange","source":"Lists!B2:B20"})";
        QTest::newRow("second limit missing") << numberForm("number", "between", "1") << "Enter numbers for the limits."
                                              << "";
        // "gt" takes one operand, so the unreadable "x" in b is neither checked nor written to the
        // rule. The blanks around 5 do no harm.
        QTest::newRow("one operand") << numberForm("number", "gt", " 5 ", "x") << ""
                                     << R"({"a":5,"kind":"number","op":"gt"})";
        QTest::newRow("decimal comma") << numberForm("number", "eq", "1,5") << "Enter numbers for the limits." << "";
        QTest::newRow("inf") << numberForm("number", "eq", "inf") << "Enter numbers for the limits." << "";
        QTest::newRow("nan") << numberForm("number", "eq", "nan") << "Enter numbers for the limits." << "";
        QTest::newRow("trailing letter") << numberForm("length", "lte", "20a") << "Enter numbers for the limits."
                                         << "";
        QTest::newRow("exponent") << numberForm("number", "gte", "1e3") << ""
                                  << R"({"a":1000,"kind":"number","op":"gte"})";
        // Dates are stored as serials: 2024 has 366 days, so its last day is 45292 + 365 = 45657.
        QTest::newRow("dates") << numberForm("date", "between", "2024-01-01", "2024-12-31") << ""
                               << R"({"a":45292,"b":45657,"kind":"date","op":"between"})";
        // Unlike numbers, dates are not trimmed: one leading blank is enough to refuse them.
        QTest::newRow("spaced date") << numberForm("date", "gt", " 2024-01-01") << "Enter dates as YYYY-MM-DD." << "";
        QTest::newRow("short date") << numberForm("date", "gt", "2024-1-1") << "Enter dates as YYYY-MM-DD." << "";
    }
    void checkingTheForm()
    {
        QFETCH(Rules::Form, form);
        QFETCH(QString, problem);
        QFETCH(QString, rule);
        const Rules::Checked checked = Rules::check(form);
        QCOMPARE(checked.problem, problem);
        // An empty expected text means that no rule may come back. A form gives either a problem
        // or a rule in these rows, not both.
        QCOMPARE(checked.rule.has_value(), !rule.isEmpty());
        if (checked.rule)
            QCOMPARE(jsonText(*checked.rule), rule.toUtf8());
    }

    void fiveHundredItemsAtMost()
    {
        QStringList typed;
        // Makes 501 distinct items, 0 to 500, so that removing repeats cannot shorten the list and
        // the limit alone drops the last one.
        for (int i = 0; i < 501; ++i)
            typed.append(QString::number(i));
        const QStringList kept = Rules::items(typed.join(u','));
        QCOMPARE(kept.size(), 500);
        QCOMPARE(kept.last(), QStringLiteral("499"));
    }

    void describingRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::newRow("list") << R"({"kind":"list","values":["Open","Closed"]})" << "One of: Open, Closed";
        // A rule without values still gets its opening words, with nothing after the colon.
        QTest::newRow("empty list") << R"({"kind":"list"})" << "One of: ";
        QTest::newRow("range") << R"({"kind":"listRange","source":"Lists!B2:B20"})"
                               << "One of the values in Lists!B2:B20";
        QTest::newRow("between") << R"({"kind":"number","op":"between","a":1,"b":10})" << "Number between 1 and 10";
        // The date limit is turned back from its serial, and b is left out because "gt" has one
        // operand.
        QTest::newRow("date") << R"({"kind":"date","op":"gt","a":45292,"b":3})" << "Date greater than 2024-01-01";
        QTest::newRow("length") << R"({"kind":"length","op":"lte","a":20})"
                                << "Text length less than or equal to 20";
        // A missing first limit reads as 0.
        QTest::newRow("no limit") << R"({"kind":"number","op":"eq"})" << "Number is equal to 0";
        // An unknown kind is shown by its raw name. With no operator given the text says
        // "between", and the missing second limit is left out instead of being shown as 0.
        QTest::newRow("unknown kind") << R"({"kind":"time","a":1.5})" << "time between 1.5";
    }
    void describingRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        // The range stays at its default, since the expected text depends on the rule alone.
        const SheetValidation validation {{}, JSON::decode<SheetValidationRule>(rule.toUtf8()), true, std::nullopt};
        QCOMPARE(describeRule(validation), text);
    }

    // Saving B2:C5 keeps only the rule that misses it and appends the new one, trimmed message
    // and all, as one undo step; the panel's list redraws from the store.
    void savingReplacesOverlappingRules()
    {
        WorkbookDTO dto = workbook();
        // Against the selection B2:C5, "a" over A1:B2 meets it at B2 and "c" over C5 meets it at
        // the last cell. "d" over D1:D9 lies one column to the right and must survive.
        dto.workbook.sheets[0].validations = {validationOver({0, 0, 1, 1}, "a"), validationOver({0, 3, 8, 3}, "d"),
                                              validationOver({4, 2, 4, 2}, "c")};
        WorkbookRig rig(dto);
        select(*rig.book, 1, 1, 4, 2);
        SheetValidationPanel panel(*rig.book);
        // The later of the two rules over the selection fills the form.
        QCOMPARE(panel.form().items, QStringLiteral("c"));
        QVERIFY(ruleShown(panel, "removeSelected"));
        panel.findChild<QLineEdit *>(QStringLiteral("items"))->setText(QStringLiteral("x, y"));
        panel.findChild<QLineEdit *>(QStringLiteral("message"))->setText(QStringLiteral("   "));
        panel.findChild<QPushButton *>(QStringLiteral("saveRule"))->click();
        const QList<SheetValidation> &rules = rig.book->sheet().validations;
        QCOMPARE(rules.size(), 2);
        // The surviving rule comes first and the new one last, and its range is the selection as a
        // whole, not the ranges of the rules it replaced.
        QCOMPARE(rules[0].range, (SheetRange {0, 3, 8, 3}));
        QCOMPARE(rules[1].range, (SheetRange {1, 1, 4, 2}));
        QCOMPARE(rules[1].rule.values, (QStringList {"x", "y"}));
        // A message of blanks is stored as no message, not as an empty text.
        QCOMPARE(rules[1].message, std::nullopt);
        QVERIFY(lastMeta(*rig.book));
        QCOMPARE(panel.findChildren<QWidget *>(QStringLiteral("rule")).size(), 2);
        QCOMPARE(panel.problem(), std::nullopt);
    }

    // A failed check says why and writes nothing; the form keeps what was typed.
    void aProblemWritesNothing()
    {
        WorkbookRig rig;
        SheetValidationPanel panel(*rig.book);
        auto *kind = panel.findChild<QComboBox *>(QStringLiteral("kind"));
        // Choices are found by their data key, so the test does not depend on the label shown.
        kind->setCurrentIndex(kind->findData(QStringLiteral("number")));
        // The operator is still the one the form starts with, and it takes two operands, so the
        // second field is on view. Leaving it empty is what makes the save fail.
        QVERIFY(ruleShown(panel, "b"));
        panel.findChild<QLineEdit *>(QStringLiteral("a"))->setText(QStringLiteral("1"));
        panel.save(panel.range());
        QCOMPARE(panel.problem(), QStringLiteral("Enter numbers for the limits."));
        QVERIFY(ruleShown(panel, "problem"));
        QVERIFY(rig.book->sheet().validations.isEmpty());
        QVERIFY(rig.book->undoStack().isEmpty());
        auto *op = panel.findChild<QComboBox *>(QStringLiteral("op"));
        // With one operand the second field goes away and the same "1" in a is enough, so the next
        // save succeeds without retyping.
        op->setCurrentIndex(op->findData(QStringLiteral("gt")));
        QVERIFY(!ruleShown(panel, "b"));
        panel.save(panel.range());
        QCOMPARE(rig.book->sheet().validations.size(), 1);
    }

    // Both rules touching A3 go; "Remove" in a row takes out that rule alone.
    void removingRules()
    {
        WorkbookDTO dto = workbook();
        // "a" covers A1:A3 and "b" covers A2:A9, so both hold A3 although neither range equals the
        // selection. "f" sits on F1, clear of it.
        dto.workbook.sheets[0].validations = {validationOver({0, 0, 2, 0}, "a"), validationOver({1, 0, 8, 0}, "b"),
                                              validationOver({0, 5, 0, 5}, "f")};
        WorkbookRig rig(dto);
        select(*rig.book, 2, 0, 2, 0);
        SheetValidationPanel panel(*rig.book);
        panel.findChild<QPushButton *>(QStringLiteral("removeSelected"))->click();
        QCOMPARE(rig.book->sheet().validations.size(), 1);
        // No rule is left over the selection, so the button that removes them is hidden although
        // "f" is still in the list.
        QVERIFY(!ruleShown(panel, "removeSelected"));
        panel.findChild<QWidget *>(QStringLiteral("rule"))->findChild<QPushButton *>(QStringLiteral("remove"))->click();
        // Waits on the store, so the removal may finish after the click has returned.
        QVERIFY(QTest::qWaitFor([&] { return rig.book->sheet().validations.isEmpty(); }));
        QVERIFY(!ruleShown(panel, "rule"));
    }

    // A whole column is cut to the used rows; a viewer sees the rules but no form or buttons.
    void rangeAndViewer()
    {
        // The single cell in row index 39 sets the last used row, so 10,000 selected rows shrink
        // to rows 0 to 39.
        WorkbookRig rig(workbook({cellDTO(s1, 39, 0, QStringLiteral("x"))}));
        select(*rig.book, 0, 0, 9999, 0);
        SheetValidationPanel panel(*rig.book);
        QCOMPARE(panel.range(), (SheetRange {0, 0, 39, 0}));

        WorkbookDTO dto = workbook({}, QStringLiteral("view"));
        dto.workbook.sheets[0].validations = {validationOver({0, 0, 2, 0}, "a")};
        WorkbookRig viewing(dto);
        SheetValidationPanel viewer(*viewing.book);
        QVERIFY(ruleShown(viewer, "rule"));
        QVERIFY(!ruleShown(viewer, "remove"));
        QVERIFY(!ruleShown(viewer, "saveRule"));
        QVERIFY(!ruleShown(viewer, "rangeLine"));
    }
};

IVRA_TEST(TestSheetValidationPanel)
#include "tst_sheetvalidationpanel.moc"

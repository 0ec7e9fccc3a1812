// The sort panel over the real engine: the range and header it proposes from the selection, the
// range as typed, the limits on keys, and the sort it hands to the store.
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetSortPanel.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"

using namespace SheetTests;

namespace {

// A header row over B2:C4 (names and amounts), and a lone value far off.
WorkbookDTO ledger()
{
    return workbook({cellDTO(s1, 1, 1, QStringLiteral("Name")), cellDTO(s1, 1, 2, QStringLiteral("Amount")),
                     cellDTO(s1, 2, 1, QStringLiteral("pear")), cellDTO(s1, 2, 2, QStringLiteral("3")),
                     cellDTO(s1, 3, 1, QStringLiteral("apple")), cellDTO(s1, 3, 2, QStringLiteral("5")),
                     cellDTO(s1, 39, 6, QStringLiteral("x"))});
}

void typeRange(SheetSortPanel &panel, const QString &text)
{
    panel.findChild<QLineEdit *>(QStringLiteral("range"))->setText(text);
}

// The choices of the column menus, one list per key row.
QList<QStringList> columnChoices(SheetSortPanel &panel)
{
    QList<QStringList> menus;
    for (qsizetype i = 0; i < panel.keys().size(); ++i) {
        auto *row = panel.findChild<QWidget *>(QStringLiteral("key%1").arg(i));
        auto *menu = row->findChild<QComboBox *>(QStringLiteral("column"));
        QStringList choices;
        for (int item = 0; item < menu->count(); ++item)
            choices.append(menu->itemText(item));
        menus.append(choices);
    }
    return menus;
}

bool sortShown(const QWidget &panel, const char *name)
{
    const QWidget *widget = panel.findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(&panel);
}

} // namespace

class TestSheetSortPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theProposal_data()
    {
        QTest::addColumn<SheetRange>("selection");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("header");
        QTest::addColumn<qint64>("keyColumn");
        QTest::newRow("the block around a cell") << SheetRange {2, 2, 2, 2} << "B2:C4" << true << qint64(1);
        QTest::newRow("an empty cell alone") << SheetRange {8, 3, 8, 3} << "D9" << false << qint64(3);
        QTest::newRow("a selection as it is") << SheetRange {2, 1, 3, 2} << "B3:C4" << false << qint64(1);
        // Whole columns end at the last used row.
        QTest::newRow("whole columns") << SheetRange {0, 1, 9999, 2} << "B1:C40" << false << qint64(1);
    }
    void theProposal()
    {
        QFETCH(SheetRange, selection);
        QFETCH(QString, text);
        QFETCH(bool, header);
        QFETCH(qint64, keyColumn);
        WorkbookRig rig(ledger());
        select(*rig.book, selection.r1, selection.c1, selection.r2, selection.c2);
        SheetSortPanel panel(*rig.book);
        QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("range"))->text(), text);
        QCOMPARE(panel.header(), header);
        QCOMPARE(panel.keys().size(), 1);
        QCOMPARE(panel.keys()[0].col, keyColumn);
        QVERIFY(!panel.keys()[0].desc);
        QVERIFY(!sortShown(panel, "problem"));
    }

    // Corners are put in order; a text that is no range shows the hint, turns Sort off and
    // leaves the key rows with nothing to choose.
    void theRangeAsTyped()
    {
        WorkbookRig rig(ledger());
        SheetSortPanel panel(*rig.book);
        auto *sort = panel.findChild<QPushButton *>(QStringLiteral("sort"));
        typeRange(panel, QStringLiteral("D20:A1"));
        QCOMPARE(panel.range(), (SheetRange {0, 0, 19, 3}));
        QCOMPARE(columnChoices(panel),
                 (QList<QStringList> {{"Column A", "Column B", "Column C", "Column D"}}));
        QVERIFY(sort->isEnabled());
        for (const QString &wrong : {QStringLiteral("A1:D"), QString()}) {
            typeRange(panel, wrong);
            QVERIFY(sortShown(panel, "problem"));
            QCOMPARE(panel.findChild<ErrorText *>()->text(), QStringLiteral("Write the range as A1:D20."));
            QVERIFY(!sort->isEnabled());
            QCOMPARE(columnChoices(panel), (QList<QStringList> {{}}));
        }
    }

    // Five keys at most, one at least; a new key starts on the range's first column, ascending.
    void addingAndRemovingKeys()
    {
        WorkbookRig rig(ledger());
        select(*rig.book, 2, 2, 2, 2);
        SheetSortPanel panel(*rig.book);
        QVERIFY(!sortShown(panel, "remove"));
        for (int i = 0; i < 6; ++i)
            panel.addKey();
        QCOMPARE(panel.keys().size(), 5);
        QVERIFY(!sortShown(panel, "addKey"));
        for (const SheetLogic::SortKey &key : panel.keys())
            QCOMPARE(key.col, qint64(1));
        QVERIFY(sortShown(panel, "remove"));
        panel.findChild<QWidget *>(QStringLiteral("key1"))->findChild<QPushButton *>(QStringLiteral("remove"))->click();
        QVERIFY(QTest::qWaitFor([&] { return panel.keys().size() == 4; }));
        QVERIFY(sortShown(panel, "addKey"));
        for (int i = 0; i < 5; ++i)
            panel.removeKey(0);
        QCOMPARE(panel.keys().size(), 1);
        QVERIFY(!sortShown(panel, "remove"));
        QCOMPARE(panel.findChild<QWidget *>(QStringLiteral("key0"))->findChild<QComboBox *>(QStringLiteral("column"))
                     ->currentText(),
                 QStringLiteral("Column B"));
    }

    // Sort hands the range, the keys inside it and the header to the store; a key whose column
    // the range no longer holds is left out, and with none left nothing happens.
    void sorting()
    {
        WorkbookRig rig(ledger());
        select(*rig.book, 2, 1, 2, 1);
        SheetSortPanel panel(*rig.book);
        panel.addKey();
        auto *second = panel.findChild<QWidget *>(QStringLiteral("key1"));
        auto *column = second->findChild<QComboBox *>(QStringLiteral("column"));
        column->setCurrentIndex(1);
        Q_EMIT column->activated(1);
        auto *order = second->findChild<QComboBox *>(QStringLiteral("order"));
        order->setCurrentIndex(1);
        Q_EMIT order->activated(1);
        QCOMPARE(panel.keys()[1].col, qint64(2));
        QVERIFY(panel.keys()[1].desc);

        panel.findChild<QPushButton *>(QStringLiteral("sort"))->click();
        QCOMPARE(inputAt(*rig.book, 1, 1), QStringLiteral("Name"));
        QCOMPARE(inputAt(*rig.book, 2, 1), QStringLiteral("apple"));
        QCOMPARE(inputAt(*rig.book, 3, 2), QStringLiteral("3"));
        QCOMPARE(rig.book->undoStack().size(), 1);

        // Narrowed to column B: the key on C drops out and the first key sorts descending.
        typeRange(panel, QStringLiteral("B2:B4"));
        QCOMPARE(columnChoices(panel)[1], QStringList {"Column B"});
        QCOMPARE(panel.findChild<QWidget *>(QStringLiteral("key1"))->findChild<QComboBox *>(QStringLiteral("column"))
                     ->currentIndex(),
                 -1);
        panel.findChild<QWidget *>(QStringLiteral("key0"))->findChild<QComboBox *>(QStringLiteral("order"))->setCurrentIndex(1);
        Q_EMIT panel.findChild<QWidget *>(QStringLiteral("key0"))->findChild<QComboBox *>(QStringLiteral("order"))
            ->activated(1);
        panel.sort();
        QCOMPARE(inputAt(*rig.book, 2, 1), QStringLiteral("pear"));
        QCOMPARE(inputAt(*rig.book, 2, 2), QStringLiteral("5"));

        // No key inside the range: the sheet stays as it is.
        typeRange(panel, QStringLiteral("E2:E4"));
        const qsizetype steps = rig.book->undoStack().size();
        panel.sort();
        QCOMPARE(rig.book->undoStack().size(), steps);
    }
};

IVRA_TEST(TestSheetSortPanel)
#include "tst_sheetsortpanel.moc"

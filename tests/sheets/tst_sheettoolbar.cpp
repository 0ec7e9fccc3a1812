// The formatting toolbar: what it shows of the active cell, the size field's rule on when it
// is overwritten, and where its commands go.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "WorkbookRig.h"
#include "sheets/SheetColorButton.h"
#include "sheets/SheetCurrencies.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetToolbar.h"
#include "support/TestMain.h"

using namespace SheetTests;

namespace {

// Gathers the object names of the tools that are switched on. The names are sorted because
// findChildren() follows the object tree, so an expected list must be in alphabetical order:
// "align-center" before "valign-top".
QStringList litTools(const SheetToolbar &toolbar)
{
    QStringList lit;
    for (const SheetTool *tool : toolbar.findChildren<SheetTool *>()) {
        if (tool->isOn())
            lit.append(tool->objectName());
    }
    lit.sort();
    return lit;
}

} // namespace

// In each test the toolbar is declared after the rig that owns the workbook, so it is destroyed
// first and never outlives the book it refers to.
class TestSheetToolbar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the format of the cell at row 1, column 1 as JSON with single quotes, then
    // what the toolbar must show for it. A format without a size expects "13", and one without a
    // valign expects "valign-middle" to be lit, so a default shows up just like a stored value.
    void showsTheActiveCell_data()
    {
        QTest::addColumn<QString>("format");  // empty: no cell
        QTest::addColumn<QStringList>("lit");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("fill");    // "-": none
        // The empty format makes the test store no cell at all, so this row fixes what the toolbar
        // shows when there is nothing to read.
        QTest::newRow("no cell") << "" << QStringList {"valign-middle"} << "13" << "-";
        QTest::newRow("bold false") << "{'bold':false,'italic':true}" << QStringList {"italic", "valign-middle"} << "13"
                                    << "-";
        // The number type lights "thousands" though the format has no such key. The next two rows
        // set the boundary: a percent cell stays unlit even with the key set to true, and a
        // currency cell is unlit when the key is false.
        QTest::newRow("number") << "{'type':'number','size':20}" << QStringList {"thousands", "valign-middle"} << "20"
                                << "-";
        QTest::newRow("percent with thousands") << "{'type':'percent','thousands':true}"
                                                << QStringList {"valign-middle"} << "13" << "-";
        QTest::newRow("currency without") << "{'type':'currency','thousands':false}" << QStringList {"valign-middle"}
                                          << "13" << "-";
        QTest::newRow("aligned") << "{'align':'center','valign':'top','fill':'#00ff00'}"
                                 << QStringList {"align-center", "valign-top"} << "13" << "#00ff00";
        // The button has to report the colour behind the name, not the name itself. The expected
        // value is looked up in fills(), so a change of shade there needs no change here.
        QTest::newRow("named fill") << "{'fill':'yellow'}" << QStringList {"valign-middle"} << "13"
                                    << SheetGeometry::fills().value(QStringLiteral("yellow"));
        // A fill name that cannot be resolved counts as no fill; the button must not hand on the
        // raw word.
        QTest::newRow("unknown fill") << "{'fill':'plaid'}" << QStringList {"valign-middle"} << "13" << "-";
    }
    void showsTheActiveCell()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, lit);
        QFETCH(QString, size);
        QFETCH(QString, fill);
        QList<SheetCellDTO> cells;
        if (!format.isEmpty())
            cells.append(formattedDTO(s1, 1, 1, "5", SheetTests::format(format.toUtf8().constData())));
        WorkbookRig rig(workbook(cells));
        // The selection is made before the toolbar exists, so this test covers what the toolbar
        // reads when it is built. Following later changes is covered by the size and currency
        // tests.
        select(*rig.book, 1, 1, 1, 1);
        SheetToolbar toolbar(*rig.book);
        QCOMPARE(litTools(toolbar), lit);
        QCOMPARE(toolbar.sizeField()->text(), size);
        // "-" becomes nullopt because "no colour" and "an empty string" are different values of
        // the optional.
        QCOMPARE(toolbar.fillColorButton()->value(),
                 fill == QLatin1StringView("-") ? std::nullopt : std::optional<QString>(fill));
        QCOMPARE(toolbar.fontColor()->value(), std::nullopt);
        // Loading a workbook and moving the selection record no step, so neither direction is
        // available yet.
        QVERIFY(!toolbar.tool("undo")->isEnabled());
        QVERIFY(!toolbar.tool("redo")->isEnabled());
        // The note and filter tips change with the state: these are the texts for a cell without a
        // note on a sheet without a filter. The other texts are checked in
        // commandsReachTheStoreAndTheEditor.
        QCOMPARE(toolbar.tool("note")->toolTip(), QStringLiteral("Insert note (Shift+F2)"));
        QCOMPARE(toolbar.tool("filter")->toolTip(), QStringLiteral("Create a filter"));
    }

    // A size typed without Return gives way to the next cell's; Return applies it.
    void theSizeFieldFollowsTheActiveCell()
    {
        // Only the cell at row 0, column 1 has a size. The toolbar starts on row 0, column 0,
        // which has no cell, hence the 13 below.
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 1, "x", format("{'size':18}"))}));
        SheetToolbar toolbar(*rig.book);
        QLineEdit *field = toolbar.sizeField();
        QCOMPARE(field->text(), QStringLiteral("13"));
        // setText() alone stands for typing without Return, so nothing has been applied when the
        // selection moves on.
        field->setText(QStringLiteral("20"));
        select(*rig.book, 0, 1, 0, 1);
        QCOMPARE(field->text(), QStringLiteral("18"));
        // The cell that was left must not have received the abandoned 20: it still has no format
        // at all.
        QCOMPARE(formatAt(*rig.book, 0, 0), std::nullopt);

        field->setText(QStringLiteral("24"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(formatAt(*rig.book, 0, 1)->size, 24);
        // The size and the taller row are one step, recorded after both.
        QVERIFY(toolbar.tool("undo")->isEnabled());
        // The field is read again after its own commit, and must show the size that was just
        // stored.
        QCOMPARE(field->text(), QStringLiteral("24"));
        // None of the three is a whole number. The field falls back to the stored 24 each time,
        // and the check after the loop shows that such input is dropped without an error message.
        for (const char *wrong : {"12.5", "abc", ""}) {
            field->setText(QString::fromLatin1(wrong));
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(field->text(), QStringLiteral("24"));
        }
        QCOMPARE(rig.book->error(), std::nullopt);
        // Blanks around the number and a leading plus sign are accepted: " +12\t" is stored as 12.
        field->setText(QStringLiteral(" +12\t"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(formatAt(*rig.book, 0, 1)->size, 12);
        // 100 is a whole number, so it gets past the parsing and is refused for its range. Here
        // the field keeps the typed text, unlike with "abc", and the book reports the reason.
        field->setText(QStringLiteral("100"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("100"));
        QCOMPARE(rig.book->error(), QStringLiteral("Font sizes run from 6 to 72."));
    }

    // The code field is there for money types only, reads the cell's code (the organization's
    // by default), and takes only known three-letter codes.
    void theCurrencyField()
    {
        // The three cells cover the cases of the field: a money type without a code, a money type
        // with its own code, and a type that has no currency.
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "1", format("{'type':'currency'}")),
                                  formattedDTO(s1, 0, 1, "2", format("{'type':'accounting','currency':'EUR'}")),
                                  formattedDTO(s1, 0, 2, "3", format("{'type':'percent'}"))}));
        // Taken before the default changes, so that the comparison below sees the effect of
        // setOrgCurrency() alone.
        const qint64 version = rig.book->version();
        rig.book->setOrgCurrency(QStringLiteral("CHF"));
        // The engine shows the same default, and views made before are stale.
        QVERIFY(rig.book->version() > version);
        QCOMPARE(rig.book->logic().read(s1, {{0, 0}}).value(0).text, QStringLiteral("CHF 1.00"));
        SheetToolbar toolbar(*rig.book);
        QLineEdit *field = toolbar.currencyField();
        // The toolbar is never shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() asks whether the field would appear if the toolbar did.
        QVERIFY(field->isVisibleTo(&toolbar));
        QCOMPARE(field->text(), QStringLiteral("CHF"));
        QCOMPARE(toolbar.numberFormat()->currentText(), QStringLiteral("Currency"));
        // Confirming the default shown on a cell without a code stores it.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(formatAt(*rig.book, 0, 0)->currency, QStringLiteral("CHF"));
        select(*rig.book, 0, 1, 0, 1);
        QCOMPARE(field->text(), QStringLiteral("EUR"));
        // Types a code and confirms it. The Return key matters, since text that is only set in the
        // field is not applied.
        const auto enter = [field](const QString &text) {
            field->setText(text);
            QTest::keyClick(field, Qt::Key_Return);
        };
        // Lower case is accepted here although codes() itself does not hold "usd", so the input
        // has to be turned to upper case before it is looked up.
        enter(QStringLiteral("eur"));
        QCOMPARE(rig.book->error(), std::nullopt);
        // "ABC" has the right shape but is not a known code. The message quotes it, and the field
        // goes back to the stored EUR.
        enter(QStringLiteral("ABC"));
        QCOMPARE(rig.book->error(), QStringLiteral("ABC is not a currency code. Use one such as USD, EUR or INR."));
        QCOMPARE(field->text(), QStringLiteral("EUR"));
        // With nothing typed there is no code to quote, so the message has a wording of its own.
        enter(QString());
        QCOMPARE(rig.book->error(), QStringLiteral("That is not a currency code. Use one such as USD, EUR or INR."));
        // Trimming and upper-casing both apply: " gbp " is stored as GBP. The number type must
        // survive the change, so the cell stays "accounting" and does not turn into "currency".
        enter(QStringLiteral(" gbp "));
        QCOMPARE(formatAt(*rig.book, 0, 1)->currency, QStringLiteral("GBP"));
        QCOMPARE(formatAt(*rig.book, 0, 1)->type, QStringLiteral("accounting"));
        select(*rig.book, 0, 2, 0, 2);
        QVERIFY(!field->isVisibleTo(&toolbar));
        QCOMPARE(toolbar.numberFormat()->currentText(), QStringLiteral("Percent"));
    }

    // Fixes what counts as a known code. The match is exact, so a caller has to convert to upper
    // case first, and a code that is no longer in use counts as unknown.
    void knowsTheCommonCurrencies_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("known");
        QTest::newRow("dollar") << "USD" << true;
        QTest::newRow("rupee") << "INR" << true;
        QTest::newRow("franc") << "CHF" << true;
        QTest::newRow("made up") << "ABC" << false;
        QTest::newRow("withdrawn mark") << "DEM" << false;
        QTest::newRow("lower case") << "usd" << false;
    }

    void knowsTheCommonCurrencies()
    {
        QFETCH(QString, code);
        QFETCH(bool, known);
        QCOMPARE(SheetCurrencies::codes().contains(code), known);
    }

    // The pickers write the key, or unset it for their first entry.
    void thePickers()
    {
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "1", format("{'wrap':'clip','type':'date'}"))}));
        SheetToolbar toolbar(*rig.book);
        QCOMPARE(toolbar.wrapping()->currentText(), QStringLiteral("Clip"));
        QCOMPARE(toolbar.numberFormat()->currentText(), QStringLiteral("Date"));
        // The signal is emitted by hand because QComboBox sends activated() only when a user
        // chooses an entry; setCurrentIndex() would not reach the toolbar.
        Q_EMIT toolbar.wrapping()->activated(1);
        QCOMPARE(formatAt(*rig.book, 0, 0)->wrap, QStringLiteral("wrap"));
        Q_EMIT toolbar.wrapping()->activated(0);
        // Choosing the first entry removes the key instead of storing a value for "Overflow". The
        // picker still shows that entry, because it stands for the missing key.
        QCOMPARE(formatAt(*rig.book, 0, 0)->wrap, std::nullopt);
        QCOMPARE(toolbar.wrapping()->currentText(), QStringLiteral("Overflow"));
        Q_EMIT toolbar.numberFormat()->activated(0);
        QCOMPARE(formatAt(*rig.book, 0, 0)->type, std::nullopt);
        QCOMPARE(toolbar.numberFormat()->currentText(), QStringLiteral("General"));
    }

    void commandsReachTheStoreAndTheEditor()
    {
        // The first cell carries a note, which is why the tool offers to edit one instead of
        // inserting it.
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "b", QStringLiteral("hint")), cellDTO(s1, 1, 0, "a")}));
        SheetToolbar toolbar(*rig.book);
        QCOMPARE(toolbar.tool("note")->toolTip(), QStringLiteral("Edit note (Shift+F2)"));

        toolbar.tool("align-center")->click();
        QCOMPARE(formatAt(*rig.book, 0, 0)->align, QStringLiteral("center"));
        QVERIFY(toolbar.tool("undo")->isEnabled());
        QVERIFY(!toolbar.tool("redo")->isEnabled());
        toolbar.tool("undo")->click();
        // The click may return before the undo has finished, so the test keeps the event loop
        // running until redo becomes available and only then checks the rest.
        QVERIFY(QTest::qWaitFor([&] { return toolbar.tool("redo")->isEnabled(); }));
        QVERIFY(!toolbar.tool("undo")->isEnabled());
        QVERIFY(!toolbar.tool("align-center")->isOn());
        // The alignment tools work as switches: the first click stores "center", and a second
        // click on the lit tool takes the key away again.
        toolbar.tool("align-center")->click();
        QVERIFY(toolbar.tool("align-center")->isOn());
        toolbar.tool("align-center")->click();
        QCOMPARE(formatAt(*rig.book, 0, 0)->align, std::nullopt);
        // Middle is the alignment of a cell without the key, so choosing it after "bottom" clears
        // valign and does not store "middle".
        toolbar.tool("valign-bottom")->click();
        toolbar.tool("valign-middle")->click();
        QCOMPARE(formatAt(*rig.book, 0, 0)->valign, std::nullopt);
        toolbar.tool("bold")->click();
        QVERIFY(toolbar.tool("bold")->isOn());

        // The button's signal is emitted directly, which stands for a choice in its colour popup
        // without opening one.
        Q_EMIT toolbar.fillColorButton()->picked(QStringLiteral("#ff0000"));
        QCOMPARE(formatAt(*rig.book, 0, 0)->fill, QStringLiteral("#ff0000"));
        QCOMPARE(toolbar.fillColorButton()->value(), QStringLiteral("#ff0000"));

        // Picks up the format of the active cell, which became bold a few steps earlier; that is
        // what painter()->bold checks below. A second click drops the format without painting.
        toolbar.tool("painter")->click();
        QVERIFY(toolbar.tool("painter")->isOn());
        QCOMPARE(toolbar.tool("painter")->toolTip(),
                 QStringLiteral("Format painter: select cells to paint (Escape cancels)"));
        QCOMPARE(rig.book->painter()->bold, true);
        toolbar.tool("painter")->click();
        QCOMPARE(rig.book->painter(), std::nullopt);
        QCOMPARE(toolbar.tool("painter")->toolTip(), QStringLiteral("Format painter"));

        // The filter is made from the selection, so the two filled cells are selected first.
        select(*rig.book, 0, 0, 1, 0);
        toolbar.tool("filter")->click();
        QVERIFY(toolbar.tool("filter")->isOn());
        QCOMPARE(toolbar.tool("filter")->toolTip(), QStringLiteral("Turn off the filter"));
        toolbar.tool("filter")->click();
        QVERIFY(!toolbar.tool("filter")->isOn());

        // The toolbar does not open the panel or the note editor itself but asks for them by
        // signal. One entry in each spy after two clicks shows that neither tool also sends the
        // other one's request.
        QSignalSpy panels(&toolbar, &SheetToolbar::panelRequested);
        QSignalSpy requests(&toolbar, &SheetToolbar::gridRequested);
        toolbar.tool("findReplace")->click();
        toolbar.tool("note")->click();
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels.first().first().value<SheetPanel>(), SheetPanel::replace);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().first().value<SheetGridRequest>(), SheetGridRequest::note);
    }
};

// A class with Q_OBJECT that is defined in a .cpp file needs its generated moc code included after
// the definition, hence the include at the very end.
IVRA_TEST(TestSheetToolbar)
#include "tst_sheettoolbar.moc"

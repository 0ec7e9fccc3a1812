/*
 * Tests the size, note and list pop-ups, first as bare widgets with signal spies and then as built
 * by SheetPopups::content for a workbook. The wired cases send a SheetFloating request through
 * popup(), work the widget through its fields and buttons, and read the outcome back from the
 * rig's book. The close callback only records that it ran, so a widget stays usable after it has
 * asked to be closed. Each rig is declared before its pop-ups and therefore outlives them.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "SheetMetaTypes.h"
#include "WorkbookRig.h"
#include "sheets/SheetListPicker.h"
#include "sheets/SheetNoteEditor.h"
#include "sheets/SheetPopups.h"
#include "sheets/SheetSizeForm.h"
#include "support/TestMain.h"

using namespace SheetTests;
using Axis = SheetWorkbook::Axis;

// Lets QTest carry the axis in a data column. The macro has to stand outside any namespace, which
// is why it comes before the helpers.
Q_DECLARE_METATYPE(SheetWorkbook::Axis)

namespace {

// Only the range, kind and values are filled in; the other members keep their defaults.
SheetValidation listRule(const SheetRange &range, const QStringList &values)
{
    SheetValidation validation;
    validation.range = range;
    validation.rule.kind = QStringLiteral("list");
    validation.rule.values = values;
    return validation;
}

// The texts of the picker's option buttons, top to bottom.
QStringList optionTexts(const QWidget *picker)
{
    QStringList texts;
    for (const QPushButton *button : picker->findChildren<QPushButton *>())
        texts.append(button->accessibleName());
    return texts;
}

// Matches the visible text or the accessible name, because the list options are identified by the
// latter. The first match wins, and a null result is how a case shows that a button is absent.
QPushButton *buttonTitled(const QWidget *parent, const QString &title)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>())
        if (button->text() == title || button->accessibleName() == title)
            return button;
    return nullptr;
}

// Takes ownership of the widget that content() returns. The result is null when the request has no
// pop-up, so callers test it before use.
std::unique_ptr<QWidget> popup(SheetWorkbook &book, const SheetFloating &request, const std::function<void()> &close)
{
    return std::unique_ptr<QWidget>(SheetPopups::content(book, request, close));
}

} // namespace

// The note, list and size pop-ups, alone and wired to the store.
class TestSheetPopups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The accepted sizes are 12 to 600 for rows and 24 to 800 for columns, both ends included.
    void sizeText_data()
    {
        QTest::addColumn<Axis>("axis");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("size");
        const std::optional<qint64> none;
        QTest::newRow("row lowest") << Axis::row << "12" << std::optional<qint64>(12);
        QTest::newRow("row highest") << Axis::row << "600" << std::optional<qint64>(600);
        QTest::newRow("row too low") << Axis::row << "11" << none;
        QTest::newRow("row too high") << Axis::row << "601" << none;
        QTest::newRow("column lowest") << Axis::col << "24" << std::optional<qint64>(24);
        QTest::newRow("column highest") << Axis::col << "800" << std::optional<qint64>(800);
        QTest::newRow("column too low") << Axis::col << "23" << none;
        QTest::newRow("column too high") << Axis::col << "801" << none;
        // Rounding comes before the range check: 11.5 becomes 12 and passes, while 600.5 becomes
        // 601 and is refused.
        QTest::newRow("half rounds up into range") << Axis::row << "11.5" << std::optional<qint64>(12);
        QTest::newRow("half rounds up out of range") << Axis::row << "600.5" << none;
        QTest::newRow("below a half") << Axis::row << "12.49" << std::optional<qint64>(12);
        QTest::newRow("exponent") << Axis::col << "1e2" << std::optional<qint64>(100);
        QTest::newRow("signed") << Axis::col << "+100" << std::optional<qint64>(100);
        // A hexadecimal float with a binary exponent: 1 times 2 to the 6th is 64.
        QTest::newRow("hexadecimal") << Axis::row << "0x1p6" << std::optional<qint64>(64);
        QTest::newRow("negative") << Axis::row << "-50" << none;
        // One leading sign is read, as "+100" above shows, but a second one makes the text
        // invalid.
        QTest::newRow("two signs") << Axis::row << "+-50" << none;
        QTest::newRow("leading space") << Axis::row << " 50" << none;
        QTest::newRow("unit") << Axis::row << "50px" << none;
        QTest::newRow("empty") << Axis::row << "" << none;
        QTest::newRow("infinity") << Axis::col << "inf" << none;
        QTest::newRow("not a number") << Axis::col << "nan" << none;
        // 400 nines are beyond the largest double, about 1.8e308. The 1e30 of the next row fits a
        // double but not a qint64, so the range has to be checked before the conversion, which
        // would otherwise be undefined.
        QTest::newRow("hundreds of digits") << Axis::col << QString(400, u'9') << none;
        QTest::newRow("past a 64-bit integer") << Axis::col << "1e30" << none;
        // These digits spell 100, a valid width, so the digits themselves are the reason for the
        // refusal.
        QTest::newRow("other digits") << Axis::col << "١٠٠" << none;
    }
    void sizeText()
    {
        QFETCH(Axis, axis);
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, size);
        QCOMPARE(SheetSizeForm::read(text, axis), size);

        // The form offers "Apply" and answers Return for the same texts only.
        SheetSizeForm form(axis, 100);
        QSignalSpy applied(&form, &SheetSizeForm::applied);
        form.field()->setText(text);
        QCOMPARE(form.applyButton()->isEnabled(), size.has_value());
        // Return is pressed even when the button is disabled, to show that the key cannot get
        // round the check: the spy must then stay empty.
        QTest::keyClick(form.field(), Qt::Key_Return);
        QCOMPARE(applied.size(), size ? 1 : 0);
        if (size)
            QCOMPARE(applied.first().first().value<qint64>(), *size);
    }

    void sizePopup_data()
    {
        QTest::addColumn<QString>("axis");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("row") << "row" << "Row height in pixels" << "40";
        QTest::newRow("column") << "col" << "Column width in pixels" << "100";
        // Only "row" selects rows; any other text is treated as columns.
        QTest::newRow("any other axis") << "" << "Column width in pixels" << "100";
    }
    // The form starts at the first line's size; applying sets every line, then closes.
    void sizePopup()
    {
        QFETCH(QString, axis);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        WorkbookDTO dto = workbook();
        // Sizes are keyed by the line index as text. Only row 2, the first of the range, has a
        // height of its own, so the row case shows 40; no column has a width set, and the column
        // cases show 100.
        dto.workbook.sheets[0].rowHeights.insert("2", 40);
        WorkbookRig rig(dto);
        int closed = 0;
        const auto form = popup(*rig.book, {SheetFloating::Size {axis, 2, 4, {}}}, [&closed] { ++closed; });
        QVERIFY(form);
        QVERIFY(!form->findChildren<QLabel *>(Qt::FindChildrenRecursively).isEmpty());
        QCOMPARE(form->findChildren<QLabel *>().first()->text(), label);
        auto *field = form->findChild<QLineEdit *>();
        QCOMPARE(field->text(), shown);

        field->setText("61");
        buttonTitled(form.get(), "Apply")->click();
        QCOMPARE(closed, 1);
        // Kept in a local so that the reference chosen on the next line stays valid through the
        // comparison.
        const SheetMeta sheet = rig.book->sheet();
        const SheetMap<qint64> &sizes = axis == "row" ? sheet.rowHeights : sheet.colWidths;
        QCOMPARE(sizes, (SheetMap<qint64>(QMap<QString, qint64> {{"2", 61}, {"3", 61}, {"4", 61}})));
        // Three lines changed by one Apply make a single undo step.
        QCOMPARE(rig.book->undoStack().size(), 1);
    }

    // A request for rows 10 to 2000 is cut to 501 lines, so the last one resized is 10 + 500 =
    // 510. The cut range is still one undo step.
    void aLongRangeStopsAt501Lines()
    {
        WorkbookRig rig;
        rig.book->resizeLines(Axis::row, 10, 2000, 30);
        const SheetMap<qint64> heights = rig.book->sheet().rowHeights;
        QCOMPARE(heights.size(), 501);
        QVERIFY(heights.contains("510") && !heights.contains("511"));
        QCOMPARE(rig.book->undoStack().size(), 1);
    }

    void notePopup()
    {
        // Row 2, column 1 counted from zero is the cell B3 named in the title.
        WorkbookRig rig(workbook({cellDTO(s1, 2, 1, "7", QStringLiteral("Call Asha"))}));
        // Shared by the close callback and the save slot below, so that their sequence can be
        // compared.
        QStringList order;
        const auto close = [&order] { order.append("close"); };
        const auto noted = popup(*rig.book, {SheetFloating::Note {{2, 1}, {}}}, close);
        auto *editor = qobject_cast<SheetNoteEditor *>(noted.get());
        QVERIFY(editor);
        QCOMPARE(editor->findChildren<QLabel *>().first()->text(), QStringLiteral("Note on B3"));
        QCOMPARE(editor->text(), QStringLiteral("Call Asha"));
        QVERIFY(editor->deleteButton());
        // Clearing the text by hand does not take the offer back.
        editor->editor()->clear();
        QVERIFY(editor->deleteButton()->isVisibleTo(editor));

        // Qt runs slots in the order they were connected and this one comes last. Finding "save"
        // ahead of "close" therefore means no earlier slot of this signal closed the pop-up
        // directly.
        connect(editor, &SheetNoteEditor::saveRequested, this, [&order] { order.append("save"); });
        // White space is trimmed at both ends only: the line break and the indent before "and
        // Ravi" survive.
        editor->editor()->setPlainText(QStringLiteral("  Call Asha\n  and Ravi \n\n"));
        buttonTitled(editor, "Save note")->click();
        QCOMPARE(order, (QStringList {"save", "close"}));
        QCOMPARE(rig.book->cell(s1, 2, 1)->note, QStringLiteral("Call Asha\n  and Ravi"));
        QCOMPARE(rig.book->cell(s1, 2, 1)->input, QStringLiteral("7"));

        // Deleting leaves the note unset, not set to an empty text.
        editor->deleteButton()->click();
        QCOMPARE(rig.book->cell(s1, 2, 1)->note, std::nullopt);

        // A cell without a note, or without anything, opens empty and offers no deletion.
        const auto empty = popup(*rig.book, {SheetFloating::Note {{0, 27}, {}}}, close);
        auto *blank = qobject_cast<SheetNoteEditor *>(empty.get());
        QCOMPARE(blank->text(), QString());
        QVERIFY(!blank->deleteButton());
        QVERIFY(!buttonTitled(blank, "Delete note"));
        QCOMPARE(blank->findChildren<QLabel *>().first()->text(), QStringLiteral("Note on AB1"));

        // Only white space saved is no note.
        blank->editor()->setPlainText(QStringLiteral(" \n\t "));
        blank->save();
        QCOMPARE(rig.book->cell(s1, 0, 27), std::nullopt);
        // Drops the entries left by the earlier saves, so that only Cancel is measured.
        order.clear();
        buttonTitled(blank, "Cancel")->click();
        QCOMPARE(order, QStringList {"close"});
    }

    void noteShortcut()
    {
        SheetNoteEditor editor("A1", "");
        QSignalSpy saved(&editor, &SheetNoteEditor::saveRequested);
        editor.show();
        // Key events need an active window and a focused editor, so both are arranged before
        // typing.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.editor()->setFocus();
        QTest::keyClicks(editor.editor(), "Ship it");
        QTest::keyClick(editor.editor(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toString(), QStringLiteral("Ship it"));
    }

    // Pasting past the limit keeps the first 2,000 characters as the user sees them, never half
    // of one.
    void noteLimit_data()
    {
        QTest::addColumn<QString>("unit");
        // The limit counts characters as seen. "ab" is two of them, so 1000 units fit; the emoji
        // with its skin tone is one, so 2000 fit although each takes four UTF-16 units, 8000 in
        // all.
        QTest::addColumn<int>("kept");  // how many units stay
        QTest::newRow("letters") << "ab" << 1000;
        QTest::newRow("emoji with a skin tone") << "👍🏽" << 2000;
    }
    void noteLimit()
    {
        QFETCH(QString, unit);
        QFETCH(int, kept);
        SheetNoteEditor editor("A1", "");
        QSignalSpy saved(&editor, &SheetNoteEditor::saveRequested);
        // 2500 units pass the limit in both rows: 5000 letters or 2500 emoji.
        editor.editor()->insertPlainText(unit.repeated(2500));
        const QString expected = unit.repeated(kept);
        QCOMPARE(editor.text(), expected);
        // At the limit, further input is dropped and the existing text stays as it is.
        editor.editor()->insertPlainText("more");
        QCOMPARE(editor.text(), expected);
        editor.save();
        QCOMPARE(saved.first().first().toString(), expected);
    }

    void listPopup()
    {
        WorkbookDTO dto = workbook({formattedDTO(s1, 1, 1, "", format("{'bold':true}"))});
        // The leading space in " Closed" shows that options are neither trimmed when listed nor
        // when written. The second rule covers B6 and has no values.
        dto.workbook.sheets[0].validations = {listRule({1, 1, 3, 1}, {"Open", " Closed"}),
                                             listRule({5, 1, 5, 1}, {})};
        WorkbookRig rig(dto);
        QStringList order;
        // Records what the cell holds at the moment of closing. An entry with nothing after the
        // colon proves that the close ran before the value was written.
        const auto close = [&order, &rig] { order.append("close:" + inputAt(*rig.book, 1, 1)); };
        const auto list = popup(*rig.book, {SheetFloating::List {{1, 1}, {}}}, close);
        QVERIFY(list);
        QCOMPARE(list->accessibleName(), QStringLiteral("Allowed values"));
        QCOMPARE(optionTexts(list.get()), (QStringList {"Open", " Closed"}));

        // The popover closes first; the value goes in as listed, the cell keeps its format.
        buttonTitled(list.get(), " Closed")->click();
        QCOMPARE(order, QStringList {"close:"});
        QCOMPARE(inputAt(*rig.book, 1, 1), QStringLiteral(" Closed"));
        QCOMPARE(formatAt(*rig.book, 1, 1), std::optional<SheetFormat>(format("{'bold':true}")));
        QVERIFY(lastCells(*rig.book));

        // A rule without values still gets a pop-up, which says so instead of showing options.
        const auto empty = popup(*rig.book, {SheetFloating::List {{5, 1}, {}}}, close);
        QVERIFY(empty);
        QVERIFY(optionTexts(empty.get()).isEmpty());
        QCOMPARE(empty->findChild<QLabel *>()->text(), QStringLiteral("The list is empty."));

        // Row 4 lies between the two rules, which cover rows 1 to 3 and row 5, so there is no list
        // to show.
        QVERIFY(!popup(*rig.book, {SheetFloating::List {{4, 1}, {}}}, close));
    }

    // A long list scrolls inside its fixed size.
    void longList()
    {
        QStringList values;
        for (int i = 0; i < 100; ++i)
            values.append(QStringLiteral("Value %1").arg(i));
        SheetListPicker picker(values);
        picker.show();
        QCOMPARE(picker.width(), 200);
        QCOMPARE(picker.height(), 240);
        // The content being taller than the 240 pixel picker is what makes it scroll.
        QVERIFY(picker.widget()->height() > 240);
    }

    // Panel and filter requests give null, which a caller must expect from content().
    void otherRequestsHaveNoPopup()
    {
        WorkbookRig rig;
        QVERIFY(!popup(*rig.book, {SheetFloating::Panel {"validation"}}, [] {}));
        QVERIFY(!popup(*rig.book, {SheetFloating::Filter {0, {}}}, [] {}));
    }
};

IVRA_TEST(TestSheetPopups)
#include "tst_sheetpopups.moc"

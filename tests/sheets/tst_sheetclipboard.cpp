#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QTest>

#include "WorkbookRig.h"
#include "sheets/SheetClipboard.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;

namespace {


// `rows` lines of `cols` tab-separated fields.
QString block(qint64 rows, qint64 cols, const QString &field = QStringLiteral("v"))
{
    QStringList lines;
    for (qint64 r = 0; r < rows; ++r)
        lines.append(QStringList(cols, field).join(u'\t'));
    return lines.join(u'\n');
}

} // namespace

// Copy and paste within the workbook and to and from other programs.
class TestSheetClipboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        QGuiApplication::clipboard()->clear();
    }

    void copyGivesShownTextsAndKeepsTheCells()
    {
        WorkbookRig rig(workbook({formattedDTO(s1, 0, 0, "1234.5", format("{'type':'number','decimals':2}")),
                                  cellDTO(s1, 0, 1, "a\tb", "note"), cellDTO(s1, 1, 0, "=A1*2")}));
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 1, 1);
        const std::optional<QString> text = book.copy(false);
        // What the grid shows (the formula takes its source's number format), a tab inside a
        // value quoted.
        QCOMPARE(text, QStringLiteral("1,234.50\t\"a\tb\"\n2,469.00\t"));
        QVERIFY(book.clip());
        QCOMPARE(book.clip()->text, *text);
        QCOMPARE(book.clip()->r1, 0);
        QCOMPARE(book.clip()->cells.size(), 2);
        QCOMPARE(book.clip()->cells[1][0], (SheetCell {"=A1*2", std::nullopt, std::nullopt}));
        QCOMPARE(book.clip()->cells[1][1], SheetCell());
        QCOMPARE(book.clip()->cells[0][1].note, QStringLiteral("note"));

        // Whole columns stop at the last used row.
        rig.type(41, 3, "last");
        select(book, 0, 3, 9999, 3);
        QCOMPARE(book.copy(false)->count(u'\n'), 41);
        QCOMPARE(book.clip()->cells.size(), 42);

        // Too many cells: no text, the clip stays.
        select(book, 0, 0, 200, 99);
        QCOMPARE(book.copy(false), std::nullopt);
        QCOMPARE(book.error(), QStringLiteral("Select at most 20,000 cells at a time."));
        QCOMPARE(book.clip()->cells.size(), 42);
    }

    void ownPasteMovesFormulasAndTakesWholeCells()
    {
        const SheetFormat bold = format("{'bold':true}");
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "=B1"), formattedDTO(s1, 1, 0, "=A1+1", bold),
                                  formattedDTO(s1, 4, 2, "old", format("{'italic':true}")),
                                  cellDTO(s1, 5, 2, "old", "target note")}));
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 1, 0);
        const QString text = *book.copy(false);
        select(book, 4, 2, 4, 2);
        book.paste(text);
        // Both rows move by (4, 2); the copied format replaces the target's, and a copied cell
        // without a note removes the target's.
        QCOMPARE(book.cell(s1, 4, 2), (SheetCell {"=D5", std::nullopt, std::nullopt}));
        QCOMPARE(book.cell(s1, 5, 2), (SheetCell {"=C5+1", bold, std::nullopt}));
        QCOMPARE(book.anchor(), (SheetPos {4, 2}));
        QCOMPARE(book.rawActive(), (SheetPos {5, 2}));
        QCOMPARE(book.undoStack().size(), 1);
        QCOMPARE(lastCells(book)->after.size(), 2);

        // The same text changed by one character is foreign: the shown values, no formulas.
        QCOMPARE(text, QStringLiteral("0\n1"));
        select(book, 7, 0, 7, 0);
        book.paste(text + u' ');
        QCOMPARE(inputAt(book, 7, 0), QStringLiteral("0"));
        QCOMPARE(inputAt(book, 8, 0), QStringLiteral("1 "));
    }

    void foreignPasteKeepsTargetFormats()
    {
        const SheetFormat italic = format("{'italic':true}");
        WorkbookRig rig(workbook({{s1, 2, 1, "old", italic, QStringLiteral("kept"), std::nullopt}}));
        SheetWorkbook &book = *rig.book;
        select(book, 2, 1, 4, 4);
        book.paste(QStringLiteral("=A1\tx\r\ny\n\n"));
        QCOMPARE(book.cell(s1, 2, 1), (SheetCell {"=A1", italic, "kept"}));
        QCOMPARE(inputAt(book, 2, 2), QStringLiteral("x"));
        QCOMPARE(inputAt(book, 3, 1), QStringLiteral("y"));
        // Two rows, the longest two wide: the trailing breaks made no row.
        QCOMPARE(book.anchor(), (SheetPos {2, 1}));
        QCOMPARE(book.rawActive(), (SheetPos {3, 2}));
    }

    void pasteLimits()
    {
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        // Past the last row and column the block is cut, not moved.
        select(book, 9998, 198, 9998, 198);
        book.paste(block(3, 3));
        QCOMPARE(book.cells().size(), 4);
        QVERIFY(book.cell(s1, 9999, 199));
        QCOMPARE(book.rawActive(), (SheetPos {9999, 199}));

        // Values over 5,000 characters are left out; the rest goes in.
        select(book, 0, 0, 0, 0);
        book.paste(QString(5001, u'x') + u'\t' + QString(5000, u'y'));
        QCOMPARE(inputAt(book, 0, 0), QString());
        QCOMPARE(inputAt(book, 0, 1).size(), 5000);

        // More than 20,000 cells: nothing written, the selection stays.
        select(book, 10, 0, 10, 0);
        const qsizetype before = book.cells().size();
        book.paste(block(201, 100));
        QCOMPARE(book.error(), QStringLiteral("Paste at most 20,000 cells at a time."));
        QCOMPARE(book.cells().size(), before);
        QCOMPARE(book.rawActive(), (SheetPos {10, 0}));
        book.setError(std::nullopt);
        book.paste(block(200, 100));
        QCOMPARE(book.error(), std::nullopt);
        QCOMPARE(book.cells().size(), before + 20000);

        // Nothing to paste changes nothing.
        select(book, 500, 0, 500, 0);
        book.paste(QString());
        QCOMPARE(book.rawActive(), (SheetPos {500, 0}));
    }

    void cutClearsInputsOnly()
    {
        const SheetFormat bold = format("{'bold':true}");
        WorkbookRig rig(workbook({{s1, 0, 0, "a", bold, QStringLiteral("n"), std::nullopt}, cellDTO(s1, 0, 1, "b")}));
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 0, 1);
        QCOMPARE(book.copy(true), QStringLiteral("a\tb"));
        QCOMPARE(book.cell(s1, 0, 0), (SheetCell {QString(), bold, "n"}));
        QCOMPARE(book.cell(s1, 0, 1), std::nullopt);
        // One undoable step that holds the inputs; the clip still holds the cut cells.
        QCOMPARE(book.undoStack().size(), 1);
        QCOMPARE(lastCells(book)->before[0].input, QStringLiteral("a"));
        QCOMPARE(book.clip()->cells[0][0], (SheetCell {"a", bold, "n"}));
        TestSupport::awaitTask(book.history(true));
        QCOMPARE(book.cell(s1, 0, 0), (SheetCell {"a", bold, "n"}));
        QCOMPARE(inputAt(book, 0, 1), QStringLiteral("b"));

        // Pasting the cut elsewhere brings the whole cells.
        select(book, 3, 0, 3, 0);
        book.paste(book.clip()->text);
        QCOMPARE(book.cell(s1, 3, 0), (SheetCell {"a", bold, "n"}));
        QCOMPARE(inputAt(book, 3, 1), QStringLiteral("b"));
    }

    void systemClipboard()
    {
        QClipboard &clipboard = *QGuiApplication::clipboard();
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "=1+1")}));
        SheetWorkbook &book = *rig.book;
        select(book, 0, 0, 0, 0);
        SheetClipboard::copy(book, clipboard, false);
        QCOMPARE(clipboard.mimeData()->text(), QStringLiteral("2"));
        QCOMPARE(clipboard.mimeData()->formats(), QStringList {QStringLiteral("text/plain")});

        // Our own text comes back as the formula.
        select(book, 1, 0, 1, 0);
        SheetClipboard::paste(book, clipboard);
        QCOMPARE(inputAt(book, 1, 0), QStringLiteral("=1+1"));

        // Another program's text.
        clipboard.setText(QStringLiteral("x\ty"));
        select(book, 2, 0, 2, 0);
        SheetClipboard::paste(book, clipboard);
        QCOMPARE(inputAt(book, 2, 1), QStringLiteral("y"));

        // No text on the clipboard: the own copy.
        clipboard.clear();
        select(book, 3, 0, 3, 0);
        SheetClipboard::paste(book, clipboard);
        QCOMPARE(inputAt(book, 3, 0), QStringLiteral("=1+1"));

        // A copy that gives nothing leaves the clipboard empty.
        clipboard.setText(QStringLiteral("stale"));
        select(book, 0, 0, 200, 99);
        SheetClipboard::copy(book, clipboard, false);
        QVERIFY(!clipboard.mimeData() || !clipboard.mimeData()->hasText());

        // Viewers do not paste.
        WorkbookRig viewer(workbook({}, QStringLiteral("view")));
        clipboard.setText(QStringLiteral("x"));
        SheetClipboard::paste(*viewer.book, clipboard);
        QVERIFY(viewer.book->cells().isEmpty());
        QCOMPARE(viewer.book->anchor(), (SheetPos {0, 0}));
        QCOMPARE(viewer.book->rawActive(), (SheetPos {0, 0}));
    }
};

IVRA_TEST(TestSheetClipboard)
#include "tst_sheetclipboard.moc"

// Printing a text document: the printout's text, list numbers, boxes and pictures as a PDF shows
// them (read back with poppler's tools), the spacing between blocks, and the print dialog's flow.
#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include "WriterFixtures.h"
#include "support/TestMain.h"
#include "writer/WriterPrint.h"

using namespace WriterFixtures;

namespace {

// One plain colour without an alpha channel. Transparency would be stored as a mask, which
// pdfimages lists as a row of its own, and the tests count rows.
QImage printPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    return picture;
}

WriterBlock printItem(const QString &id, const QString &type, const QString &text)
{
    return textBlock(id, type, {run(text)});
}

// A document with a block of every kind.
QList<WriterBlock> printSample()
{
    WriterBlock untitled = heading(QStringLiteral("h2"), 2, {run("Details")});
    // The order matters. Three numbered items, two bullets and another numbered item show that
    // numbering starts again after a break. Two of the images name an id for which the tests
    // supply no picture, so they have to appear as text, one with its description and one without.
    return {heading(QStringLiteral("h1"), 1, {run("Agenda")}),
            para(QStringLiteral("p1"), {run("Bring the "), run("numbers", {"bold"}), run(".\nSecond line")}),
            printItem("n1", "numbered", "Open"),
            printItem("n2", "numbered", "Review"),
            printItem("n3", "numbered", "Close"),
            printItem("b1", "bullet", "Milk"),
            printItem("b2", "bullet", "Bread"),
            printItem("n4", "numbered", "Again"),
            untitled,
            printItem("q1", "quote", "Measure twice"),
            codeText(QStringLiteral("c1"), QStringLiteral("let a = 1\nlet b = 2\nlet c = 3")),
            divider(QStringLiteral("d1")),
            image(QStringLiteral("i1"), QStringLiteral("chart"), QStringLiteral("Chart")),
            image(QStringLiteral("i2"), QStringLiteral("missing"), QStringLiteral("Team photo")),
            image(QStringLiteral("i3"), QStringLiteral("missing")),
            para(QStringLiteral("p2"), {run("The end")})};
}

// A poppler tool's standard output; none when it is missing or fails.
std::optional<QString> printTool(const QString &program, const QStringList &arguments)
{
    // Checked before starting, so a tool that is not installed gives no value at once.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program could not be started or takes longer than 30 seconds.
    // The exit status is looked at before the exit code, because the code means nothing after a
    // crash.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Tests that read a PDF back skip themselves when this is true. Those that only measure the text
// document run without the tools.
bool printToolsMissing()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty();
}

// The rows of `pdfimages -list` (below its two header lines), each split into its columns.
QList<QStringList> printedImages(const QString &pdf)
{
    const std::optional<QString> listing = printTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // A failed run gives one row with a single cell. Such a row can pass a count of 1, but its
    // later columns read as empty strings, so the checks on width and resolution still fail.
    if (!listing)
        return {{QStringLiteral("pdfimages failed")}};
    QList<QStringList> rows;
    // Skipping empty parts drops the padding between columns, so fixed indexes work: 3 is the
    // width in pixels, 12 and 13 are the horizontal and vertical pixels per inch.
    for (const QString &line : listing->split(u'\n', Qt::SkipEmptyParts).mid(2))
        rows.append(line.split(u' ', Qt::SkipEmptyParts));
    return rows;
}

// Prints to a PDF file and reports success through `printed`. The printer is gone when this
// returns, before a caller opens the file.
void printInto(const QString &pdf, const QString &title, const QList<WriterBlock> &blocks,
               const QHash<QString, QImage> &images, bool &printed)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // A Letter page is 612 points wide. With 72 points of margin on both sides, 612 - 144 leaves
    // the line of 468 points that the expected sizes in these tests rest on.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageMargins(QMarginsF(72, 72, 72, 72), QPageLayout::Point);
    printed = WriterPrint::print(title, blocks, images, printer);
}

// Finds the first block in document order whose text starts with `text`, or returns an invalid
// block. A list marker is part of the block's text, so items can be found by "1." or "•", and
// blocks inside a table are searched too.
QTextBlock printBlockStarting(const QTextDocument &document, const QString &text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.text().startsWith(text))
            return block;
    return {};
}

// The room between the bottom of one block and the top of the next, in points.
qreal printGap(const QTextDocument &document, const QString &first, const QString &second)
{
    const QTextBlock above = printBlockStarting(document, first);
    const QTextBlock below = printBlockStarting(document, second);
    // No expected gap is negative, so -1 for a block that was not found fails the comparison.
    if (!above.isValid() || !below.isValid())
        return -1;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    // These are rectangles of real numbers, whose bottom is exactly top plus height, so no extra 1
    // is needed as with QRect.
    return layout->blockBoundingRect(below).top() - layout->blockBoundingRect(above).bottom();
}

} // namespace

// The tests look at printing from two sides. Some print to a PDF in a temporary folder and read it
// back with poppler's tools, directly or through the print dialog. The others take the text
// document that WriterPrint builds, or the size it works out for a picture, and measure that
// without printing.
class TestWriterPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsEveryKindOfBlock()
    {
        if (printToolsMissing())
            QSKIP("poppler-utils (pdftotext, pdfimages) is not installed");
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("plan.pdf"));
        bool printed = false;
        // Only "chart" has a picture here; the two images with the id "missing" have none.
        printInto(pdf, QStringLiteral("Quarterly plan"), printSample(),
                  {{QStringLiteral("chart"), printPicture({600, 300})}}, printed);
        QVERIFY(printed);

        // The "-" makes pdftotext write to standard output. If the tool fails, the empty string
        // fails the next check.
        const QString text = printTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).value_or(QString());
        QVERIFY2(text.startsWith(QStringLiteral("Quarterly plan\n")), qPrintable(text));
        // Each expected piece in order; list markers stand before their items' text.
        const QStringList pieces {
            "Agenda", "Bring the numbers.", "Second line", R"(1\.\s+Open)", R"(2\.\s+Review)", R"(3\.\s+Close)",
            R"(•\s+Milk)", R"(•\s+Bread)", R"(1\.\s+Again)", "Details", "Measure twice", "let a = 1\nlet b = 2\nlet c = 3",
            R"(\[Image: Team photo\])", R"(\[Image\])", "The end"};
        // Each search starts where the last match ended, so the pieces must come in this order.
        // That is what tells the second "1." before "Again" from the first one before "Open".
        qsizetype from = 0;
        for (const QString &piece : pieces) {
            const QRegularExpressionMatch match = QRegularExpression(piece).match(text, from);
            // On failure the message shows the text from the search position on, which is where
            // the piece was expected.
            QVERIFY2(match.hasMatch(), qPrintable(piece + QStringLiteral(" missing after ") + text.mid(from)));
            from = match.capturedEnd();
        }
        // Had the numbering run on through the bullets, "Again" would have been item 4.
        QVERIFY2(!text.contains(QStringLiteral("4.")), "the list after the bullets starts again at 1");

        // The one loaded picture is in the PDF once, 600 pixels over the 468 points of the line.
        const QList<QStringList> images = printedImages(pdf);
        // The images without a picture must add no row.
        QCOMPARE(images.size(), 1);
        // The picture keeps all of its 600 pixels; it is scaled on the page, not reduced to fewer
        // pixels.
        QCOMPARE(images[0].value(3), QStringLiteral("600"));
        QCOMPARE(images[0].value(12), QStringLiteral("92"));  // 600 px / (468 pt / 72) per inch
    }

    void aDocumentWithoutBlocksPrintsItsTitle()
    {
        if (printToolsMissing())
            QSKIP("poppler-utils (pdftotext, pdfimages) is not installed");
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("empty.pdf"));
        bool printed = false;
        printInto(pdf, QStringLiteral("Nothing yet"), {}, {}, printed);
        QVERIFY(printed);
        // Trimming removes the line ends and the form feed that pdftotext puts after a page.
        QCOMPARE(printTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).value_or(QString()).trimmed(),
                 QStringLiteral("Nothing yet"));
        // The line end right after the 1 keeps counts such as 10 or 12 from matching.
        QVERIFY(printTool(QStringLiteral("pdfinfo"), {pdf}).value_or(QString()).contains(QRegularExpression(R"(Pages:\s+1\n)")));
    }

    void picturesFitTheLine_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("printed");
        // The width decides: 468 / 2000 = 0.234, and 1000 × 0.234 = 234.
        QTest::newRow("wide") << QSizeF(2000, 1000) << QSizeF(468, 234);
        // Here the height decides: 1200 goes down to 500, and 300 × 500 / 1200 = 125.
        QTest::newRow("tall") << QSizeF(300, 1200) << QSizeF(125, 500);
        QTest::newRow("small, never enlarged") << QSizeF(100, 50) << QSizeF(100, 50);
        // A side below one point must come through unrounded, not become 0 or 1.
        QTest::newRow("under a point wide") << QSizeF(0.5, 10) << QSizeF(0.5, 10);
        // Halving 936 to 468 halves the height too, to 0.25 of a point. The picture keeps its
        // shape even when that leaves a side this small.
        QTest::newRow("under a point high") << QSizeF(936, 0.5) << QSizeF(468, 0.25);
    }
    void picturesFitTheLine()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, printed);
        // Only the width of the line is passed in; the limit of 500 points in height is the
        // function's own.
        QCOMPARE(WriterPrint::pictureSize(picture, 468), printed);
    }

    void aTallPictureIsPrinted500PointsHigh()
    {
        if (printToolsMissing())
            QSKIP("poppler-utils (pdftotext, pdfimages) is not installed");
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("tall.pdf"));
        bool printed = false;
        printInto(pdf, QStringLiteral("Tall"), {image(QStringLiteral("i"), QStringLiteral("tall"))},
                  {{QStringLiteral("tall"), printPicture({300, 1200})}}, printed);
        // Printing the same shape as the "tall" row above shows that the computed size is the one
        // that reaches the page.
        QVERIFY(printed);
        const QList<QStringList> images = printedImages(pdf);
        QCOMPARE(images.size(), 1);
        // 1200 px over 500 pt and 300 px over 125 pt are both 173 pixels per inch.
        QCOMPARE(images[0].value(12), QStringLiteral("173"));
        // Equal resolution in both directions means the picture was not stretched.
        QCOMPARE(images[0].value(13), QStringLiteral("173"));
    }

    void spacesBlocksApart_data()
    {
        QTest::addColumn<QList<WriterBlock>>("blocks");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<qreal>("gap");
        // Every printed line is followed by its 4 points of line spacing.
        const QList<WriterBlock> lists {printItem("n1", "numbered", "One"), printItem("n2", "numbered", "Two"),
                                        printItem("n3", "numbered", "Three"), para("p", {run("After")}),
                                        printItem("b1", "bullet", "Dot"), printItem("n4", "numbered", "Next")};
        // Of these 8 points, 4 are the line spacing, which leaves 4 between items of one list.
        QTest::newRow("items of one list") << lists << "1." << "2." << 8.0;
        // Leaving a list takes more room than going on with it: 4 points of line spacing and 12
        // more.
        QTest::newRow("after the last item") << lists << "3." << "After" << 16.0;
        // The second text includes "Next" because a search for "1." alone would stop at the first
        // item of the document. Changing from bullets to numbers counts as the end of a list,
        // hence 16 and not 8.
        QTest::newRow("bullets, then numbers from 1") << lists << "•" << "1.\tNext" << 16.0;
        // "Title" is the title that the test function passes in for every row, so it stands above
        // the first block.
        QTest::newRow("below the title") << lists << "Title" << "1." << 18.0;
        // A heading whose level is absent still has to get a heading's room: 28 points, more than
        // the 24 of level 2.
        WriterBlock noLevel = textBlock(QStringLiteral("h"), QStringLiteral("heading"), {run("Head")});
        QTest::newRow("heading without a level")
            << QList<WriterBlock> {para("p", {run("Text")}), noLevel} << "Text" << "Head" << 28.0;
        QTest::newRow("heading of level 2")
            << QList<WriterBlock> {para("p", {run("Text")}), heading("h", 2, {run("Head")})} << "Text" << "Head" << 24.0;
        // A level far above the usual ones must also be handled; it gets the smallest room of the
        // three headings here.
        QTest::newRow("heading of level 9")
            << QList<WriterBlock> {para("p", {run("Text")}), heading("h", 9, {run("Head")})} << "Text" << "Head" << 20.0;
    }
    void spacesBlocksApart()
    {
        QFETCH(QList<WriterBlock>, blocks);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(qreal, gap);
        // No pictures, and the same 468 points of width as on the printed page.
        const std::unique_ptr<QTextDocument> printout = WriterPrint::document(QStringLiteral("Title"), blocks, {}, 468);
        // Qt Test compares real numbers with a small tolerance, so rounding in the layout does not
        // fail the row.
        QCOMPARE(printGap(*printout, first, second), gap);
    }

    void codeLinesShareOneBoxAndLineBreaksStayInTheirParagraph()
    {
        const std::unique_ptr<QTextDocument> printout = WriterPrint::document(
            QStringLiteral("Title"),
            {codeText(QStringLiteral("c"), QStringLiteral("a()\nb()\nc()")), para(QStringLiteral("p"), {run("one\ntwo")})},
            {}, 468);
        // The code box is a table, so the table around a line of code shows which box the line is
        // in.
        QTextTable *box = QTextCursor(printBlockStarting(*printout, QStringLiteral("a()"))).currentTable();
        QVERIFY(box);
        // The first and the last line give the same table, so the lines do not get a box each.
        QCOMPARE(QTextCursor(printBlockStarting(*printout, QStringLiteral("c()"))).currentTable(), box);
        // A product of 1 means one row and one column: a single cell holds all the lines.
        QCOMPARE(box->rows() * box->columns(), 1);

        printout->size();  // lays the text out
        const QTextBlock paragraph = printBlockStarting(*printout, QStringLiteral("one"));
        // The line break becomes a line separator inside the block. A new block would bring
        // paragraph spacing between "one" and "two".
        QCOMPARE(paragraph.text(), QStringLiteral("one") + QChar(QChar::LineSeparator) + QStringLiteral("two"));
        // Both words are far shorter than 468 points, so the second line can only come from the
        // break and not from wrapping.
        QCOMPARE(paragraph.layout()->lineCount(), 2);
        QVERIFY(!QTextCursor(paragraph).currentTable());
    }

    void theDialogPrintsToAPdfFile()
    {
        if (printToolsMissing())
            QSKIP("poppler-utils (pdftotext, pdfimages) is not installed");
        QTemporaryDir folder;
        QWidget window;
        window.show();
        const QString pdf = folder.filePath(QStringLiteral("chosen.pdf"));

        // The call returns while the dialog is still open, which lets the test fill it in and
        // accept it.
        QPrintDialog *dialog = WriterPrint::run(QStringLiteral("Quarterly plan"), printSample(), {}, &window);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(chooseFile(dialog, pdf));
        // The dialog deletes itself once it is done. The guarded pointer turns null then, and only
        // after that is the file read.
        QPointer<QPrintDialog> watched = dialog;
        dialog->accept();
        QTRY_VERIFY(!watched);
        QVERIFY(printTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).value_or(QString())
                    .startsWith(QStringLiteral("Quarterly plan\n")));
        // A failed print would have left a message box as a child of the window.
        QVERIFY(!window.findChild<QMessageBox *>());
    }

    void cancellingPrintsNothingAndAFailureIsShown()
    {
        QTemporaryDir folder;
        QWidget window;
        window.show();
        const QString pdf = folder.filePath(QStringLiteral("cancelled.pdf"));
        QPrintDialog *dialog = WriterPrint::run(QStringLiteral("Plan"), printSample(), {}, &window);
        QVERIFY(chooseFile(dialog, pdf));
        // Rejecting must leave no trace: neither a file at the chosen path nor an alert.
        dialog->reject();
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!window.findChild<QMessageBox *>());

        dialog = WriterPrint::run(QStringLiteral("Plan"), printSample(), {}, &window);
        // The folder does not exist, so the file cannot be created and painting cannot begin.
        QVERIFY(chooseFile(dialog, folder.filePath(QStringLiteral("no such folder/plan.pdf"))));
        // Has to be set before accept(), which causes the warning. It also makes the warning
        // required: the test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        dialog->accept();
        // Looked up without waiting, so the alert must be open by the time accept() returns, and
        // accept() must not block until someone closes it.
        QMessageBox *alert = window.findChild<QMessageBox *>();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("The document could not be printed."));
        QVERIFY(alert->isVisible());
    }

private:
    // Picks "Print to File (PDF)" in the dialog and types the file's path.
    static bool chooseFile(QPrintDialog *dialog, const QString &path)
    {
        // These are object names inside Qt's own print dialog. When one is not found the function
        // returns false, and the caller's QVERIFY stops the test there.
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!printers || !fileName)
            return false;
        const int pdfEntry = printers->findText(QStringLiteral("Print to File (PDF)"));
        if (pdfEntry < 0)
            return false;
        // The printer is chosen before the path is typed, because choosing one can make the dialog
        // put in a file name of its own.
        printers->setCurrentIndex(pdfEntry);
        fileName->setText(path);
        return true;
    }
};

IVRA_TEST(TestWriterPrint)
#include "tst_writerprint.moc"

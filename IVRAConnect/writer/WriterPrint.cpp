// The printout of a text document: a QTextDocument laid out in points and painted page by page.
#include "writer/WriterPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableCell>
#include <QUrl>

#include "viewkit/Theme.h"
#include "writer/Writer.h"
#include "writer/WriterStyle.h"

namespace {

// Spacing of the printout, in points.
constexpr qreal printLineSpacing = 4;
constexpr qreal printListIndent = 28;
constexpr qreal printTitleSize = 28;
constexpr qreal printTitleSpacing = 18;

// A box around a quote, a code block or a divider: one table cell, so that one side alone may
// carry a border.
struct PrintBox {
    qreal padding = 0;
    std::optional<QColor> background;
    qreal leftBorder = 0;
    qreal bottomBorder = 0;
    QColor borderColor;
};

// The space above a block: a heading's by its level, nothing for other blocks.
qreal printSpaceBefore(const WriterBlock &block)
{
    if (block.type != u"heading")
        return 0;
    static constexpr qreal spaces[] = {12, 8, 4};
    return spaces[qBound(1, block.level.value_or(1), 3) - 1];
}

// The space below a block: tight between items of one list, else a paragraph's.
qreal printSpaceAfter(const WriterBlock &block, const WriterBlock *next)
{
    const bool listItem = block.type == u"bullet" || block.type == u"numbered";
    return listItem && next && next->type == block.type ? 4 : 12;
}

// Line feeds inside a block break lines, not paragraphs, so the block's spacing applies once.
QString printLines(QString text)
{
    return text.replace(u'\n', QChar::LineSeparator);
}

QTextTableCellFormat printCellFormat(const PrintBox &box)
{
    QTextTableCellFormat cell;
    cell.setPadding(box.padding);
    if (box.background)
        cell.setBackground(*box.background);
    cell.setBorder(0);
    cell.setLeftBorder(box.leftBorder);
    cell.setBottomBorder(box.bottomBorder);
    cell.setBorderBrush(box.borderColor);
    cell.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    return cell;
}

// Builds the printout block by block at the end of its document.
class PrintComposer {
public:
    PrintComposer(QTextDocument &document, const QHash<QString, QImage> &images, qreal width)
        : m_document(document), m_cursor(&document), m_images(images), m_width(width),
          m_palette(Theme::lightPalette())
    {
    }

    void title(const QString &title);
    void block(const WriterBlock &block, const WriterBlock *next, std::optional<int> number);
    void finish();

private:
    QTextBlockFormat paragraph(qreal before, qreal after) const;
    void startParagraph(const QTextBlockFormat &format, const QTextCharFormat &charFormat = {});
    QTextTableCell startBox(const PrintBox &box, qreal before, qreal after);
    void endBox();
    void collapse();
    void runs(const WriterBlock &block);
    void listItem(const WriterBlock &block, const QString &marker, qreal before, qreal after);
    void code(const WriterBlock &block, qreal before, qreal after);
    void quote(const WriterBlock &block, qreal before, qreal after);
    void divider(qreal before, qreal after);
    void image(const WriterBlock &block, qreal before, qreal after);

    QTextDocument &m_document;
    QTextCursor m_cursor;
    const QHash<QString, QImage> &m_images;
    qreal m_width;
    QPalette m_palette;
    // The empty paragraph the cursor stands in (the document's first, or the one after a box)
    // is used for the next block instead of adding one.
    bool m_fresh = true;
    // Qt lets the space below one paragraph and above the next overlap; the printout adds them.
    qreal m_spaceBelowLast = 0;
    int m_pictures = 0;
};

QTextBlockFormat PrintComposer::paragraph(qreal before, qreal after) const
{
    QTextBlockFormat format;
    format.setLineHeight(printLineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setTopMargin(before + m_spaceBelowLast);
    format.setBottomMargin(after);
    return format;
}

void PrintComposer::startParagraph(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
{
    if (m_fresh) {
        // Merged: in a box's first paragraph this format also holds the box's own.
        m_cursor.setBlockFormat(format);
        m_cursor.mergeBlockCharFormat(charFormat);
    } else {
        m_cursor.insertBlock(format, charFormat);
    }
    m_fresh = false;
}

void PrintComposer::title(const QString &title)
{
    QTextBlockFormat format;
    format.setBottomMargin(printTitleSpacing);
    QTextCharFormat text;
    QFont font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    font.setPixelSize(int(printTitleSize));
    text.setFont(font);
    text.setForeground(QColor(Qt::black));
    startParagraph(format, text);
    m_cursor.insertText(printLines(title), text);
    m_spaceBelowLast = printTitleSpacing;
}

void PrintComposer::block(const WriterBlock &block, const WriterBlock *next, std::optional<int> number)
{
    const qreal before = printSpaceBefore(block);
    const qreal after = printSpaceAfter(block, next);
    if (block.type == u"divider") {
        divider(before, after);
    } else if (block.type == u"image") {
        image(block, before, after);
    } else if (block.type == u"code") {
        code(block, before, after);
    } else if (block.type == u"bullet") {
        listItem(block, QStringLiteral("•"), before, after);
    } else if (block.type == u"numbered") {
        listItem(block, QString::number(number.value_or(1)) + u'.', before, after);
    } else if (block.type == u"quote") {
        quote(block, before, after);
    } else {
        startParagraph(paragraph(before, after));
        runs(block);
    }
    m_spaceBelowLast = after;
}

void PrintComposer::runs(const WriterBlock &block)
{
    for (const WriterRun &run : block.runs.value_or(QList<WriterRun> {}))
        m_cursor.insertText(printLines(run.text),
                            WriterStyle::charFormat(block.type, block.level, run.marks, run.href, m_palette));
}

void PrintComposer::listItem(const WriterBlock &block, const QString &marker, qreal before, qreal after)
{
    // The marker hangs in the indent; wrapped lines line up with the text after its tab.
    QTextBlockFormat format = paragraph(before, after);
    format.setLeftMargin(printListIndent);
    format.setTextIndent(-printListIndent);
    format.setTabPositions({QTextOption::Tab(printListIndent, QTextOption::LeftTab)});
    startParagraph(format);
    m_cursor.insertText(marker + u'\t', WriterStyle::charFormat(block.type, std::nullopt, {}, std::nullopt, m_palette));
    runs(block);
}

QTextTableCell PrintComposer::startBox(const PrintBox &box, qreal before, qreal after)
{
    QTextTableFormat table;
    table.setBorder(0);
    table.setBorderCollapse(true);
    table.setCellSpacing(0);
    table.setCellPadding(0);
    table.setMargin(0);
    table.setTopMargin(before + m_spaceBelowLast);
    table.setBottomMargin(after);
    table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Between two boxes stands an empty paragraph that must not take room.
    if (m_fresh)
        collapse();
    QTextTable *cells = m_cursor.insertTable(1, 1, table);
    QTextTableCell cell = cells->cellAt(0, 0);
    cell.setFormat(printCellFormat(box));
    m_cursor = cell.firstCursorPosition();
    m_fresh = true;
    m_spaceBelowLast = 0;
    return cell;
}

void PrintComposer::endBox()
{
    m_cursor.movePosition(QTextCursor::End);
    m_fresh = true;
}

void PrintComposer::code(const WriterBlock &block, qreal before, qreal after)
{
    startBox({10, QColor::fromHsvF(0, 0, 0.95), 0, 0, {}}, before, after);
    const QTextCharFormat text = WriterStyle::charFormat(block.type, std::nullopt, {}, std::nullopt, m_palette);
    // Each line is a paragraph of its own inside the one box.
    for (const QString &line : block.text.value_or(QString()).split(u'\n')) {
        startParagraph(paragraph(0, 0), text);
        m_cursor.insertText(line, text);
    }
    endBox();
}

void PrintComposer::quote(const WriterBlock &block, qreal before, qreal after)
{
    startBox({12, std::nullopt, 3, 0, QColor(0xaa, 0xaa, 0xaa)}, before, after);
    startParagraph(paragraph(0, 0));
    runs(block);
    endBox();
}

void PrintComposer::divider(qreal before, qreal after)
{
    startBox({0, std::nullopt, 0, 1, QColor(0x80, 0x80, 0x80)}, before, after);
    QTextCharFormat rule;
    QFont font = Theme::font(Theme::TextStyle::body);
    font.setPixelSize(4);
    rule.setFont(font);
    startParagraph(QTextBlockFormat(), rule);
    m_cursor.insertText(QString(QChar::Nbsp), rule);
    endBox();
}

void PrintComposer::image(const WriterBlock &block, qreal before, qreal after)
{
    startParagraph(paragraph(before, after));
    const QImage picture = m_images.value(block.imageId.value_or(QString()));
    if (picture.isNull()) {
        const QString alt = block.alt.value_or(QString());
        m_cursor.insertText(alt.isEmpty() ? QStringLiteral("[Image]") : QStringLiteral("[Image: %1]").arg(printLines(alt)),
                            QTextCharFormat());
        return;
    }
    const QUrl name(QStringLiteral("ivra-print:picture/%1").arg(++m_pictures));
    m_document.addResource(QTextDocument::ImageResource, name, picture);
    const QSizeF size = WriterPrint::pictureSize(picture.size(), m_width);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(size.width());
    format.setHeight(size.height());
    m_cursor.insertImage(format);
}

void PrintComposer::collapse()
{
    QTextBlockFormat none;
    none.setLineHeight(0, QTextBlockFormat::FixedHeight);
    QTextCharFormat tiny;
    QFont font = Theme::font(Theme::TextStyle::body);
    font.setPixelSize(1);
    tiny.setFont(font);
    m_cursor.setBlockFormat(none);
    m_cursor.setBlockCharFormat(tiny);
}

void PrintComposer::finish()
{
    // The paragraph left after a closing box would print as an empty line.
    if (m_fresh)
        collapse();
}

// Paints one page of a document laid out in points onto a painter in device pixels.
void printPage(QPainter &painter, const QTextDocument &document, int page, qreal scale)
{
    const QSizeF pageSize = document.pageSize();
    const QRectF view(0, page * pageSize.height(), pageSize.width(), pageSize.height());
    painter.save();
    painter.scale(scale, scale);
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    // A line or picture that only touches the page's edge belongs to the neighbouring page; drawn
    // here as well, it would put hidden copies of text and pictures into a PDF.
    context.clip = view.adjusted(0, 0.01, 0, -0.01);
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

// The pages to print, counted from 0, in the order the printer asks for.
QList<int> printPages(const QPrinter &printer, int pageCount)
{
    int first = 1;
    int last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qMax(first, printer.fromPage());
        last = qMin(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    QList<int> pages;
    for (int page = first; page <= last; ++page)
        pages.append(page - 1);
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

} // namespace

namespace WriterPrint {

QSizeF pictureSize(QSizeF picture, qreal width)
{
    qreal scale = qMin<qreal>(1, width / qMax<qreal>(picture.width(), 1));
    if (picture.height() >= 1)
        scale = qMin(scale, maxPictureHeight / picture.height());
    return picture * scale;
}

std::unique_ptr<QTextDocument> document(const QString &title, const QList<WriterBlock> &blocks,
                                        const QHash<QString, QImage> &images, qreal width)
{
    auto result = std::make_unique<QTextDocument>();
    result->setDocumentMargin(0);
    result->setTextWidth(width);
    QFont plain = Theme::font(Theme::TextStyle::body);
    plain.setPixelSize(12);
    result->setDefaultFont(plain);
    QTextOption wrapping = result->defaultTextOption();
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result->setDefaultTextOption(wrapping);

    PrintComposer composer(*result, images, width);
    composer.title(title);
    const QHash<QString, int> numbers = Writer::listNumbers(blocks);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const WriterBlock &block = blocks[i];
        const auto number = numbers.constFind(block.id);
        composer.block(block, i + 1 < blocks.size() ? &blocks[i + 1] : nullptr,
                       number == numbers.constEnd() ? std::nullopt : std::optional<int>(*number));
    }
    composer.finish();
    return result;
}

bool print(const QString &title, const QList<WriterBlock> &blocks, const QHash<QString, QImage> &images,
           QPrinter &printer)
{
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    if (area.isEmpty())
        return false;
    std::unique_ptr<QTextDocument> printout = document(title, blocks, images, area.width());
    printout->setPageSize(area.size());
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const qreal scale = printer.resolution() / 72.0;
    const QList<int> pages = printPages(printer, printout->pageCount());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage())
            return false;
        printPage(painter, *printout, pages[i], scale);
    }
    return painter.end();
}

QPrintDialog *run(const QString &title, const QList<WriterBlock> &blocks, const QHash<QString, QImage> &images,
                  QWidget *parent)
{
    auto *dialog = new QPrintDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, title, blocks, images] {
        QPrinter &printer = *dialog->printer();
        // A file chosen in the dialog is a PDF, whatever printer was picked before.
        const QString file = printer.outputFileName();
        if (!file.isEmpty() && printer.outputFormat() != QPrinter::PdfFormat) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
        }
        if (print(title, blocks, images, printer))
            return;
        auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Print or PDF"),
                                      QStringLiteral("The document could not be printed."), QMessageBox::Ok,
                                      dialog->parentWidget());
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    });
    dialog->open();
    return dialog;
}

} // namespace WriterPrint

/*
 * Paints a slide with QPainter in the slide's own units, which draw scales to the target
 * rectangle. Elements are painted in list order, so later ones cover earlier ones. Text of every
 * kind, from text boxes to table cells and messages, takes the same path: pieces go through layOut
 * into Paragraphs, linesHeight measures them, and drawParagraphs paints them with the same Setting
 * they were laid out with. Nothing is kept between calls, and the geometry helpers at the end are
 * pure functions.
 */
#include "show/SlideRenderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "show/ShowFonts.h"
#include "show/ShowHex.h"

namespace {

using SlideRenderer::baseline;

const QChar bulletChar(0x2022);
// Stands in for the text of an empty paragraph or table cell, so that it still takes up a line
// without showing anything.
const QChar zeroWidthSpace(0x200B);

// One stretch of text in one font: a run, a bullet prefix or a stand-in for an empty paragraph.
struct Piece {
    QString text;
    QFont font;
    // Underline and strike exist only as formats, so either one makes layOut add a format range
    // even when the font is the plain one.
    bool underline = false;
    bool strike = false;
};

// How a block of paragraphs is set: every line `lineHeight` tall, the glyphs centred in it.
struct Setting {
    qreal lineHeight = 0;
    Qt::Alignment align = Qt::AlignLeft;
    QColor color;
    // The font of the layout itself; pieces that use it undecorated need no format range, and the
    // hanging bullet is drawn in it.
    QFont plain;
};

// One paragraph laid out from its own top: lines of the fixed height between `indent` (the first
// line from `firstIndent`) and the width.
struct Paragraph {
    // Held by pointer because a QTextLayout cannot be copied; a Paragraph can therefore only be
    // moved.
    std::unique_ptr<QTextLayout> layout;
    int lines = 0;
    // The bullet of a left-aligned bullet paragraph, drawn apart at the head of the first line.
    std::optional<qreal> bulletX;
};

// Line feeds inside a piece break the line, as they would in a paragraph of their own.
QString lineBreaks(QString text)
{
    // The pair goes first: replaced one by one, its two characters would give two line breaks.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

// Joins the pieces into one string, with a format range for those that differ from the plain
// setting, then takes lines from QTextLayout until the text is used up. The result is independent
// of where the paragraph will stand, so it can be measured before it is drawn.
Paragraph layOut(const QList<Piece> &pieces, const Setting &setting, qreal width, qreal firstIndent, qreal indent)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const Piece &piece : pieces) {
        // Converted before it is measured, because "\r\n" shrinks to one character and the format
        // ranges must count positions in the joined text.
        const QString part = lineBreaks(piece.text);
        // Plain pieces take the layout's font and the painter's pen, which spares the formats.
        if (piece.font != setting.plain || piece.underline || piece.strike) {
            QTextCharFormat format;
            format.setFont(piece.font, QTextCharFormat::FontPropertiesAll);
            format.setForeground(setting.color);
            format.setFontUnderline(piece.underline);
            format.setFontStrikeOut(piece.strike);
            formats.append({int(text.size()), int(part.size()), format});
        }
        text += part;
    }
    Paragraph paragraph;
    paragraph.layout = std::make_unique<QTextLayout>(text, setting.plain);
    // Left and right mean the edges, whichever way the text runs.
    QTextOption option(setting.align | Qt::AlignAbsolute);
    // Breaks between words, and inside a word when it is too long for a line of its own.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    paragraph.layout->setTextOption(option);
    if (!formats.isEmpty())
        paragraph.layout->setFormats(formats);
    // Keeps the shaped text after endLayout, so that drawing does not have to work it out again.
    paragraph.layout->setCacheEnabled(true);
    paragraph.layout->beginLayout();
    for (QTextLine line = paragraph.layout->createLine(); line.isValid(); line = paragraph.layout->createLine()) {
        const qreal x = paragraph.lines == 0 ? firstIndent : indent;
        // In a box narrower than the indent the width would be negative; zero is the least a line
        // gets.
        line.setLineWidth(std::max<qreal>(0, width - x));
        const qreal top = paragraph.lines * setting.lineHeight;
        // A line is placed by its top, so the ascent is taken off the baseline again. With a line
        // height of 24, ascent 15 and descent 5 the baseline is at 17 and the line's top at 2,
        // which leaves 2 above and 2 below the glyphs.
        line.setPosition({x, top + baseline(setting.lineHeight, line.ascent(), line.descent()) - line.ascent()});
        ++paragraph.lines;
    }
    paragraph.layout->endLayout();
    return paragraph;
}

// Paragraphs one under the other from `top`; each takes its lines' height.
void drawParagraphs(QPainter &painter, const std::vector<Paragraph> &paragraphs, const Setting &setting, QPointF top)
{
    // Pieces without a format range are drawn with this pen. The painter keeps the pen and font
    // afterwards, so the callers save and restore around this function.
    painter.setPen(setting.color);
    painter.setFont(setting.plain);
    for (const Paragraph &paragraph : paragraphs) {
        paragraph.layout->draw(&painter, top);
        if (paragraph.bulletX) {
            // The bullet is not part of the layout, so its baseline is worked out here from the
            // plain font, with the formula layOut uses for the lines.
            const QFontMetricsF metrics(setting.plain);
            painter.drawText(QPointF(top.x() + *paragraph.bulletX,
                                     top.y() + baseline(setting.lineHeight, metrics.ascent(), metrics.descent())),
                             QString(bulletChar));
        }
        top.ry() += paragraph.lines * setting.lineHeight;
    }
}

// Counting lines is enough because they all have the same height: paragraphs of 2, 1 and 1 lines
// at 24 take 96.
qreal linesHeight(const std::vector<Paragraph> &paragraphs, qreal lineHeight)
{
    int lines = 0;
    for (const Paragraph &paragraph : paragraphs)
        lines += paragraph.lines;
    return lines * lineHeight;
}

QColor roleColor(const ShowColors &colors, const QString &role, const QString &fallback)
{
    return ShowHex::color(colors[role].value_or(fallback));
}

// An element without paragraphs, or whose runs are all empty strings, counts as empty; a single
// space does not.
bool isEmpty(const ShowElement &element)
{
    for (const ShowParagraph &paragraph : element.paragraphs)
        for (const ShowRun &run : paragraph.runs)
            if (!run.text.isEmpty())
                return false;
    return true;
}

// The paragraphs of a text box (or its placeholder) laid out for the box's width.
std::vector<Paragraph> textParagraphs(const ShowElement &element, const ShowColors &colors, bool placeholder, Setting &setting)
{
    // Besides returning the paragraphs, this fills in `setting`, which the caller needs afterwards
    // to measure and draw them.
    const bool heading = element.font == QLatin1String("heading");
    const bool serif = colors.headingFont == QLatin1String("serif");
    const qreal size = qreal(element.fontSize);
    // Heading text is already 600 when plain, so its bold goes up to 900 to stay distinct.
    const int plainWeight = heading ? 600 : 400;
    const int boldWeight = heading ? 900 : 700;
    setting.lineHeight = 1.2 * size;
    setting.align = element.align == QLatin1String("center") ? Qt::AlignHCenter
        : element.align == QLatin1String("right")            ? Qt::AlignRight
                                                              : Qt::AlignLeft;
    setting.plain = ShowFonts::font(heading, serif, size, plainWeight, false);
    const qreal width = qreal(element.w);

    std::vector<Paragraph> paragraphs;
    if (placeholder) {
        setting.color = ShowHex::color(colors.muted, 0.75);
        paragraphs.push_back(layOut({{element.placeholder, setting.plain}}, setting, width, 0, 0));
        return paragraphs;
    }
    setting.color = roleColor(colors, element.color, colors.text);
    const qreal line = setting.lineHeight;
    for (const ShowParagraph &source : element.paragraphs) {
        QList<Piece> pieces;
        qreal firstIndent = 0;
        qreal indent = 0;
        std::optional<qreal> bulletX;
        if (source.bullet) {
            // Wrapped lines start where the first one does. At font size 20 the line height is 24,
            // so the text starts at 24; if the bullet and its space are 10 wide, the bullet stands
            // at 14.
            indent = line;
            firstIndent = line;
            // Left-aligned, the bullet hangs before the text, which starts at the tab stop (one
            // line height in); otherwise it leads the text followed by a space.
            if (element.align == QLatin1String("left"))
                bulletX = std::max<qreal>(0, line - QFontMetricsF(setting.plain).horizontalAdvance(QString(bulletChar) + u' '));
            else
                pieces.append({QString(bulletChar) + u' ', setting.plain});
        }
        // Stays false when the paragraph has no runs or only empty ones; the zero-width space then
        // keeps its line.
        bool any = false;
        for (const ShowRun &run : source.runs) {
            if (run.text.isEmpty())
                continue;
            any = true;
            const bool bold = run.marks.contains(QLatin1String("bold"));
            const bool italic = run.marks.contains(QLatin1String("italic"));
            pieces.append({run.text, ShowFonts::font(heading, serif, size, bold ? boldWeight : plainWeight, italic),
                           run.marks.contains(QLatin1String("underline")), run.marks.contains(QLatin1String("strike"))});
        }
        if (!any)
            pieces.append({QString(zeroWidthSpace), setting.plain});
        Paragraph paragraph = layOut(pieces, setting, width, firstIndent, indent);
        paragraph.bulletX = bulletX;
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

// An empty text box shows its placeholder while editing and nothing otherwise. The text is laid
// out before the painter is touched, because its height decides where it starts.
void drawText(QPainter &painter, const ShowElement &element, const QRectF &box, const ShowColors &colors, bool editing)
{
    const bool placeholder = isEmpty(element);
    if (placeholder && (!editing || element.placeholder.isEmpty()))
        return;
    Setting setting;
    const std::vector<Paragraph> paragraphs = textParagraphs(element, colors, placeholder, setting);
    const qreal height = linesHeight(paragraphs, setting.lineHeight);
    painter.save();
    // Cuts off text that is taller than the box. Intersecting keeps the clip to the slide in
    // force, which replacing it would lift.
    painter.setClipRect(box, Qt::IntersectClip);
    drawParagraphs(painter, paragraphs, setting,
                   {box.x(), box.y() + SlideRenderer::textOffset(element.valign, box.height(), height)});
    painter.restore();
}

// A centred message in the body face, in the middle of the box.
void drawLabel(QPainter &painter, const QString &text, qreal size, const QColor &color, const QRectF &box)
{
    Setting setting;
    setting.plain = ShowFonts::body(size);
    // A message takes the font's own line spacing, not the 1.2 times the size that text boxes use.
    setting.lineHeight = QFontMetricsF(setting.plain).lineSpacing();
    setting.align = Qt::AlignHCenter;
    setting.color = color;
    std::vector<Paragraph> paragraphs;
    paragraphs.push_back(layOut({{text, setting.plain}}, setting, box.width(), 0, 0));
    const qreal height = linesHeight(paragraphs, setting.lineHeight);
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    drawParagraphs(painter, paragraphs, setting, {box.x(), box.center().y() - height / 2});
    painter.restore();
}

void drawShape(QPainter &painter, const ShowElement &element, const QRectF &box, const ShowColors &colors)
{
    // A stroke of "none" counts as width zero, so strokeRect leaves the box as it is and the fill
    // reaches its edges.
    const qreal lineWidth = element.stroke == QLatin1String("none") ? 0 : qreal(element.strokeWidth);
    // A role that yields no colour leaves the optional empty: the shape then gets no brush, or no
    // pen.
    const std::optional<QString> fill = colors[element.fill];
    const std::optional<QString> stroke = colors[element.stroke];
    QPen pen(Qt::NoPen);
    if (stroke && lineWidth > 0) {
        pen = QPen(ShowHex::color(*stroke), lineWidth);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    painter.save();
    // A line is a diagonal of its box, falling from the top left, or with `flip` rising from the
    // bottom left. It runs from corner to corner without the inset of the closed shapes, and
    // without a pen nothing is drawn.
    if (element.shape == QLatin1String("line")) {
        if (pen.style() != Qt::NoPen) {
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            if (element.flip)
                painter.drawLine(box.bottomLeft(), box.topRight());
            else
                painter.drawLine(box.topLeft(), box.bottomRight());
        }
        painter.restore();
        return;
    }
    const QRectF rect = SlideRenderer::strokeRect(box, lineWidth);
    painter.setPen(pen);
    painter.setBrush(fill ? QBrush(ShowHex::color(*fill)) : QBrush());
    if (element.shape == QLatin1String("ellipse"))
        painter.drawEllipse(rect);
    else
        painter.drawRect(rect);
    painter.restore();
}

// Works in two passes: the first lays out all cells to find the natural row heights, the second
// paints them once the final heights are known. The first row sets the number of columns, and the
// columns are equally wide.
void drawTable(QPainter &painter, const ShowElement &element, const QRectF &box, const ShowColors &colors)
{
    if (element.rows.isEmpty() || element.rows.first().isEmpty())
        return;
    const qsizetype columns = element.rows.first().size();
    const qreal size = qreal(element.fontSize);
    const qreal columnWidth = box.width() / qreal(columns);
    // Takes off 12 of padding and 1 for half the grid line on both sides. A box 600 wide with 3
    // columns has columns of 200 and 174 for the text. Very narrow columns keep a width of 1.
    const qreal textWidth = std::max<qreal>(1, columnWidth - 24 - 2);
    // Padding of 8 and half a grid line, above and below. At font size 20 a line is 30 high, so a
    // row of one line is 48.
    const qreal padding = 16 + 2;
    const Setting body {1.5 * size, Qt::AlignLeft, ShowHex::color(colors.text), ShowFonts::body(size)};
    Setting header = body;
    header.plain = ShowFonts::body(size, true);

    // Each cell laid out once, measured for its row and then drawn.
    std::vector<std::vector<std::vector<Paragraph>>> cells;
    QList<qreal> natural;
    for (qsizetype r = 0; r < element.rows.size(); ++r) {
        const Setting &setting = element.header && r == 0 ? header : body;
        std::vector<std::vector<Paragraph>> row;
        // Cells past the first row's columns would lie outside the table: they are left out.
        qreal tallest = 0;
        for (qsizetype c = 0; c < std::min(columns, element.rows[r].size()); ++c) {
            const QString text = element.rows[r][c].isEmpty() ? QString(zeroWidthSpace) : element.rows[r][c];
            std::vector<Paragraph> cell;
            cell.push_back(layOut({{text, setting.plain}}, setting, textWidth, 0, 0));
            // The cell with the most lines sets the height of its row.
            tallest = std::max(tallest, linesHeight(cell, setting.lineHeight));
            row.push_back(std::move(cell));
        }
        // A row without cells is as high as one of empty cells.
        natural.append((row.empty() ? setting.lineHeight : tallest) + padding);
        cells.push_back(std::move(row));
    }
    const QList<qreal> heights = SlideRenderer::rowHeights(natural, box.height());

    QPainterPath grid;
    qreal y = box.top();
    for (size_t r = 0; r < cells.size(); ++r) {
        const Setting &setting = element.header && r == 0 ? header : body;
        const qreal height = heights[qsizetype(r)];
        if (element.header && r == 0)
            painter.fillRect(QRectF(box.left(), y, box.width(), height), ShowHex::color(colors.surface));
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const qreal x = box.left() + qreal(c) * columnWidth;
            painter.save();
            painter.setClipRect(QRectF(x, y, columnWidth, height), Qt::IntersectClip);
            // The offsets are one side of the padding taken off above. Text starts at the top of
            // its cell, so the extra height of a stretched row stays below it.
            drawParagraphs(painter, cells[r][c], setting, {x + 12 + 1, y + 8 + 1});
            painter.restore();
        }
        // The grid is collected as one path and stroked after the loop, so the header's fill and
        // the cells' text cannot cover it.
        grid.moveTo(box.left(), y);
        grid.lineTo(box.right(), y);
        y += height;
    }
    grid.moveTo(box.left(), y);
    grid.lineTo(box.right(), y);
    // One line more than there are columns, for the right edge. They end at `y`, the real bottom
    // of the rows, which lies below the box when the rows need more room than it has.
    for (qsizetype c = 0; c <= columns; ++c) {
        grid.moveTo(box.left() + qreal(c) * columnWidth, box.top());
        grid.lineTo(box.left() + qreal(c) * columnWidth, y);
    }
    QPen pen(ShowHex::color(colors.muted), 2);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(grid, pen);
}

// An element without an image id shows a dashed frame and a hint while editing, and nothing
// otherwise. With an id, the state from the lookup decides: unknown or loading draws nothing,
// failed draws a message, and otherwise the picture is fitted to the box.
void drawImage(QPainter &painter, const ShowElement &element, const QRectF &box, const ShowColors &colors,
               bool editing, const SlideRenderer::ImageLookup &lookup)
{
    if (!element.imageId) {
        if (!editing)
            return;
        QPen pen(ShowHex::color(colors.muted), 2);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({3, 3});  // in line widths: 6 on, 6 off
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width of 2, so that the frame stays inside the box.
        painter.drawRect(box.adjusted(1, 1, -1, -1));
        painter.restore();
        drawLabel(painter, QStringLiteral("Image spot: choose an image in the panel"), 28, ShowHex::color(colors.muted), box);
        return;
    }
    const std::optional<ShowImages::State> state = lookup ? lookup(*element.imageId) : std::nullopt;
    if (!state || state->kind == ShowImages::State::Kind::loading)
        return;
    if (state->kind == ShowImages::State::Kind::failed) {
        drawLabel(painter, QStringLiteral("This image could not be loaded"), 24, ShowHex::color(colors.muted), box);
        return;
    }
    const QRectF target = SlideRenderer::imageRect(QSizeF(state->image.size()), box, element.fit == QLatin1String("cover"));
    // Empty when the picture or the box has no size.
    if (target.isEmpty())
        return;
    painter.save();
    // With "cover" the picture reaches beyond the box in one direction unless the proportions
    // match; the clip trims it.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    painter.drawImage(target, state->image);
    painter.restore();
}

} // namespace

namespace SlideRenderer {

void draw(QPainter &painter, const ShowSlide &slide, const ShowColors &colors, bool editing,
          const ImageLookup &image, const QRectF &target)
{
    // A target without width would give a scale of zero, so there is nothing to draw.
    if (!painter.isActive() || target.width() <= 0)
        return;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The move comes before the scale, because the target's corner is given in the painter's units
    // and not in the slide's.
    painter.translate(target.topLeft());
    // The width alone sets the scale for both directions, so a target of other proportions does
    // not distort the slide.
    const qreal scale = target.width() / slideWidth;
    painter.scale(scale, scale);
    const QRectF slideRect(0, 0, slideWidth, slideHeight);
    // Trims elements that reach over the slide's edge, so they do not paint around it.
    painter.setClipRect(slideRect, Qt::IntersectClip);
    painter.fillRect(slideRect, roleColor(colors, slide.background, colors.background));
    for (const ShowElement &element : slide.elements) {
        const QRectF box(qreal(element.x), qreal(element.y), qreal(element.w), qreal(element.h));
        if (element.type == QLatin1String("text"))
            drawText(painter, element, box, colors, editing);
        else if (element.type == QLatin1String("image"))
            drawImage(painter, element, box, colors, editing, image);
        else if (element.type == QLatin1String("shape"))
            drawShape(painter, element, box, colors);
        else if (element.type == QLatin1String("table"))
            drawTable(painter, element, box, colors);
    }
    painter.restore();
}

// Stretches the rows in proportion to fill the box, and never shrinks them. Rows of 48 and 72 in a
// box 180 high are scaled by 1.5 to 72 and 108; in a box of 100 they stay as they are. The test
// for a sum of zero also keeps the division valid.
QList<qreal> rowHeights(const QList<qreal> &natural, qreal boxHeight)
{
    qreal sum = 0;
    for (const qreal height : natural)
        sum += height;
    if (sum <= 0 || sum >= boxHeight)
        return natural;
    QList<qreal> stretched;
    stretched.reserve(natural.size());
    for (const qreal height : natural)
        stretched.append(height * (boxHeight / sum));
    return stretched;
}

// Scales the picture evenly and centres it on the box. A picture of 400 x 200 in a box of 200 x
// 200 has the ratios 0.5 and 1: fitted inside it becomes 200 x 100, and with `cover` it stays 400
// x 200 and overhangs by 100 left and right.
QRectF imageRect(const QSizeF &size, const QRectF &box, bool cover)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const qreal across = box.width() / size.width();
    const qreal down = box.height() / size.height();
    const qreal scale = cover ? std::max(across, down) : std::min(across, down);
    const QSizeF scaled = size * scale;
    return {box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(), scaled.height()};
}

// A pen paints half its width to either side of the outline, so moving in by that half puts the
// stroke's outer edge on the box: 100 x 60 with a stroke of 4 gives 96 x 56. The limit of half the
// box keeps a thick stroke from turning the rectangle inside out.
QRectF strokeRect(const QRectF &box, qreal lineWidth)
{
    const qreal across = std::min(lineWidth / 2, box.width() / 2);
    const qreal down = std::min(lineWidth / 2, box.height() / 2);
    return box.adjusted(across, down, -across, -down);
}

// Text 40 high in a box of 100 starts at 0, 30 or 60 for top, middle and bottom. Text taller than
// the box gives a negative offset: in the middle it loses as much above as below, at the bottom it
// keeps its last lines. Other values count as top.
qreal textOffset(const QString &valign, qreal boxHeight, qreal textHeight)
{
    if (valign == QLatin1String("middle"))
        return (boxHeight - textHeight) / 2;
    if (valign == QLatin1String("bottom"))
        return boxHeight - textHeight;
    return 0;
}

// Half the spare height, (lineHeight - ascent - descent) / 2, plus the ascent. It also holds when
// the glyphs are taller than the line: a height of 20 with ascent 18 and descent 6 gives 16, and
// they stick out by 2 on both sides.
qreal baseline(qreal lineHeight, qreal ascent, qreal descent)
{
    return (lineHeight + ascent - descent) / 2;
}

} // namespace SlideRenderer

/*
 * Paints a grid cell in layers, from the background up to marks and buttons, using the computed
 * view from the blocks and the stored format from the workbook. A conditional rule's settings are
 * weighed against the format's at each step. spillOf measures how far a text may run to the right,
 * and drawCell takes such a distance as its spill and widens the background and the text frame by
 * it. Both read the edit state in the frame, so a cell being edited neither spills nor shows its
 * text under the field. Text layouts come from the shared text cache, and symbols from a pixmap
 * cache kept here.
 */
#include "sheets/SheetCellPaint.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "sheets/SheetFonts.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetGridLayout.h"
#include "sheets/SheetHex.h"
#include "sheets/SheetTextCache.h"
#include "sheets/SheetViewBlocks.h"
#include "viewkit/Icons.h"

namespace {

constexpr int inset = 6;
constexpr int indentStep = 10;
constexpr int spillPadding = 12;
constexpr int topOffset = 2;
constexpr int bottomOffset = 3;

bool on(const std::optional<bool> &flag)
{
    return flag.value_or(false);
}

// The rule's flag when it sets one, else the format's.
bool decoration(const std::optional<bool> &rule, const std::optional<bool> &format)
{
    return rule ? *rule : on(format);
}

void triangle(QPainter &painter, QPointF a, QPointF b, QPointF c, const QColor &color)
{
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    painter.fillPath(path, color);
}

// A symbol drawn at 10 points in one colour at one pixel ratio.
struct SymbolKey {
    QString symbol;
    QRgb color = 0;
    qreal ratio = 1;
    friend bool operator==(const SymbolKey &, const SymbolKey &) = default;
    friend size_t qHash(const SymbolKey &key, size_t seed = 0) { return qHashMulti(seed, key.symbol, key.color, key.ratio); }
};

} // namespace

SheetCellPaint::SheetCellPaint(QPainter &painter, const SheetWorkbook &model, const SheetGridLayout &layout,
                               SheetViewBlocks &blocks, SheetTextCache &texts, const SheetGridColors &colors,
                               Frame frame)
    : m_painter(painter), m_model(model), m_layout(layout), m_blocks(blocks), m_texts(texts), m_colors(colors),
      m_frame(std::move(frame))
{
}

// A rule's fill wins and is returned as it stands. A format's fill is used directly when it starts
// with '#', else looked up by name; an unknown name counts as no fill.
std::optional<QString> SheetCellPaint::fillText(const std::optional<SheetConditionalStyle> &rule,
                                                const std::optional<SheetFormat> &format)
{
    if (rule && rule->fill)
        return rule->fill;
    if (!format || !format->fill)
        return std::nullopt;
    if (format->fill->startsWith(u'#'))
        return format->fill;
    const auto named = SheetGeometry::fills().constFind(*format->fill);
    return named == SheetGeometry::fills().cend() ? std::nullopt : std::optional<QString>(*named);
}

QString SheetCellPaint::alignment(const std::optional<SheetFormat> &format, const QString &kind)
{
    if (format && format->align)
        return *format->align;
    if (kind == u"n")
        return QStringLiteral("right");
    if (kind == u"b" || kind == u"e")
        return QStringLiteral("center");
    return QStringLiteral("left");
}

// Leaves 2 free at the right: a cell at x 100, 80 wide, puts the button at 158 to 178. In a cell
// lower than 20 the button reaches outside: a height of 16 gives y - 2, and floor keeps rounding
// downwards there.
QRect SheetCellPaint::buttonRect(const QRect &cell)
{
    return {cell.x() + cell.width() - 22, int(std::floor(cell.y() + cell.height() / 2.0 - 10)), 20, 20};
}

// Null when the workbook holds no entry for the position, which is normal for an empty cell, so
// callers test it before reading the format or note.
const SheetCell *SheetCellPaint::stored(qint64 row, qint64 col) const
{
    const auto found = m_model.cells().constFind(CellKey {m_frame.sheetId, row, col});
    return found == m_model.cells().cend() ? nullptr : &*found;
}

// With inCell set, only an edit placed in the cell itself counts, which is when drawCell must
// leave the text out. spillOf passes false, so an edit of this cell held elsewhere stops the spill
// too.
bool SheetCellPaint::editingHere(qint64 row, qint64 col, bool inCell) const
{
    const auto &editing = m_frame.editing;
    return editing && editing->pos == SheetPos {row, col} && (!inCell || editing->place == u"cell");
}

void SheetCellPaint::drawCell(qint64 row, qint64 col, const QRect &rect, int spill,
                              const std::optional<SheetRange> &merge)
{
    const SheetCellView &view = m_blocks.view(row, col);
    const SheetCell *cell = stored(row, col);
    const std::optional<SheetFormat> &format = cell ? cell->format : std::nullopt;
    const std::optional<QString> fill = fillText(view.rule, format);
    const std::optional<QColor> fillColor = SheetHex::color(fill);
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();

    // The strip goes down first, under everything else, and takes the base colour when the cell
    // has no fill. It stops one short of the bottom so the grid line gets its own row.
    if (spill > 0) {
        m_painter.fillRect(x, y, w + spill, h - 1, fillColor.value_or(m_colors.base));
        m_painter.fillRect(x, y + h - 1, w + spill, 1, m_colors.line);
    }
    // An unfilled merge is still painted, to cover what was drawn inside its rectangle. An
    // unfilled single cell keeps the background it already has.
    if (fillColor)
        m_painter.fillRect(rect, *fillColor);
    else if (merge)
        m_painter.fillRect(rect, m_colors.base);
    // The lines come after the fill, which covers the cell's last column and row of points.
    m_painter.fillRect(x + w - 1, y, 1, h, m_colors.line);
    m_painter.fillRect(x, y + h - 1, w, 1, m_colors.line);
    // The share is clamped, so 0.25 of a 100-wide cell gives 25 and 1.5 gives the full 100. The
    // transparency lets the fill show through.
    if (view.rule && view.rule->bar) {
        if (std::optional<QColor> bar = SheetHex::color(view.rule->bar->color)) {
            bar->setAlphaF(0.4f);
            QPainterPath path;
            path.addRoundedRect(QRectF(x, y + 4, std::clamp(view.rule->bar->pct, 0.0, 1.0) * w, h - 8), 2, 2);
            m_painter.fillPath(path, *bar);
        }
    }
    // The field over the cell shows the text while it is edited there.
    if (editingHere(row, col, true))
        return;

    if (!view.text.isEmpty())
        drawText(view, format, fill, rect, spill);
    if (format && format->borders)
        drawBorders(m_painter, *format->borders, rect);
    if (cell && cell->note && !cell->note->isEmpty())
        triangle(m_painter, QPointF(x + w - 7, y), QPointF(x + w, y), QPointF(x + w, y + 7), m_colors.orange);
    if (view.invalid)
        triangle(m_painter, QPointF(x, y), QPointF(x + 6, y), QPointF(x, y + 6), m_colors.red);
    // Both buttons use buttonRect, so drawing the list button as well would put one on top of the
    // other.
    if (drawFilterButton(row, col, rect))
        return;
    // The list button shows only on the active cell, for someone who is not a viewer, and while no
    // edit is open in any cell.
    if (view.list && !m_frame.viewer && m_frame.active == SheetPos {row, col} && !m_frame.editing) {
        const QRect button = buttonRect(rect);
        QPainterPath path;
        path.addRoundedRect(QRectF(button), 3, 3);
        m_painter.fillPath(path, m_colors.control);
        drawSymbol(QStringLiteral("chevron.down"), button, m_colors.secondaryLabel);
    }
}

// Chooses the face and colour, lays the text out through the cache, places it within the insets
// and clips only when it does not fit. The spill widens the text frame as if the cell itself were
// wider.
void SheetCellPaint::drawText(const SheetCellView &view, const std::optional<SheetFormat> &format,
                              const std::optional<QString> &fill, const QRect &rect, int spill)
{
    const QString align = alignment(format, view.kind);
    const SheetFonts::Face *face = &SheetFonts::face(format);
    const std::optional<SheetConditionalStyle> &rule = view.rule;
    // A rule adds bold or italic; its false never takes away the format's.
    const bool ruleBold = rule && on(rule->bold) && !(format && on(format->bold));
    const bool ruleItalic = rule && on(rule->italic) && !(format && on(format->italic));
    // A styled copy is made only when the rule adds something the format lacks; the stored format
    // is left unchanged.
    if (ruleBold || ruleItalic) {
        SheetFormat styled = format.value_or(SheetFormat());
        if (ruleBold)
            styled.bold = true;
        if (ruleItalic)
            styled.italic = true;
        face = &SheetFonts::face(styled);
    }

    // The order is the rule's colour, the format's, then the one textOn gives for the fill. If
    // none of these yields a colour, errors are red and other values take the label colour.
    std::optional<QString> colorText = rule && rule->color ? rule->color : format ? format->color : std::nullopt;
    if (!colorText && fill)
        colorText = SheetGeometry::textOn(*fill);
    const QColor color = SheetHex::color(colorText).value_or(view.kind == u"e" ? m_colors.red : m_colors.label);

    const bool wrap = format && format->wrap == u"wrap";
    // With indent 2 in a cell 100 wide at x 0, left-aligned text runs from 26 to 94 and
    // right-aligned text ends at 74. Centred text ignores the indent.
    const int steps = indentStep * int(format ? format->indent.value_or(0) : 0);
    int textX = rect.x() + inset;
    int textW = rect.width() + spill - 2 * inset;
    if (align == u"left") {
        textX += steps;
        textW -= steps;
    } else if (align == u"right") {
        textW -= steps;
    }
    const Qt::Alignment flag = align == u"right" ? Qt::AlignRight : align == u"center" ? Qt::AlignHCenter : Qt::AlignLeft;
    // Unwrapped text is laid out with width 0 and left alignment, so its layout does not depend on
    // the cell's width, and the alignment is applied below through left. Wrapped text needs the
    // frame's width and alignment in the layout itself; at least 1 is passed, since 0 means no
    // wrapping.
    const SheetTextCache::Style style {
        face, decoration(rule ? rule->underline : std::nullopt, format ? format->underline : std::nullopt),
        decoration(rule ? rule->strike : std::nullopt, format ? format->strike : std::nullopt),
        wrap ? std::max(1, textW) : 0, wrap ? flag : Qt::AlignLeft};
    const SheetTextCache::Text laid = m_texts.get(view.text, style);

    const QString valign = format ? format->valign.value_or(QString()) : QString();
    // Vertical centring is the default, used for a missing or unknown valign.
    double top = rect.y() + (rect.height() - laid.height) / 2;
    if (valign == u"top")
        top = rect.y() + topOffset;
    else if (valign == u"bottom")
        top = rect.y() + rect.height() - laid.height - bottomOffset;
    double left = textX;
    if (!wrap && flag == Qt::AlignRight)
        left = textX + textW - laid.width;
    else if (!wrap && flag == Qt::AlignHCenter)
        left = textX + (textW - laid.width) / 2;

    // Clip only what would pass the cell or the text frame; most texts fit.
    const QRect cell(rect.x(), rect.y(), rect.width() + spill, rect.height());
    const QRectF frame(textX, rect.y(), std::max(0, textW), rect.height());
    // The half point of tolerance keeps fractional text widths from forcing a clip.
    const bool fits = left >= textX && left + laid.width <= textX + textW + 0.5 && top >= rect.y()
        && top + laid.height <= rect.y() + rect.height();
    m_painter.setPen(color);
    m_painter.setFont(laid.font);
    if (fits) {
        m_painter.drawStaticText(QPointF(left, top), laid.text);
        return;
    }
    // The clip is confined by save and restore, because the borders and marks are painted next
    // with the same painter. IntersectClip narrows a clip that is already set instead of replacing
    // it.
    m_painter.save();
    m_painter.setClipRect(wrap ? QRectF(cell) : frame.intersected(QRectF(cell)), Qt::IntersectClip);
    m_painter.drawStaticText(QPointF(left, top), laid.text);
    m_painter.restore();
}

// Strokes are moved inwards from the edge so that they stay inside the cell. Edges whose colour
// cannot be read are skipped, and a key other than t, b or l is drawn as the right edge.
void SheetCellPaint::drawBorders(QPainter &painter, const SheetMap<SheetBorderEdge> &borders, const QRect &rect)
{
    const double left = rect.x();
    const double top = rect.y();
    const double right = rect.x() + rect.width();
    const double bottom = rect.y() + rect.height();
    for (auto it = borders.cbegin(); it != borders.cend(); ++it) {
        const std::optional<QColor> color = SheetHex::color(it->color);
        if (!color)
            continue;
        const QString &key = it.key();
        // The edge and the way into the cell.
        QPointF a(right, top), b(right, bottom), in(-1, 0);
        if (key == u"t")
            a = {left, top}, b = {right, top}, in = {0, 1};
        else if (key == u"b")
            a = {left, bottom}, b = {right, bottom}, in = {0, -1};
        else if (key == u"l")
            a = {left, top}, b = {left, bottom}, in = {1, 0};
        const QString &style = it->style;
        // Half the weight is the offset that puts a stroke's outer side on the edge: a thick line
        // at 1.5 covers 0 to 3. A double line has the same total weight, as two 1-wide strokes
        // covering 0 to 1 and 2 to 3.
        const double weight = style == u"medium" ? 2 : (style == u"thick" || style == u"double") ? 3 : 1;
        QList<double> offsets {weight / 2};
        double width = weight;
        if (style == u"double")
            offsets = {0.5, 2.5}, width = 1;
        // Flat caps keep the dashes at their set length. Dividing by the width makes that length
        // the same for each weight: a medium dash is 2 pen widths of 2, so 4 long.
        QPen pen(*color, width, Qt::SolidLine, Qt::FlatCap);
        // Dash lengths are in pen widths.
        if (style == u"dashed")
            pen.setDashPattern({4 / width, 2 / width});
        else if (style == u"dotted")
            pen.setDashPattern({1 / width, 2 / width});
        painter.setPen(pen);
        for (const double offset : offsets)
            painter.drawLine(QLineF(a + in * offset, b + in * offset));
    }
}

bool SheetCellPaint::drawFilterButton(qint64 row, qint64 col, const QRect &rect)
{
    const std::optional<SheetFilter> &filter = m_frame.filter;
    // Only the first row of the filter's range carries buttons; both end columns are included.
    if (!filter || row != filter->range.r1 || col < filter->range.c1 || col > filter->range.c2)
        return false;
    const QRect button = buttonRect(rect);
    QPainterPath path;
    // Half a point of inset keeps the 1-wide outline within the button's rectangle.
    path.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // Criteria are keyed by the column number as text, so column 3 is looked up as "3".
    const bool criterion = filter->criteria.contains(QString::number(col));
    m_painter.fillPath(path, criterion ? m_colors.accent : m_colors.control);
    m_painter.setPen(QPen(m_colors.separator, 1));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
    drawSymbol(QStringLiteral("line.3.horizontal.decrease"), button,
               criterion ? QColor(Qt::white) : m_colors.secondaryLabel);
    return true;
}

void SheetCellPaint::drawSymbol(const QString &symbol, const QRect &rect, const QColor &color)
{
    // Drawing from the icon set parses its SVG; a header row of filter buttons would do that
    // for every button of every frame.
    static QHash<SymbolKey, QPixmap> drawn;
    const qreal ratio = m_painter.device() ? m_painter.device()->devicePixelRatioF() : 1.0;
    // The ratio belongs in the key because the pixmap's real size depends on it: at ratio 2 the
    // 10-point symbol holds 20 by 20 pixels.
    const SymbolKey key {symbol, color.rgba(), ratio};
    auto found = drawn.constFind(key);
    if (found == drawn.cend()) {
        QPixmap pixmap = Icons::icon(symbol, color).pixmap(QSize(10, 10), ratio);
        found = drawn.insert(key, pixmap);
    }
    // For a button 20 wide at 0, center() is 9, so the symbol starts at 5 and has 5 free on both
    // sides.
    m_painter.drawPixmap(QRect(rect.center().x() - 4, rect.center().y() - 4, 10, 10), *found);
}

// Only non-empty, unwrapped, left-aligned text spills. The index must be the position of col in
// cols; the walk starts after it and ends with that list, so a spill never goes past the last
// column given.
int SheetCellPaint::spillOf(qint64 row, qint64 col, const QList<qint64> &cols, qsizetype index,
                            const QList<SheetRange> &merges)
{
    const SheetCellView &view = m_blocks.view(row, col);
    if (view.kind != u"s" || view.text.isEmpty())
        return 0;
    const SheetCell *cell = stored(row, col);
    const std::optional<SheetFormat> &format = cell ? cell->format : std::nullopt;
    if (format && (format->wrap || format->align.value_or(QStringLiteral("left")) != u"left"))
        return 0;
    if (editingHere(row, col, false))
        return 0;
    const SheetFonts::Face &face = SheetFonts::face(format);
    // The padding of 12 equals the insets drawText takes off at both sides, so a text that passes
    // this test also fits its frame.
    const double need = indentStep * double(format ? format->indent.value_or(0) : 0)
        + m_texts.get(view.text, {&face, false, false, 0, Qt::AlignLeft}).width + spillPadding;
    const QList<qint64> &co = m_layout.co();
    const qint64 width = co[col + 1] - co[col];
    if (need <= double(width))
        return 0;
    qint64 extra = 0;
    // Whole columns are added until the text fits or a cell with text or a merge stands in the
    // way. A need of 250 in a 100-wide column followed by empty 80-wide ones gives 160; with text
    // in the second of them it gives 80.
    for (qsizetype i = index + 1; i < cols.size(); ++i) {
        if (need <= double(extra + width))
            return int(extra);
        const qint64 next = cols[i];
        if (!m_blocks.view(row, next).text.isEmpty())
            return int(extra);
        for (const SheetRange &merge : merges)
            if (merge.r1 <= row && row <= merge.r2 && merge.c1 <= next && next <= merge.c2)
                return int(extra);
        extra += co[next + 1] - co[next];
    }
    return int(extra);
}

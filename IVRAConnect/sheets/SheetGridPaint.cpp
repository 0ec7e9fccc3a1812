/*
 * Paints one frame over the visible rectangle. draw() gets the scrolled and the frozen lines from
 * the layout and runs pane() for each of their four combinations; a pane clips the painter, paints
 * its cells, then lays the selection, active cell and fill handle over them. Headers and freeze
 * lines follow, so later steps cover earlier ones. The constructor takes the sheet record, active
 * cell and selection once, so an object serves one state of the model. The helpers read the first
 * and last entries of a line list as the pane's bounds and so rely on ascending order.
 */
#include "sheets/SheetGridPaint.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

#include "sheets/SheetGeometry.h"
#include "sheets/SheetGridLayout.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetTextCache.h"

using namespace SheetGridMetrics;

namespace {

QColor alpha(QColor color, double value)
{
    color.setAlphaF(float(value));
    return color;
}

// The header labels' faces, made once: 11 points, semibold for selected lines.
const SheetFonts::Face &headerFace(bool selected)
{
    // Being static, the faces keep the application font as it was on the first call. They also
    // stay at one address, which head() needs because it hands the text cache a pointer to the
    // face.
    static const auto make = [](QFont::Weight weight) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(11);
        font.setWeight(weight);
        return SheetFonts::Face {font, QFontMetricsF(font)};
    };
    static const SheetFonts::Face regular = make(QFont::Normal);
    static const SheetFonts::Face semibold = make(QFont::DemiBold);
    return selected ? semibold : regular;
}

SheetCellPaint::Frame frameOf(const SheetWorkbook &model, const SheetMeta &sheet)
{
    return {sheet.id, sheet.filter, model.active(), model.editing(), model.isViewer()};
}

// Whether the range touches the box between the first and last listed lines. Both lists must be
// non-empty, which pane() checks beforehand. Rows 18 to 30 touch a pane of rows 5 to 20, because
// 18 <= 20 and 30 >= 5.
bool spans(const SheetRange &range, const QList<qint64> &rows, const QList<qint64> &cols)
{
    return range.r1 <= rows.last() && range.r2 >= rows.first() && range.c1 <= cols.last() && range.c2 >= cols.first();
}

} // namespace

// The initialisers depend on the members' declaration order: m_sheet and m_active come before
// m_selection and m_cells, which are built from them. The painter, model, layout, colours and drag
// are held by reference and must outlive this object.
SheetGridPaint::SheetGridPaint(QPainter &painter, const SheetWorkbook &model, const SheetGridLayout &layout,
                               SheetViewBlocks &blocks, SheetTextCache &texts, const SheetGridColors &colors,
                               const std::optional<SheetGridDrag> &drag, const QRect &visible)
    : m_painter(painter), m_model(model), m_layout(layout), m_colors(colors), m_drag(drag), m_visible(visible),
      m_sheet(model.sheet()), m_active(model.active()),
      m_selection(SheetGeometry::selection(model.anchor(), m_active, m_sheet.merges)),
      m_cells(painter, model, layout, blocks, texts, colors, frameOf(model, m_sheet)), m_texts(texts)
{
    // No handle for a viewer, during an edit, or when the selection's last row is hidden.
    m_fillHandle = !model.isViewer() && !model.editing() && !layout.rowHidden(m_selection.r2);
}

QRect SheetGridPaint::rect(qint64 row, qint64 col, const std::optional<SheetRange> &merge) const
{
    return m_layout.rect(row, col, merge, m_visible.topLeft());
}

void SheetGridPaint::draw()
{
    const QRect &v = m_visible;
    m_painter.fillRect(v, m_colors.base);
    const QList<qint64> rows = m_layout.scrolledRows(v);
    const QList<qint64> cols = m_layout.scrolledCols(v);
    const QList<qint64> frozenRows = m_layout.frozenRowList();
    const QList<qint64> frozenCols = m_layout.frozenColList();
    const int fw = m_layout.fw();
    const int fh = m_layout.fh();
    const int left = rowHeader + fw;
    const int top = colHeader + fh;
    // A frozen width or height of 0 gives the matching panes an empty clip, and pane() returns at
    // once.
    pane(rows, cols, {v.x() + left, v.y() + top, v.width() - left, v.height() - top});
    pane(frozenRows, cols, {v.x() + left, v.y() + colHeader, v.width() - left, fh});
    pane(rows, frozenCols, {v.x() + rowHeader, v.y() + top, fw, v.height() - top});
    pane(frozenRows, frozenCols, {v.x() + rowHeader, v.y() + colHeader, fw, fh});
    headers(frozenCols + cols, frozenRows + rows, left, top);
    // Two pixels across the edge: one on the frozen side, one on the scrolled side.
    if (m_layout.frozenRows() > 0)
        m_painter.fillRect(v.x(), v.y() + top - 1, v.width(), 2, m_colors.tertiaryLabel);
    if (m_layout.frozenCols() > 0)
        m_painter.fillRect(v.x() + left - 1, v.y(), 2, v.height(), m_colors.tertiaryLabel);
}

void SheetGridPaint::pane(const QList<qint64> &rows, const QList<qint64> &cols, const QRect &clip)
{
    if (rows.isEmpty() || cols.isEmpty() || clip.width() <= 0 || clip.height() <= 0)
        return;
    m_painter.save();
    m_painter.setClipRect(clip);
    QList<SheetRange> merges;
    for (const SheetRange &merge : m_sheet.merges)
        if (spans(merge, rows, cols))
            merges.append(merge);
    cells(rows, cols, merges);
    marks(rows, cols);
    m_painter.restore();
}

// Paints each merge once, at the first of its cells the loop meets, but with the position and full
// rectangle of its top-left cell. A merge that begins above or left of the pane therefore still
// shows, cut by the clip: one over rows 3 to 8 is painted at row 5 if the pane starts there, and
// its other cells are skipped.
void SheetGridPaint::cells(const QList<qint64> &rows, const QList<qint64> &cols, const QList<SheetRange> &merges)
{
    QList<bool> painted(merges.size(), false);
    QList<std::pair<qsizetype, int>> spilling;
    for (const qint64 row : rows) {
        spilling.clear();
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const qint64 col = cols[i];
            const auto merge = std::find_if(merges.cbegin(), merges.cend(), [row, col](const SheetRange &m) {
                return m.r1 <= row && row <= m.r2 && m.c1 <= col && col <= m.c2;
            });
            if (merge != merges.cend()) {
                const qsizetype at = merge - merges.cbegin();
                if (!painted[at]) {
                    painted[at] = true;
                    m_cells.drawCell(merge->r1, merge->c1, rect(merge->r1, merge->c1, *merge), 0, *merge);
                }
                continue;
            }
            // A spilling text is painted after its row's other cells, so it lies over them.
            if (const int spill = m_cells.spillOf(row, col, cols, i, merges); spill > 0)
                spilling.append({i, spill});
            else
                m_cells.drawCell(row, col, rect(row, col), 0, std::nullopt);
        }
        for (const auto &[i, spill] : spilling)
            m_cells.drawCell(row, cols[i], rect(row, cols[i]), spill, std::nullopt);
    }
}

void SheetGridPaint::marks(const QList<qint64> &rows, const QList<qint64> &cols)
{
    m_painter.setBrush(Qt::NoBrush);
    if (spans(m_selection, rows, cols)) {
        if (const std::optional<QRect> area = outline(m_selection, rows, cols)) {
            m_painter.fillRect(*area, alpha(m_colors.accent, 0.12));
            m_painter.setPen(QPen(m_colors.accent, 1));
            // Half a pixel of inset keeps the one-pixel line inside the area: an area from x 10,
            // 50 wide, gets its sides at 10.5 and 59.5.
            m_painter.drawRect(QRectF(*area).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        const auto *fill = m_drag ? std::get_if<SheetGridDrag::Fill>(&m_drag->kind) : nullptr;
        if (fill && fill->target) {
            if (const std::optional<QRect> target = outline(*fill->target, rows, cols)) {
                QPen dashed(m_colors.accent, 2);
                dashed.setDashPattern({2, 1.5});  // 4 on, 3 off, in pen widths
                m_painter.setPen(dashed);
                m_painter.drawRect(QRectF(*target).adjusted(1, 1, -1, -1));
            }
        }
    }
    const std::optional<SheetRange> activeMerge = SheetGeometry::mergeAt(m_sheet.merges, m_active.r, m_active.c);
    const SheetRange activeExtent = activeMerge.value_or(SheetRange {m_active.r, m_active.c, m_active.r, m_active.c});
    if (spans(activeExtent, rows, cols)) {
        m_painter.setPen(QPen(m_colors.accent, 2));
        // The inset is half the pen's width, so the two-pixel frame stays within the cell.
        m_painter.drawRect(QRectF(rect(m_active.r, m_active.c, activeMerge)).adjusted(1, 1, -1, -1));
    }
    const qint64 r2 = m_selection.r2;
    const qint64 c2 = m_selection.c2;
    // The square starts 4 pixels inside the corner and is 7 wide, so 3 pixels stick out: a cell
    // ending at x 180 has it from 176 up to 183.
    if (m_fillHandle && r2 >= rows.first() && r2 <= rows.last() && c2 >= cols.first() && c2 <= cols.last()) {
        const QRect corner = rect(r2, c2);
        m_painter.fillRect(corner.x() + corner.width() - 4, corner.y() + corner.height() - 4, 7, 7, m_colors.accent);
    }
}

// Clamps the range to the pane's first and last lines, so a long selection costs two cell
// rectangles, not one for each row. Rows 0 to 999 in a pane of rows 40 to 60 give 40 to 60. The
// empty result matters for the fill target, which marks() does not test with spans() first.
std::optional<QRect> SheetGridPaint::outline(const SheetRange &range, const QList<qint64> &rows,
                                             const QList<qint64> &cols) const
{
    const qint64 top = std::max(range.r1, rows.first());
    const qint64 bottom = std::min(range.r2, rows.last());
    const qint64 left = std::max(range.c1, cols.first());
    const qint64 right = std::min(range.c2, cols.last());
    if (bottom < top || right < left)
        return std::nullopt;
    const QRect first = rect(top, left);
    const QRect last = rect(bottom, right);
    // QRect takes its second corner as inclusive, hence the minus one: a last cell at x 100, 80
    // wide, ends at 179.
    return QRect(first.topLeft(), QPoint(last.x() + last.width() - 1, last.y() + last.height() - 1));
}

void SheetGridPaint::headers(const QList<qint64> &cols, const QList<qint64> &rows, int leftW, int topH)
{
    const QRect &v = m_visible;
    const int fw = m_layout.fw();
    const int fh = m_layout.fh();
    columnBand(cols, {v.x() + leftW, v.y(), std::max(0, v.width() - leftW), colHeader}, false);
    rowBand(rows, {v.x(), v.y() + topH, rowHeader, std::max(0, v.height() - topH)}, false);
    columnBand(cols, {v.x() + rowHeader, v.y(), fw, colHeader}, true);
    rowBand(rows, {v.x(), v.y() + colHeader, rowHeader, fh}, true);
    m_painter.fillRect(v.x(), v.y(), rowHeader, colHeader, m_colors.underPage);
    m_painter.fillRect(v.x() + rowHeader - 1, v.y(), 1, colHeader, m_colors.line);
    m_painter.fillRect(v.x(), v.y() + colHeader - 1, rowHeader, 1, m_colors.line);
}

void SheetGridPaint::columnBand(const QList<qint64> &cols, const QRect &clip, bool frozen)
{
    if (clip.width() <= 0 || clip.height() <= 0)
        return;
    m_painter.save();
    m_painter.setClipRect(clip);
    const QList<qint64> &co = m_layout.co();
    for (const qint64 col : cols) {
        if ((col < m_layout.frozenCols()) != frozen)
            continue;
        // The offsets are cumulative, so a width is the gap to the next entry: 0, 100, 180 make
        // column 1 80 wide. The list must reach one entry beyond the last column painted.
        const QRect cell(rect(0, col).x(), m_visible.y(), int(co[col + 1] - co[col]), colHeader);
        head(cell, SheetNames::column(col), m_selection.c1 <= col && col <= m_selection.c2);
        // The bar at a column's left edge tells that the column before it is hidden.
        if (col > 0 && m_layout.colHidden(col - 1))
            m_painter.fillRect(cell.x(), m_visible.y() + 4, 4, 20, alpha(m_colors.accent, 0.7));
    }
    m_painter.restore();
}

void SheetGridPaint::rowBand(const QList<qint64> &rows, const QRect &clip, bool frozen)
{
    if (clip.width() <= 0 || clip.height() <= 0)
        return;
    m_painter.save();
    m_painter.setClipRect(clip);
    const QList<qint64> &ro = m_layout.ro();
    for (const qint64 row : rows) {
        if ((row < m_layout.frozenRows()) != frozen)
            continue;
        const QRect cell(m_visible.x(), rect(row, 0).y(), rowHeader, int(ro[row + 1] - ro[row]));
        head(cell, QString::number(row + 1), m_selection.r1 <= row && row <= m_selection.r2);
        // Rows the filter hides get no mark.
        if (row > 0 && m_layout.sheetRowHidden(row - 1))
            m_painter.fillRect(m_visible.x() + 4, cell.y(), 48, 4, alpha(m_colors.accent, 0.7));
    }
    m_painter.restore();
}

void SheetGridPaint::head(const QRect &cell, const QString &label, bool selected)
{
    // The selected tint is translucent and lies on the base colour from draw(), since the panes'
    // clips leave the header bands out.
    m_painter.fillRect(cell, selected ? alpha(m_colors.accent, 0.18) : m_colors.underPage);
    m_painter.fillRect(cell.x() + cell.width() - 1, cell.y(), 1, cell.height(), m_colors.line);
    m_painter.fillRect(cell.x(), cell.y() + cell.height() - 1, cell.width(), 1, m_colors.line);
    const SheetTextCache::Text text = m_texts.get(label, {&headerFace(selected), false, false, 0, Qt::AlignLeft});
    // A tall row keeps its number in its top 28 points.
    const double top = cell.y() + (std::min(colHeader, cell.height()) - text.height) / 2;
    m_painter.setPen(selected ? m_colors.label : m_colors.secondaryLabel);
    m_painter.setFont(text.font);
    m_painter.drawStaticText(QPointF(cell.x() + (cell.width() - text.width) / 2, top), text.text);
}

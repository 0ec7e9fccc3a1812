// The grid's mouse: selecting cells, rows and columns, the fill handle, header edges that resize
// and fit, showing hidden lines again, the filter and list buttons, editing by double-click, the
// format painter and the context menu.
#include "sheets/SheetGrid.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "sheets/SheetChartLayer.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetGridMoves.h"

using namespace SheetGridMetrics;

namespace {

// The filter or list button inside a cell (grown to its merge).
QRect cellButton(const QRect &cell)
{
    // A square of 20 pixels, 2 pixels in from the right edge and centred in height: a cell from x
    // 56 with width 100 gets its button at x 134.
    return {cell.x() + cell.width() - 22, cell.y() + cell.height() / 2 - 10, 20, 20};
}

// Both ends of the dropped span are inclusive: {2, 3, 7} without 2 to 3 leaves {7}.
QList<qint64> without(const QList<qint64> &lines, qint64 from, qint64 to)
{
    QList<qint64> kept;
    for (const qint64 line : lines)
        if (line < from || line > to)
            kept.append(line);
    std::sort(kept.begin(), kept.end());
    return kept;
}

} // namespace

// Mouse positions are relative to the viewport. Adding the visible origin turns them into view
// space, which the layout works in.
void SheetGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint() + visibleRect().topLeft();
    if (event->button() == Qt::RightButton)
        rightPress(point);
    else if (event->button() == Qt::LeftButton)
        press(point, event->modifiers(), false);
    event->accept();
}

// Qt delivers an ordinary press and release before the double-click, so press has already run once
// for the same spot with twice false.
void SheetGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    press(event->position().toPoint() + visibleRect().topLeft(), event->modifiers(), true);
    event->accept();
}

// Both press and rightPress call this before they move the selection.
void SheetGrid::commitOpenEdit()
{
    if (const std::optional<SheetWorkbook::Editing> editing = m_model.editing())
        m_model.commit(editing->text, 0, 0);
}

// The tests run from the most specific to the least, and the first that applies ends the press:
// header edge, hidden lines, column or row header, then the cell. A press within 4 pixels of a
// header edge therefore resizes instead of selecting the line.
void SheetGrid::press(QPoint point, Qt::KeyboardModifiers mods, bool twice)
{
    setFocus(Qt::MouseFocusReason);
    m_chartLayer->deselect();
    commitOpenEdit();
    if (const std::optional<Edge> edge = headerEdge(point)) {
        if (twice) {
            // The first click of the pair started a Resize drag, but its release found the size
            // unchanged unless the pointer had moved, so it stored nothing.
            m_model.autoFit(edge->axis, edge->index);
            return;
        }
        const bool column = edge->axis == SheetWorkbook::Axis::col;
        const QList<qint64> &offsets = column ? m_layout.co() : m_layout.ro();
        // The size comes from the offsets, so a line without a stored size starts from its
        // default. The index + 1 entry exists for the last line too.
        const qint64 size = offsets[edge->index + 1] - offsets[edge->index];
        // The press coordinate and the starting size stay fixed during the drag. The current size
        // starts out equal to the starting size, which is how the release recognises a drag that
        // changed nothing.
        setDrag(SheetGridDrag {SheetGridDrag::Resize {edge->axis, edge->index, double(column ? point.x() : point.y()),
                                                      size, size}});
        return;
    }
    const SheetHit hit = locate(point);
    if (unhide(point, hit))
        return;
    const bool shift = mods & Qt::ShiftModifier;
    // No row means the press was in the column header's strip. In the corner there is no column
    // either, and the selection stays. Shift keeps the anchor's column: with the anchor in column
    // 2, a press on column 5 selects columns 2 to 5 over their whole height.
    if (!hit.row) {
        if (hit.col) {
            m_model.setAnchor({0, shift ? m_model.anchor().c : *hit.col});
            m_model.setRawActive({SheetGridMoves::lastRow, *hit.col});
        }
        return;
    }
    // The same for a row header: the selection runs from column 0 to the last column, and Shift
    // keeps the anchor's row.
    if (!hit.col) {
        m_model.setAnchor({shift ? m_model.anchor().r : *hit.row, 0});
        m_model.setRawActive({*hit.row, SheetGridMoves::lastCol});
        return;
    }
    pressCell(point, *hit.row, *hit.col, shift, twice);
}

// The fill handle is tested before the cell because it reaches into the neighbouring cells, where
// a press would otherwise start a new selection. The buttons come next, then editing, and what
// remains selects.
void SheetGrid::pressCell(QPoint point, qint64 row, qint64 col, bool shift, bool twice)
{
    const SheetMeta sheet = m_model.sheet();
    const bool viewer = m_model.isViewer();
    if (!viewer && !m_model.editing()) {
        const SheetRange s = SheetGeometry::selection(m_model.anchor(), m_model.active(), sheet.merges);
        const QRect corner = cellRect(s.r2, s.c2);
        // The handle's area is 13 pixels square around the selection's bottom-right corner. With
        // the cell's right edge at 156 it starts at 149, so 7 pixels lie inside the cell and 6
        // outside.
        const QRect handle(corner.x() + corner.width() - 4 - 3, corner.y() + corner.height() - 4 - 3, 13, 13);
        if (handle.contains(point)) {
            setDrag(SheetGridDrag {SheetGridDrag::Fill {}});
            return;
        }
    }
    const QRect cell = cellRect(row, col, SheetGeometry::mergeAt(sheet.merges, row, col));
    const QRect button = cellButton(cell);
    // Subtracting the origin turns the button's rectangle back from view space to viewport
    // coordinates for the floating panel.
    const QPoint origin = visibleRect().topLeft();
    // Only the first row of the filter's range carries the buttons. Viewers get them as well,
    // unlike the list button and editing.
    if (sheet.filter && row == sheet.filter->range.r1 && col >= sheet.filter->range.c1
        && col <= sheet.filter->range.c2 && button.contains(point)) {
        showFloating({SheetFloating::Filter {col, button.translated(-origin)}});
        return;
    }
    // The cell must already be the active one, so a first press on another cell selects it and a
    // later press opens its list.
    if (m_model.active() == SheetPos {row, col} && !viewer && m_blocks.view(row, col).list && button.contains(point)) {
        showFloating({SheetFloating::List {{row, col}, button.translated(-origin)}});
        return;
    }
    // Anchor and active are set to the same cell first, so editing starts with a single cell
    // selected even if a larger range was selected before.
    if (twice && !viewer) {
        m_model.setAnchor({row, col});
        m_model.setRawActive({row, col});
        m_model.beginEditing(std::nullopt, QStringLiteral("cell"));
        refresh();
        return;
    }
    // With Shift the old anchor stays and the selection stretches from it to the pressed cell. The
    // Select drag lets later moves extend the selection and lets the release apply the format
    // painter.
    if (!shift)
        m_model.setAnchor({row, col});
    m_model.setRawActive({row, col});
    setDrag(SheetGridDrag {SheetGridDrag::Select {}});
}

// Finds the line whose edge is within 4 pixels of the point in a header. Viewers get none, so for
// them a header press cannot start a resize and the cursor keeps its arrow.
std::optional<SheetGrid::Edge> SheetGrid::headerEdge(QPoint point) const
{
    if (m_model.isViewer() || !m_layout.ready())
        return std::nullopt;
    const QRect visible = visibleRect();
    const SheetHit hit = locate(point);
    if (point.y() - visible.y() < colHeader && hit.col) {
        const QRect header = cellRect(0, *hit.col);
        if (std::abs(point.x() - (header.x() + header.width())) <= 4)
            return Edge {SheetWorkbook::Axis::col, *hit.col};
        // Near a header's left edge the line that ends there is meant. Looking up one pixel before
        // the start passes over hidden lines, which have no extent: if column 1 is hidden and
        // column 2 starts at 100, position 99 gives column 0.
        if (std::abs(point.x() - header.x()) <= 4 && *hit.col > 0)
            return Edge {SheetWorkbook::Axis::col, SheetGeometry::index(m_layout.co(), m_layout.co()[*hit.col] - 1)};
    } else if (point.x() - visible.x() < rowHeader && hit.row) {
        const QRect header = cellRect(*hit.row, 0);
        if (std::abs(point.y() - (header.y() + header.height())) <= 4)
            return Edge {SheetWorkbook::Axis::row, *hit.row};
        if (std::abs(point.y() - header.y()) <= 4 && *hit.row > 0)
            return Edge {SheetWorkbook::Axis::row, SheetGeometry::index(m_layout.ro(), m_layout.ro()[*hit.row] - 1)};
    }
    return std::nullopt;
}

// Shows the whole run of hidden lines just before the pressed header. With columns 3, 4 and 8
// hidden, a press at the start of column 5 walks back to 3 and leaves only 8 hidden. Only the
// sheet's own hidden lines are looked at, so rows that the filter hides stay hidden. True tells
// press that the click is used up.
bool SheetGrid::unhide(QPoint point, const SheetHit &hit)
{
    const QRect visible = visibleRect();
    const SheetMeta sheet = m_model.sheet();
    MetaPatch patch;
    if (point.y() - visible.y() < colHeader && hit.col && *hit.col > 0 && sheet.hiddenCols.contains(*hit.col - 1)
        && point.x() - cellRect(0, *hit.col).x() < 6) {
        qint64 first = *hit.col - 1;
        while (first > 0 && sheet.hiddenCols.contains(first - 1))
            --first;
        patch.hiddenCols = without(sheet.hiddenCols, first, *hit.col - 1);
    } else if (point.x() - visible.x() < rowHeader && hit.row && *hit.row > 0
               && sheet.hiddenRows.contains(*hit.row - 1) && point.y() - cellRect(*hit.row, 0).y() < 6) {
        qint64 first = *hit.row - 1;
        while (first > 0 && sheet.hiddenRows.contains(first - 1))
            --first;
        patch.hiddenRows = without(sheet.hiddenRows, first, *hit.row - 1);
    } else {
        return false;
    }
    m_model.setSheetMeta(sheet.id, patch, true);
    return true;
}

void SheetGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint local = event->position().toPoint();
    const QPoint point = local + visibleRect().topLeft();
    // Without a drag the move only picks the cursor that shows whether a press here would resize.
    if (!(event->buttons() & Qt::LeftButton) || !m_drag) {
        const std::optional<Edge> edge = headerEdge(point);
        viewport()->setCursor(!edge ? Qt::ArrowCursor
                                    : edge->axis == SheetWorkbook::Axis::col ? Qt::SplitHCursor : Qt::SplitVCursor);
        return;
    }
    // Past the viewport's edge the grid scrolls along with the drag.
    if (!std::holds_alternative<SheetGridDrag::Resize>(m_drag->kind)) {
        // A Resize drag is left out because its distance is measured in view space, so scrolling
        // would add to the size without the pointer moving.
        const QRect area = viewport()->rect();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value()
                                        + (local.x() > area.right() ? 40 : local.x() < rowHeader ? -40 : 0));
        verticalScrollBar()->setValue(verticalScrollBar()->value()
                                      + (local.y() > area.bottom() ? 28 : local.y() < colHeader ? -28 : 0));
    }
    // The visible rectangle is read again because the scrolling above may have moved it. The
    // earlier point would name the line that was under the pointer before.
    dragTo(local + visibleRect().topLeft());
}

// Needs m_drag to be set, as it is read unchecked. Select and Fill ignore positions over a header,
// so the last cell reached stays in force there.
void SheetGrid::dragTo(QPoint point)
{
    const SheetHit hit = locate(point);
    if (std::holds_alternative<SheetGridDrag::Select>(m_drag->kind)) {
        if (hit.row && hit.col && m_model.active() != SheetPos {*hit.row, *hit.col})
            m_model.setRawActive({*hit.row, *hit.col});
    } else if (std::holds_alternative<SheetGridDrag::Fill>(m_drag->kind)) {
        if (hit.row && hit.col) {
            const SheetRange s = SheetGeometry::selection(m_model.anchor(), m_model.active(), m_model.sheet().merges);
            setDrag(SheetGridDrag {SheetGridDrag::Fill {SheetGridMoves::fillTarget(s, *hit.row, *hit.col)}});
        }
    } else if (auto *resize = std::get_if<SheetGridDrag::Resize>(&m_drag->kind)) {
        const bool column = resize->axis == SheetWorkbook::Axis::col;
        SheetGridDrag::Resize live = *resize;
        // The size is worked out from the starting size and the whole distance, not from the
        // previous step, so rounding and limits do not add up. A column of 100 pressed at 500 and
        // dragged to 530 becomes 130; dragged back to 400 it stops at 24.
        live.now = SheetGridMoves::resized(column, live.size, (column ? point.x() : point.y()) - live.start);
        setDrag(SheetGridDrag {live});
    }
}

void SheetGrid::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_drag)
        return;
    // The drag is copied and cleared before anything acts on it, so the refresh and the model's
    // calls below run with no drag in progress.
    const SheetGridDrag taken = *m_drag;
    m_drag.reset();
    if (const auto *resize = std::get_if<SheetGridDrag::Resize>(&taken.kind)) {
        if (resize->now != resize->size)
            m_model.resize(resize->axis, resize->index, resize->now);
        refresh();
    } else if (const auto *fill = std::get_if<SheetGridDrag::Fill>(&taken.kind)) {
        refresh();
        // The target is empty until the drag has passed over a cell, so a plain click on the
        // handle fills nothing.
        if (fill->target)
            m_model.fill(*fill->target);
    } else if (m_model.painter()) {
        m_model.paint();
    }
}

// A right press inside the selection keeps it, so the menu applies to the whole range; outside it
// the selection first collapses to what was pressed. The open edit is committed before the
// selection is read.
void SheetGrid::rightPress(QPoint point)
{
    setFocus(Qt::MouseFocusReason);
    commitOpenEdit();
    const SheetHit hit = locate(point);
    const SheetRange s = SheetGeometry::selection(m_model.anchor(), m_model.active(), m_model.sheet().merges);
    const auto collapse = [this](SheetPos anchor, SheetPos active) {
        m_model.setAnchor(anchor);
        m_model.setRawActive(active);
    };
    SheetMenus::Kind kind = SheetMenus::Kind::cell;
    if (!hit.row) {
        kind = SheetMenus::Kind::col;
        // Over a header the selection counts as hit only if it spans the full height. A range of
        // rows 1 to 4 is replaced by the whole column even when the pressed column is in it. The
        // corner has no column and leaves the selection alone.
        const bool inside = hit.col && *hit.col >= s.c1 && *hit.col <= s.c2 && s.r1 == 0
            && s.r2 == SheetGridMoves::lastRow;
        if (!inside && hit.col)
            collapse({0, *hit.col}, {SheetGridMoves::lastRow, *hit.col});
    } else if (!hit.col) {
        kind = SheetMenus::Kind::row;
        if (!(*hit.row >= s.r1 && *hit.row <= s.r2 && s.c1 == 0 && s.c2 == SheetGridMoves::lastCol))
            collapse({*hit.row, 0}, {*hit.row, SheetGridMoves::lastCol});
    } else if (!(*hit.row >= s.r1 && *hit.row <= s.r2 && *hit.col >= s.c1 && *hit.col <= s.c2)) {
        collapse({*hit.row, *hit.col}, {*hit.row, *hit.col});
    }
    // contextMenu reads the kind from this member and sets it back to cell when the menu has
    // closed.
    m_menuKind = kind;
    contextMenu(point);
}

void SheetGrid::contextMenu(QPoint point)
{
    // A QPointer turns null when the grid is destroyed, so the callback and the code after the
    // menu can tell whether it still exists.
    const QPointer<SheetGrid> grid(this);
    const SheetMenus::Menu items = SheetMenus::items(m_model, m_menuKind, [grid](const SheetFloating &floating) {
        if (grid)
            grid->showFloating(floating);
    });
    // Not the grid's child: an action may end the grid while the menu still runs.
    QMenu menu;
    for (const std::optional<SheetMenus::Item> &item : items) {
        // An empty entry stands for a separator.
        if (!item) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(item->label);
        action->setEnabled(!item->disabled);
        // With the menu as context, the connection ends with the menu and does not depend on the
        // grid.
        connect(action, &QAction::triggered, &menu, item->run);
    }
    menu.exec(viewport()->mapToGlobal(point - visibleRect().topLeft()));
    // The menu ran its own event loop; the grid may be gone.
    if (grid)
        grid->m_menuKind = SheetMenus::Kind::cell;
}

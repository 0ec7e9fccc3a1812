/*
 * Keeps a scrolling viewport in step with the workbook: a store signal enters follow(), which
 * refreshes the layout, the block stamps, the editor and the charts, then scrolls and may take the
 * focus. The scroll bars' values are the only record of the visible origin, and painting, hit
 * tests, pop-up anchors and the chart layer read it through visibleRect(). Painting waits for a
 * ready layout; once the view has scrolled, each paint also starts a timer that fills the block
 * and text caches one viewport ahead. Pop-up contents are numbered, so a late close request from
 * replaced content does nothing.
 */
#include "sheets/SheetGrid.h"

#include <QApplication>
#include <QFrame>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "sheets/SheetChartLayer.h"
#include "sheets/SheetFonts.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetGridMoves.h"
#include "sheets/SheetGridPaint.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetVisibility.h"
#include "viewkit/PopupPlacement.h"

using namespace SheetGridMetrics;

namespace {

// Views are computed from the rules and validations held in the stamp, not from the model's
// current ones. The stamp's version takes no part in the query.
QHash<SheetPos, SheetCellView> fetchViews(SheetLogic &logic, const SheetViewStamp &stamp, SheetLogic::Lines rows,
                                          SheetLogic::Lines cols)
{
    return logic.view(stamp.sheetId, rows, cols, stamp.rules, stamp.validations);
}

} // namespace

// The grid keeps a reference to the model and the block cache one to the model's logic, so the
// workbook has to outlive the grid.
SheetGrid::SheetGrid(SheetWorkbook &model, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model),
      m_blocks([&logic = model.logic()](const SheetViewStamp &stamp, SheetLogic::Lines rows, SheetLogic::Lines cols) {
          return fetchViews(logic, stamp, rows, cols);
      }),
      m_colors(SheetGridColors::of(palette()))
{
    // With both bars always shown, a change of their ranges cannot resize the viewport from which
    // updateRanges() computes them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    // Right-clicks and the menu key open the grid's own menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    // Without tracking, Qt sends move events only while a button is held.
    viewport()->setMouseTracking(true);
    // Every frame paints the whole viewport.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    verticalScrollBar()->setSingleStep(int(defaultHeight));
    horizontalScrollBar()->setSingleStep(40);
    // Fires once, as soon as the event loop has dealt with what is pending; prefetch() starts it
    // again while blocks are missing.
    m_prefetch.setSingleShot(true);
    m_prefetch.setInterval(0);
    connect(&m_prefetch, &QTimer::timeout, this, &SheetGrid::prefetch);

    m_chartLayer = new SheetChartLayer(this, viewport());
    m_chartLayer->setModel(&m_model);
    m_editor = new SheetCellEditor(viewport());
    connect(m_editor, &QLineEdit::textEdited, this, &SheetGrid::editorTyped);
    connect(m_editor, &SheetCellEditor::command, this, &SheetGrid::editorCommand);

    // The callback captures nothing, so the store can go on using it after the grid is gone.
    m_model.setMeasure([](const QString &text, const std::optional<SheetFormat> &format) {
        return SheetFonts::measure(text, format);
    });
    // One slot is enough because follow() rereads the state from the model whatever changed. The
    // braced list needs signals of one and the same type; one with other parameters needs its own
    // connect.
    for (const auto signal : {&SheetWorkbook::metaChanged, &SheetWorkbook::activeIdChanged,
                              &SheetWorkbook::anchorChanged, &SheetWorkbook::rawActiveChanged,
                              &SheetWorkbook::editingChanged, &SheetWorkbook::versionChanged})
        connect(&m_model, signal, this, &SheetGrid::follow);
    follow();
    // The store polls for other people's changes only while the grid's window can be seen.
    SheetVisibility::follow(this, m_model);
}

void SheetGrid::serve(SheetGridRequest request)
{
    const SheetPos active = m_model.active();
    switch (request) {
    case SheetGridRequest::note:
        showFloating({SheetFloating::Note {active, {}}});
        break;
    case SheetGridRequest::list:
        showFloating({SheetFloating::List {active, {}}});
        break;
    case SheetGridRequest::focus:
        if (isVisible())
            setFocus(Qt::OtherFocusReason);
        break;
    }
}

// With the bars at 300 and 500, the viewport point (10, 20) is the view point (310, 520).
// Subtracting this rectangle's top-left corner leads back.
QRect SheetGrid::visibleRect() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(), viewport()->height()};
}

// A frozen cell keeps its place in the viewport, so its view-space rectangle moves with the
// scroll. That is why the layout needs the origin, and why a result must not be kept across a
// scroll.
QRect SheetGrid::cellRect(qint64 row, qint64 col, const std::optional<SheetRange> &merge) const
{
    return m_layout.rect(row, col, merge, visibleRect().topLeft());
}

SheetHit SheetGrid::locate(QPoint viewPoint) const
{
    return m_layout.locate(viewPoint, visibleRect());
}

// The order matters: the ranges, the editor and the charts read the layout, so it is updated
// first, and the blocks are restamped before accessibleValue() reads the active cell's text from
// them.
void SheetGrid::refresh()
{
    const SheetMeta sheet = m_model.sheet();
    // The drag is part of the layout's key, so a header edge being dragged shows its live size
    // while the store still holds the old one.
    if (m_layout.update(SheetGridLayout::keyOf(sheet, m_model.filtered(), m_drag)))
        updateRanges();
    m_layout.setFrozen(sheet.frozenRows, sheet.frozenCols);
    m_blocks.restamp({m_model.version(), sheet.id, sheet.conditionalFormats, sheet.validations});
    setAccessibleName(QStringLiteral("Sheet ") + sheet.name);
    setAccessibleDescription(accessibleValue());
    placeEditor();
    placeCharts();
    m_chartLayer->setOffsets(m_layout.co(), m_layout.ro());
    m_chartLayer->reload();
    viewport()->update();
}

void SheetGrid::reveal()
{
    const SheetPos active = m_model.active();
    // A cell outside every merge counts as a range of one cell.
    const SheetRange extent = SheetGeometry::mergeAt(m_model.sheet().merges, active.r, active.c)
                                  .value_or(SheetRange {active.r, active.c, active.r, active.c});
    const QRect visible = visibleRect();
    QPoint origin = m_layout.reveal(extent, visible);
    // A selection of whole columns (or rows) ends at the grid's last row (column): the view stays
    // where the user clicked instead of jumping there.
    const SheetRange selected = m_model.selection();
    if (selected.r1 == 0 && selected.r2 == SheetGridMoves::lastRow)
        origin.setY(visible.y());
    // The axes are tested apart: a whole column can still scroll sideways into view, while
    // selectAll() meets both tests and moves nothing.
    if (selected.c1 == 0 && selected.c2 == SheetGridMoves::lastCol)
        origin.setX(visible.x());
    if (origin != visible.topLeft())
        scrollTo(origin);
}

// A repaint alone would not do: a resize drag changes line sizes, and with them the scroll ranges
// and the places of the editor and charts.
void SheetGrid::setDrag(const std::optional<SheetGridDrag> &drag)
{
    m_drag = drag;
    refresh();
}

// Positions count from zero, so row 2, column 1 holding 42 reads "B3, 42". The method is not const
// because reading a view can make the block cache fetch.
QString SheetGrid::accessibleValue()
{
    const SheetPos active = m_model.active();
    const QString text = m_blocks.view(active.r, active.c).text;
    QString value = SheetNames::column(active.c) + QString::number(active.r + 1) + QStringLiteral(", ")
        + (text.isEmpty() ? QStringLiteral("empty") : text);
    const std::optional<SheetCell> cell = m_model.cell(m_model.sheet().id, active.r, active.c);
    if (cell && cell->note && !cell->note->isEmpty())
        value += QStringLiteral(", note: ") + *cell->note;
    return value;
}

// refresh() comes first because the bars clamp to their range: a new cell beyond the old content
// could not be reached before the ranges grow.
void SheetGrid::follow()
{
    refresh();
    // Until the first show the viewport has no size to scroll in; the show scrolls.
    if (m_shown)
        scrollForActive();
    takeFreeFocus();
}

void SheetGrid::takeFreeFocus()
{
    // Never take the keyboard from the cell editor or from another control that holds it.
    const QWidget *focus = window()->focusWidget();
    // The window's focusWidget() is the child that last asked for the focus, even while the window
    // is inactive. Null or the window itself means that no control claims the keyboard.
    if (!m_model.editing() && isVisible() && (!focus || focus == window()))
        setFocus(Qt::OtherFocusReason);
}

void SheetGrid::scrollForActive()
{
    const SheetPos active = m_model.active();
    const QString sheet = m_model.activeId();
    // A store change that moves neither the active cell nor the sheet leaves the view where the
    // user scrolled it. Both records start empty, so the first call gets past this test.
    if (m_lastActive == active && m_lastSheet == sheet)
        return;
    m_lastActive = active;
    // Another sheet starts at its top-left corner, whatever the active cell.
    if (m_lastSheet != sheet) {
        m_lastSheet = sheet;
        // The corner is set before reveal(), which works from the current origin.
        scrollTo({0, 0});
    }
    reveal();
}

// The cells move by being painted again, but the editor and the charts have to be placed anew.
void SheetGrid::scrolled()
{
    placeEditor();
    placeCharts();
    viewport()->update();
}

// The frame starts right of and below the headers to keep the charts off them. A viewport smaller
// than a header gives a size of 0, not a negative one.
void SheetGrid::placeCharts()
{
    const QRect visible = visibleRect();
    m_chartLayer->place(QRect(rowHeader, colHeader, std::max(0, visible.width() - rowHeader),
                              std::max(0, visible.height() - colHeader)),
                        visible.topLeft());
}

// Content 5000 high in a view 600 high gives a maximum of 4400. A layout that is not ready counts
// as empty and gives 0. When a range shrinks below the current value, Qt clamps the value and
// reports it through scrollContentsBy().
void SheetGrid::updateRanges()
{
    const QSize content = m_layout.ready() ? m_layout.size() : QSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

// Each bar reports its own change, so a diagonal jump reaches scrollContentsBy() twice and leaves
// the vertical direction in m_heading.
void SheetGrid::scrollTo(QPoint origin)
{
    horizontalScrollBar()->setValue(origin.x());
    verticalScrollBar()->setValue(origin.y());
}

void SheetGrid::paintEvent(QPaintEvent *)
{
    if (!m_layout.ready())
        return;
    QPainter painter(viewport());
    const QRect visible = visibleRect();
    // From here on the painter takes view-space coordinates, the same that cellRect() returns.
    painter.translate(-visible.topLeft());
    SheetGridPaint(painter, m_model, m_layout, m_blocks, m_texts, m_colors, m_drag, visible).draw();
    // Started after the drawing, so the visible cells are fetched before those ahead. The heading
    // is null until the first scroll.
    if (!m_heading.isNull())
        m_prefetch.start();
}

// The layout's key does not include the viewport's size, so a resize needs new ranges but no new
// layout.
void SheetGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
    placeCharts();
}

// Qt passes the movement of the content, which is opposite to that of the bar: scrolling down by
// 60 gives a dy of -60 and a heading of 1.
void SheetGrid::scrollContentsBy(int dx, int dy)
{
    m_heading = {dx < 0 ? 1 : dx > 0 ? -1 : 0, dy < 0 ? 1 : dy > 0 ? -1 : 0};
    scrolled();
}

void SheetGrid::prefetch()
{
    if (!m_layout.ready() || m_heading.isNull())
        return;
    const QRect visible = visibleRect();
    // One full viewport further along the heading: a view 600 high at y 1000, scrolled down, looks
    // ahead to y 1600.
    const QRect ahead = visible.translated(m_heading.x() * visible.width(), m_heading.y() * visible.height());
    // Frozen lines stay on screen after the scroll, so their blocks are wanted along with the
    // scrolled ones.
    const QList<qint64> rows = m_layout.frozenRowList() + m_layout.scrolledRows(ahead);
    const QList<qint64> cols = m_layout.frozenColList() + m_layout.scrolledCols(ahead);
    for (qsizetype i = 0; i < rows.size(); i += 1) {
        // Neighbours with the same quotient lie in the same block, so one probe for each run of
        // lines is enough.
        if (i > 0 && rows[i] / SheetViewBlocks::side == rows[i - 1] / SheetViewBlocks::side)
            continue;
        for (qsizetype j = 0; j < cols.size(); ++j) {
            if (j > 0 && cols[j] / SheetViewBlocks::side == cols[j - 1] / SheetViewBlocks::side)
                continue;
            if (!m_blocks.holds(rows[i], cols[j])) {
                // One block a turn; the next turn takes the next.
                m_blocks.view(rows[i], cols[j]);
                m_prefetch.start();
                return;
            }
        }
    }
    // With the views at hand, lay out the texts ahead too, painting them where nothing shows.
    if (m_preparedAhead == ahead.topLeft())
        return;
    // Remembered by origin, so that repeated paints at the same place do not lay out the same
    // texts again.
    m_preparedAhead = ahead.topLeft();
    QImage nowhere(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&nowhere);
    painter.translate(-ahead.topLeft());
    // Drawing fills m_texts, the cache that paintEvent() passes on too; the picture itself is
    // thrown away.
    SheetGridPaint(painter, m_model, m_layout, m_blocks, m_texts, m_colors, m_drag, ahead).draw();
}

// Tool tip events go to the widget under the pointer, here the viewport, so they are caught in
// this method and not in event().
bool SheetGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return toolTip(event);
    return QAbstractScrollArea::viewportEvent(event);
}

bool SheetGrid::toolTip(QEvent *event)
{
    auto *help = static_cast<QHelpEvent *>(event);
    const QPoint origin = visibleRect().topLeft();
    const SheetHit hit = locate(help->pos() + origin);
    if (hit.row && hit.col) {
        const std::optional<SheetCell> cell = m_model.cell(m_model.sheet().id, *hit.row, *hit.col);
        if (cell && cell->note && !cell->note->isEmpty()) {
            // Qt takes the tip down when the pointer leaves this rectangle, which it expects in
            // the viewport's own coordinates, hence the shift by the origin.
            QToolTip::showText(help->globalPos(), *cell->note, viewport(),
                               cellRect(*hit.row, *hit.col).translated(-origin));
            return true;
        }
    }
    QToolTip::hideText();
    // An ignored tool tip event goes on to the parent widget.
    event->ignore();
    return true;
}

void SheetGrid::showFloating(const SheetFloating &floating)
{
    if (!m_makeFloating) {
        closeFloating(m_floating);
        return;
    }
    // Each content's close action closes only that content's pop-up.
    const quint64 number = ++m_floatings;
    // The content may outlive the grid, hence the QPointer. If content 3 asks to close after
    // content 4 has replaced it, closeFloating(3) returns false and the focus stays where it is.
    const QPointer<SheetGrid> grid(this);
    QWidget *content = m_makeFloating(floating, [grid, number] {
        if (grid && grid->closeFloating(number))
            grid->setFocus(Qt::PopupFocusReason);
    });
    if (!content) {
        closeFloating(m_floating);
        return;
    }
    // An open pop-up takes the new content in place of its old one: closing a pop-up and
    // opening another at once lets the window system's late activation close the new one.
    if (!m_popup || !m_popup->isVisible()) {
        if (m_popup)
            m_popup->close();
        m_popup = new QFrame(this, Qt::Popup);
        // The frame deletes itself after any close, including a click outside, and m_popup then
        // turns null. Until that happens it can still point at a hidden frame, so visibility is
        // tested as well.
        m_popup->setAttribute(Qt::WA_DeleteOnClose);
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto *box = new QVBoxLayout(m_popup);
        box->setContentsMargins(12, 12, 12, 12);
        m_popup->setMinimumWidth(220);
    }
    QLayout *box = m_popup->layout();
    // takeAt() hands over the layout item but not its widget, so both are deleted here. The widget
    // goes later, since one of its own handlers may have asked for the new content.
    while (QLayoutItem *item = box->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    box->addWidget(content);
    m_floating = number;
    const QRect anchor = anchorOf(floating).translated(-visibleRect().topLeft());
    const QRect global(viewport()->mapToGlobal(anchor.topLeft()), anchor.size());
    // The layout is worked out before its size is read, so that the hint is that of the new
    // content. A hint of 180 by 90 then becomes 220 by 90.
    box->activate();
    const QSize size = m_popup->sizeHint().expandedTo(QSize(220, 0));
    m_popup->setGeometry(PopupPlacement::below(global, size, PopupPlacement::screenArea(global, this), 2));
    m_popup->show();
}

bool SheetGrid::closeFloating(quint64 number)
{
    if (!m_popup || number != m_floating)
        return false;
    m_popup->close();
    return true;
}

QRect SheetGrid::anchorOf(const SheetFloating &floating) const
{
    const QList<SheetRange> merges = m_model.sheet().merges;
    const auto around = [this, &merges](SheetPos pos) {
        return cellRect(pos.r, pos.c, SheetGeometry::mergeAt(merges, pos.r, pos.c));
    };
    // A filter's anchor comes in viewport coordinates. Adding the origin makes every kind leave
    // here in view space, and showFloating() takes it off again.
    if (const auto *filter = std::get_if<SheetFloating::Filter>(&floating.request))
        return filter->anchor.translated(visibleRect().topLeft());
    if (const auto *note = std::get_if<SheetFloating::Note>(&floating.request))
        return around(note->pos);
    if (const auto *list = std::get_if<SheetFloating::List>(&floating.request))
        return around(list->pos);
    // Requests tied to no cell, such as a panel, open at the active cell.
    return around(m_model.active());
}

void SheetGrid::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // Only the first show scrolls and asks for the focus; a grid hidden and shown again keeps its
    // place.
    if (!m_shown) {
        m_shown = true;
        scrollForActive();
        takeFreeFocus();
    }
}

void SheetGrid::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // m_colors is a copy, so a change of theme shows only after it is taken again.
        m_colors = SheetGridColors::of(palette());
        viewport()->update();
    }
}


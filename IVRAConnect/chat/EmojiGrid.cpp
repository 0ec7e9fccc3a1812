// EmojiGrid: layout, pinned titles, hover, pressing and keyboard movement.
#include "chat/EmojiGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "viewkit/Buttons.h"
#include "viewkit/Theme.h"

namespace {

QFont headerFont()
{
    return Theme::font(Theme::TextStyle::caption, QFont::Medium);
}

} // namespace

EmojiGrid::EmojiGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("emojiGrid"));
    setAccessibleName(QStringLiteral("Emoji"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, move events come only while a button is held, and hovering would go
    // unnoticed.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Window);
    verticalScrollBar()->setSingleStep(cellSide + cellGap);
}

QFont EmojiGrid::emojiFont()
{
    QFont font = QApplication::font();
    const qreal scale = 20.0 / 13.0;
    // A font sized in pixels reports a point size of -1, so the pixel size is scaled instead. A
    // size of 13 becomes 20 either way.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(qRound(font.pixelSize() * scale));
    // The colour font first; what it lacks falls back to the usual faces.
    font.setFamilies({QStringLiteral("Noto Color Emoji"), QApplication::font().family()});
    return font;
}

int EmojiGrid::headerHeight() const
{
    return QFontMetrics(headerFont()).height() + 2 * headerPadding;
}

// Places everything in content coordinates, from the top of the unscrolled grid, using only its
// arguments. Cell and row indices run on across sections. With 8 columns, a section of 10 emoji
// makes one row of 8 and one of 2. An empty section keeps its title, with firstCell equal to
// endCell.
EmojiGrid::Geometry EmojiGrid::layOut(const QList<Section> &sections, int headerHeight)
{
    Geometry geometry;
    int y = 0;
    int row = 0;
    for (const Section &section : sections) {
        if (!geometry.headers.isEmpty())
            y += sectionGap;
        Geometry::Header header;
        header.title = section.title;
        header.rect = QRect(0, y, columns * cellSide + (columns - 1) * cellGap, headerHeight);
        header.firstCell = int(geometry.cells.size());
        y += headerHeight;
        for (int i = 0; i < section.emoji.size(); ++i) {
            const int column = i % columns;
            if (column == 0) {
                // Moves down only between rows; the last row's height is added after the loop, so
                // no gap trails the section.
                if (i > 0)
                    y += cellSide + cellGap;
                geometry.rows.append(QList<int>());
                ++row;
            }
            // Taken before the cell is appended, so the size is the new cell's index.
            geometry.rows.last().append(int(geometry.cells.size()));
            geometry.cells.append({section.emoji.at(i), QRect(column * (cellSide + cellGap), y, cellSide, cellSide), row - 1, column});
        }
        if (!section.emoji.isEmpty())
            y += cellSide;
        header.endCell = int(geometry.cells.size());
        header.bottom = y;
        geometry.headers.append(header);
    }
    geometry.height = y;
    return geometry;
}

void EmojiGrid::setSections(QList<Section> sections)
{
    m_sections = std::move(sections);
    // These indices point into the old geometry and would name other cells, or none, in the new
    // one.
    m_current = -1;
    m_hovered = -1;
    m_pressed = -1;
    relayOut();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void EmojiGrid::relayOut()
{
    m_geometry = layOut(m_sections, headerHeight());
    updateScrollRange();
}

void EmojiGrid::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Content 600 high in a viewport of 240 scrolls from 0 to 360; content that fits gives 0 to 0.
    bar->setRange(0, std::max(0, m_geometry.height - viewport()->height()));
}

QSize EmojiGrid::sizeHint() const
{
    return {columns * cellSide + (columns - 1) * cellGap + verticalScrollBar()->sizeHint().width(), 240};
}

QString EmojiGrid::currentEmoji() const
{
    return m_current >= 0 ? m_geometry.cells.at(m_current).emoji : QString();
}

// -1 clears the current cell, and any other index outside the grid is ignored. The key handler
// relies on this: in an empty grid Left asks for 0, which is refused, and Right asks for -1.
void EmojiGrid::setCurrent(int cell)
{
    if (cell < -1 || cell >= m_geometry.cells.size())
        return;
    m_current = cell;
    if (cell >= 0) {
        scrollToCell(cell);
        setAccessibleDescription(currentEmoji());
    }
    viewport()->update();
}

// Finds the section whose title has scrolled past the top while part of the section is still below
// it. A title exactly at the top is in its own place and doesn't count, nor does the gap between
// two sections.
int EmojiGrid::pinnedHeader() const
{
    const int offset = verticalScrollBar()->value();
    for (int i = 0; i < m_geometry.headers.size(); ++i) {
        const Geometry::Header &header = m_geometry.headers.at(i);
        if (header.rect.top() < offset && offset < header.bottom)
            return i;
    }
    return -1;
}

QRect EmojiGrid::cellRect(int cell) const
{
    if (cell < 0 || cell >= m_geometry.cells.size())
        return {};
    return m_geometry.cells.at(cell).rect.translated(0, -verticalScrollBar()->value());
}

int EmojiGrid::cellAt(const QPoint &point) const
{
    const int pinned = pinnedHeader();
    if (pinned >= 0) {
        const Geometry::Header &header = m_geometry.headers.at(pinned);
        // The end of the section pushes its title up. With a title 24 high and 10 pixels of the
        // section left, top is min(0, 10 - 24) = -14. paintEvent places the title by the same sum,
        // and the two must agree or clicks would reach cells hidden under it.
        const int top = std::min(0, header.bottom - verticalScrollBar()->value() - header.rect.height());
        if (point.y() < top + header.rect.height())
            return -1;
    }
    for (int i = 0; i < m_geometry.cells.size(); ++i)
        if (cellRect(i).contains(point))
            return i;
    return -1;
}

void EmojiGrid::scrollToCell(int cell)
{
    const QRect rect = m_geometry.cells.at(cell).rect;
    QScrollBar *bar = verticalScrollBar();
    // A cell just under its section's pinned title is not in view.
    const int shownTop = bar->value() + headerHeight();
    // Leaves room for the title above the cell. The scroll bar clamps the value, so the first row
    // of the grid ends at 0.
    if (rect.top() < shownTop)
        bar->setValue(rect.top() - headerHeight() - cellGap);
    else if (rect.bottom() >= bar->value() + viewport()->height())
        bar->setValue(rect.bottom() + 1 + cellGap - viewport()->height());
}

void EmojiGrid::setHovered(int cell)
{
    if (cell == m_hovered)
        return;
    m_hovered = cell;
    viewport()->update();
}

// Moves by whole rows, across sections, keeping the column where the target row is long enough:
// from column 5 into a row of 3 cells it lands on column 2. Moving up from the first row emits
// leftTop, while a page up from row 2 that overshoots stops at row 0. Past the end it stays on the
// last row.
void EmojiGrid::moveRows(int by)
{
    if (m_geometry.cells.isEmpty())
        return;
    if (m_current < 0) {
        setCurrent(0);
        return;
    }
    const Geometry::Cell &cell = m_geometry.cells.at(m_current);
    int row = cell.row + by;
    if (row < 0) {
        if (cell.row == 0) {
            Q_EMIT leftTop();
            return;
        }
        row = 0;
    }
    const QList<int> &target = m_geometry.rows.at(std::min<int>(row, m_geometry.rows.size() - 1));
    setCurrent(target.at(std::min<int>(cell.column, target.size() - 1)));
}

void EmojiGrid::keyPressEvent(QKeyEvent *event)
{
    const int count = int(m_geometry.cells.size());
    // One fewer than the rows that fit, so a page overlaps the one before, and at least 1 so the
    // page keys still move in a very low viewport.
    const int visibleRows = std::max(1, viewport()->height() / (cellSide + cellGap) - 1);
    switch (event->key()) {
    case Qt::Key_Left:
        // Indices are flat, so Left and Right cross row and section ends. With nothing current,
        // -1, both land on cell 0.
        setCurrent(std::max(0, m_current - 1));
        break;
    case Qt::Key_Right:
        setCurrent(std::min(count - 1, m_current + 1));
        break;
    case Qt::Key_Up:
        moveRows(-1);
        break;
    case Qt::Key_Down:
        moveRows(1);
        break;
    case Qt::Key_PageUp:
        moveRows(-visibleRows);
        break;
    case Qt::Key_PageDown:
        moveRows(visibleRows);
        break;
    case Qt::Key_Home:
        setCurrent(count > 0 ? 0 : -1);
        break;
    case Qt::Key_End:
        setCurrent(count - 1);
        break;
    default:
        // The key is accepted even when no cell is current, so it doesn't go on to the parent
        // widget.
        if (pressesButton(event) || event->key() == Qt::Key_Space) {
            if (m_current >= 0)
                Q_EMIT picked(currentEmoji());
            break;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void EmojiGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Gives the arrow keys a starting point; a cell that was current before is kept.
    if (m_current < 0 && !m_geometry.cells.isEmpty())
        setCurrent(0);
    viewport()->update();
}

void EmojiGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The current cell is marked only while the grid has focus, so the mark has to be painted
    // away.
    viewport()->update();
}

void EmojiGrid::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(cellAt(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void EmojiGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_pressed = cellAt(event->position().toPoint());
    viewport()->update();
    event->accept();
}

void EmojiGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // Cleared whatever the outcome, so a release elsewhere also ends the pressed shading.
    const int pressed = std::exchange(m_pressed, -1);
    viewport()->update();
    // Picks only when the button is released over the cell it was pressed on; dragging off first
    // cancels the pick.
    if (pressed >= 0 && pressed == cellAt(event->position().toPoint())) {
        // Set directly and not through setCurrent, which could scroll the grid under the pointer.
        m_current = pressed;
        Q_EMIT picked(m_geometry.cells.at(pressed).emoji);
    }
    event->accept();
}

void EmojiGrid::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    setHovered(-1);
}

void EmojiGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Positions depend on a fixed number of columns and not on the width, so only the scroll range
    // changes.
    updateScrollRange();
}

void EmojiGrid::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The title height follows the font and shifts every cell below it. The order of cells stays,
    // so the current index remains valid.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        relayOut();
}

void EmojiGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = palette();
    painter.fillRect(viewport()->rect(), colours.color(QPalette::Window));
    const int offset = verticalScrollBar()->value();
    const int height = viewport()->height();
    const QFont face = emojiFont();
    painter.setFont(face);

    for (int i = 0; i < m_geometry.cells.size(); ++i) {
        const QRect rect = m_geometry.cells.at(i).rect.translated(0, -offset);
        if (rect.bottom() < 0 || rect.top() > height)
            continue;
        // Pressed wins over hovered; the current cell of a focused grid then gets at least 0.22,
        // in the highlight colour.
        qreal opacity = i == m_pressed ? 0.15 : i == m_hovered ? 0.08 : 0;
        QColor fill = colours.color(QPalette::WindowText);
        if (i == m_current && hasFocus()) {
            fill = colours.color(QPalette::Highlight);
            opacity = std::max(opacity, 0.22);
        }
        if (opacity > 0) {
            fill.setAlphaF(opacity);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect), 6, 6);
        }
        if (i == m_current && hasFocus()) {
            painter.setPen(QPen(colours.color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the 1.5 pen width, so the outline stays inside the cell.
            painter.drawRoundedRect(QRectF(rect).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        }
        painter.setPen(colours.color(QPalette::WindowText));
        painter.drawText(rect, Qt::AlignCenter, m_geometry.cells.at(i).emoji);
    }

    // Titles last, on the window colour, so a pinned one hides the cells scrolling under it.
    painter.setFont(headerFont());
    const int pinned = pinnedHeader();
    for (int i = 0; i < m_geometry.headers.size(); ++i) {
        const Geometry::Header &header = m_geometry.headers.at(i);
        QRect rect = header.rect.translated(0, -offset);
        if (i == pinned)
            rect.moveTop(std::min(0, header.bottom - offset - header.rect.height()));
        if (rect.bottom() < 0 || rect.top() > height)
            continue;
        // Widened to the viewport's edge, so the fill covers the full width of whatever scrolls
        // beneath.
        rect.setRight(viewport()->width());
        painter.fillRect(rect, colours.color(QPalette::Window));
        painter.setPen(Theme::secondaryText(colours));
        painter.drawText(rect.adjusted(0, headerPadding, 0, -headerPadding), Qt::AlignLeft | Qt::AlignVCenter, header.title);
    }
}

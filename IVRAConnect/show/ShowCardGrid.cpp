/*
 * Places items in a grid whose column count follows the width on offer. One pass, arrange, both
 * measures and places: heightForWidth runs it without moving the items, and setGeometry runs it
 * again to move them, so the height asked for and the height filled agree. Adding or taking an
 * item invalidates the layout.
 */
#include "show/ShowCardGrid.h"

#include <QWidget>

ShowCardGrid::ShowCardGrid(int minimumColumn, int spacing, QWidget *parent)
    : QLayout(parent), m_minimum(minimumColumn), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ShowCardGrid::~ShowCardGrid()
{
    // Items still in the list belong to the layout; one given out by takeAt is the caller's to
    // delete.
    qDeleteAll(m_items);
}

int ShowCardGrid::columns(int width) const
{
    // The last column needs no spacing after it, hence the spacing added to the width. With
    // minimum 200 and spacing 20, width 640 gives 660 / 220 = 3 columns, and 639 gives 2.
    return qMax(1, (width + m_spacing) / (m_minimum + m_spacing));
}

void ShowCardGrid::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *ShowCardGrid::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int ShowCardGrid::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ShowCardGrid::sizeHint() const
{
    const int width = 3 * m_minimum + 2 * m_spacing;
    return {width, heightForWidth(width)};
}

QSize ShowCardGrid::minimumSize() const
{
    return {m_minimum, 0};
}

void ShowCardGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ShowCardGrid::arrange(const QRect &rect, bool apply) const
{
    const int columnCount = columns(rect.width());
    const int cell = qMax(1, (rect.width() - (columnCount - 1) * m_spacing) / columnCount);
    const auto height = [cell](const QLayoutItem *item) {
        return item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
    };
    int y = rect.y();
    for (qsizetype first = 0; first < m_items.size(); first += columnCount) {
        const qsizetype end = qMin(first + columnCount, m_items.size());
        int rowHeight = 0;
        for (qsizetype i = first; i < end; ++i)
            rowHeight = qMax(rowHeight, height(m_items[i]));
        if (apply)
            for (qsizetype i = first; i < end; ++i) {
                const int x = rect.x() + int(i - first) * (cell + m_spacing);
                m_items[i]->setGeometry(QRect(x, y, cell, rowHeight));
            }
        y += rowHeight + m_spacing;
    }
    // Each row adds a spacing below itself, so the last one is taken off again.
    return m_items.isEmpty() ? 0 : y - m_spacing - rect.y();
}

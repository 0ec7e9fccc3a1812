// The editor's lazily built block list: heights per block, live rows only near the view.
#include "writer/WriterEditorList.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "writer/Writer.h"
#include "writer/WriterStyle.h"
#include "writer/WriterTextView.h"

namespace {

using Kind = WriterEditorRow::Kind;

// What a row spends beside its text: the bubble with its gap, and the text view's insets.
constexpr int editorBubbleAllowance = 26 + 6;
// First guesses for rows whose height does not follow from text; measure() replaces them once the
// row exists.
constexpr int editorDividerGuess = 34;
constexpr int editorImageGuess = 160;

// What a height estimate needs to know of a block's font: the average width of a character and the
// height of a line with its extra spacing.
struct EditorLineMetrics {
    qreal charWidth = 8;
    qreal lineHeight = 22;
};

// Looks up the metrics by type and level, so that estimating a long document does not create a
// font for each block. A heading without a level shares the key "heading1", one of level 7 is
// bounded to "heading3", and other types use level 0, as in "quote0".
EditorLineMetrics editorLineMetrics(const WriterBlock &block)
{
    static QHash<QString, EditorLineMetrics> cache;
    const int level = block.type == u"heading" ? qBound(1, block.level.value_or(1), 3) : 0;
    const QString key = block.type + QString::number(level);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QFontMetricsF metrics(WriterStyle::font(block.type, block.level, {}));
    const bool tight = block.type == u"heading" || block.type == u"code";
    // The width is at least 1 because estimate() divides by it.
    const EditorLineMetrics line {std::max<qreal>(1, metrics.averageCharWidth()),
                                  metrics.lineSpacing() + (tight ? 2 : 5)};
    cache.insert(key, line);
    return line;
}

// Lines that text of this many units per line fills, each "\n" starting a new one.
qsizetype editorLineCount(const WriterBlock &block, qreal perLine)
{
    qsizetype lines = 0;
    qsizetype segment = 0;
    // An empty line still takes up one line. With 10 units per line, "abc", an empty line and a
    // line of 25 characters make 1 + 1 + 3 = 5.
    const auto close = [&] {
        lines += std::max<qsizetype>(1, qsizetype(std::ceil(qreal(segment) / perLine)));
        segment = 0;
    };
    const auto scan = [&](const QString &text) {
        for (const QChar c : text) {
            if (c == u'\n')
                close();
            else
                ++segment;
        }
    };
    // The count carries on from one run to the next, since a change of style does not start a new
    // line.
    if (block.runs) {
        for (const WriterRun &run : *block.runs)
            scan(run.text);
    } else if (block.text) {
        scan(*block.text);
    }
    // Closes the last line, which has no "\n" after it; a block without text therefore counts as
    // one line.
    close();
    return lines;
}

} // namespace

WriterEditorList::WriterEditorList(WriterEditorModel *model, WriterImages *images, QWidget *parent)
    : QScrollArea(parent), m_model(model), m_images(images), m_canvas(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the width the rows are measured at does not flip with the content's height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The canvas gets its size from the computed heights in relayout() and reveal(), so the scroll
    // area must not resize it.
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    m_canvas->setBackgroundRole(QPalette::Base);
    m_canvas->setAutoFillBackground(true);
    setWidget(m_canvas);
    verticalScrollBar()->setSingleStep(20);
    // The viewport's resizing and the canvas's layout requests arrive in eventFilter() and lead to
    // relayout().
    viewport()->installEventFilter(this);
    m_canvas->installEventFilter(this);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WriterEditorList::relayout);
    connect(model, &WriterEditorModel::itemsChanged, this, &WriterEditorList::syncItems);
    connect(model, &WriterEditorModel::scrollTargetChanged, this, &WriterEditorList::scrollToTarget);
    syncItems();
}

// Live rows are updated here; a row made later takes its count from m_counts in makeRow(). A block
// missing from the hash gets 0.
void WriterEditorList::setCounts(const QHash<QString, int> &counts)
{
    m_counts = counts;
    for (WriterEditorRow *row : std::as_const(m_rows))
        row->setCount(m_counts.value(row->item().b.id));
}

// Null for a block without a live row, which is the usual case for blocks far from the view.
WriterEditorRow *WriterEditorList::row(const QString &blockId) const
{
    return m_rows.value(blockId);
}

int WriterEditorList::rowWidth() const
{
    const int column = std::min(viewport()->width(), maxWidth);
    return std::max(120, column - 2 * sideMargin);
}

// The last top already includes the padding above that row, so its height and the lower margin are
// all that is left to add.
int WriterEditorList::contentHeight() const
{
    if (m_entries.isEmpty())
        return 2 * endMargin;
    return m_tops.last() + m_entries.last().height + endMargin;
}

// Guesses a height without making a widget, which lets the scroll bar cover blocks that have no
// row. A bullet at width 436 has 436 - 32 - 4 - 30 = 370 for its text; at 8 per character that is
// 46.25 a line, so 100 characters take 3 lines, and at 22 a line the height is 66 + 4 = 70.
int WriterEditorList::estimate(const WriterBlock &block, Kind kind) const
{
    if (kind == Kind::divider)
        return editorDividerGuess;
    if (kind == Kind::image)
        return editorImageGuess;
    const EditorLineMetrics line = editorLineMetrics(block);
    int textWidth = m_width - editorBubbleAllowance - (kind == Kind::code ? 26 : 4);
    if (block.type == u"bullet" || block.type == u"numbered")
        textWidth -= 30;
    else if (block.type == u"quote")
        textWidth -= 14;
    const qreal perLine = std::max<qreal>(1, textWidth / line.charWidth);
    const qsizetype lines = editorLineCount(block, perLine);
    return int(std::ceil(qreal(lines) * line.lineHeight)) + (kind == Kind::code ? 22 : 4);
}

// Rebuilds the entries in the model's order, carries over known heights, then brings the live rows
// in line. Entries and items must match index by index afterwards, because makeRow() and
// relayout() use one index for both.
void WriterEditorList::syncItems()
{
    if (!m_model)
        return;
    const QList<WriterItem> &items = m_model->items();
    QHash<QString, Entry> old;
    old.reserve(m_entries.size());
    for (const Entry &entry : std::as_const(m_entries))
        old.insert(entry.key, entry);
    m_numbers = Writer::listNumbers(m_model->blocks());

    QList<Entry> entries;
    entries.reserve(items.size());
    m_index.clear();
    m_index.reserve(items.size());
    for (const WriterItem &item : items) {
        Entry entry;
        entry.key = item.b.id;
        // Keys must be unique for m_index and m_rows. A second block with id "a" gets "a", the
        // separator and "1", a third ends in "2"; looking up plain "a" finds the first.
        for (int repeat = 1; m_index.contains(entry.key); ++repeat)
            entry.key = item.b.id + QChar(0x1f) + QString::number(repeat);
        entry.rev = item.rev;
        entry.kind = WriterEditorRow::kindOf(item.b);
        entry.pad = WriterStyle::topPadding(item.b);
        const auto previous = old.constFind(entry.key);
        // A measured height is kept while revision and kind are the same. Before the first layout
        // m_width is not set, and relayout() estimates the heights when it gets a width.
        if (previous != old.constEnd() && previous->rev == entry.rev && previous->kind == entry.kind)
            entry.height = previous->height;
        else if (m_width > 0)
            entry.height = estimate(item.b, entry.kind);
        m_index.insert(entry.key, entries.size());
        entries.append(entry);
    }
    m_entries = std::move(entries);

    // Rows whose block stays with the same kind are kept and brought up to date.
    const QStringList keys = m_rows.keys();
    // Walks over a copy of the keys, because dropRow() takes entries out of m_rows.
    for (const QString &key : keys) {
        const qsizetype index = m_index.value(key, -1);
        WriterEditorRow *row = m_rows.value(key);
        if (index < 0 || m_entries[index].kind != row->kind()) {
            dropRow(key);
            continue;
        }
        const WriterItem &item = items[index];
        row->update(item, m_numbers.contains(item.b.id) ? std::optional(m_numbers.value(item.b.id)) : std::nullopt);
        row->setCount(m_counts.value(item.b.id));
    }
    // Moved blocks can keep their rows and still need another tab order. The tops are computed
    // before relayout(), which picks its anchor from them.
    m_orderDirty = true;
    computeTops();
    relayout();
}

void WriterEditorList::scrollToTarget()
{
    if (!m_model || !m_model->scrollTarget())
        return;
    reveal(*m_model->scrollTarget());
    // Cleared whether or not the block was found, so an old target does not scroll the view later.
    m_model->clearScrollTarget();
}

// Scrolls by the least amount that shows the block and gives false when the list does not have it.
bool WriterEditorList::reveal(const QString &blockId)
{
    if (!m_model)
        return false;
    if (m_width <= 0)
        relayout();
    if (!m_index.contains(blockId)) {
        // The target may name a block of an edit whose change has not reached the list yet.
        if (m_entries.size() != m_model->items().size())
            syncItems();
        if (!m_index.contains(blockId))
            return false;
    }
    // Rows near the target settle their heights on the first pass; a second pass corrects for them.
    for (int pass = 0; pass < 3; ++pass) {
        const qsizetype index = m_index.value(blockId);
        if (!m_rows.contains(blockId) && m_width > 0) {
            // The target's real height is needed to place its lower edge. While m_busy is set, a
            // resize reported by the new row does not start a relayout in between.
            QScopedValueRollback busy(m_busy, true);
            measure(index, makeRow(index));
            computeTops(index);
        }
        const int top = m_tops[index];
        const int bottom = top + m_entries[index].height;
        const int value = verticalScrollBar()->value();
        const int height = viewport()->height();
        // With a view 600 high at 1000, a block from 1700 to 1780 scrolls to 1780 - 600 = 1180.
        // One from 1700 to 2400 is taller than the view, so the smaller value, its top at 1700,
        // wins and its beginning is shown.
        int next = value;
        if (top < value)
            next = top;
        else if (bottom > value + height)
            next = std::min(top, bottom - height);
        // The first pass goes on even without scrolling, since the relayout() below may still
        // change heights around the target.
        if (next == value && pass > 0)
            break;
        // The scroll bar's range follows the canvas, so the canvas has to grow first or the new
        // value would be cut off.
        m_canvas->resize(viewport()->width(), contentHeight());
        {
            QScopedValueRollback busy(m_busy, true);
            verticalScrollBar()->setValue(next);
        }
        relayout();
    }
    return true;
}

// Computes the tops from `from` on; the tops and heights before it must already be right. Each row
// adds its own padding above itself, so a row of height 40 is followed by the next top at 40 +
// spacing + that next row's padding.
void WriterEditorList::computeTops(qsizetype from)
{
    const qsizetype count = m_entries.size();
    m_tops.resize(count);
    from = std::clamp<qsizetype>(from, 0, count);
    int y = from == 0 ? endMargin : m_tops[from - 1] + m_entries[from - 1].height + spacing;
    for (qsizetype i = from; i < count; ++i) {
        y += m_entries[i].pad;
        m_tops[i] = y;
        y += m_entries[i].height + spacing;
    }
}

// Gives the last entry whose top is at or above y. For tops 10, 60 and 100, y = 75 gives index 1;
// y = 5 lies above the first and gives 0. An empty list gives -1.
qsizetype WriterEditorList::entryAt(int y) const
{
    if (m_tops.isEmpty())
        return -1;
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    return std::max<qsizetype>(0, (after - m_tops.cbegin()) - 1);
}

// Call it for an entry that has no row yet: inserting under the same key would lose track of the
// earlier widget. The row starts with the estimated height, and the caller measures it afterwards.
WriterEditorRow *WriterEditorList::makeRow(qsizetype index)
{
    const WriterItem &item = m_model->items()[index];
    const auto number = m_numbers.constFind(item.b.id);
    auto *row = new WriterEditorRow(item, number != m_numbers.constEnd() ? std::optional(*number) : std::nullopt,
                                    m_counts.value(item.b.id), m_model, m_images, m_canvas);
    row->onComment = [this](const QString &id) { Q_EMIT commentRequested(id); };
    row->onResize = [this] { relayout(); };
    m_rows.insert(m_entries[index].key, row);
    row->setGeometry(sideMargin, m_tops[index], m_width, std::max(1, m_entries[index].height));
    row->show();
    m_orderDirty = true;
    return row;
}

// Replaces the guess with the row's real height. When it returns true, the tops after this entry
// are out of date until the caller runs computeTops().
bool WriterEditorList::measure(qsizetype index, WriterEditorRow *row)
{
    const int height = row->heightAt(m_width);
    if (height == m_entries[index].height)
        return false;
    m_entries[index].height = height;
    return true;
}

void WriterEditorList::dropRow(const QString &key)
{
    // Taken out of the hash first, so that nothing finds or places the row while it waits to be
    // deleted.
    WriterEditorRow *row = m_rows.take(key);
    if (!row)
        return;
    // Later: the row may be the sender of the change that removed it.
    row->hide();
    row->deleteLater();
}

// Makes the missing rows from one screen above the view to one below it: for a view 600 high at
// 1000, from 400 to 2200. Returns whether a height changed, since the range may then cover other
// entries.
bool WriterEditorList::placeRows(int scrollY)
{
    const int height = viewport()->height();
    const qsizetype first = entryAt(scrollY - height);
    qsizetype changedFrom = -1;
    for (qsizetype i = std::max<qsizetype>(0, first); i >= 0 && i < m_entries.size(); ++i) {
        if (m_tops[i] - m_entries[i].pad >= scrollY + 2 * height)
            break;
        if (m_rows.contains(m_entries[i].key))
            continue;
        // measure() has to come first in the condition, because it stores the height of each new
        // row. The index of the first change is enough, as the tops are computed from there to the
        // end.
        if (measure(i, makeRow(i)) && changedFrom < 0)
            changedFrom = i;
    }
    if (changedFrom >= 0)
        computeTops(changedFrom);
    return changedFrom >= 0;
}

void WriterEditorList::relayout()
{
    // Making rows, resizing the canvas and moving the scroll bar can all call back into this
    // method; the flag ends those nested calls.
    if (m_busy || !m_model)
        return;
    QScopedValueRollback busy(m_busy, true);
    int scrollY = verticalScrollBar()->value();
    // The row at the top of the view stays put while the heights around it settle.
    const qsizetype anchor = entryAt(scrollY);
    // If the top row begins at 1000 and the view is at 1030, the distance is 30. When heights
    // above it grow by 50, the row moves to 1050 and the view to 1080, so the text does not jump.
    const int anchorDelta = anchor >= 0 ? scrollY - m_tops[anchor] : 0;

    const int width = rowWidth();
    qsizetype changedFrom = -1;
    // A new width makes the stored heights useless, as lines wrap elsewhere. They go back to
    // estimates, and the live rows are measured again right below.
    if (width != m_width) {
        m_width = width;
        const QList<WriterItem> &items = m_model->items();
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_entries[i].height = estimate(items[i].b, m_entries[i].kind);
        changedFrom = 0;
    }
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const qsizetype index = m_index.value(it.key());
        // The hash has no document order, so the lowest changed index must be looked for.
        if (measure(index, it.value()) && (changedFrom < 0 || index < changedFrom))
            changedFrom = index;
    }
    if (changedFrom >= 0)
        computeTops(changedFrom);

    // New rows can change heights and shift the range, so placing is repeated until nothing
    // changes. The bound of four keeps the work finite.
    for (int pass = 0; pass < 4; ++pass) {
        if (anchor >= 0)
            scrollY = m_tops[anchor] + anchorDelta;
        scrollY = std::clamp(scrollY, 0, std::max(0, contentHeight() - viewport()->height()));
        if (!placeRows(scrollY))
            break;
    }
    // Qt does not allow a widget larger than QWIDGETSIZE_MAX. The canvas is resized before the
    // scroll bar is set, because the bar's range depends on it.
    m_canvas->resize(viewport()->width(), std::min(contentHeight(), QWIDGETSIZE_MAX));
    verticalScrollBar()->setValue(scrollY);

    // Rows well out of view go, all but the one holding the keyboard focus. They go a screen
    // further out than rows are made, so that a row at the edge is not made and dropped again
    // on every change.
    const int height = viewport()->height();
    QWidget *focused = QApplication::focusWidget();
    const QStringList keys = m_rows.keys();
    for (const QString &key : keys) {
        const qsizetype index = m_index.value(key);
        const int top = m_tops[index];
        // For a view 600 high at 1000, rows that reach into the range from -200 to 2800 stay,
        // compared with 400 to 2200 for making them.
        if (top + m_entries[index].height > scrollY - 2 * height && top - m_entries[index].pad < scrollY + 3 * height)
            continue;
        WriterEditorRow *row = m_rows.value(key);
        // Deleting the row with the cursor would take the focus away while the user merely
        // scrolls.
        if (focused && row->isAncestorOf(focused))
            continue;
        dropRow(key);
    }
    // Comes after the heights have settled and far rows are gone, so that rows are moved once, to
    // their final places.
    positionRows();
    orderFocus();
}

void WriterEditorList::positionRows()
{
    // Centres the column in a wide view; in one narrower than maxWidth the first term is 0 and the
    // side margin remains.
    const int left = (viewport()->width() - std::min(viewport()->width(), maxWidth)) / 2 + sideMargin;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const qsizetype index = m_index.value(it.key());
        const QRect place(left, m_tops[index], m_width, m_entries[index].height);
        if (it.value()->geometry() != place)
            it.value()->setGeometry(place);
    }
}

// Rows are made in the order in which scrolling reaches them, so Qt's own tab order would jump
// about. The rows are sorted by document position and their widgets linked into one chain.
void WriterEditorList::orderFocus()
{
    if (!m_orderDirty)
        return;
    // Scrolling runs relayout() often; the flag limits the sorting to times when rows were added
    // or items changed.
    m_orderDirty = false;
    QList<std::pair<qsizetype, WriterEditorRow *>> rows;
    rows.reserve(m_rows.size());
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        rows.append({m_index.value(it.key()), it.value()});
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QWidget *previous = nullptr;
    for (const auto &[index, row] : rows) {
        for (QWidget *widget : row->focusChain()) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            // Carried over from row to row, so the last widget of one row leads to the first of
            // the next.
            previous = widget;
        }
    }
}

bool WriterEditorList::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == viewport() && event->type() == QEvent::Resize)
        || (watched == m_canvas && event->type() == QEvent::LayoutRequest))
        relayout();
    // The event is passed on after the relayout, so the scroll area still handles it as usual.
    return QScrollArea::eventFilter(watched, event);
}

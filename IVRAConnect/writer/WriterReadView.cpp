// The read-only block list: one entry per block, stacked by hand so that long documents stay light.
#include "writer/WriterReadView.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QStyle>

#include "viewkit/Theme.h"
#include "writer/Writer.h"
#include "writer/WriterCommentBubble.h"
#include "writer/WriterImageView.h"
#include "writer/WriterReadText.h"
#include "writer/WriterPanelParts.h"
#include "writer/WriterStyle.h"
#include "writer/WriterTextRow.h"

namespace {

int writerReadHeight(const QWidget *view, int width)
{
    int height = view->hasHeightForWidth() ? view->heightForWidth(width) : -1;
    return height < 0 ? view->sizeHint().height() : height;
}

} // namespace

WriterReadView::WriterReadView(const QList<WriterBlock> &blocks, WriterImages *images,
                               const QHash<QString, int> &counts, std::function<void(const QString &)> onComment,
                               QWidget *parent)
    : QWidget(parent), m_images(images), m_counts(counts), m_onComment(std::move(onComment))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The rest of a long document is built a slice at a time, so the window keeps answering.
    m_building.setSingleShot(true);
    m_building.setInterval(0);
    connect(&m_building, &QTimer::timeout, this, [this] { build(m_entries.size(), sliceBudget); });
    setBlocks(blocks);
}

WriterReadView::~WriterReadView() = default;

void WriterReadView::setBlocks(const QList<WriterBlock> &blocks)
{
    m_blocks = blocks;
    const QHash<QString, int> numbers = Writer::listNumbers(blocks);
    QMultiHash<QString, Entry> old;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.view)
            old.insert(entry.block.id, entry);
    }
    m_entries.clear();
    m_entries.reserve(blocks.size());
    for (const WriterBlock &block : blocks) {
        const std::optional<int> number =
            numbers.contains(block.id) ? std::optional<int>(numbers.value(block.id)) : std::nullopt;
        auto kept = old.find(block.id);
        while (kept != old.end() && kept.key() == block.id && !(kept->block == block && kept->number == number))
            ++kept;
        if (kept != old.end() && kept.key() == block.id) {
            // Out of its page, hidden, until the built part reaches it again.
            kept->view->setParent(this);
            if (kept->bubble)
                kept->bubble->setParent(this);
            m_entries.append(*kept);
            old.erase(kept);
        } else {
            m_entries.append(Entry {block, number, nullptr, nullptr});
        }
    }
    // The old pages go with the entries left on them; later, in case the change came from a
    // signal of one of them.
    for (QWidget *page : std::as_const(m_pages)) {
        page->hide();
        page->deleteLater();
    }
    m_pages.clear();
    m_built = 0;
    build(eagerEntries, std::nullopt);
}

QWidget *WriterReadView::page(qsizetype index)
{
    const qsizetype number = index / pageEntries;
    while (m_pages.size() <= number) {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("writerReadPage"));
        page->installEventFilter(this);
        m_pages.append(page);
    }
    return m_pages[number];
}

void WriterReadView::build(qsizetype count, std::optional<std::chrono::milliseconds> budget)
{
    QElapsedTimer spent;
    spent.start();
    const qsizetype from = m_built;
    const qsizetype shownPages = m_pages.size();
    const qsizetype until = qMin(m_entries.size(), m_built + count);
    while (m_built < until && (!budget || spent.elapsed() < budget->count())) {
        Entry &entry = m_entries[m_built];
        QWidget *holder = page(m_built);
        if (!entry.view) {
            materialize(entry, holder);
        } else {
            entry.view->setParent(holder);
            if (entry.bubble) {
                entry.bubble->setParent(holder);
                entry.bubble->setCount(m_counts.value(entry.block.id, 0));
            }
        }
        ++m_built;
    }
    // Placed before they are shown: a widget shown without a size would size itself to its hint.
    relayout();
    // Entries on a page that is on screen already are shown one by one; a new page shows its
    // entries with itself, which spares the pointer's look-up through every entry for each one.
    for (qsizetype index = from; index < m_built; ++index) {
        m_entries[index].view->show();
        if (m_entries[index].bubble)
            m_entries[index].bubble->show();
    }
    for (qsizetype number = qMax<qsizetype>(0, shownPages - 1); number < m_pages.size(); ++number)
        m_pages[number]->show();
    if (m_built < m_entries.size())
        m_building.start();
    else
        m_building.stop();
}

bool WriterReadView::isComplete() const
{
    return m_built == m_entries.size();
}

void WriterReadView::setCounts(const QHash<QString, int> &counts)
{
    m_counts = counts;
    for (qsizetype index = 0; index < m_built; ++index) {
        if (m_entries[index].bubble)
            m_entries[index].bubble->setCount(m_counts.value(m_entries[index].block.id, 0));
    }
    relayout();
}

void WriterReadView::materialize(Entry &entry, QWidget *holder)
{
    entry.view = makeView(entry.block, entry.number, holder);
    if (m_onComment) {
        entry.bubble = new WriterCommentBubble(holder);
        entry.bubble->setCount(m_counts.value(entry.block.id, 0));
        const QString id = entry.block.id;
        connect(entry.bubble, &QAbstractButton::clicked, this, [this, id] {
            if (m_onComment)
                m_onComment(id);
        });
    }
}

QWidget *WriterReadView::makeView(const WriterBlock &block, std::optional<int> number, QWidget *holder)
{
    if (block.type == u"divider")
        return new WriterRule(ruleMargin, holder);
    if (block.type == u"image")
        return new WriterImageView(m_images, block.imageId.value_or(QString()), block.alt.value_or(QString()), holder);
    if (block.type == u"code") {
        const QString code = block.text.value_or(QString());
        const QList<WriterRun> runs = code.isEmpty() ? QList<WriterRun>() : QList<WriterRun> {WriterRun {code, {}, {}}};
        return new WriterReadText(runs, block.type, std::nullopt, 0, WriterReadText::Look::codeBox, holder);
    }
    const bool heading = block.type == u"heading";
    auto *text = new WriterReadText(block.runs.value_or(QList<WriterRun>()), block.type, block.level, heading ? 2 : 5);
    text->setHeading(heading);
    auto *row = new WriterTextRow(block, number, text, holder);
    row->setMarkerOffset(0);
    return row;
}

const WriterReadView::Entry *WriterReadView::find(const QString &blockId) const
{
    for (qsizetype index = 0; index < m_built; ++index) {
        if (m_entries[index].block.id == blockId)
            return &m_entries[index];
    }
    return nullptr;
}

QWidget *WriterReadView::blockView(const QString &blockId) const
{
    const Entry *entry = find(blockId);
    return entry ? entry->view : nullptr;
}

WriterCommentBubble *WriterReadView::bubble(const QString &blockId) const
{
    const Entry *entry = find(blockId);
    return entry ? entry->bubble : nullptr;
}

int WriterReadView::stack(int width, bool place) const
{
    const QRect across(0, 0, width, 1);
    int y = 0;
    int pageTop = 0;
    for (qsizetype index = 0; index < m_built; ++index) {
        const Entry &entry = m_entries[index];
        if (index > 0)
            y += entrySpacing;
        if (index % pageEntries == 0)
            pageTop = y;
        y += WriterStyle::topPadding(entry.block);
        const QSize bubbleSize = entry.bubble ? entry.bubble->sizeHint() : QSize();
        const int viewWidth = qMax(0, entry.bubble ? width - bubbleSize.width() - bubbleGap : width);
        const int viewHeight = writerReadHeight(entry.view, viewWidth);
        if (place) {
            // Entries sit on their page, which lies across the view from its first entry down.
            const int top = y - pageTop;
            entry.view->setGeometry(QStyle::visualRect(layoutDirection(), across, QRect(0, top, viewWidth, viewHeight)));
            if (entry.bubble) {
                const QRect at(QPoint(width - bubbleSize.width(), top), bubbleSize);
                entry.bubble->setGeometry(QStyle::visualRect(layoutDirection(), across, at));
            }
        }
        y += qMax(viewHeight, bubbleSize.height());
        if (place && (index % pageEntries == pageEntries - 1 || index == m_built - 1))
            m_pages[index / pageEntries]->setGeometry(0, pageTop, width, y - pageTop);
    }
    return y;
}

int WriterReadView::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        m_cachedHeight = stack(width, false);
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

QSize WriterReadView::sizeHint() const
{
    // Hosts size the view by its height for their width. The hint keeps to the width the view
    // had last: laying a long document out at another width only for a hint costs as much as a
    // real layout.
    const int width = m_hintWidth > 0 ? m_hintWidth : preferredWidth;
    return QSize(width, heightForWidth(width));
}

QSize WriterReadView::minimumSizeHint() const
{
    return QSize(0, 0);
}

void WriterReadView::relayout()
{
    m_cachedWidth = -1;
    if (testAttribute(Qt::WA_Resized) && width() > 0) {
        m_hintWidth = width();
        stack(width(), true);
    }
    updateGeometry();
}

bool WriterReadView::eventFilter(QObject *watched, QEvent *event)
{
    // An entry changed its own size (an image arrived): its page hears of it, the view lays out.
    if (event->type() == QEvent::LayoutRequest && m_pages.contains(watched))
        relayout();
    return QWidget::eventFilter(watched, event);
}

bool WriterReadView::event(QEvent *event)
{
    // A child of the view itself asked for a layout: a page, or an entry waiting for its page.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
        return true;
    }
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
    return QWidget::event(event);
}

void WriterReadView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_hintWidth = width();
    stack(width(), true);
}

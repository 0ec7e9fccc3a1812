// MessagesView: the rows, their heights (measured, remembered or estimated), the widgets made
// for what is in view, and the anchors that keep the reading position through changes.
#include "chat/MessagesView.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "chat/ConversationBits.h"
#include "chat/MessageListRows.h"
#include "session/SessionStore.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Theme.h"

namespace {

const QString listTopId = QStringLiteral("top");
const QString listBottomId = QStringLiteral("bottom");

size_t listDateHash(const std::optional<QDateTime> &date)
{
    return date ? qHash(date->toMSecsSinceEpoch()) : 7;
}

// What of a message changes how its row looks.
size_t listMessageHash(const Message &m, size_t seed)
{
    size_t h = qHashMulti(seed, m.id, m.body, m.deleted, m.pending, m.failed, m.sender.name,
                          m.sender.avatarUrl.value_or(QString()), m.createdAt.toMSecsSinceEpoch());
    h = qHashMulti(h, listDateHash(m.editedAt), m.replyToMessageId.value_or(QString()),
                   m.mentions.value_or(QStringList()), m.mentionsEveryone.value_or(false));
    for (const Attachment &a : m.attachments)
        h = qHashMulti(h, a.id, a.fileName, a.contentType, a.size);
    for (const Reaction &r : m.reactions)
        h = qHashMulti(h, r.emoji, r.count, r.userIds);
    return h;
}

} // namespace

// ---- Rows and their heights ---------------------------------------------------------------------

void MessagesView::rebuild()
{
    const Anchor anchor = captureAnchor();
    buildEntries();
    computeTops();
    restore(anchor, false);
    layoutRows(false);
    applyHighlight();
}

void MessagesView::buildEntries()
{
    const QString me = this->me();
    m_byId.clear();
    m_byId.reserve(m_messages.size());
    m_replyTargets.clear();
    for (qsizetype i = 0; i < m_messages.size(); ++i) {
        const Message &message = m_messages.at(i);
        if (!m_byId.contains(message.id))
            m_byId.insert(message.id, i);
        if (message.replyToMessageId)
            m_replyTargets.insert(*message.replyToMessageId);
    }
    m_names.clear();
    if (m_conversation && m_conversation->members)
        for (const ConversationMember &member : *m_conversation->members)
            if (!m_names.contains(member.userId))
                m_names.insert(member.userId, member.name);
    QHash<QString, MemberRead> live;
    if (m_chat && m_conversation)
        live = m_chat->memberReads().value(m_conversation->id);
    m_receipts = m_conversation ? Receipts(*m_conversation, me, live) : Receipts();
    const SessionStore *session = m_navigation ? m_navigation->session() : nullptr;
    m_canModerate = m_conversation && canModerate(*m_conversation, me, session ? session->context() : std::nullopt);

    size_t names = 0;
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        names += qHashMulti(0, it.key(), it.value());
    m_shared = qHashMulti(0, names, m_canModerate, me, textScale(), quintptr(m_parts.get()));

    m_width = viewport()->width();
    measureFonts();
    // Heights of old revisions and widths pile up over a long session; past a bound they go, and
    // rows measure again as they come into view.
    if (m_heights.size() > 4 * m_entries.size() + 2000)
        m_heights.clear();
    m_entries.clear();
    m_entries.reserve(m_rows.size() + 2);
    m_entries.append({Kind::top, listTopId});
    for (int i = 0; i < m_rows.size(); ++i)
        m_entries.append(entryFor(i));
    m_entries.append({Kind::bottom, listBottomId});

    m_index.clear();
    m_index.reserve(m_entries.size());
    m_repeatedIds = false;
    for (int i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        m_repeatedIds = m_repeatedIds || m_index.contains(entry.id);
        m_index.insert(entry.id, i);
        fitEntry(entry);
    }
    ++m_fullBuilds;
}

// Grouping and day separators depend only on the message before, so when only the messages from
// `same` on changed (`before` held the old ones), the rows, entries and tops before the next
// message's row stand as they are and only the tail is laid out again: an arrival costs the few
// rows it changes. False when the list must be built from scratch instead.
bool MessagesView::rebuildTail(const QList<Message> &before, qsizetype same)
{
    if (same == 0 || m_repeatedIds || m_entries.isEmpty() || viewport()->width() != m_width
        || m_heights.size() > 4 * m_entries.size() + 2000)
        return false;
    const int previous = m_index.value(m_messages.at(same - 1).id, -1);
    if (previous < 1 || previous >= m_entries.size() - 1)
        return false;
    const int cut = previous + 1;  // the first entry laid out again

    // The rows of the last kept message and what follows, less that message's day and row.
    QList<ChatRow> tail = ChatLayout::rows(m_messages.sliced(same - 1));
    tail.remove(0, 2);
    QSet<QString> fresh {listBottomId};
    for (const ChatRow &row : std::as_const(tail)) {
        const QString id = row.id();
        const int at = m_index.value(id, -1);
        if ((at >= 0 && at < cut) || fresh.contains(id))
            return false;
        fresh.insert(id);
    }

    const Anchor anchor = captureAnchor();
    for (int i = cut; i < m_entries.size(); ++i)
        m_index.remove(m_entries.at(i).id);
    // Rows that answer a message of either tail show their parent anew.
    QSet<QString> changed;
    bool answered = false;  // some row may answer a changed message
    for (const Message &message : before) {
        changed.insert(message.id);
        answered = answered || m_replyTargets.contains(message.id);
        m_byId.remove(message.id);
    }
    for (qsizetype i = same; i < m_messages.size(); ++i) {
        const Message &message = m_messages.at(i);
        changed.insert(message.id);
        answered = answered || m_replyTargets.contains(message.id);
        m_byId.insert(message.id, i);
        if (message.replyToMessageId)
            m_replyTargets.insert(*message.replyToMessageId);
    }

    m_rows.resize(cut - 1);
    m_rows.append(std::move(tail));
    m_entries.resize(cut);
    for (int row = cut - 1; row < m_rows.size(); ++row)
        m_entries.append(entryFor(row));
    m_entries.append({Kind::bottom, listBottomId});
    for (int i = cut; i < m_entries.size(); ++i) {
        m_index.insert(m_entries.at(i).id, i);
        fitEntry(m_entries[i]);
    }
    int from = cut;
    for (int i = 1; answered && i < cut; ++i) {
        Entry &entry = m_entries[i];
        if (entry.kind != Kind::message)
            continue;
        const std::optional<QString> &parent = std::get<ChatRow::Item>(m_rows.at(entry.row).value).message.replyToMessageId;
        if (parent && changed.contains(*parent)) {
            fitEntry(entry);
            from = std::min(from, i);
        }
    }
    // While the list follows the end, the newest row stays in view whatever grows above it.
    computeTops(from);
    restore(anchor, m_atBottom);
    layoutRows(m_atBottom);
    applyHighlight();
    return true;
}

MessagesView::Entry MessagesView::entryFor(int row) const
{
    const ChatRow &chatRow = m_rows.at(row);
    Entry entry;
    entry.row = row;
    entry.id = chatRow.id();
    if (std::holds_alternative<ChatRow::Day>(chatRow.value))
        entry.kind = Kind::day;
    else if (std::holds_alternative<ChatRow::System>(chatRow.value))
        entry.kind = Kind::system;
    else
        entry.kind = Kind::message;
    return entry;
}

// The entry's revision and its height: measured at this width before, or an estimate.
void MessagesView::fitEntry(Entry &entry)
{
    entry.revision = revisionOf(entry);
    const int known = m_heights.value(HeightKey {entry.id, m_width, entry.revision}, -1);
    entry.measured = known >= 0;
    entry.height = entry.measured ? known : estimate(entry);
}

size_t MessagesView::revisionOf(const Entry &entry) const
{
    switch (entry.kind) {
    case Kind::top:
        return qHashMulti(1, hasOlder(), m_loadingOlder, m_messages.isEmpty(),
                          m_conversation ? m_conversation->title() : QString());
    case Kind::bottom:
        return 2;
    case Kind::day:
        return qHash(entry.id, 3);
    case Kind::system: {
        const Message &message = std::get<ChatRow::System>(m_rows.at(entry.row).value).message;
        return qHashMulti(4, message.body, message.createdAt.toMSecsSinceEpoch());
    }
    case Kind::message:
        break;
    }
    const auto &item = std::get<ChatRow::Item>(m_rows.at(entry.row).value);
    size_t h = listMessageHash(item.message, qHashMulti(m_shared, item.showHeader));
    if (item.message.replyToMessageId) {
        const qsizetype at = m_byId.value(*item.message.replyToMessageId, -1);
        const Message *parent = at >= 0 ? &m_messages.at(at) : nullptr;
        h = parent ? qHashMulti(h, parent->deleted, parent->sender.name, parent->body, parent->attachments.size())
                   : qHashMulti(h, 5);
    }
    if (const std::optional<Receipts::Info> receipt = m_receipts.info(item.message))
        h = qHashMulti(h, receipt->seen.size(), receipt->unseen.size(), receipt->direct);
    return h;
}

// A height for a row never measured at this width: its frame and its text's lines at an average
// character width. Measuring replaces it once the row comes into view.
void MessagesView::measureFonts()
{
    const double scale = textScale();
    const auto lines = [](const QFont &font) { return int(std::ceil(QFontMetricsF(font).lineSpacing())); };
    const QFontMetricsF body(ConversationBits::font(13.5 * scale));
    m_metrics.bodyLine = int(std::ceil(body.lineSpacing()));
    m_metrics.averageChar = std::max<qreal>(1, body.averageCharWidth());
    m_metrics.nameLine = lines(ConversationBits::font(13.5 * scale, QFont::DemiBold));
    m_metrics.caption = lines(Theme::font(Theme::TextStyle::caption));
    m_metrics.callout = lines(Theme::font(Theme::TextStyle::callout));
    m_metrics.day = lines(ConversationBits::font(11, QFont::Medium));
}

int MessagesView::estimate(const Entry &entry) const
{
    const int bodyLine = m_metrics.bodyLine;
    const int caption = m_metrics.caption;
    const int callout = m_metrics.callout;
    switch (entry.kind) {
    case Kind::top: {
        const bool older = hasOlder();
        const bool empty = m_messages.isEmpty();
        return (older ? 20 + callout + 8 : 0) + (empty ? 40 + callout : older ? 0 : 28 + callout);
    }
    case Kind::bottom:
        return bottomSpace;
    case Kind::day:
        return 18 + m_metrics.day;
    case Kind::system:
        return 8 + caption + 2;
    case Kind::message:
        break;
    }
    const auto &item = std::get<ChatRow::Item>(m_rows.at(entry.row).value);
    const Message &message = item.message;
    const bool receipt = message.sender.id == me() && !message.pending && !message.deleted;
    int height = item.showHeader ? MessageRow::headerTopPadding + m_metrics.nameLine + 3 : 1;
    if (message.replyToMessageId && !message.deleted)
        height += int(std::ceil(12.5 / 13.5 * bodyLine)) + 5;
    if (message.deleted) {
        height += bodyLine;
    } else if (!message.body.isEmpty()) {
        const qreal available = std::max<qreal>(80, m_width - 2 * MessageRow::sidePadding - MessageRow::avatarColumnWidth
                                                        - 10 - (receipt ? 28 : 0));
        const qreal perLine = std::max<qreal>(1, available / m_metrics.averageChar);
        const qsizetype breaks = message.body.count(QLatin1Char('\n'));
        height += int(breaks + 1 + std::floor(qreal(message.body.size()) / perLine)) * bodyLine;
    }
    if (m_parts->attachments && !message.deleted && !message.attachments.isEmpty()) {
        int pictures = 0;
        for (const Attachment &attachment : message.attachments)
            pictures += attachment.contentType.startsWith(QLatin1StringView("image/")) ? 1 : 0;
        height += 5 + (pictures == 1 ? 186 : pictures > 1 ? 116 : 0)
            + int(message.attachments.size() - pictures) * 56;
    }
    if (message.failed)
        height += 3 + caption;
    if (m_parts->reactions && !message.reactions.isEmpty())
        height += 3 + 24;
    height += MessageRow::bottomPadding;
    if (item.showHeader)
        height = std::max(height, MessageRow::headerTopPadding + MessageRow::avatarSize + MessageRow::bottomPadding);
    return height;
}

void MessagesView::computeTops(int from)
{
    m_tops.resize(m_entries.size() + 1);
    int top = from > 0 ? m_tops.at(from - 1) + m_entries.at(from - 1).height : 0;
    for (int i = from; i < m_entries.size(); ++i) {
        m_tops[i] = top;
        top += m_entries.at(i).height;
    }
    m_tops[m_entries.size()] = top;
}

int MessagesView::contentHeight() const
{
    return m_tops.isEmpty() ? 0 : m_tops.constLast();
}

int MessagesView::indexAt(int y) const
{
    if (m_entries.isEmpty())
        return -1;
    const auto at = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y);
    return std::clamp(int(at - m_tops.cbegin()) - 1, 0, int(m_entries.size()) - 1);
}

MessageRow::Inputs MessagesView::inputsFor(const ChatRow::Item &item) const
{
    const Message &message = item.message;
    MessageRow::Inputs inputs;
    inputs.message = message;
    inputs.showHeader = item.showHeader;
    inputs.mine = message.sender.id == me();
    inputs.canModerate = m_canModerate;
    if (message.replyToMessageId)
        if (const qsizetype at = m_byId.value(*message.replyToMessageId, -1); at >= 0)
            inputs.parent = m_messages.at(at);
    inputs.names = m_names;
    inputs.receipt = m_receipts.info(message);
    inputs.highlighted = m_highlighted == message.id;
    const QPointer<MessagesView> self(const_cast<MessagesView *>(this));
    inputs.onReply = [self, message] {
        if (self)
            Q_EMIT self->replyRequested(message);
    };
    inputs.onJump = [self](const QString &id) {
        if (self)
            self->jump(id);
    };
    inputs.files = m_files;
    inputs.chat = m_chat;
    return inputs;
}

QWidget *MessagesView::makeWidget(const Entry &entry)
{
    QWidget *widget = nullptr;
    switch (entry.kind) {
    case Kind::top: {
        const QPointer<MessagesView> self(this);
        auto *top = new ListTopRow([self] {
            if (self)
                self->loadOlder();
        }, viewport());
        top->setState({hasOlder(), m_loadingOlder, m_messages.isEmpty(), m_conversation ? m_conversation->title() : QString()});
        widget = top;
        break;
    }
    case Kind::day:
        widget = new DaySeparator(std::get<ChatRow::Day>(m_rows.at(entry.row).value).date, viewport());
        break;
    case Kind::system:
        widget = new SystemNoteRow(std::get<ChatRow::System>(m_rows.at(entry.row).value).message, viewport());
        break;
    case Kind::message: {
        const MessageRow::Context context {textScale(), m_navigation ? m_navigation->images() : ImageCache::shared(),
                                           m_parts};
        widget = new MessageRow(inputsFor(std::get<ChatRow::Item>(m_rows.at(entry.row).value)), context, viewport());
        break;
    }
    case Kind::bottom:
        return nullptr;
    }
    widget->setProperty(rowIdProperty, entry.id);
    widget->installEventFilter(this);
    return widget;
}

// Brings a made row to its entry's content; some rows are made anew.
void MessagesView::updateWidget(QWidget *widget, const Entry &entry)
{
    if (auto *row = qobject_cast<MessageRow *>(widget)) {
        row->setInputs(inputsFor(std::get<ChatRow::Item>(m_rows.at(entry.row).value)));
        return;
    }
    if (auto *top = qobject_cast<ListTopRow *>(widget)) {
        top->setState({hasOlder(), m_loadingOlder, m_messages.isEmpty(), m_conversation ? m_conversation->title() : QString()});
        return;
    }
    auto live = m_live.find(entry.id);
    widget->hide();
    widget->deleteLater();
    live->widget = makeWidget(entry);
}

int MessagesView::measure(QWidget *widget) const
{
    const int width = viewport()->width();
    if (widget->hasHeightForWidth())
        return widget->heightForWidth(width);
    return widget->sizeHint().height();
}

// Makes the rows in and near view, measures them, and places them; rows that moved out of that
// range go, except a row that is being edited.
void MessagesView::layoutRows(bool keepEnd)
{
    if (m_laying)
        return;
    m_laying = true;
    const bool shown = isVisible() && viewport()->height() > 0;
    int first = 0;
    int last = -1;
    for (int pass = 0; shown && pass < 6; ++pass) {
        const int value = verticalScrollBar()->value();
        first = indexAt(value - rowMargin);
        last = indexAt(value + viewport()->height() + rowMargin);
        QList<std::pair<int, int>> changes;
        for (int i = first; i <= last && i >= 0; ++i) {
            Entry &entry = m_entries[i];
            if (entry.kind == Kind::bottom)
                continue;
            auto live = m_live.find(entry.id);
            if (live == m_live.end()) {
                live = m_live.insert(entry.id, {makeWidget(entry), entry.revision, true});
            } else if (live->revision != entry.revision) {
                updateWidget(live->widget, entry);
                live = m_live.find(entry.id);
                live->revision = entry.revision;
                live->dirty = true;
            }
            if (!live->dirty && entry.measured)
                continue;
            const int height = measure(live->widget);
            live->dirty = false;
            m_heights.insert(HeightKey {entry.id, m_width, entry.revision}, height);
            if (height != entry.height || !entry.measured)
                changes.append({i, height});
        }
        if (changes.isEmpty())
            break;
        const Anchor anchor = captureAnchor();
        for (const auto &[index, height] : changes) {
            m_entries[index].height = height;
            m_entries[index].measured = true;
        }
        computeTops();
        restore(anchor, keepEnd);
    }

    if (shown) {
        const int value = verticalScrollBar()->value();
        first = indexAt(value - rowMargin);
        last = indexAt(value + viewport()->height() + rowMargin);
    }
    for (auto it = m_live.begin(); it != m_live.end();) {
        const int index = m_index.value(it.key(), -1);
        const bool inRange = index >= first && index <= last;
        if (inRange) {
            ++it;
            continue;
        }
        auto *row = qobject_cast<MessageRow *>(it->widget);
        if (index >= 0 && row && row->editing()) {
            // The draft stays with its row until the editor closes.
            row->hide();
            ++it;
            continue;
        }
        it->widget->hide();
        it->widget->deleteLater();
        it = m_live.erase(it);
    }
    placeRows();
    m_laying = false;
}

void MessagesView::placeRows()
{
    const int value = verticalScrollBar()->value();
    const int width = viewport()->width();
    const int first = indexAt(value - rowMargin);
    const int last = indexAt(value + viewport()->height() + rowMargin);
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        const int index = m_index.value(it.key(), -1);
        if (index < first || index > last)
            continue;
        it->widget->setGeometry(0, m_tops.at(index) - value, width, m_entries.at(index).height);
        it->widget->show();
    }
}

MessagesView::Anchor MessagesView::captureAnchor() const
{
    Anchor anchor;
    const QScrollBar *bar = verticalScrollBar();
    const int value = bar->value();
    anchor.atEnd = value >= bar->maximum();
    if (m_entries.isEmpty())
        return anchor;
    // The message rows from the top edge down, whichever of them survives the change staying put.
    // A row cut by the top edge is not one of them (it may grow or shrink upwards), and measured
    // rows go first: a row whose height is still an estimate is about to change.
    int first = indexAt(value);
    if (m_tops.at(first) < value)
        ++first;
    QList<std::pair<QString, int>> estimated;
    const int last = std::min(int(m_entries.size()), first + 40);
    for (int i = first; i < last && anchor.rows.size() < 12; ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.kind != Kind::message && entry.kind != Kind::system)
            continue;
        (entry.measured ? anchor.rows : estimated).append({entry.id, m_tops.at(i) - value});
    }
    anchor.rows += estimated;
    return anchor;
}

void MessagesView::restore(const Anchor &anchor, bool keepEnd)
{
    QScrollBar *bar = verticalScrollBar();
    const int maximum = std::max(0, contentHeight() - viewport()->height());
    int value = bar->value();
    if (keepEnd && anchor.atEnd) {
        value = maximum;
    } else {
        for (const auto &[id, offset] : anchor.rows) {
            const int index = m_index.value(id, -1);
            if (index >= 0) {
                value = m_tops.at(index) - offset;
                break;
            }
        }
    }
    value = std::clamp(value, 0, maximum);
    const int shift = value - bar->value();
    // The range and the value change together, with no layout in between that would move the
    // anchor's rows first; the caller places the rows after.
    const bool wasQuiet = std::exchange(m_quiet, true);
    const bool wasLaying = std::exchange(m_laying, true);
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setRange(0, maximum);
    bar->setValue(value);
    m_laying = wasLaying;
    m_quiet = wasQuiet;
    // The rows that kept their tops move with the painted pixels, as in a scroll: following the
    // end past a new row repaints the strip it uncovers, not every row that moved up.
    if (shift != 0 && isVisible())
        viewport()->scroll(0, -shift);
    // A running scroll keeps its course through the shift.
    m_animationStart += shift;
}

void MessagesView::setValueQuietly(int value)
{
    const bool wasQuiet = std::exchange(m_quiet, true);
    verticalScrollBar()->setValue(value);
    m_quiet = wasQuiet;
}

// ---- Geometry for the host and tests ------------------------------------------------------------

QStringList MessagesView::rowIds() const
{
    QStringList ids;
    ids.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        ids.append(entry.id);
    return ids;
}

std::optional<QRect> MessagesView::rowGeometry(const QString &id) const
{
    const int index = m_index.value(id, -1);
    if (index < 0)
        return std::nullopt;
    return QRect(0, m_tops.at(index) - verticalScrollBar()->value(), viewport()->width(), m_entries.at(index).height);
}

QWidget *MessagesView::rowWidget(const QString &id) const
{
    const auto live = m_live.constFind(id);
    return live != m_live.cend() ? live->widget : nullptr;
}

// MessagesView: the rules that follow the end, page back and jump, the scrolling and the events.
// The rows and their heights are in MessagesViewRows.cpp.
#include "chat/MessagesView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "chat/MessageListRows.h"
#include "session/AppSettings.h"
#include "session/SessionStore.h"


// Shows a conversation as a scrolled list that keeps to its end, loads older messages near the top
// and jumps to a message on request. New data comes in through setMessages and the store's
// signals, ends in a rebuild of the rows, and lastChanged then decides between scrolling down and
// offering the "New messages" button. m_atBottom is the shared state behind this: the user's
// scrolling updates it, and layout, resizing and arriving messages obey it. Scrolls made by the
// list itself bypass the edge reports, so methods that make them set m_atBottom themselves where
// it must change.
MessagesView::MessagesView(ChatNavigation *navigation, FileActions files, QWidget *parent)
    : QAbstractScrollArea(parent), m_navigation(navigation), m_files(std::move(files)),
      m_parts(std::make_shared<MessageRowParts>())
{
    setObjectName(QStringLiteral("messages"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An opaque viewport scrolls by moving what is painted; only the uncovered strip is drawn. It
    // fills with the text background under the window role, so that the rows' texts keep the
    // window's text colour and their shades.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    paintViewport();
    setVerticalScrollBar(new ListScrollBar(this));
    // Set after the bar was replaced, because the step belongs to the bar and not to the view.
    verticalScrollBar()->setSingleStep(24);

    m_newMessages = new NewMessagesButton(this);
    m_newMessages->hide();
    connect(m_newMessages, &QAbstractButton::clicked, this, &MessagesView::showNewest);

    auto *up = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), this);
    up->setObjectName(QStringLiteral("scrollToStart"));
    connect(up, &QShortcut::activated, this, &MessagesView::scrollToStart);
    auto *down = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), this);
    down->setObjectName(QStringLiteral("scrollToEnd"));
    connect(down, &QShortcut::activated, this, &MessagesView::scrollToEnd);

    if (navigation) {
        // The old store's connections must go before attach() overwrites the list that holds them.
        connect(navigation, &ChatNavigation::chatChanged, this, [this] {
            detach();
            attach();
            rebuild();
        });
        if (AppSettings *settings = navigation->settings())
            connect(settings, &AppSettings::textScaleChanged, this, [this] {
                // Every row measures anew at the new size.
                for (const Live &live : std::as_const(m_live)) {
                    // Hidden at once, so that it does not show beside its replacement, but deleted
                    // only from the event loop, as the row may still be handling an event.
                    live.widget->hide();
                    live.widget->deleteLater();
                }
                m_live.clear();
                // A height is stored under message, width and revision. The text size is not part
                // of that key, so old heights would be taken as valid.
                m_heights.clear();
                rebuild();
                if (m_atBottom)
                    scrollToEndNow();
            });
        if (SessionStore *session = navigation->session())
            connect(session, &SessionStore::contextChanged, this, &MessagesView::rebuild);
    }
    attach();
}

MessagesView::~MessagesView()
{
    // A highlight may still be waiting to fade when the view goes away.
    if (m_timers && m_highlightTimer)
        m_timers->cancel(m_highlightTimer);
}

// Without a chat the view still gets timers of its own, so jump() can rely on m_timers.
void MessagesView::attach()
{
    m_chat = m_navigation ? m_navigation->chat() : nullptr;
    m_timers = m_chat ? m_chat->timers() : std::make_shared<SystemTimers>();
    if (!m_chat)
        return;
    // The store's signals name a conversation; those about other conversations must not rebuild
    // this list. The id is compared when the signal arrives, so a later setConversation needs no
    // new connections.
    const auto mine = [this](const QString &id) { return m_conversation && id == m_conversation->id; };
    m_storeConnections = {
        connect(m_chat, &ChatStore::hasOlderChanged, this,
                [this, mine](const QString &id) {
                    if (mine(id))
                        rebuild();
                }),
        connect(m_chat, &ChatStore::memberReadsChanged, this,
                [this, mine](const QString &id) {
                    if (mine(id))
                        rebuild();
                }),
    };
}

// m_timers stays in place until attach() replaces it.
void MessagesView::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_chat = nullptr;
}

QString MessagesView::me() const
{
    return m_chat ? m_chat->me().id : QString();
}

double MessagesView::textScale() const
{
    const AppSettings *settings = m_navigation ? m_navigation->settings() : nullptr;
    return settings ? settings->textScale() : 1.0;
}

bool MessagesView::hasOlder() const
{
    return m_chat && m_conversation && m_chat->hasOlder().value(m_conversation->id, false);
}

// The live rows were made with the former parts, so they are dropped and rebuild() starts without
// them.
void MessagesView::setRowParts(MessageRowParts parts)
{
    m_parts = std::make_shared<const MessageRowParts>(std::move(parts));
    for (const Live &live : std::as_const(m_live)) {
        live.widget->hide();
        live.widget->deleteLater();
    }
    m_live.clear();
    rebuild();
}

void MessagesView::setConversation(const Conversation &conversation)
{
    if (m_conversation && *m_conversation == conversation)
        return;
    m_conversation = conversation;
    rebuild();
}

// Replaces only the tail that differs. If 100 messages become 101 with firstMoved 100 and message
// 97 replaced, `same` is 97: three old messages go into `before` and four are appended. Without a
// usable change the common start is found by comparison.
void MessagesView::setMessages(const QList<Message> &messages, const std::optional<MessagesChange> &change)
{
    // How many messages from the start are unchanged: most changes happen at the end.
    const qsizetype common = std::min(messages.size(), m_messages.size());
    qsizetype same = 0;
    if (change && change->firstMoved <= common) {
        same = change->firstMoved;
        // Only the first replaced index is looked at, so the indices have to be in ascending
        // order.
        if (!change->replaced.isEmpty())
            same = std::min(same, change->replaced.constFirst());
    } else {
        while (same < common && messages.at(same) == m_messages.at(same))
            ++same;
    }
    // An empty list leaves m_last unset and therefore goes on, even when nothing differs.
    if (same == messages.size() && same == m_messages.size() && m_last)
        return;
    // Copied before the tail is exchanged; lastChanged needs the state from before and after.
    const std::optional<Message> lastBefore = m_last;
    const std::optional<Message> confirmedBefore = m_lastConfirmed;
    // The list keeps a copy of its own, changed at the tail: holding the store's would make the
    // store copy the whole list at its next change.
    const QList<Message> before = m_messages.sliced(same);
    m_messages.resize(same);
    m_messages.append(messages.sliced(same));
    m_last.reset();
    m_lastConfirmed.reset();
    if (!m_messages.isEmpty())
        m_last = m_messages.constLast();
    // Searched from the end, where the newest confirmed message is normally found after a few
    // pending ones. If the whole list is pending, m_lastConfirmed stays unset.
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it)
        if (!it->pending) {
            m_lastConfirmed = *it;
            break;
        }
    // The tail is tried first; when that is refused, the rows of the whole list are computed anew.
    // Either way the rows are current before lastChanged schedules a scroll.
    if (!rebuildTail(before, same)) {
        m_rows = ChatLayout::rows(m_messages);
        rebuild();
    }
    lastChanged(lastBefore, confirmedBefore);
}

// Follows the end when a message arrives at it, or offers "New messages" while the user reads
// further up. The newest confirmed message counts as arriving too: a pending or failed message of
// the user's stays last while other people's messages come in above it.
void MessagesView::lastChanged(const std::optional<Message> &lastBefore, const std::optional<Message> &confirmedBefore)
{
    if (!m_last)
        return;
    const bool lastMoved = !lastBefore || lastBefore->id != m_last->id;
    const bool confirmedMoved = m_lastConfirmed && (!confirmedBefore || confirmedBefore->id != m_lastConfirmed->id);
    if (lastMoved || confirmedMoved) {
        const QString me = this->me();
        // The user's own message brings the list to its end even from further up. Each sender
        // counts only if that message is the one that moved: someone else's message arriving above
        // the user's pending one is not taken as the user's.
        const bool mine = (lastMoved && m_last->sender.id == me) || (confirmedMoved && m_lastConfirmed->sender.id == me);
        // Until the first scroll has settled the list follows regardless, since the position does
        // not yet express a choice of the user.
        if (!m_atBottom && !mine && m_didInitialScroll) {
            setNewBelow(true);
            return;
        }
        // Set now although the scroll runs a turn later, so that a layout in between already keeps
        // to the end.
        m_atBottom = true;
        deferScrollToEnd(true);
        return;
    }
    // lastBefore holds a value here: without one, lastMoved would have been true and the method
    // left above.
    const bool changedInPlace = *lastBefore != *m_last
        || (confirmedBefore && m_lastConfirmed && *confirmedBefore != *m_lastConfirmed);
    if (changedInPlace && m_atBottom)
        deferScrollToEnd(false);
}

// An owner among the members may moderate in a conversation of whatever kind. Otherwise it takes a
// channel, a known organization context and the permission in it. A missing member list counts as
// empty.
bool MessagesView::canModerate(const Conversation &conversation, const QString &me,
                               const std::optional<OrganizationContext> &context)
{
    for (const ConversationMember &member : conversation.members.value_or(QList<ConversationMember> {}))
        if (member.userId == me && member.role == QLatin1StringView("owner"))
            return true;
    return conversation.kind == ConversationKind::channel && context
        && context->permissions.contains(QStringLiteral("messaging.channels.manage"));
}

// ---- Scrolling ------------------------------------------------------------------------------------

void MessagesView::scrollContentsBy(int, int dy)
{
    // While m_laying is set the change is not followed at all. With m_quiet set the rows do move,
    // but a running animation goes on and no edges are reported; otherwise an animation would stop
    // itself at its first step.
    if (m_laying)
        return;
    if (!m_quiet)
        stopAnimation();
    // Every row moves by the same amount: the painted rows move along, and placing them after
    // finds them in place.
    viewport()->scroll(0, dy);
    layoutRows(false);
    if (!m_quiet)
        reportEdges();
}

int MessagesView::distanceFromTop() const
{
    return verticalScrollBar()->value();
}

// Content of 300 in a viewport of 500 would give -200; clamped to 0, a short list counts as being
// at its end.
int MessagesView::distanceFromBottom() const
{
    return std::max(0, contentHeight() - verticalScrollBar()->value() - viewport()->height());
}

// Only the user's own scrolling reports; the list's corrections do not.
void MessagesView::reportEdges()
{
    scrolled(distanceFromTop() < nearTopDistance, distanceFromBottom() < atBottomDistance);
}

void MessagesView::scrolled(bool nearTop, bool atBottom)
{
    m_atBottom = atBottom;
    if (atBottom)
        setNewBelow(false);
    // Before the first scroll to the end the bar may still stand at 0, which would look like
    // reaching the top and load a page nobody asked for.
    if (nearTop && m_didInitialScroll && hasOlder())
        loadOlder();
}

void MessagesView::setNewBelow(bool value)
{
    if (m_newBelow == value)
        return;
    m_newBelow = value;
    m_newMessages->setVisible(value);
    placeOverlay();
}

void MessagesView::placeOverlay()
{
    const QRect area = viewport()->geometry();
    const QSize size = m_newMessages->sizeHint();
    // The button is a child of the view, beside the viewport, so the position is in the view's
    // coordinates. QRect::bottom() is the last row inside, hence the + 1: for a viewport from 0 to
    // 500 and a button 40 high, y is 499 + 1 - 8 - 40 + 7 = 459.
    m_newMessages->setGeometry(area.center().x() - size.width() / 2, area.bottom() + 1 - 8 - size.height() + 7,
                               size.width(), size.height());
    m_newMessages->raise();
}

void MessagesView::scrollToEndNow()
{
    stopAnimation();
    // Laying out the rows at the end can replace estimated heights by measured ones and move the
    // maximum, so it goes there again until the value holds, four times at most.
    for (int pass = 0; pass < 4; ++pass) {
        setValueQuietly(verticalScrollBar()->maximum());
        layoutRows(true);
        if (verticalScrollBar()->value() >= verticalScrollBar()->maximum())
            break;
    }
}

// Waits for the next turn of the event loop; the animated form reads the maximum only then and at
// later steps, not at the time of the call.
void MessagesView::deferScrollToEnd(bool animated)
{
    const QPointer<MessagesView> self(this);
    QTimer::singleShot(0, this, [self, animated] {
        if (!self)
            return;
        if (animated)
            self->animateTo([view = self.data()] { return view->verticalScrollBar()->maximum(); }, 150,
                            QEasingCurve::OutCubic);
        else
            self->scrollToEndNow();
    });
}

// `target` is asked again at each step, because the goal can move while rows are measured. From
// 100 to 500, half progress gives 300; if the goal has meanwhile become 600, it gives 350. A
// hidden view goes straight to the goal.
void MessagesView::animateTo(std::function<int()> target, int milliseconds, QEasingCurve::Type easing)
{
    stopAnimation();
    if (!isVisible()) {
        setValueQuietly(target());
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
            if (!m_animationTarget)
                return;
            const int goal = m_animationTarget();
            setValueQuietly(m_animationStart + int(std::lround((goal - m_animationStart) * progress.toReal())));
        });
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            if (!m_animationTarget)
                return;
            // Decided before the target is cleared. An animation that was heading for the end
            // finishes with scrollToEndNow, which catches up with heights measured on the way.
            const bool toEnd = m_animationTarget() >= verticalScrollBar()->maximum();
            setValueQuietly(m_animationTarget());
            m_animationTarget = nullptr;
            if (toEnd)
                scrollToEndNow();
        });
    }
    // Target and start position must be in place before start(), since valueChanged reads both.
    m_animationTarget = std::move(target);
    m_animationStart = verticalScrollBar()->value();
    m_animation->setDuration(milliseconds);
    m_animation->setEasingCurve(easing);
    m_animation->start();
}

void MessagesView::stopAnimation()
{
    if (m_animation && m_animation->state() == QAbstractAnimation::Running) {
        // Cleared before stop(), so that a signal sent while stopping finds no target and moves
        // nothing.
        m_animationTarget = nullptr;
        m_animation->stop();
    }
}

// The move is a quiet one and reports no edges, so leaving the end and asking for the older page
// are done here by hand. The empty check also guards m_tops.at(1).
void MessagesView::scrollToStart()
{
    if (m_rows.isEmpty())
        return;
    stopAnimation();
    setValueQuietly(m_tops.at(1));
    m_atBottom = false;
    if (hasOlder())
        loadOlder();
}

void MessagesView::scrollToEnd()
{
    scrollToEndNow();
    m_atBottom = true;
    setNewBelow(false);
}

// Counts as being at the end from the start of the animation, so messages that arrive during it
// are followed instead of bringing the button back.
void MessagesView::showNewest()
{
    animateTo([this] { return verticalScrollBar()->maximum(); }, 250, QEasingCurve::InOutCubic);
    setNewBelow(false);
    m_atBottom = true;
}

void MessagesView::loadOlder()
{
    // One page at a time: m_loadingOlder stays set until pageBack returns from the store, while
    // further scrolling near the top keeps calling here.
    if (m_loadingOlder || !m_chat || !m_conversation)
        return;
    m_loadingOlder = true;
    rebuild();
    // The coroutine runs on by itself after this task object goes out of scope.
    QCoro::Task<> paging = pageBack(m_chat, m_conversation->id);
    Q_UNUSED(paging);
}

// The rows keep their places on screen as the page arrives above them, so the reading position
// stays where it was.
QCoro::Task<> MessagesView::pageBack(QPointer<ChatStore> chat, QString conversationId)
{
    // The view can be destroyed while the page loads, so members are touched only after `self` has
    // been checked. Chat and id are parameters by value because the coroutine outlives the call
    // that started it.
    const QPointer<MessagesView> self(this);
    try {
        co_await chat->loadOlder(conversationId);
    } catch (const std::exception &error) {
        // A failed page shows nothing; the next approach to the top tries again.
        qWarning("loading earlier messages failed: %s", error.what());
    }
    if (!self)
        co_return;
    // Reached after a failure too; otherwise the flag would stay set and block later pages.
    m_loadingOlder = false;
    rebuild();
}

// Scrolls so that the message stands in the middle: a row at 1000 of height 60 in a viewport of
// 500 gives 1000 + 30 - 250 = 780, kept within the bar's range. The row is looked up by id at each
// step, as its index can change during the animation; if it disappears, the list stays where it
// is. A message that is not listed is still remembered as highlighted.
void MessagesView::jump(const QString &messageId)
{
    if (m_index.contains(messageId)) {
        animateTo([this, messageId] {
            const int index = m_index.value(messageId, -1);
            if (index < 0)
                return verticalScrollBar()->value();
            const int centre = m_tops.at(index) + m_entries.at(index).height / 2 - viewport()->height() / 2;
            return std::clamp(centre, 0, verticalScrollBar()->maximum());
        }, 250, QEasingCurve::InOutCubic);
    }
    m_highlighted = messageId;
    // Each jump gets its own number, and a timer whose number is no longer the current one leaves
    // the highlight alone.
    const quint64 generation = ++m_highlightGeneration;
    applyHighlight();
    // A later jump keeps its own highlight for its full time.
    const QPointer<MessagesView> self(this);
    m_highlightTimer = m_timers->after(highlightTime, [self, generation] {
        if (!self || self->m_highlightGeneration != generation)
            return;
        self->m_highlighted.reset();
        self->m_highlightTimer = 0;
        self->applyHighlight();
    });
}

// Scrolls just far enough to show the row: in a viewport of 500 at 200, a row from 680 to 740 ends
// below 700, so the bar goes to 240. The bar is set directly, not quietly, so m_atBottom follows
// the new position.
void MessagesView::edit(const QString &messageId)
{
    const int index = m_index.value(messageId, -1);
    if (index < 0)
        return;
    stopAnimation();
    QScrollBar *bar = verticalScrollBar();
    const int top = m_tops.at(index);
    const int bottom = top + m_entries.at(index).height;
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(std::min(bottom - viewport()->height(), bar->maximum()));
    // Done before the widget is asked for, so that the rows at the new position have been laid
    // out.
    layoutRows(false);
    if (auto *row = qobject_cast<MessageRow *>(rowWidget(messageId)))
        row->startEditing();
}

void MessagesView::applyHighlight()
{
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
        if (auto *row = qobject_cast<MessageRow *>(it->widget))
            row->setHighlighted(m_highlighted == it.key());
}

// ---- Events ---------------------------------------------------------------------------------------

void MessagesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Taken before heights and tops change, as restore() has to bring back the position that was
    // on screen before.
    const Anchor anchor = captureAnchor();
    if (viewport()->width() != m_width) {
        // Heights belong to a width: known ones at the new width, or estimates, until measured.
        m_width = viewport()->width();
        for (Entry &entry : m_entries) {
            // -1 stands for a height not known at this width. A change of the view's height alone
            // skips this block and keeps the measurements.
            const int known = m_heights.value(HeightKey {entry.id, m_width, entry.revision}, -1);
            entry.measured = known >= 0;
            entry.height = entry.measured ? known : estimate(entry);
        }
        for (Live &live : m_live)
            live.dirty = true;
        computeTops();
    }
    restore(anchor, m_atBottom);
    layoutRows(m_atBottom);
    if (m_atBottom)
        scrollToEndNow();
    placeOverlay();
}

void MessagesView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimized window
    // returns; the reading position is then kept.
    if (event->spontaneous())
        return;
    // Opens at the end, and once more after the first layout has settled.
    m_atBottom = true;
    scrollToEndNow();
    const QPointer<MessagesView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->scrollToEndNow();
        // Set only after the second scroll, so neither page loading nor the "New messages" offer
        // can start from the unsettled first layout.
        self->m_didInitialScroll = true;
    });
}

bool MessagesView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && !m_relayoutPosted) {
        m_relayoutPosted = true;
        QTimer::singleShot(0, this, [this] {
            // Many requests in one turn share a single layout. The flag is lowered before laying
            // out, so a request raised by that layout can post the next one.
            m_relayoutPosted = false;
            layoutRows(m_atBottom);
        });
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// A row that changes its own layout (the editor, an error line, a picture arriving) is measured
// again on the next turn.
bool MessagesView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        const QVariant id = watched->property(rowIdProperty);
        auto live = m_live.find(id.toString());
        // The widget is compared as well as the id: a discarded row waiting for deletion can carry
        // the same id as its replacement and must not mark that one dirty.
        if (id.isValid() && live != m_live.end() && live->widget == watched) {
            live->dirty = true;
            if (!m_relayoutPosted) {
                m_relayoutPosted = true;
                QTimer::singleShot(0, this, [this] {
                    m_relayoutPosted = false;
                    layoutRows(m_atBottom);
                });
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void MessagesView::paintViewport()
{
    QPalette colors = viewport()->palette();
    colors.setColor(QPalette::Window, palette().color(QPalette::Base));
    viewport()->setPalette(colors);
}

void MessagesView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The viewport's window colour was copied from the view's palette, so it has to be copied
    // again when that palette changes.
    if (event->type() == QEvent::PaletteChange)
        paintViewport();
    if (event->type() == QEvent::FontChange) {
        // The font is not part of the key a height is stored under, so the stored heights no
        // longer apply.
        m_heights.clear();
        rebuild();
    }
}

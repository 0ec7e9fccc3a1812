/*
 * Keeps a growing list of past calls and answers what a list view asks about its rows. load()
 * fetches a page through the call store, merges it into the list and then looks up unknown
 * conversations one at a time; start() runs it once and then asks for people's status. A wait may
 * outlast the object or be overtaken by a reset, so load() holds a guarded pointer to itself and
 * compares a generation number after the page arrives. changed() is the one signal for entries,
 * filter, names and presence alike, so listeners read everything again.
 */
#include "calls/CallHistory.h"

#include <QSet>
#include <algorithm>

#include "calls/CallStore.h"
#include "chat/ChatStore.h"
#include "service/JSON.h"
#include "viewkit/ActionOutcome.h"

CallHistory::CallHistory(CallStore *calls, ChatStore *chat, std::function<void()> showCallWindow, QObject *parent)
    : QObject(parent), m_calls(calls), m_chat(chat), m_showCallWindow(std::move(showCallWindow))
{
    if (calls) {
        // Seeded from the current state, so that a view already open when this object is made is
        // still noticed when it closes.
        m_hadView = calls->hasView();
        connect(calls, &CallStore::viewChanged, this, &CallHistory::followView);
        connect(calls, &CallStore::enabledChanged, this, &CallHistory::changed);
    }
    if (chat) {
        connect(chat, &ChatStore::conversationsChanged, this, &CallHistory::changed);
        connect(chat, &ChatStore::presenceChanged, this, &CallHistory::changed);
    }
}

CallStore *CallHistory::calls() const { return m_calls; }
ChatStore *CallHistory::chat() const { return m_chat; }

void CallHistory::setMissedOnly(bool missedOnly)
{
    if (m_missedOnly == missedOnly)
        return;
    m_missedOnly = missedOnly;
    Q_EMIT changed();
}

QList<CallHistoryItem> CallHistory::shown() const
{
    if (!m_missedOnly)
        return m_items;
    QList<CallHistoryItem> missed;
    for (const CallHistoryItem &item : m_items) {
        if (item.missed)
            missed.append(item);
    }
    return missed;
}

QList<CallHistory::Group> CallHistory::groups(const QList<CallHistoryItem> &items)
{
    QList<Group> groups;
    for (const CallHistoryItem &item : items) {
        // Only the last group is compared, so the entries must come ordered by time; a day that
        // returns later in the list gets a second group. Days are local: at UTC+2, calls at 21:30
        // and 22:30 UTC fall on different dates.
        if (!groups.isEmpty() && groups.last().day.toLocalTime().date() == item.createdAt.toLocalTime().date())
            groups.last().items.append(item);
        else
            groups.append(Group {item.createdAt, {item}});
    }
    return groups;
}

std::optional<Conversation> CallHistory::conversationOf(const CallHistoryItem &item) const
{
    const auto named = m_names.constFind(item.conversationId);
    if (named != m_names.constEnd())
        return *named;
    if (m_chat && m_chat->conversations()) {
        for (const Conversation &conversation : *m_chat->conversations()) {
            if (conversation.id == item.conversationId)
                return conversation;
        }
    }
    return std::nullopt;
}

bool CallHistory::outgoing(const CallHistoryItem &item) const
{
    // Without a chat store the user's own id is unknown, and every entry counts as incoming.
    return m_chat && item.startedByUserId == m_chat->me().id;
}

std::optional<PresenceState> CallHistory::presenceOf(const CallHistoryItem &item) const
{
    if (!m_chat)
        return std::nullopt;
    const QHash<QString, QString> peers = m_chat->directPeers();
    const auto peer = peers.constFind(item.conversationId);
    if (peer == peers.constEnd())
        return std::nullopt;
    const auto state = m_chat->presence().constFind(*peer);
    return state != m_chat->presence().constEnd() ? std::optional(*state) : std::nullopt;
}

QString CallHistory::detail(const CallHistoryItem &item, bool outgoing)
{
    const QString kind = item.kind == QLatin1StringView("video") ? QStringLiteral("Video") : QStringLiteral("Voice");
    // Tested before the duration, so a missed call is never worded as declined or still going on.
    if (item.missed)
        return QStringLiteral("Missed %1 call").arg(kind.toLower());
    if (!item.durationSeconds)
        return kind + QStringLiteral(" call · going on");
    const qint64 seconds = *item.durationSeconds;
    // Zero seconds means the call ended without a conversation; the direction decides which side
    // is said to have refused it.
    if (seconds == 0)
        return kind + (outgoing ? QStringLiteral(" call · not answered") : QStringLiteral(" call · declined"));
    // 125 seconds reads "2 min 5 s", while 59 seconds stays "59 s".
    if (seconds >= 60)
        return QStringLiteral("%1 call · %2 min %3 s").arg(kind).arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 call · %2 s").arg(kind).arg(seconds);
}

QCoro::Task<> CallHistory::start()
{
    QPointer<CallHistory> self(this);
    co_await load(true);
    // Either object may have gone during the wait, so both are checked here and not before the
    // load.
    if (!self || !m_chat)
        co_return;
    const QHash<QString, QString> peers = m_chat->directPeers();
    QStringList people;
    for (const CallHistoryItem &item : std::as_const(m_items)) {
        const auto peer = peers.constFind(item.conversationId);
        if (peer != peers.constEnd() && !people.contains(*peer))
            people.append(*peer);
    }
    m_chat->askStatus(people);
}

QCoro::Task<> CallHistory::load(bool reset)
{
    QPointer<CallHistory> self(this);
    if (!m_calls)
        co_return;
    if (reset)
        ++m_generation;
    const quint64 generation = m_generation;
    m_loading = true;
    Q_EMIT changed();

    std::optional<QDateTime> before;
    // Paging goes on from the time of the last entry held. While the list is empty, a load without
    // `reset` also asks for the first page.
    if (!reset && !m_items.isEmpty())
        before = m_items.last().createdAt;
    const ActionResult<QList<CallHistoryItem>> loaded = co_await resultOf(m_calls, &CallStore::history,
                                                                           int(pageSize), before);
    // An overtaken load leaves m_loading alone, because the flag now belongs to the newer one.
    if (!self || generation != m_generation)
        co_return;
    // A failed page keeps the entries and m_more as they were, so the next attempt continues from
    // the same place.
    if (!loaded.value) {
        // A cancelled load shows nothing of its own.
        if (loaded.failure)
            m_error = loaded.failure;
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    const QList<CallHistoryItem> &page = *loaded.value;

    // Pages are merged by id: an entry that moved across a page boundary is kept once.
    if (reset)
        m_items.clear();
    QSet<QString> known;
    for (const CallHistoryItem &item : std::as_const(m_items))
        known.insert(item.id);
    for (const CallHistoryItem &item : std::as_const(page)) {
        if (!known.contains(item.id)) {
            // Adding the id here also drops an entry that occurs twice within the same page.
            known.insert(item.id);
            m_items.append(item);
        }
    }
    // A full page of 30 means there may be more; 29 end the list. If the last page happens to be
    // full, one further load comes back empty and clears the flag.
    m_more = page.size() == pageSize;
    m_error.reset();
    // The rows are announced before their conversations are looked up; m_loading stays true until
    // that is done too.
    Q_EMIT changed();

    // The conversations of this page that nobody holds yet, one after another.
    QStringList wanted;
    for (const CallHistoryItem &item : std::as_const(page)) {
        if (!wanted.contains(item.conversationId))
            wanted.append(item.conversationId);
    }
    for (const QString &id : std::as_const(wanted)) {
        // Checked on each pass, since either store may go away during the wait at the end of the
        // previous one.
        if (!m_calls || !m_chat)
            break;
        if (m_names.contains(id))
            continue;
        // Fetched anew on each pass, because the chat store's list can change while a lookup
        // waits.
        const std::optional<QList<Conversation>> &held = m_chat->conversations();
        if (held && std::any_of(held->cbegin(), held->cend(), [&](const Conversation &c) { return c.id == id; }))
            continue;
        // A conversation that cannot be read leaves its rows unnamed.
        const ActionResult<Conversation> found = co_await resultOf(m_calls, &CallStore::conversation, id);
        if (!self)
            co_return;
        if (found.value) {
            m_names.insert(id, *found.value);
            Q_EMIT changed();
        }
    }
    // A reset begun during the lookups has its own load running, and only that one may clear the
    // flag. Names found by the older load are still kept, as they are stored by conversation id.
    if (generation == m_generation) {
        m_loading = false;
        Q_EMIT changed();
    }
}

void CallHistory::callBack(const CallHistoryItem &item)
{
    const std::optional<Conversation> conversation = conversationOf(item);
    // An entry whose conversation is unknown does nothing at all: the call window is not brought
    // forward either.
    if (!conversation || !m_calls)
        return;
    if (m_showCallWindow)
        m_showCallWindow();
    startCall(m_calls, conversation->id, conversation->title(), item.kind);
}

// Static, with its arguments copied and the store guarded, so it can run on after the history
// object that began it is gone.
QCoro::Task<> CallHistory::startCall(QPointer<CallStore> calls, QString conversationId, QString title, QString kind)
{
    try {
        if (calls)
            co_await calls->start(conversationId, title, kind);
    } catch (const std::exception &error) {
        // The call engine shows its own failures.
        qInfo("starting a call failed: %s", error.what());
    }
}

void CallHistory::followView()
{
    const bool hasView = m_calls && m_calls->hasView();
    // The signal also comes for changes within an open view, so only the step from a view to none
    // triggers the reload.
    const bool closed = m_hadView && !hasView;
    m_hadView = hasView;
    Q_EMIT changed();
    if (closed)
        load(true);
}

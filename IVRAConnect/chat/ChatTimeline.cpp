/*
 * Keeps a conversation's messages sorted by order key and records what changed between revisions.
 * A single incoming message is placed straight into the list; a batch is first worked out as
 * positions in a Placement, then merged in one pass. The index by id holds order keys, not
 * positions, so shifting elements leaves it valid, but a changed id or key must be written to it
 * or find() misses the element. Changes gather until announce() closes them, and changeSince()
 * hands out the result.
 */
#include "chat/ChatTimeline.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

// An unsent element that carries this client message id.
bool timelineSameClient(const Message &element, const QString &clientMessageId)
{
    // A confirmed element fails here even with the same client id, so it can be matched by its id
    // alone.
    return element.pending && element.clientMessageId && *element.clientMessageId == clientMessageId;
}

} // namespace

// Below the smaller firstMoved a position names the same element throughout, so replacements there
// can be pooled; later ones are covered by the move. {5, {1, 4}} then {3, {2}} gives {3, {1, 2}}.
MessagesChange MessagesChange::then(const MessagesChange &later) const
{
    MessagesChange both;
    both.firstMoved = std::min(firstMoved, later.firstMoved);
    for (const QList<qsizetype> *list : {&replaced, &later.replaced})
        for (const qsizetype index : *list)
            if (index < both.firstMoved)
                both.replaced.append(index);
    std::sort(both.replaced.begin(), both.replaced.end());
    both.replaced.erase(std::unique(both.replaced.begin(), both.replaced.end()), both.replaced.end());
    return both;
}

qint64 ChatTimeline::orderKey(const Message &message)
{
    return message.pending ? std::numeric_limits<qint64>::max() : message.seq;
}

// ---- Lookups -----------------------------------------------------------------------------------

qsizetype ChatTimeline::lowerBound(qsizetype from, qsizetype to, qint64 key) const
{
    // The range must be ascending by key, and the result counts from the start of the list, not
    // from `from`. For keys 3, 5, max, max, the key max gives 2 here and 4 in upperBound.
    const auto begin = m_list.cbegin();
    return std::lower_bound(begin + from, begin + to, key,
                            [](const Message &m, qint64 k) { return orderKey(m) < k; })
        - begin;
}

qsizetype ChatTimeline::upperBound(qsizetype from, qsizetype to, qint64 key) const
{
    const auto begin = m_list.cbegin();
    return std::upper_bound(begin + from, begin + to, key,
                            [](qint64 k, const Message &m) { return k < orderKey(m); })
        - begin;
}

qsizetype ChatTimeline::find(const QString &id) const
{
    const auto key = m_keys.constFind(id);
    if (key == m_keys.cend())
        return -1;
    // Keys are seq numbers, so the run of equal keys is one element long but for unsent ones.
    const qsizetype end = upperBound(0, m_list.size(), *key);
    for (qsizetype i = lowerBound(0, end, *key); i < end; ++i)
        if (m_list.at(i).id == id)
            return i;
    return -1;
}

qsizetype ChatTimeline::firstPending() const
{
    return lowerBound(0, m_list.size(), std::numeric_limits<qint64>::max());
}

qint64 ChatTimeline::lastConfirmedSeq() const
{
    for (qsizetype i = m_list.size() - 1; i >= 0; --i)
        if (!m_list.at(i).pending)
            return m_list.at(i).seq;
    return 0;
}

qint64 ChatTimeline::unbrokenSeq() const
{
    // Confirmed elements stand first, so the index of the first unsent one is also their number.
    const qsizetype confirmed = firstPending();
    if (confirmed == 0)
        return 0;
    // Seqs ascend without repeats, so the run from the oldest reaches index i exactly when
    // seq(i) - seq(0) == i, a test that holds up to some index and fails after it.
    const qint64 base = m_list.at(0).seq;
    qsizetype low = 0;
    qsizetype high = confirmed - 1;
    // low stays on an index that passes the test. Rounding middle up keeps it above low; rounding
    // down would loop forever at high == low + 1. Seqs 5, 6, 7, 9: middle 2 passes (7 - 5 == 2),
    // middle 3 fails (9 - 5 == 4), and the result is 7.
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (m_list.at(middle).seq - base == middle)
            low = middle;
        else
            high = middle - 1;
    }
    return m_list.at(low).seq;
}

// The pointer leads into the list, so use it before the list changes again.
const Message *ChatTimeline::oldestConfirmed() const
{
    for (const Message &message : m_list)
        if (!message.pending)
            return &message;
    return nullptr;
}

bool ChatTimeline::holdsConfirmed(const QString &clientMessageId) const
{
    // A recent message: look from the end.
    for (qsizetype i = m_list.size() - 1; i >= 0; --i) {
        const Message &element = m_list.at(i);
        if (!element.pending && element.clientMessageId == clientMessageId)
            return true;
    }
    return false;
}

// ---- Changes -----------------------------------------------------------------------------------

void ChatTimeline::announce(quint64 revision)
{
    // The list's size with no replacements stands for "nothing changed", so an announcement
    // without a change still has an answer for the previous revision.
    m_last = m_changed ? m_gathering : MessagesChange {m_list.size(), {}};
    m_gathering = {};
    m_changed = false;
    m_previous = std::exchange(m_revision, revision);
}

std::optional<MessagesChange> ChatTimeline::changeSince(quint64 revision) const
{
    // With a change not yet announced, the list matches no revision, so even the current one gets
    // no answer.
    if (m_changed)
        return std::nullopt;
    if (revision == m_revision)
        return MessagesChange {m_list.size(), {}};
    // One step back is kept: after announcements 6, 7 and 8, revision 7 gives the change that 8
    // ended, and 6 gives nothing.
    if (revision == m_previous)
        return m_last;
    return std::nullopt;
}

void ChatTimeline::noteMoved(qsizetype from)
{
    const MessagesChange change {from, {}};
    m_gathering = m_changed ? m_gathering.then(change) : change;
    m_changed = true;
}

void ChatTimeline::noteReplaced(qsizetype index)
{
    // The size as firstMoved says that nothing moved. then() lowers it when a move is gathered
    // too, and drops this index if the move starts at or before it.
    const MessagesChange change {m_list.size(), {index}};
    m_gathering = m_changed ? m_gathering.then(change) : change;
    m_changed = true;
}

void ChatTimeline::merge(const QList<Message> &incoming)
{
    m_holdsList = true;
    if (incoming.size() == 1)
        place(incoming.first());
    else if (!incoming.isEmpty())
        placeAll(incoming);
}

bool ChatTimeline::remove(const QString &id)
{
    const qsizetype index = find(id);
    if (index < 0)
        return false;
    removeAt(index);
    return true;
}

void ChatTimeline::dropList()
{
    noteMoved(0);
    m_list.clear();
    m_keys.clear();
    m_holdsList = false;
}

void ChatTimeline::place(const Message &message)
{
    const qint64 key = orderKey(message);
    qsizetype match = find(message.id);
    std::vector<qsizetype> sameClient;  // unsent elements with the message's client id
    if (message.clientMessageId)
        for (qsizetype i = firstPending(); i < m_list.size(); ++i)
            if (timelineSameClient(m_list.at(i), *message.clientMessageId))
                sameClient.push_back(i);
    // The earliest match wins, by id or by client id. Surplus copies are then removed from the
    // back, so neither the match nor the positions still to remove shift.
    if (!sameClient.empty() && (match < 0 || sameClient.front() < match))
        match = sameClient.front();

    // The server has it: no unsent copy stays. All of them stand after the match.
    if (!message.pending && message.clientMessageId)
        for (auto i = sameClient.rbegin(); i != sameClient.rend(); ++i)
            if (*i != match)
                removeAt(*i);

    if (match < 0) {
        m_keys.insert(message.id, key);
        // Most messages are the newest: look at the tail first.
        const qsizetype end = m_list.size();
        const bool last = end == 0 || orderKey(m_list.at(end - 1)) <= key;
        insertAt(last ? end : upperBound(0, end, key), message);
        return;
    }

    // The old key and id must be read before the element is overwritten. A match by client id can
    // bring a different id, and the old one must then leave the index.
    const qint64 oldKey = orderKey(m_list.at(match));
    if (m_list.at(match).id != message.id)
        m_keys.remove(m_list.at(match).id);
    m_keys.insert(message.id, key);
    m_list[match] = message;
    // A stable sort keeps it where it stood among equal keys: first of them when its key grew,
    // last when it shrank.
    if (key == oldKey) {
        noteReplaced(match);
        return;
    }
    // Needed even if the element stays put, as moveElement() then notes nothing. The element may
    // now be out of order, so each search covers one side of it. Keys 3, 5, 9 with 3 becoming 7:
    // the bound is 2, less 1 for the gap left behind, giving 5, 7, 9. Keys 3, 5, 9, max with max
    // confirmed as 8: the bound is 2, giving 3, 5, 8, 9.
    noteMoved(match);
    if (key > oldKey)
        moveElement(match, lowerBound(match + 1, m_list.size(), key) - 1);
    else
        moveElement(match, upperBound(0, match, key));
}

// The rule's working list, without building it: the untouched elements stay in the list, the
// messages put in by a merge are kept by working position (below n in place of an element, from
// n on appended), and the two ordered runs are merged at the end.
struct ChatTimeline::Placement {
    explicit Placement(const ChatTimeline &timeline)
        : timeline(timeline), list(timeline.m_list), n(list.size()), pendingFrom(timeline.firstPending()), next(n)
    {
    }

    // False also for positions from n on, which hold appended messages and not elements of the
    // list.
    bool untouched(qsizetype i) const { return i < n && !placed.contains(i) && !dropped.contains(i); }

    void forget(QHash<qsizetype, Message>::iterator it)
    {
        // A later message with the same id may have been placed at an earlier position through its
        // client id; the entry then points there and must stay.
        if (placedById.value(it->id, -1) == it.key())
            placedById.remove(it->id);
    }

    // The first working position that holds this message: by id, or an unsent copy of it.
    qsizetype match(const Message &message) const
    {
        qsizetype found = -1;
        const auto consider = [&found](qsizetype i) {
            if (i >= 0 && (found < 0 || i < found))
                found = i;
        };
        consider(placedById.value(message.id, -1));
        const qsizetype original = timeline.find(message.id);
        if (original >= 0 && untouched(original))
            consider(original);
        if (const std::optional<QString> &clientId = message.clientMessageId) {
            for (qsizetype i = pendingFrom; i < n; ++i) {
                if (untouched(i) && timelineSameClient(list.at(i), *clientId)) {
                    consider(i);
                    break;
                }
            }
            // These positions are in order of arrival, so all are checked for the smallest. Some
            // may have been erased or overwritten by a confirmed message since, hence the fresh
            // lookup.
            for (const qsizetype i : placedPending) {
                const auto it = placed.constFind(i);
                if (it != placed.cend() && timelineSameClient(*it, *clientId))
                    consider(i);
            }
        }
        return found;
    }

    void place(const Message &message)
    {
        qsizetype at = match(message);
        if (at < 0)
            at = next++;
        // Must come before the insert, which overwrites the old message and makes the position
        // count as touched.
        if (untouched(at))
            gone.append(list.at(at).id);
        else if (const auto it = placed.find(at); it != placed.end())
            forget(it);
        placed.insert(at, message);
        placedById.insert(message.id, at);
        const std::optional<QString> &clientId = message.clientMessageId;
        if (message.pending && clientId)
            placedPending.push_back(at);
        if (!message.pending && clientId)
            dropUnsentCopies(*clientId, at);
    }

    // The server's copy has come: every other unsent copy goes.
    void dropUnsentCopies(const QString &clientId, qsizetype kept)
    {
        for (qsizetype i = pendingFrom; i < n; ++i) {
            if (i != kept && untouched(i) && timelineSameClient(list.at(i), clientId)) {
                dropped.insert(i);
                gone.append(list.at(i).id);
            }
        }
        for (const qsizetype i : placedPending) {
            const auto it = placed.find(i);
            if (i != kept && it != placed.end() && timelineSameClient(*it, clientId)) {
                forget(it);
                placed.erase(it);
                // Without this, a position below n would count as untouched again once its placed
                // message is erased, and the replaced original would return.
                dropped.insert(i);
            }
        }
    }

    const ChatTimeline &timeline;
    const QList<Message> &list;
    // Initialisers run in declaration order: n reads list, and next reads n.
    const qsizetype n;
    const qsizetype pendingFrom;
    QHash<qsizetype, Message> placed;
    QHash<QString, qsizetype> placedById;
    std::vector<qsizetype> placedPending;  // positions that received an unsent message
    QSet<qsizetype> dropped;
    QStringList gone;  // ids of elements replaced or dropped
    qsizetype next;
};

void ChatTimeline::placeAll(const QList<Message> &incoming)
{
    // The placement refers to the list and its index without copying them, so both must stay
    // unchanged until the last message is placed.
    Placement placement(*this);
    for (const Message &message : incoming)
        placement.place(message);
    merge(placement);
}

// Old ids leave the index before new ones enter: an element replaced under the same id is in both
// groups and must end up indexed.
void ChatTimeline::merge(Placement &placement)
{
    // Ties go by working position, as in a stable sort of the working list.
    for (const QString &id : std::as_const(placement.gone))
        m_keys.remove(id);
    std::vector<std::pair<qint64, qsizetype>> moved;
    moved.reserve(size_t(placement.placed.size()));
    for (auto it = placement.placed.cbegin(); it != placement.placed.cend(); ++it) {
        moved.emplace_back(orderKey(*it), it.key());
        m_keys.insert(it->id, moved.back().first);
    }
    std::sort(moved.begin(), moved.end());

    const qsizetype n = placement.n;
    QList<Message> result;
    result.reserve(n + qsizetype(moved.size()));
    // The first place where the list holds something else than before.
    qsizetype firstChange = -1;
    const auto changeHere = [&] {
        if (firstChange < 0)
            firstChange = result.size();
    };
    auto take = moved.cbegin();
    for (qsizetype i = 0; i < n; ++i) {
        // A replaced element comes back through moved, a dropped one does not. Either way the
        // change is reported as a move from here, so a batch adds nothing to `replaced`.
        if (!placement.untouched(i)) {
            changeHere();
            continue;
        }
        const qint64 key = orderKey(m_list.at(i));
        // Seqs 3 and 5 at positions 0 and 1, with 4 appended at position 2: 3 stays, 4 goes in
        // before 5, and firstChange is 1. Among unsent messages the keys tie, so one replaced at
        // position 0 still precedes the untouched one at 1.
        for (; take != moved.cend() && (take->first < key || (take->first == key && take->second < i)); ++take) {
            changeHere();
            result.append(std::move(placement.placed[take->second]));
        }
        result.append(std::move(m_list[i]));
    }
    // If nothing changed earlier, the placed messages all go to the end and the change starts
    // there.
    changeHere();
    for (; take != moved.cend(); ++take)
        result.append(std::move(placement.placed[take->second]));
    m_list = std::move(result);
    noteMoved(firstChange);
}

// ---- Moving elements ---------------------------------------------------------------------------

// Messages are large: a shift moves the shorter side of the list.

void ChatTimeline::insertAt(qsizetype index, const Message &message)
{
    noteMoved(index);
    if (index >= m_list.size() / 2) {
        m_list.insert(index, message);
        return;
    }
    // Opens a slot at the front and shifts the first `index` elements down into it, which leaves
    // the gap at `index`.
    m_list.prepend(Message());
    std::move(m_list.begin() + 1, m_list.begin() + index + 1, m_list.begin());
    m_list[index] = message;
}

void ChatTimeline::removeAt(qsizetype index)
{
    noteMoved(index);
    m_keys.remove(m_list.at(index).id);
    if (index >= m_list.size() / 2) {
        m_list.removeAt(index);
        return;
    }
    // The elements before `index` move up over the removed one, then the spare first slot goes.
    // Removing index 1 of a, b, c, d, e puts a in b's slot and leaves a, c, d, e.
    std::move_backward(m_list.begin(), m_list.begin() + index, m_list.begin() + index + 1);
    m_list.removeFirst();
}

// `to` is the index the element has afterwards. The index by id is not touched, so the caller must
// have stored the new key.
void ChatTimeline::moveElement(qsizetype from, qsizetype to)
{
    if (from == to)
        return;
    noteMoved(std::min(from, to));
    const auto begin = m_list.begin();
    Message moving = std::move(begin[from]);
    if (from < to)
        std::move(begin + from + 1, begin + to + 1, begin + from);
    else
        std::move_backward(begin + to, begin + from, begin + from + 1);
    begin[to] = std::move(moving);
}

// ---- The rule on plain lists -------------------------------------------------------------------

QList<Message> ChatTimeline::merged(QList<Message> existing, const QList<Message> &incoming)
{
    QList<Message> work = std::move(existing);
    for (const Message &message : incoming) {
        const std::optional<QString> &clientId = message.clientMessageId;
        qsizetype match = -1;
        for (qsizetype i = 0; i < work.size() && match < 0; ++i)
            if (work.at(i).id == message.id || (clientId && timelineSameClient(work.at(i), *clientId)))
                match = i;
        // The match is the first hit, so other copies can stand only after it; going backwards
        // keeps its index valid.
        if (!message.pending && clientId)
            for (qsizetype i = work.size() - 1; i > match; --i)
                if (timelineSameClient(work.at(i), *clientId))
                    work.removeAt(i);
        if (match >= 0)
            work[match] = message;
        else
            work.append(message);
    }
    // Unsent messages share one key, so only a stable sort keeps their order.
    std::stable_sort(work.begin(), work.end(),
                     [](const Message &a, const Message &b) { return orderKey(a) < orderKey(b); });
    return work;
}

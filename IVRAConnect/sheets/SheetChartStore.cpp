/*
 * Keeps a workbook's charts in a local list and sends changes to the server through coroutines. An
 * update shows at once and is recorded as a flight; its answer goes to confirm or refuse, and both
 * hand over to settle, which works out anew what the list shows. A load replaces the list but lays
 * unanswered changes back over the fresh records. The coroutines that use members after an await
 * check a QPointer to the store first, since it may be destroyed while a request runs. Chart data
 * and axis scales come from the workbook's engine and are cached here.
 */
#include "sheets/SheetChartStore.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/Endpoint.h"
#include "service/SheetsRequests.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/FailureText.h"

namespace {

QStringList chartPatchKeys(const JSONValue &patch)
{
    const JSONValue::Object *object = patch.get<JSONValue::Object>();
    // A patch that is not an object names no keys. shownOf then compares 0 with 0 and takes the
    // flight's local change whole.
    return object ? object->keys() : QStringList();
}

// `base` with the members named by `keys` taken from `source`.
SheetChart chartWithMembers(const SheetChart &base, const SheetChart &source, const QStringList &keys)
{
    // Going through JSON lets members be picked by the names the patch uses, so this relies on
    // toJson writing the same names. A key absent from `source` leaves the member of `base` as it
    // was.
    QJsonObject merged = base.toJson();
    const QJsonObject from = source.toJson();
    for (const QString &key : keys)
        if (from.contains(key))
            merged.insert(key, from.value(key));
    return SheetChart::fromJson(JsonObject(merged));
}

} // namespace

// The client reference and the id are taken once, so requests go on after the workbook is
// destroyed; the client itself must outlive the store. The QPointer turns null with the workbook,
// which insert, data and ticks test for.
SheetChartStore::SheetChartStore(SheetWorkbook &workbook, QObject *parent)
    : QObject(parent), m_api(workbook.api()), m_workbookId(workbook.id()), m_workbook(&workbook)
{
}

QList<SheetChart> SheetChartStore::charts(const QString &sheetId) const
{
    QList<SheetChart> found;
    for (const SheetChart &chart : m_list)
        if (chart.sheetId == sheetId)
            found.append(chart);
    return found;
}

std::optional<SheetChart> SheetChartStore::chart(const QString &id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? std::nullopt : std::optional<SheetChart>(m_list[index]);
}

void SheetChartStore::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void SheetChartStore::setSelectedId(const std::optional<QString> &id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    Q_EMIT selectedIdChanged();
}

qsizetype SheetChartStore::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_list.size(); ++i)
        if (m_list[i].id == id)
            return i;
    return -1;
}

void SheetChartStore::setList(QList<SheetChart> list)
{
    // The new list must be in place before the pruning, because indexOf searches m_list. Tracks
    // are not pruned here: settle drops the track of a missing chart when an answer comes in.
    m_list = std::move(list);
    // Data of charts that are gone would only take room.
    m_data.removeIf([this](const auto &entry) { return indexOf(entry.key()) < 0; });
    Q_EMIT listChanged();
}

QCoro::Task<> SheetChartStore::load()
{
    const QPointer<SheetChartStore> self(this);
    try {
        QList<SheetChart> list = co_await call<QList<SheetChart>>(m_api, SheetsRequests::charts(m_workbookId));
        if (!self)
            co_return;
        // Changes still in flight stay shown over the server's records.
        for (SheetChart &chart : list) {
            // The server's record becomes the new base and the flights are applied over it. With
            // width 300 on the server and an unanswered change to 400, confirmed holds 300 and the
            // list shows 400.
            const auto track = m_tracks.find(chart.id);
            if (track == m_tracks.end())
                continue;
            track->confirmed = chart;
            chart = shownOf(*track);
        }
        setList(std::move(list));
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (self)
            setError(failureText(failure));
    }
}

QCoro::Task<> SheetChartStore::create(JSONValue body)
{
    const QPointer<SheetChartStore> self(this);
    setError(std::nullopt);
    try {
        const SheetChart made = co_await call<SheetChart>(m_api, SheetsRequests::createChart(m_workbookId, body));
        if (!self)
            co_return;
        // The list is copied after the await, so changes made while the request ran are kept. The
        // chart joins the list before it is selected, so that slots on selectedIdChanged can find
        // it.
        QList<SheetChart> list = m_list;
        list.append(made);
        setList(std::move(list));
        setSelectedId(made.id);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (self)
            setError(failureText(failure));
    }
}

// Everything up to the await runs during the call itself, so the caller sees the changed list as
// soon as update returns. An unknown id sends nothing.
QCoro::Task<> SheetChartStore::update(QString id, JSONValue patch, Local local)
{
    setError(std::nullopt);
    const qsizetype index = indexOf(id);
    if (index < 0)
        co_return;
    Track &track = m_tracks[id];
    // Only the first change in flight takes a snapshot. Later ones find the list already altered
    // by unanswered changes, which must not pass for the server's word.
    if (track.flights.isEmpty()) {
        track.confirmed = m_list[index];
        track.confirmedBy.clear();
    }
    // Tickets rise across all charts and start at 1, so the 0 that confirmedBy gives for a key
    // without an entry is below every ticket.
    const quint64 ticket = ++m_tickets;
    track.flights.append({ticket, chartPatchKeys(patch), local});
    local(m_list[index]);
    Q_EMIT listChanged();

    const QPointer<SheetChartStore> self(this);
    try {
        const SheetChart reply =
            co_await call<SheetChart>(m_api, SheetsRequests::patchChart(m_workbookId, id, patch));
        if (self)
            confirm(id, ticket, reply);
    } catch (const RequestCancelled &) {
        // A cancelled request also takes its change back, but leaves no error text.
        if (self)
            refuse(id, ticket);
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        setError(failureText(failure));
        refuse(id, ticket);
    }
}

void SheetChartStore::confirm(const QString &id, quint64 ticket, const SheetChart &reply)
{
    // The track may be gone by now: remove drops it, and so does settle for a chart no longer in
    // the list. Late answers then have no effect.
    const auto found = m_tracks.find(id);
    if (found == m_tracks.end())
        return;
    Track &track = *found;
    const auto flight = std::ranges::find(track.flights, ticket, &Flight::ticket);
    if (flight == track.flights.end())
        return;
    // The maximum matters when answers overtake each other: after ticket 6 confirmed "width", a
    // later answer to ticket 5 leaves the entry at 6. The keys belong to the flight, so they are
    // read before it is erased.
    for (const QString &key : std::as_const(flight->keys))
        track.confirmedBy[key] = std::max(track.confirmedBy.value(key), ticket);
    track.flights.erase(flight);
    // Answers count in the order they arrive: the newest is the server's latest state.
    track.confirmed = reply;
    settle(id, track);
}

void SheetChartStore::refuse(const QString &id, quint64 ticket)
{
    const auto found = m_tracks.find(id);
    if (found == m_tracks.end())
        return;
    Track &track = *found;
    const qsizetype removed = track.flights.removeIf([ticket](const Flight &f) { return f.ticket == ticket; });
    if (removed > 0)
        settle(id, track);
}

// Replays the flights in the order sent, starting from the confirmed record. Say tickets 5 and 6
// both set the width, to 300 and 400, and 6 is answered first: confirmed has 400 and confirmedBy
// has 6, so flight 5, still open, no longer counts for the width and 400 stays. Had flight 5 also
// named the height, that member alone would be taken from it.
SheetChart SheetChartStore::shownOf(const Track &track)
{
    SheetChart shown = track.confirmed;
    for (const Flight &flight : track.flights) {
        SheetChart changed = shown;
        // A local change is run again on each replay, over a base that may differ, so it should
        // set final values rather than add to the present ones.
        flight.local(changed);
        // A member that a later change has had confirmed keeps the confirmed value.
        QStringList own;
        for (const QString &key : flight.keys)
            if (track.confirmedBy.value(key) < flight.ticket)
                own.append(key);
        shown = own.size() == flight.keys.size() ? changed : chartWithMembers(shown, changed, own);
    }
    return shown;
}

void SheetChartStore::settle(const QString &id, Track &track)
{
    const qsizetype index = indexOf(id);
    // A chart removed meanwhile stays removed, whatever its answers say.
    if (index >= 0) {
        const SheetChart shown = shownOf(track);
        // An answer that matches what is already shown emits nothing, which spares the listeners a
        // needless refresh.
        if (!(m_list[index] == shown)) {
            m_list[index] = shown;
            Q_EMIT listChanged();
        }
    }
    // Removing the entry ends the life of `track`, so neither this method nor its callers may use
    // the reference afterwards.
    if (index < 0 || track.flights.isEmpty())
        m_tracks.remove(id);
}

QCoro::Task<> SheetChartStore::remove(QString id)
{
    const QPointer<SheetChartStore> self(this);
    setError(std::nullopt);
    try {
        // Unlike update, a removal shows only once the server has agreed, so a failure has nothing
        // to restore.
        co_await call<JSONValue>(m_api, SheetsRequests::deleteChart(m_workbookId, id));
        if (!self)
            co_return;
        QList<SheetChart> list = m_list;
        list.removeIf([&id](const SheetChart &chart) { return chart.id == id; });
        // Without its track, an update of this chart that is answered later finds nothing to
        // settle.
        m_tracks.remove(id);
        setList(std::move(list));
        if (m_selectedId == id)
            setSelectedId(std::nullopt);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (self)
            setError(failureText(failure));
    }
}

QCoro::Task<> SheetChartStore::insert()
{
    if (!m_workbook)
        co_return;
    const JSONValue body = m_workbook->logic().chartGuess(m_workbook->sheet().id, m_workbook->selection());
    co_await create(body);
}

SheetChartData SheetChartStore::data(const SheetChart &chart)
{
    if (!m_workbook)
        return {};
    const qint64 version = m_workbook->version();
    DataEntry &entry = m_data[chart.id];
    // These are the inputs that decide whether the data is still good. A change of width or
    // palette leaves them equal and reuses the entry; a new workbook version makes it stale.
    const bool same = entry.version == version && entry.sheetId == chart.sheetId && entry.range == chart.range
        && entry.seriesIn == chart.seriesIn && entry.seriesNames == chart.seriesNames
        && entry.categoryLabels == chart.categoryLabels;
    if (!same)
        entry = {version,           chart.sheetId,         chart.range, chart.seriesIn, chart.seriesNames,
                 chart.categoryLabels, m_workbook->logic().chartData(chart.sheetId, chart)};
    return entry.data;
}

SheetLogic::Ticks SheetChartStore::ticks(double low, double high, qint64 count)
{
    if (!m_workbook)
        return {0, 1, {0, 1}};
    const TicksKey key {low, high, count};
    if (const auto found = m_ticks.constFind(key); found != m_ticks.cend())
        return *found;
    // Scales of ranges long gone would only take room.
    if (m_ticks.size() >= 256)
        m_ticks.clear();
    // A lookup that hits returns before the size check. With 256 scales held, the next new key
    // empties the cache and goes in as its only entry.
    return *m_ticks.insert(key, m_workbook->logic().chartTicks(low, high, count));
}

/*
 * Runs the list's requests as coroutines and reports their results through the state and its
 * change signals. load and remove turn failures into the problem text, while create and fetch let
 * them through to the caller. Both list operations hold the store weakly across the wait, because
 * it may be deleted before the reply arrives. The setters signal real changes alone.
 */
#include "show/ShowStore.h"

#include <QPointer>

#include "service/APIClient.h"
#include "service/Endpoint.h"
#include "service/ShowRequests.h"
#include "viewkit/FailureText.h"

namespace {

// The reply of a delete; a reply without a Boolean "deleted" is a failed delete.
struct ShowGone {
    bool deleted = false;

    static constexpr auto fields = JSON::fields(JSON::required("deleted", &ShowGone::deleted));
};

} // namespace

ShowStore::ShowStore(APIClient &api, QObject *parent) : QObject(parent), m_api(api)
{
}

QCoro::Task<> ShowStore::load()
{
    const QPointer<ShowStore> self(this);
    try {
        auto decks = co_await call<std::optional<QList<ShowSummary>>>(m_api, ShowRequests::presentations());
        if (!self)
            co_return;
        // The new list is in place before the signal, so that listeners read it and not the old
        // one. A null reply replaces the list with none.
        m_decks = std::move(decks);
        Q_EMIT decksChanged();
        setProblem(std::nullopt);
    } catch (const RequestCancelled &) {
        // Ended with the session; nobody waits for this list.
    } catch (const std::exception &failure) {
        if (self)
            setProblem(failureText(failure));
    }
}

QCoro::Task<ShowPresentation> ShowStore::create(QString title, QString themeId)
{
    co_return co_await call<ShowPresentation>(m_api, ShowRequests::create(title.trimmed(), themeId));
}

// The summary is taken by value: it has to outlast the wait, during which the list it came from
// may be replaced.
QCoro::Task<> ShowStore::remove(ShowSummary summary)
{
    const QPointer<ShowStore> self(this);
    // Clearing first also makes a repeated text count as a change. Deleting two presentations of
    // the same title would otherwise signal the second message not at all, since setMessage skips
    // equal values.
    setMessage(std::nullopt);
    try {
        co_await call<ShowGone>(m_api, ShowRequests::remove(summary.id));
        if (!self)
            co_return;
        // Whatever list is current when the reply arrives, a load meanwhile included.
        if (m_decks) {
            m_decks->removeIf([&summary](const ShowSummary &deck) { return deck.id == summary.id; });
            Q_EMIT decksChanged();
        }
        setMessage(QStringLiteral("Deleted “") + summary.title + QStringLiteral("”."));
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (self)
            setProblem(failureText(failure));
    }
}

QCoro::Task<std::optional<ShowPresentation>> ShowStore::fetch(APIClient &api, QString id)
{
    co_return co_await call<std::optional<ShowPresentation>>(api, ShowRequests::presentation(id));
}

QList<ShowSummary> ShowStore::filter(const QList<ShowSummary> &decks, const QString &search)
{
    const QString needle = search.trimmed().toLower();
    // A search of blanks alone is trimmed to nothing and returns the whole list.
    if (needle.isEmpty())
        return decks;
    QList<ShowSummary> kept;
    for (const ShowSummary &deck : decks)
        if (deck.title.toLower().contains(needle) || deck.owner.name.toLower().contains(needle))
            kept.append(deck);
    return kept;
}

void ShowStore::setProblem(const std::optional<QString> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void ShowStore::setMessage(const std::optional<QString> &message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

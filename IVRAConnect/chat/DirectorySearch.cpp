/*
 * Sends a people search, with an optional message search beside it, once calls to schedule have
 * paused. The store's timers run the delay, then the callback starts run, which keeps the outcome
 * and emits finished. A generation counter ties the steps together: schedule and cancel raise it,
 * and a callback or reply that carries an older number is dropped without touching the results.
 */
#include "chat/DirectorySearch.h"

#include "chat/ChatStore.h"
#include "service/Graphemes.h"
#include "viewkit/FailureText.h"

DirectorySearch::DirectorySearch(std::chrono::milliseconds delay, QObject *parent) : QObject(parent), m_delay(delay) { }

DirectorySearch::~DirectorySearch()
{
    cancelWait();
}

void DirectorySearch::alsoMessages(int minimum)
{
    m_messagesMinimum = minimum;
}

void DirectorySearch::cancelWait()
{
    if (m_timers && m_timer)
        m_timers->cancel(m_timer);
    m_timer = 0;
}

void DirectorySearch::cancel()
{
    ++m_generation;
    cancelWait();
}

void DirectorySearch::schedule(ChatStore *store, const QString &query)
{
    const quint64 generation = ++m_generation;
    // Comes before m_timers is replaced, since an id must be cancelled with the Timers that issued
    // it.
    cancelWait();
    m_timers = store ? store->timers() : nullptr;
    if (!m_timers)
        return;
    const QPointer<DirectorySearch> self(this);
    const QPointer<ChatStore> target(store);
    m_timer = m_timers->after(m_delay, [self, generation, target, query] {
        if (!self || generation != self->m_generation)
            return;
        // The timer has fired, so its id must not be cancelled later.
        self->m_timer = 0;
        QCoro::Task<> running = self->run(generation, target, query);
        Q_UNUSED(running);
    });
}

QCoro::Task<> DirectorySearch::run(quint64 generation, QPointer<ChatStore> store, QString query)
{
    const QPointer<DirectorySearch> self(this);
    if (!store) {
        Q_EMIT abandoned();
        co_return;
    }
    QList<DirectoryPerson> people;
    QList<Message> messages;
    std::optional<QString> failure;
    try {
        // Both requests are under way together; the people are awaited first.
        QCoro::Task<QList<DirectoryPerson>> peopleRequest = store->searchDirectory(query);
        std::optional<QCoro::Task<QList<Message>>> messagesRequest;
        // With a minimum of 2, "a" searches people only and "ab" searches both.
        if (m_messagesMinimum && Graphemes::count(query) >= *m_messagesMinimum)
            messagesRequest.emplace(store->searchMessages(query));
        people = co_await std::move(peopleRequest);
        if (messagesRequest)
            messages = co_await std::move(*messagesRequest);
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const std::exception &error) {
        // Either request's failure fails the whole search: people already received are dropped if
        // the messages then fail.
        failure = failureText(error);
    }
    // self is tested first, because the object may have gone during the await and m_generation
    // with it.
    if (!self || generation != m_generation)
        co_return;
    // A failure is said as such, never as an empty directory.
    m_state = failure ? State::failed : State::answered;
    m_people = failure ? QList<DirectoryPerson>() : std::move(people);
    m_messages = failure ? QList<Message>() : std::move(messages);
    m_failure = std::move(failure);
    Q_EMIT finished();
}

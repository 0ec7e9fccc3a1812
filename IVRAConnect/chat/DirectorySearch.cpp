#include "chat/DirectorySearch.h"

#include <chrono>

#include "chat/ChatStore.h"
#include "service/APIClient.h"
#include "viewkit/FailureText.h"

using namespace std::chrono_literals;

namespace {

constexpr auto searchDelay = 200ms;

}

DirectorySearch::DirectorySearch(QObject *parent) : QObject(parent) { }

DirectorySearch::~DirectorySearch()
{
    if (m_timers)
        m_timers->cancel(m_timer);
}

void DirectorySearch::schedule(ChatStore *store, const QString &query)
{
    const quint64 generation = ++m_generation;
    if (m_timers)
        m_timers->cancel(m_timer);
    m_timers = store ? store->timers() : nullptr;
    if (!m_timers)
        return;
    QPointer<DirectorySearch> self(this);
    QPointer<ChatStore> target(store);
    m_timer = m_timers->after(searchDelay, [self, generation, target, query] {
        if (self && generation == self->m_generation) {
            QCoro::Task<> running = self->run(generation, target, query);
            Q_UNUSED(running);
        }
    });
}

QCoro::Task<> DirectorySearch::run(quint64 generation, QPointer<ChatStore> store, QString query)
{
    QPointer<DirectorySearch> self(this);
    if (!store)
        co_return;
    APIClient::Query entries;
    if (!query.isEmpty())
        entries.insert(QStringLiteral("q"), query);
    QList<DirectoryPerson> found;
    std::optional<QString> failure;
    try {
        found = (co_await store->api().get<std::optional<QList<DirectoryPerson>>>(
                     QStringLiteral("/messaging/directory"), entries))
                    .value_or(QList<DirectoryPerson>());
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self || generation != m_generation)
        co_return;
    Q_EMIT finished(found, failure);
}

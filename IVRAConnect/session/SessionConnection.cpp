/*
 * Keeps the subscriptions of a session's connection and hands events and status changes to them.
 * Subscribing stores a handler under a fresh id in a shared registry and returns a handle that
 * removes it again; delivery looks handlers up by event name. The handles refer to the registry
 * only weakly, so one that outlives the connection ends without effect. Handlers may unsubscribe
 * or drop the connection while they run, and delivery and status changes are ordered to allow for
 * that.
 */
#include "session/SessionConnection.h"

#include <QPointer>
#include <algorithm>

SessionConnection::Subscription::Subscription(Subscription &&other) noexcept
    : m_registry(std::move(other.m_registry)), m_id(std::exchange(other.m_id, 0))
{
}

SessionConnection::Subscription &SessionConnection::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // The subscription held so far ends before the other one is taken over.
        reset();
        m_registry = std::move(other.m_registry);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void SessionConnection::Subscription::reset()
{
    // The id is cleared first, so a second reset finds 0 and does nothing.
    const quint64 id = std::exchange(m_id, 0);
    const std::shared_ptr<Registry> registry = m_registry.lock();
    m_registry.reset();
    if (!registry || id == 0)
        return;
    std::erase_if(registry->entries, [id](const Entry &entry) { return entry.id == id; });
}

SessionConnection::SessionConnection(APIClient &api, QObject *parent) : QObject(parent), m_api(api) { }

SessionConnection::~SessionConnection() = default;

SessionConnection::Subscription SessionConnection::add(QLatin1StringView event, Delivery deliver)
{
    // Ids start at 1, which leaves 0 to mean no subscription.
    const quint64 id = ++m_registry->next;
    m_registry->entries.push_back(Entry {id, QString(event), std::move(deliver)});
    return Subscription(m_registry, id);
}

SessionConnection::Subscription SessionConnection::subscribe(RealtimeEvent<void> event, std::function<void()> handler)
{
    return add(event.name, [handler = std::move(handler)](const QJsonArray &) {
        handler();
        return true;
    });
}

std::optional<QJsonValue> SessionConnection::recordItem(const QJsonArray &items)
{
    if (items.isEmpty())
        return std::nullopt;
    const QJsonValue first = items.first();
    // Only the outer shape is checked here; whether the item reads as the record is found out by
    // the typed subscriber.
    if (!first.isObject() && !first.isArray())
        return std::nullopt;
    return first;
}

int SessionConnection::deliver(const QString &event, const QJsonArray &items)
{
    // The subscribers of this moment; one that a handler ends before its turn is skipped, and the
    // registry is held, since a handler may drop this connection.
    const std::shared_ptr<Registry> registry = m_registry;
    std::vector<quint64> ids;
    for (const Entry &entry : registry->entries)
        if (entry.event == event)
            ids.push_back(entry.id);
    int taken = 0;
    for (const quint64 id : ids) {
        const auto found = std::find_if(registry->entries.cbegin(), registry->entries.cend(),
                                        [id](const Entry &entry) { return entry.id == id; });
        if (found == registry->entries.cend())
            continue;
        // The handler is copied because it may end its own subscription, which would destroy the
        // stored function while it runs.
        const Delivery run = found->deliver;
        if (run(items))
            ++taken;
    }
    return taken;
}

void SessionConnection::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    // A listener may delete this connection or change the status again. The guard is tested before
    // any member is read, and connected() is left out when the status has already moved on.
    const QPointer<SessionConnection> self(this);
    Q_EMIT statusChanged(status);
    if (self && status == Status::connected && m_status == Status::connected)
        Q_EMIT connected();
}

// The chat store's life (start, stop, the connection's handlers and the loops), the conversation
// list, presence and own status, unread counts, read marks and the notification count.
#include "chat/ChatStore.h"

#include <algorithm>

#include "service/NotificationsRequests.h"

using namespace std::chrono_literals;

namespace {

constexpr auto presenceInterval = 120s;
constexpr auto idleInterval = 15s;
constexpr auto statusAfterPresence = 1500ms;

} // namespace

ChatStore::ChatStore(SessionConnection &connection, User me, QString organizationId, Environment environment,
                     QObject *parent)
    : QObject(parent), m_api(connection.api()), m_me(std::move(me)), m_organizationId(std::move(organizationId)),
      m_timers(environment.timers ? std::move(environment.timers) : std::make_shared<SystemTimers>()),
      m_now(environment.now ? std::move(environment.now) : [] { return QDateTime::currentDateTimeUtc(); }),
      m_presence(m_me.id, environment.idleSource ? std::move(environment.idleSource)
                                                 : std::make_shared<X11IdleSource>()),
      m_bell(m_timers, [this] { refreshBell(); }), m_realtime(&connection)
{}

ChatStore::~ChatStore()
{
    // Nothing pending may call back into a store that is gone.
    for (const Timers::Id id : std::as_const(m_pendingTimers))
        m_timers->cancel(id);
}

QSet<QString> ChatStore::open() const
{
    QSet<QString> ids;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it)
        ids.insert(it.key());
    return ids;
}

void ChatStore::start()
{
    m_running = true;
    const quint64 generation = ++m_loopGeneration;

    refreshConversations();
    startPresenceThenStatus(generation);
    refreshBell();
    subscribe();
    m_bell.startLoop();
    presencePass(generation);
    idlePass(generation);
    loadMyStatus();
}

void ChatStore::stop()
{
    m_subscriptions.clear();
    for (const QMetaObject::Connection &connection : std::exchange(m_connectionSignals, {}))
        disconnect(connection);
    if (m_realtime) {
        m_realtime->setIdleSource(nullptr);
        // The screens of a stopped store show it offline, whatever the connection does next.
        if (m_status != Status::disconnected)
            setConnectionStatus(Status::disconnected);
    }
    m_running = false;
    ++m_loopGeneration;
    // The loops, the own status's re-read, the typing expiries, and the bell's loop and re-reads.
    for (const Timers::Id id : std::exchange(m_pendingTimers, {}))
        m_timers->cancel(id);
    m_typingTimers.clear();
    m_bell.stop();
}

void ChatStore::subscribe()
{
    if (!m_realtime || !m_subscriptions.empty())
        return;
    SessionConnection *connection = m_realtime;
    m_connectionSignals << connect(connection, &SessionConnection::statusChanged, this, &ChatStore::setConnectionStatus)
                        << connect(connection, &SessionConnection::connected, this, &ChatStore::reconnected);
    const QPointer<ChatStore> self(this);
    connection->setIdleSource([self] { return self && self->idle(); });
    auto &list = m_subscriptions;
    list.push_back(connection->subscribe(RealtimeEvents::messageNew, [this](const Message &message) { received(message); }));
    list.push_back(connection->subscribe(RealtimeEvents::messageUpdated,
                                         [this](const Message &message) { add(message.conversationId, {message}); }));
    list.push_back(connection->subscribe(RealtimeEvents::conversationActivity,
                                         [this](const Activity &activity) { apply(activity); }));
    list.push_back(connection->subscribe(RealtimeEvents::typing, [this](const TypingEvent &event) { apply(event); }));
    list.push_back(connection->subscribe(RealtimeEvents::readUpdated, [this](const ReadUpdate &update) { apply(update); }));
    list.push_back(connection->subscribe(RealtimeEvents::conversationRead,
                                         [this](const MemberRead &read) { storeMemberRead(read); }));
    list.push_back(connection->subscribe(RealtimeEvents::notificationNew, [this] { refreshBell(); }));
    list.push_back(connection->subscribe(RealtimeEvents::statusUpdated,
                                         [this](const StatusUpdate &update) { statusChanged(update); }));
    // Started before this store: it takes the connection where it stands.
    if (connection->status() != Status::disconnected)
        setConnectionStatus(connection->status());
    if (connection->status() == Status::connected)
        reconnected();
}

bool ChatStore::connected() const
{
    return m_realtime && m_realtime->status() == Status::connected;
}

void ChatStore::setConnectionStatus(Status status)
{
    m_status = status;
    if (status == Status::connected)
        m_everConnected = true;
    Q_EMIT connectionStatusChanged(status);
}

// ---- Timers and loops --------------------------------------------------------------------------

Timers::Id ChatStore::later(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const QPointer<ChatStore> self(this);
    auto id = std::make_shared<Timers::Id>(0);
    *id = m_timers->after(delay, [self, id, callback = std::move(callback)] {
        if (!self)
            return;
        self->m_pendingTimers.remove(*id);
        callback();
    });
    m_pendingTimers.insert(*id);
    return *id;
}

void ChatStore::cancelTimer(Timers::Id id)
{
    if (m_pendingTimers.remove(id))
        m_timers->cancel(id);
}

bool ChatStore::loopAlive(quint64 generation) const
{
    return m_running && generation == m_loopGeneration;
}

void ChatStore::idlePass(quint64 generation)
{
    checkIdle();
    later(idleInterval, [this, generation] {
        if (loopAlive(generation))
            idlePass(generation);
    });
}

QCoro::Task<> ChatStore::presencePass(quint64 generation)
{
    const QPointer<ChatStore> self(this);
    co_await refreshPresence();
    if (!self)
        co_return;
    co_await loadMyStatus();
    if (!self || !loopAlive(generation))
        co_return;
    later(presenceInterval, [this, generation] {
        if (loopAlive(generation))
            presencePass(generation);
    });
}

QCoro::Task<> ChatStore::startPresenceThenStatus(quint64 generation)
{
    const QPointer<ChatStore> self(this);
    co_await refreshPresence();
    if (!self || !loopAlive(generation))
        co_return;
    later(statusAfterPresence, [this] { loadMyStatus(); });
}

// ---- Conversation list -------------------------------------------------------------------------

QCoro::Task<> ChatStore::refreshConversations()
{
    const QPointer<ChatStore> self(this);
    try {
        QList<Conversation> list = co_await call<QList<Conversation>>(m_api, MessagingRequests::conversations());
        if (!self)
            co_return;
        setConversations(std::move(list));
        if (m_conversationsError) {
            m_conversationsError.reset();
            Q_EMIT conversationsErrorChanged();
        }
    } catch (const RequestCancelled &) {
    } catch (const APIError &error) {
        if (self) {
            m_conversationsError = error.message;
            Q_EMIT conversationsErrorChanged();
        }
    } catch (...) {
        if (self) {
            m_conversationsError = QStringLiteral("Conversations could not be loaded.");
            Q_EMIT conversationsErrorChanged();
        }
    }
}

void ChatStore::setConversations(QList<Conversation> conversations)
{
    m_conversations = std::move(conversations);
    Q_EMIT conversationsChanged();
    // Before the first start and while running; a late reply after stop() tells no one of the
    // total of a session that is gone.
    if (m_running || m_loopGeneration == 0)
        Q_EMIT totalUnreadChanged(totalUnread());
}

void ChatStore::upsert(const Conversation &conversation)
{
    QList<Conversation> list {conversation};
    if (m_conversations)
        for (const Conversation &entry : *m_conversations)
            if (entry.id != conversation.id)
                list.append(entry);
    setConversations(std::move(list));
    if (conversation.members) {
        m_details.insert(conversation.id, conversation);
        Q_EMIT detailsChanged(conversation.id);
    }
}

void ChatStore::setDetails(const Conversation &conversation)
{
    m_details.insert(conversation.id, conversation);
    Q_EMIT detailsChanged(conversation.id);
}

void ChatStore::upsertQuietly(const Conversation &conversation)
{
    if (!m_conversations)
        return;
    const auto found = std::find_if(m_conversations->cbegin(), m_conversations->cend(),
                                    [&](const Conversation &entry) { return entry.id == conversation.id; });
    if (found == m_conversations->cend())
        return;
    Conversation light = conversation;
    light.members.reset();
    light.readCursors.reset();
    if (*found == light)
        return;
    QList<Conversation> list = *m_conversations;
    list[found - m_conversations->cbegin()] = std::move(light);
    setConversations(std::move(list));
}

// ---- Presence, own status, idleness ------------------------------------------------------------

QHash<QString, QString> ChatStore::directPeers() const
{
    return m_presence.directPeers(m_conversations, m_details);
}

QStringList ChatStore::peopleOnScreen() const
{
    return m_presence.peopleOnScreen(m_conversations, m_details);
}

QCoro::Task<> ChatStore::refreshPresence()
{
    const QStringList ids = peopleOnScreen();
    if (!connected() || ids.isEmpty())
        co_return;
    co_await askPresence(ids);
}

void ChatStore::askStatus(const QStringList &userIds)
{
    const QStringList unknown = m_presence.unknown(userIds);
    if (unknown.isEmpty() || !connected())
        return;
    askPresence(unknown);
}

QCoro::Task<> ChatStore::askPresence(QStringList userIds)
{
    if (!m_realtime)
        co_return;
    const QPointer<ChatStore> self(this);
    const QString event = QStringLiteral("status:query");
    const JSONValue payload = JSONValue::Object {{QStringLiteral("userIds"), JSONValue::strings(userIds)}};
    try {
        const JSONValue answer = co_await m_realtime->request(event, payload, requestTimeout);
        if (self && m_presence.takeAnswer(answer))
            Q_EMIT presenceChanged();
    } catch (const std::exception &error) {
        // Presence stays unknown until the next status event or reconnect.
        qWarning("asking for presence failed: %s", error.what());
    }
}

QCoro::Task<> ChatStore::loadMyStatus()
{
    const QPointer<ChatStore> self(this);
    try {
        std::optional<MyStatus> status = co_await call<std::optional<MyStatus>>(m_api, MessagingRequests::myStatus());
        if (self)
            setMyStatus(std::move(status));
    } catch (const RequestCancelled &) {
    } catch (...) {
        if (self)
            setMyStatus(std::nullopt);
    }
}

QCoro::Task<> ChatStore::setStatus(QString choice)
{
    const QPointer<ChatStore> self(this);
    const MyStatus status = co_await call<MyStatus>(m_api, MessagingRequests::setStatus(choice));
    if (!self)
        co_return;
    m_presence.statusSet(status);
    Q_EMIT myStatusChanged();
    Q_EMIT presenceChanged();
}

void ChatStore::setMyStatus(std::optional<MyStatus> status)
{
    m_presence.setMyStatus(std::move(status));
    Q_EMIT myStatusChanged();
}

void ChatStore::statusChanged(const StatusUpdate &update)
{
    const bool own = m_presence.takeUpdate(update);
    Q_EMIT presenceChanged();
    if (own)
        Q_EMIT myStatusChanged();
}

void ChatStore::checkIdle()
{
    if (!m_presence.checkIdle())
        return;
    if (connected()) {
        const JSONValue payload = JSONValue::Object {{QStringLiteral("idle"), m_presence.idle()}};
        m_realtime->signal(QStringLiteral("presence:activity"), payload);
    }
}

// ---- Unread counts, read marks, notification count ---------------------------------------------

qint64 ChatStore::totalUnread() const
{
    qint64 total = 0;
    if (m_conversations)
        for (const Conversation &conversation : *m_conversations)
            total += conversation.unreadCount;
    return total;
}

void ChatStore::markRead(const QString &conversationId, qint64 seq)
{
    if (m_conversations) {
        QList<Conversation> list = *m_conversations;
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const Conversation &entry) { return entry.id == conversationId; });
        if (found != list.end() && !(found->unreadCount == 0 && found->lastReadSeq >= seq)) {
            const qsizetype index = found - list.begin();
            list[index].unreadCount = 0;
            setConversations(list);
            list[index].lastReadSeq = std::max(list[index].lastReadSeq, seq);
            setConversations(list);
        }
    }
    if (connected()) {
        const JSONValue payload = JSONValue::Object {{QStringLiteral("conversationId"), conversationId},
                                                     {QStringLiteral("seq"), seq}};
        m_realtime->signal(QStringLiteral("read"), payload);
    } else {
        postRead(conversationId, seq);
    }
    refreshBellSoon();
}

QCoro::Task<> ChatStore::postRead(QString conversationId, qint64 seq)
{
    try {
        co_await call<JSONValue>(m_api, MessagingRequests::read(conversationId, seq));
    } catch (const std::exception &error) {
        // The next read mark carries this one along.
        qWarning("sending a read mark failed: %s", error.what());
    }
}

void ChatStore::refreshBell()
{
    fetchBell();
}

QCoro::Task<> ChatStore::fetchBell()
{
    const QPointer<ChatStore> self(this);
    try {
        const std::optional<Count> count = co_await call<std::optional<Count>>(m_api, NotificationsRequests::unreadCount());
        if (self && count && m_bell.setCount(count->count))
            Q_EMIT bellCountChanged(m_bell.count());
    } catch (const std::exception &error) {
        // The bell keeps its count until the next reading.
        qWarning("reading the notification count failed: %s", error.what());
    }
}

void ChatStore::refreshBellSoon()
{
    m_bell.rereadSoon();
}

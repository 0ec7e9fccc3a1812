/*
 * Keeps one connection going in a loop: connectNow() clears the last attempt, fetchTicketAndOpen()
 * awaits a ticket, open() builds a socket, and a failure on the way reaches scheduleRetry(), whose
 * timer calls connectNow() again. cancelRetry() raises m_retryGeneration, and steps that go on
 * after an await or a status callback compare it with the number they began with, so an outdated
 * attempt ends quietly. The owner's callbacks may destroy this object, hence the QPointer checks
 * before members are used again. Requests wait apart from the loop, in m_waits, until an
 * acknowledgement, a time-out or the destructor ends them.
 */
#include "service/Realtime.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include "service/SocketIOClient.h"
#include "service/WakeWatcher.h"

Q_LOGGING_CATEGORY(lcRealtime, "app")

using namespace std::chrono_literals;

const QString Realtime::notConnectedMessage = QStringLiteral("Not connected");
const QString Realtime::noAnswerMessage = QStringLiteral("The server did not respond in time");

namespace {

// Counted from open(), so the time spent fetching the ticket is not part of it.
constexpr std::chrono::milliseconds realtimeConnectTimeout = 15s;
constexpr std::chrono::milliseconds realtimeSignalTimeout = 3s;

// Evenly over the 2^53 + 1 doubles k / 2^53 for k in 0 ... 2^53.
double realtimeUnitRandom()
{
    // bounded() excludes its argument, so steps + 1 lets the draw reach steps and the result reach
    // 1.0; integers up to 2^53 are exact in a double.
    constexpr quint64 steps = quint64(1) << 53;
    return double(QRandomGenerator::global()->bounded(steps + 1)) / double(steps);
}

QString describeError(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const APIError *>(&error))
        return api->message;
    return QString::fromUtf8(error.what());
}

// What a log line says of an acknowledgement: its first item as JSON, or what was missing.
QString describeAcknowledgement(const std::optional<QJsonArray> &items)
{
    if (!items)
        return QStringLiteral("no acknowledgement in time");
    if (items->isEmpty())
        return QStringLiteral("empty acknowledgement");
    return QString::fromUtf8(JSON::serialize(items->first()));
}

} // namespace

Realtime::Realtime(QUrl url, QString organizationId, TicketSource ticket, Handlers handlers, QObject *parent)
    : Realtime(std::move(url), std::move(organizationId), std::move(ticket), std::move(handlers), Environment {}, parent)
{
}

// Empty members are filled in here, so later code calls m_timers and m_unitRandom without a check.
// A missing wakeWatcher stays null, which tells start() to make its own.
Realtime::Realtime(QUrl url, QString organizationId, TicketSource ticket, Handlers handlers, Environment environment,
                   QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_organizationId(std::move(organizationId)), m_ticket(std::move(ticket)),
      m_handlers(std::move(handlers)),
      m_timers(environment.timers ? std::move(environment.timers) : std::make_shared<SystemTimers>()),
      m_unitRandom(environment.unitRandom ? std::move(environment.unitRandom) : realtimeUnitRandom),
      m_givenWatcher(environment.wakeWatcher)
{
}

Realtime::~Realtime()
{
    m_wanted = false;
    // The timers may outlive this object (they can be shared): nothing of it may fire later.
    cancelRetry();
    if (m_connectTimeout != 0)
        m_timers->cancel(std::exchange(m_connectTimeout, 0));
    // The sockets go before the timers they run on.
    for (SocketIOClient *socket : findChildren<SocketIOClient *>(Qt::FindDirectChildrenOnly)) {
        // Besides the current socket this finds those teardown() left to deleteLater(). As
        // children they would otherwise be deleted by ~QObject, after m_timers has been released.
        socket->disconnect(this);
        socket->close();
        delete socket;
    }
    // Waiting requests end as at their time-out, from the event loop: their callers may be in
    // the middle of destroying this object.
    for (const std::shared_ptr<AckWait> &wait : std::exchange(m_waits, {})) {
        if (wait->finished)
            continue;
        // Set before the resume is queued, so a late acknowledgement callback finds the wait ended
        // and cannot resume the coroutine a second time.
        wait->finished = true;
        wait->items.reset();
        // Posted to the application object, since an event queued for this one would be dropped
        // with it.
        if (const std::coroutine_handle<> waiter = wait->waiter)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

QString Realtime::statusName(Status status)
{
    switch (status) {
    case Status::connecting:
        return QStringLiteral("connecting");
    case Status::connected:
        return QStringLiteral("connected");
    case Status::disconnected:
        break;
    }
    return QStringLiteral("disconnected");
}

void Realtime::start()
{
    if (m_wanted)
        return;
    m_wanted = true;
    // A given watcher is only connected to; one made here is also started, and stop() deletes only
    // that kind.
    WakeWatcher *watcher = m_givenWatcher;
    if (!watcher) {
        watcher = new WakeWatcher(this);
        watcher->start();
    }
    m_watcher = watcher;
    connect(watcher, &WakeWatcher::woke, this, &Realtime::reconnectNow);
    connect(watcher, &WakeWatcher::networkUsable, this, &Realtime::reconnectNow);
    connectNow();
}

void Realtime::stop()
{
    m_wanted = false;
    // Also outdates a ticket fetch still in flight, which has no timer to cancel.
    cancelRetry();
    if (m_watcher) {
        m_watcher->disconnect(this);
        if (m_watcher != m_givenWatcher)
            m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    teardown();
    // Last, because the status handler may destroy this object.
    setStatus(Status::disconnected);
}

// Cuts a back-off wait short and starts the delays over from the shortest. While an attempt is
// running or the connection stands it does nothing, so a wake followed by a network change does
// not begin two attempts.
void Realtime::reconnectNow()
{
    if (!m_wanted || m_status != Status::disconnected)
        return;
    m_attempts = 0;
    cancelRetry();
    connectNow();
}

void Realtime::cancelRetry()
{
    // Raised even when no timer is pending: a ticket fetch cannot be cancelled and is known to be
    // outdated only by its number.
    ++m_retryGeneration;
    if (m_retryTimer != 0)
        m_timers->cancel(std::exchange(m_retryTimer, 0));
}

void Realtime::connectNow()
{
    cancelRetry();
    teardown();
    const QPointer<Realtime> self(this);
    // Read before setStatus(), so a handler that calls stop() and then start() leaves a different
    // number behind and this older call does not begin a second fetch.
    const quint64 generation = m_retryGeneration;
    setStatus(Status::connecting);
    // The status handler may have dropped, stopped or restarted the connection.
    if (self && generation == m_retryGeneration)
        fetchTicketAndOpen(generation);
}

QCoro::Task<> Realtime::fetchTicketAndOpen(quint64 generation)
{
    const QPointer<Realtime> self(this);
    // Copied into the coroutine frame: m_ticket goes with this object, while a coroutine lambda in
    // it may still be using its captures.
    const TicketSource source = m_ticket;
    QString ticket;
    // The error is kept as text and not handled in the catch blocks, so the check for an outdated
    // attempt comes before any logging or retry.
    std::optional<QString> failure;
    try {
        ticket = co_await source();
    } catch (const std::exception &error) {
        failure = describeError(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // Stopped, replaced by a newer attempt, or gone: the result is dropped without a trace.
    if (!self || generation != m_retryGeneration)
        co_return;
    if (failure)
        ticketFailed(*failure);
    else if (m_wanted)
        open(ticket);
}

void Realtime::ticketFailed(const QString &description)
{
    qCWarning(lcRealtime, "realtime ticket failed: %s", qUtf8Printable(description));
    scheduleRetry();
}

void Realtime::open(const QString &ticket)
{
    const QPointer<Realtime> self(this);
    const bool idle = m_handlers.idle ? m_handlers.idle() : false;
    // idle() is the owner's code and may have stopped or destroyed this object.
    if (!self || !m_wanted)
        return;
    auto *socket = new SocketIOClient(m_timers.get(), this);
    m_socket = socket;
    connect(socket, &SocketIOClient::connected, this, [this, socket] {
        if (socket != m_socket)
            return;
        if (m_connectTimeout != 0)
            m_timers->cancel(std::exchange(m_connectTimeout, 0));
        // Reset only by a real connection and not by a fetched ticket, so a server that hands out
        // tickets but refuses sockets still meets growing delays.
        m_attempts = 0;
        const QPointer<Realtime> self(this);
        setStatus(Status::connected);
        // The status handler may have stopped or dropped the connection.
        if (self && m_status == Status::connected && m_handlers.onConnected) {
            const std::function<void()> run = m_handlers.onConnected;
            run();
        }
    });
    // One failure may be reported by both signals and by the connect timer. The first report leads
    // through lost() to teardown(), which clears m_socket, so the later ones no longer match.
    connect(socket, &SocketIOClient::disconnected, this, [this, socket] { lost(socket); });
    connect(socket, &SocketIOClient::connectError, this, [this, socket] { lost(socket); });
    connect(socket, &SocketIOClient::eventReceived, this, [this, socket](const QString &event, const QJsonArray &items) {
        if (socket == m_socket)
            dispatch(event, items);
    });

    const QJsonObject payload {{QStringLiteral("ticket"), ticket},
                               {QStringLiteral("organizationId"), m_organizationId},
                               {QStringLiteral("presence"), true},
                               {QStringLiteral("idle"), idle}};
    // Armed before socket->open(), so a result reported from inside that call finds the timer
    // there to cancel.
    m_connectTimeout = m_timers->after(realtimeConnectTimeout, [this, socket] {
        m_connectTimeout = 0;
        lost(socket);
    });
    socket->open(m_url, payload);
}

// A failed attempt or a dropped connection of `socket`; reports of a replaced socket are ignored.
void Realtime::lost(SocketIOClient *socket)
{
    if (socket != m_socket || !m_wanted)
        return;
    const QPointer<Realtime> self(this);
    const quint64 generation = m_retryGeneration;
    setStatus(Status::disconnected);
    // A handler that stopped or restarted the connection has raised the generation; a retry
    // scheduled now would tear down its new attempt.
    if (self && generation == m_retryGeneration)
        scheduleRetry();
}

void Realtime::scheduleRetry()
{
    if (!m_wanted)
        return;
    teardown();
    const QPointer<Realtime> self(this);
    const quint64 generation = m_retryGeneration;
    // Changes nothing when lost() has already reported the loss; after a failed ticket the status
    // is still connecting.
    setStatus(Status::disconnected);
    if (!self || !m_wanted || generation != m_retryGeneration)
        return;
    // The base doubles as 1, 2, 4, 8 seconds and stays at 15 from the fifth failure on, which also
    // keeps the shift small. With m_attempts at 2 and a draw of 0.25 the wait is 4 * 0.75 = 3
    // seconds; the longest is 15 * 1.5 = 22.5.
    const double base = m_attempts >= 4 ? 15.0 : std::min(double(qint64(1) << m_attempts), 15.0);
    const double seconds = base * (0.5 + std::clamp(m_unitRandom(), 0.0, 1.0));
    ++m_attempts;
    cancelRetry();
    m_retryTimer = m_timers->after(std::chrono::milliseconds(qint64(seconds * 1000.0)), [this] {
        m_retryTimer = 0;
        connectNow();
    });
}

void Realtime::teardown()
{
    if (m_connectTimeout != 0)
        m_timers->cancel(std::exchange(m_connectTimeout, 0));
    if (SocketIOClient *socket = m_socket) {
        // Cleared before close(), so whatever close() sets off finds no current socket.
        m_socket = nullptr;
        socket->disconnect(this);
        socket->close();
        // Later, since its own signal may be what brought us here.
        socket->deleteLater();
    }
}

// Reports each change once, to the handler first and then as the signal. The member is set before
// either runs, so a handler calling stop() or reading status() sees the new value. Callers must
// reckon with this object being gone on return.
void Realtime::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    qCInfo(lcRealtime, "realtime %s", qUtf8Printable(statusName(status)));
    const QPointer<Realtime> self(this);
    if (m_handlers.onStatus) {
        const std::function<void(Status)> run = m_handlers.onStatus;
        run(status);
    }
    if (self)
        Q_EMIT statusChanged(status);
}

// A payload that is no object, or cannot be encoded, becomes an empty object, so the event still
// goes out with exactly one item.
QJsonObject Realtime::itemOf(const JSONValue &payload)
{
    try {
        const QJsonValue value = payload.toJson();
        if (value.isObject())
            return value.toObject();
    } catch (const JSONValue::EncodeError &) {
    }
    return {};
}

void Realtime::signal(const QString &event, const JSONValue &payload)
{
    if (m_status != Status::connected) {
        qCDebug(lcRealtime, "%s not sent: offline", qUtf8Printable(event));
        return;
    }
    if (!m_socket)
        return;
    // The callback captures only the event name, so it does not depend on this object still
    // existing.
    m_socket->emitEvent(event, {itemOf(payload)}, realtimeSignalTimeout, [event](std::optional<QJsonArray> items) {
        // Only a JSON true counts as acceptance; an "ok" of 1 or "true" is logged as a refusal.
        const bool accepted = items && !items->isEmpty() && items->first().isObject()
            && items->first().toObject().value(QLatin1StringView("ok")) == QJsonValue(true);
        if (!accepted)
            qCWarning(lcRealtime, "%s not accepted: %s", qUtf8Printable(event),
                      qUtf8Printable(describeAcknowledgement(items)));
    });
}

// Needs a current socket, which request() checks before calling. The wait is shared with the
// socket's callback, so either side may finish with it first.
Realtime::AckAwaiter Realtime::acknowledgement(const QString &event, const JSONValue &payload, double timeout)
{
    auto wait = std::make_shared<AckWait>();
    m_waits.insert(wait);
    const QPointer<Realtime> self(this);
    // Whole milliseconds, the rest cut off: 2.5 seconds become 2500, and a negative time-out
    // becomes 0.
    const auto delay = std::chrono::milliseconds(qint64(std::max(timeout, 0.0) * 1000.0));
    m_socket->emitEvent(event, {itemOf(payload)}, delay, [self, wait](std::optional<QJsonArray> items) {
        if (wait->finished)
            return;
        wait->finished = true;
        wait->items = std::move(items);
        // Taken out before the resume, which runs the request's caller at once and may destroy
        // this object.
        if (self)
            self->m_waits.erase(wait);
        // Still empty if the callback runs before the request is suspended; await_ready() then
        // sees finished and the request goes straight on.
        if (wait->waiter)
            wait->waiter.resume();
    });
    return AckAwaiter {wait};
}

void Realtime::dispatch(const QString &event, const QJsonArray &items)
{
    if (!m_handlers.onEvent)
        return;
    // A copy, so that a handler that drops the connection does not pull itself from under it.
    const std::function<void(const QString &, const QJsonArray &)> run = m_handlers.onEvent;
    run(event, items);
}

// Realtime: the one realtime connection of an organization. It keeps connecting while it is
// wanted (a fresh ticket per attempt, back-off after failures, at once after a wake or a new
// network path), sends signals and acknowledged requests, and hands each incoming event to its
// owner as it came; reading the records is the owner's business.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

#include "service/APIError.h"
#include "service/JSON.h"
#include "service/JSONValue.h"
#include "service/SocketIOClient.h"
#include "service/Timers.h"

class WakeWatcher;

class Realtime : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum class Status { connecting, connected, disconnected };
    Q_ENUM(Status)

    // The owner's callbacks, all called on the main thread; empty ones are skipped.
    struct Handlers {
        std::function<void(Realtime::Status)> onStatus;
        std::function<void()> onConnected;
        // Every incoming event with its items, unread.
        std::function<void(const QString &event, const QJsonArray &items)> onEvent;
        std::function<bool()> idle;  // asked at each attempt for the connect payload
    };

    // Fetches a fresh ticket for one attempt; fails with the REST client's error.
    using TicketSource = std::function<QCoro::Task<QString>()>;

    // What tests replace. Empty members get the real thing.
    struct Environment {
        std::shared_ptr<Timers> timers;
        // A number drawn evenly from [0, 1]; the back-off factor is 0.5 plus it.
        std::function<double()> unitRandom;
        // Not owned. Without one, the connection watches the system's wake and network while started.
        WakeWatcher *wakeWatcher = nullptr;
    };

    Realtime(QUrl url, QString organizationId, TicketSource ticket, Handlers handlers, QObject *parent = nullptr);
    Realtime(QUrl url, QString organizationId, TicketSource ticket, Handlers handlers, Environment environment,
             QObject *parent = nullptr);
    ~Realtime() override;

    // Makes the connection wanted and begins the first attempt; does nothing while already wanted.
    void start();
    // Gives the connection up: nothing more is attempted and the status ends disconnected.
    void stop();

    Status status() const { return m_status; }
    static QString statusName(Status status);

    // Emits the event and forgets it; a refusal or a missing acknowledgement is only logged.
    void signal(const QString &event, const JSONValue &payload);

    // Emits the event and waits up to `timeout` seconds for its acknowledgement {"ok", "data",
    // "error": {"code", "message"}}; returns "data" read as T. Fails with an APIError of code
    // "CLIENT". A T that can hold null (JSONValue, std::optional<JSONValue>) takes a missing "data".
    template <typename T>
    QCoro::Task<T> request(QString event, JSONValue payload, double timeout);

    static const QString notConnectedMessage;  // "Not connected"
    static const QString noAnswerMessage;      // "The server did not respond in time"

Q_SIGNALS:
    void statusChanged(Realtime::Status status);

private:
    // One request's wait for its acknowledgement, shared by the awaiting request and whoever ends it.
    struct AckWait {
        std::coroutine_handle<> waiter;
        std::optional<QJsonArray> items;
        bool finished = false;
    };
    struct AckAwaiter {
        std::shared_ptr<AckWait> wait;
        bool await_ready() const noexcept { return wait->finished; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
        std::optional<QJsonArray> await_resume() const { return wait->items; }
    };
    // The "error" of an acknowledgement; its code is read and never used.
    struct AckFailure {
        std::optional<QString> code;
        std::optional<QString> message;
        static constexpr auto fields = JSON::fields(
            JSON::optional("code", &AckFailure::code),
            JSON::optional("message", &AckFailure::message));
    };

    template <typename T>
    struct Optional : std::false_type {
        using Value = T;
    };
    template <typename T>
    struct Optional<std::optional<T>> : std::true_type {
        using Value = T;
    };

    template <typename T>
    static T readAcknowledgement(const std::optional<QJsonArray> &items);
    static QJsonObject itemOf(const JSONValue &payload);

    AckAwaiter acknowledgement(const QString &event, const JSONValue &payload, double timeout);
    void connectNow();
    QCoro::Task<> fetchTicketAndOpen(quint64 generation);
    void ticketFailed(const QString &description);
    void open(const QString &ticket);
    void lost(SocketIOClient *socket);
    void scheduleRetry();
    void teardown();
    void cancelRetry();
    void reconnectNow();
    void setStatus(Status status);
    void dispatch(const QString &event, const QJsonArray &items);

    QUrl m_url;
    QString m_organizationId;
    TicketSource m_ticket;
    Handlers m_handlers;
    std::shared_ptr<Timers> m_timers;
    std::function<double()> m_unitRandom;
    WakeWatcher *m_givenWatcher;
    QPointer<WakeWatcher> m_watcher;

    QPointer<SocketIOClient> m_socket;
    bool m_wanted = false;
    qint64 m_attempts = 0;
    // The one pending task: a ticket fetch (known by its generation) or a back-off wait.
    quint64 m_retryGeneration = 0;
    Timers::Id m_retryTimer = 0;
    Timers::Id m_connectTimeout = 0;
    Status m_status = Status::disconnected;
    std::unordered_set<std::shared_ptr<AckWait>> m_waits;
};

template <typename T>
T Realtime::readAcknowledgement(const std::optional<QJsonArray> &items)
{
    using Data = typename Optional<T>::Value;
    constexpr bool holdsNull = std::same_as<T, JSONValue> || std::same_as<T, std::optional<JSONValue>>;

    const QJsonValue first = items && !items->isEmpty() ? items->first() : QJsonValue(QJsonValue::Undefined);
    bool ok = false;
    std::optional<Data> data;
    std::optional<AckFailure> failure;
    try {
        const JsonObject ack(first);
        ok = ack.required<bool>("ok");
        data = ack.optional<Data>("data");
        failure = ack.optional<AckFailure>("error");
    } catch (const DecodeError &) {
        throw APIError::client(noAnswerMessage);
    }
    if (ok && data)
        return T(std::move(*data));
    if (ok && holdsNull)
        return T {};
    // A refusal without a message of its own gets the generic text, not the time-out's.
    throw APIError::client(failure && failure->message ? *failure->message : APIError::genericMessage);
}

template <typename T>
QCoro::Task<T> Realtime::request(QString event, JSONValue payload, double timeout)
{
    if (!m_socket || m_status != Status::connected)
        throw APIError::client(notConnectedMessage);
    // Nothing of this object is touched after the wait: it may be gone by then.
    const std::optional<QJsonArray> items = co_await acknowledgement(event, payload, timeout);
    co_return readAcknowledgement<T>(items);
}

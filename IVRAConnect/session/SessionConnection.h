// SessionConnection: the one connection of a signed-in session to the server, which every store of
// the session that hears realtime events shares: it gives the session's API client and the realtime
// link. Each store subscribes to its own events, typed by their records, and hears the status and
// every connect through signals. The real one is RealtimeSessionConnection; tests put a scripted
// one in its place.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "service/JSON.h"
#include "service/JSONValue.h"
#include "service/Realtime.h"
#include "service/RealtimeEvents.h"

class APIClient;

class SessionConnection : public QObject {
    Q_OBJECT

    struct Registry;

public:
    using Status = Realtime::Status;

    // One subscription; it ends when this goes (or on reset()). Moves, never copies.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { reset(); }

        void reset();
        explicit operator bool() const { return m_id != 0; }

    private:
        friend class SessionConnection;
        Subscription(std::weak_ptr<Registry> registry, quint64 id) : m_registry(std::move(registry)), m_id(id) { }

        std::weak_ptr<Registry> m_registry;
        quint64 m_id = 0;
    };

    // `api` is the session's client, which outlives this connection.
    explicit SessionConnection(APIClient &api, QObject *parent = nullptr);
    ~SessionConnection() override;

    // The session's API client, through which the stores send their REST requests.
    APIClient &api() const { return m_api; }

    // Makes the connection wanted and begins connecting; nothing while already wanted.
    virtual void start() = 0;
    // Gives the connection up; the status ends disconnected before this returns.
    virtual void stop() = 0;
    Status status() const { return m_status; }
    // Emitted while connected, dropped (and logged) otherwise; nothing comes back.
    virtual void signal(const QString &event, const JSONValue &payload) = 0;
    // The acknowledgement's "data" (null when it had none); fails with an APIError of code "CLIENT".
    virtual QCoro::Task<JSONValue> request(QString event, JSONValue payload, double timeout) = 0;

    // Calls `handler` with each arrival of `event` whose first item reads as T; others are dropped.
    template <typename T>
    [[nodiscard]] Subscription subscribe(RealtimeEvent<T> event,
                                         std::type_identity_t<std::function<void(const T &)>> handler);
    [[nodiscard]] Subscription subscribe(RealtimeEvent<void> event, std::function<void()> handler);

    // Whether the user is idle, asked at each attempt for the connect payload; not idle without one.
    void setIdleSource(std::function<bool()> idle) { m_idle = std::move(idle); }
    bool idle() const { return m_idle ? m_idle() : false; }

    // Hands an incoming event to its subscribers; returns how many of them took it.
    int deliver(const QString &event, const QJsonArray &items);

Q_SIGNALS:
    void statusChanged(SessionConnection::Status status);
    // After every connect, once the status reads connected.
    void connected();

protected:
    // Publishes the status, and after a connect announces it; either may drop this connection.
    void setStatus(Status status);

private:
    // Takes the event's items; false when they do not carry what the subscriber reads.
    using Delivery = std::function<bool(const QJsonArray &items)>;
    struct Entry {
        quint64 id;
        QString event;
        Delivery deliver;
    };
    struct Registry {
        quint64 next = 0;
        std::vector<Entry> entries;
    };

    Subscription add(QLatin1StringView event, Delivery deliver);
    // The event's first item, when it is an object or an array.
    static std::optional<QJsonValue> recordItem(const QJsonArray &items);

    APIClient &m_api;
    std::shared_ptr<Registry> m_registry = std::make_shared<Registry>();
    std::function<bool()> m_idle;
    Status m_status = Status::disconnected;
};

template <typename T>
SessionConnection::Subscription SessionConnection::subscribe(RealtimeEvent<T> event,
                                                             std::type_identity_t<std::function<void(const T &)>> handler)
{
    return add(event.name, [handler = std::move(handler)](const QJsonArray &items) {
        const std::optional<QJsonValue> item = recordItem(items);
        if (!item)
            return false;
        std::optional<T> record;
        try {
            record.emplace(JSON::read<T>(*item));
        } catch (const std::exception &) {
            return false;
        }
        handler(*record);
        return true;
    });
}

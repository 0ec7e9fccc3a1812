// A scripted session connection for store tests: the test sets its status, delivers events, and
// reads what the stores signalled and requested; requests answer through `answer`.
#pragma once

#include <QStringList>
#include <coroutine>
#include <functional>
#include <vector>

#include "service/APIError.h"
#include "session/SessionConnection.h"

class FakeSessionConnection final : public SessionConnection {
public:
    // Over the test's API client, which outlives it.
    explicit FakeSessionConnection(APIClient &api) : SessionConnection(api) { }

    int starts = 0;
    int stops = 0;
    QList<std::pair<QString, JSONValue>> sent;      // signals emitted while connected
    QStringList dropped;                            // signals dropped while not connected
    QList<std::pair<QString, JSONValue>> requests;  // requests emitted while connected
    // The acknowledgement's data for a request; may throw an APIError. Default: null data.
    std::function<JSONValue(const QString &event, const JSONValue &payload)> answer;
    // While true, requests wait for release().
    bool hold = false;
    std::vector<std::coroutine_handle<>> held;

    void start() override
    {
        ++starts;
        setStatus(Status::connecting);
    }
    void stop() override
    {
        ++stops;
        setStatus(Status::disconnected);
    }
    void signal(const QString &event, const JSONValue &payload) override
    {
        if (status() == Status::connected)
            sent.append({event, payload});
        else
            dropped.append(event);
    }
    QCoro::Task<JSONValue> request(QString event, JSONValue payload, double) override
    {
        return run(this, std::move(event), std::move(payload));
    }

    // Reports the status as the real connection does; a connect is announced after it.
    void setStatus(Status value) { SessionConnection::setStatus(value); }

    // Delivers `record` as the first item of `event`; returns how many subscribers took it.
    template <typename T>
    int emitEvent(RealtimeEvent<T> event, const T &record)
    {
        return deliver(QString(event.name), QJsonArray {JSON::write(record)});
    }
    int emitEvent(RealtimeEvent<void> event) { return deliver(QString(event.name), QJsonArray {}); }

    void release()
    {
        for (const std::coroutine_handle<> handle : std::exchange(held, {}))
            handle.resume();
    }
    QStringList sentEvents() const
    {
        QStringList events;
        for (const auto &[event, payload] : sent)
            events << event;
        return events;
    }
    QStringList requestEvents() const
    {
        QStringList events;
        for (const auto &[event, payload] : requests)
            events << event;
        return events;
    }

private:
    struct Gate {
        FakeSessionConnection *link;
        bool await_ready() const noexcept { return !link->hold; }
        void await_suspend(std::coroutine_handle<> handle) { link->held.push_back(handle); }
        void await_resume() const noexcept { }
    };

    static QCoro::Task<JSONValue> run(FakeSessionConnection *link, QString event, JSONValue payload)
    {
        if (link->status() != Status::connected)
            throw APIError::client(Realtime::notConnectedMessage);
        link->requests.append({event, payload});
        co_await Gate {link};
        if (!link->answer)
            co_return JSONValue();
        co_return link->answer(event, payload);
    }
};

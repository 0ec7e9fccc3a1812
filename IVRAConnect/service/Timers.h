// Timers: delayed callbacks behind an interface, so that tests can move time by hand instead of
// sleeping through real delays.
#pragma once

#include <QHash>
#include <QObject>
#include <chrono>
#include <functional>

class QTimer;

class Timers {
public:
    using Id = quint64;

    virtual ~Timers() = default;
    // Runs `callback` once after `delay` unless cancelled first. Ids are never 0.
    virtual Id after(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    // Cancelling a fired, cancelled or unknown id does nothing.
    virtual void cancel(Id id) = 0;
};

// Real time: one single-shot QTimer per pending callback, all ending with this object.
class SystemTimers final : public Timers {
public:
    SystemTimers() = default;
    ~SystemTimers() override;
    SystemTimers(const SystemTimers &) = delete;
    SystemTimers &operator=(const SystemTimers &) = delete;

    Id after(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancel(Id id) override;

private:
    QObject m_owner;
    QHash<Id, QTimer *> m_pending;
    Id m_last = 0;
};

// PendingWork: counts work that must reach the server before the program ends (a save that is
// under way). Quitting waits, for a bounded time, until none is left.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <chrono>

class PendingWork : public QObject {
    Q_OBJECT

public:
    // Counts as pending from construction to destruction. Main thread only.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

    static PendingWork &shared();
    int count() const { return m_count; }
    // Ends when nothing is pending any more, or after `most`.
    static QCoro::Task<> settled(std::chrono::milliseconds most);

Q_SIGNALS:
    void countChanged();

private:
    PendingWork() = default;
    int m_count = 0;
};

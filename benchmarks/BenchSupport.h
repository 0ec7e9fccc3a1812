// What the benchmarks share: percentiles of times, running the event loop until a condition
// holds, and noting the paints of a widget.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <algorithm>

namespace Bench {

// The value at `p` (0 to 1) of the sorted times, to the nearest rank.
inline double percentile(QList<double> times, double p)
{
    if (times.isEmpty())
        return 0;
    std::sort(times.begin(), times.end());
    const qsizetype at = std::min(times.size() - 1, qsizetype(p * double(times.size() - 1) + 0.5));
    return times.at(at);
}

// Runs the event loop until `done` holds; false after 10 s.
template <typename Done>
bool runUntil(Done done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.hasExpired(10000))
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts the paint events of the objects it watches.
class PaintWatch : public QObject {
public:
    int paints = 0;
    bool painted() const { return paints > 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace Bench

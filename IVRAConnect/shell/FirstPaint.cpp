#include "shell/FirstPaint.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace {

struct Held {
    QPointer<QObject> context;
    std::function<void()> work;
};

struct Launch {
    bool painted = false;
    std::chrono::milliseconds wait = FirstPaint::longest;
    std::vector<Held> held;
    // Runs the held work after the wait; gone with the application.
    QPointer<QTimer> fallback;
    // Counts resets, so that a paint posted before one is not taken after it.
    quint64 generation = 0;
};

Launch &launch()
{
    static Launch state;
    return state;
}

void runHeld()
{
    for (Held &held : std::exchange(launch().held, {}))
        if (held.context)
            held.work();
}

void open()
{
    Launch &state = launch();
    if (state.painted)
        return;
    state.painted = true;
    if (state.fallback)
        state.fallback->stop();
    // After the paint's turn, so that its picture reaches the screen first.
    const quint64 generation = state.generation;
    QTimer::singleShot(0, QCoreApplication::instance(), [generation] {
        if (generation == launch().generation)
            runHeld();
    });
}

} // namespace

namespace FirstPaint {

void after(QObject *context, std::function<void()> work)
{
    Launch &state = launch();
    if (state.painted && state.held.empty()) {
        work();
        return;
    }
    state.held.push_back({context, std::move(work)});
    if (!state.painted && !state.fallback && QCoreApplication::instance()) {
        state.fallback = new QTimer(QCoreApplication::instance());
        state.fallback->setSingleShot(true);
        QObject::connect(state.fallback, &QTimer::timeout, [] { open(); });
        state.fallback->start(state.wait);
    }
}

void painted()
{
    open();
}

bool released()
{
    return launch().painted;
}

void reset(std::chrono::milliseconds wait)
{
    Launch &state = launch();
    delete state.fallback;
    const quint64 generation = state.generation + 1;
    state = Launch {};
    state.wait = wait;
    state.generation = generation;
}

} // namespace FirstPaint

// FirstPaint: work that a launch holds back until the main view has been painted once, so that
// the first picture does not wait for it (the realtime connection, the update check). A launch
// that shows no main view (started in the background, a sign-in pending) runs it after a while.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>

namespace FirstPaint {

// How long held work waits for the first paint before it runs anyway.
inline constexpr std::chrono::milliseconds longest {1500};

// Runs `work` once the main view has painted, after that paint's turn of the event loop; at
// once when it has painted already. Dropped when `context` is gone by then.
void after(QObject *context, std::function<void()> work);
// The main view's first paint.
void painted();
// Whether held work runs at once now: painted, or the wait is over.
bool released();
// Back to a launch that has not painted, with held work dropped (for tests).
void reset(std::chrono::milliseconds wait = longest);

} // namespace FirstPaint

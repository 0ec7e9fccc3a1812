// Turns SIGTERM and SIGINT into a clean quit of the event loop.
#pragma once

#include <functional>

namespace UnixSignals {
// Installs the handlers; call once after the application object exists. Each signal quits the
// event loop.
void quitOnTermination();
// The same, but each signal runs `handler` on the GUI thread instead.
void onTermination(std::function<void()> handler);
}

// Turns SIGTERM and SIGINT into a clean quit, run on the GUI thread.
#pragma once

#include <functional>

namespace UnixSignals {
// Installs the handlers; call once after the application object exists. Each signal runs
// `handler` on the GUI thread.
void onTermination(std::function<void()> handler);
}

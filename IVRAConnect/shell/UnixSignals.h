// Turns SIGTERM and SIGINT into a clean quit of the event loop.
#pragma once

namespace UnixSignals {
// Installs the handlers; call once after the application object exists.
void quitOnTermination();
}

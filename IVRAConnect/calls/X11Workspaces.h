// X11Workspaces: asks the X11 window manager to show a window on every workspace.
#pragma once

class QWidget;

namespace X11Workspaces {
// Marks the not yet mapped top-level `window` as sticky (_NET_WM_STATE_STICKY) and on all desktops
// (_NET_WM_DESKTOP 0xFFFFFFFF); false, and nothing happens, outside an X11 session.
bool showOnAll(QWidget *window);
}

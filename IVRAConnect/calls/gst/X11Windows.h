// X11Windows: the top-level windows of the X11 session (as the window manager lists them) and
// pictures of windows and screen areas, for screen sharing.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

struct _XDisplay;

struct X11Window {
    quint32 id = 0;
    QString className;    // WM_CLASS's class, or the program's name
    QString title;        // _NET_WM_NAME or WM_NAME
    QString processPath;  // the program of _NET_WM_PID, when known
};

namespace X11Windows {
// Each reads through `connection` (from X11Displays::connect()); a null connection reads nothing.

// The windows of _NET_CLIENT_LIST, in its order; empty without a window manager.
QList<X11Window> list(_XDisplay *connection);
// The window's size, when it exists.
std::optional<QSize> size(_XDisplay *connection, quint32 window);
// A picture of the window (or, for window 0, of `area` of the root window) scaled to fit `size`;
// a null image when it cannot be read.
QImage grab(_XDisplay *connection, quint32 window, QRect area, QSize size);
// From now on, Xlib errors are logged instead of ending the process (a captured window may go
// away at any time).
void guardErrors();
}

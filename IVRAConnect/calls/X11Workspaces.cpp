/*
 * Sets the sticky state and the all-desktops value as properties on the widget's X window, over
 * the display connection that Qt itself uses.
 */
#include "calls/X11Workspaces.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool X11Workspaces::showOnAll(QWidget *window)
{
    auto *application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = application ? application->display() : nullptr;
    if (!display || !window || !window->isWindow())
        return false;
    // winId() creates the native window if there is none yet, so the properties can be set before
    // it is shown.
    const auto id = static_cast<::Window>(window->winId());
    // Qt merges the states already set on an unmapped window with its own when it maps it.
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char *>(&sticky), 1);
    // Xlib reads 32-bit property items as an array of long, even where long has 64 bits, so a
    // 32-bit variable would be too short here.
    const long all = 0xFFFFFFFF;
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&all), 1);
    XFlush(display);
    return true;
}

#include "calls/X11Displays.h"

#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <memory>

void X11Displays::Closer::operator()(_XDisplay *display) const
{
    XCloseDisplay(display);
}

X11Displays::Connection X11Displays::connect()
{
    if (!available())
        return nullptr;
    // A busy server can turn a connection away for a moment; a few quick tries ride that out.
    for (int attempt = 1;; ++attempt) {
        if (Display *display = XOpenDisplay(displayName().constData()))
            return Connection(display);
        if (attempt == 4)
            return nullptr;
        QThread::msleep(25 * attempt);
    }
}

bool X11Displays::available()
{
    // A Wayland session may offer an X server for old programs, but it sees none of the screen.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1StringView("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    return !displayName().isEmpty();
}

QByteArray X11Displays::displayName()
{
    return qgetenv("DISPLAY");
}

QList<X11Display> X11Displays::list()
{
    const Connection display = connect();
    if (!display)
        qWarning("cannot open the X display %s", X11Displays::displayName().constData());
    return list(display.get());
}

QList<X11Display> X11Displays::list(_XDisplay *display)
{
    QList<X11Display> displays;
    if (!display)
        return displays;
    const Window root = DefaultRootWindow(display);
    int count = 0;
    XRRMonitorInfo *monitors = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo &monitor = monitors[i];
        char *name = XGetAtomName(display, monitor.name);
        displays << X11Display {quint32(i + 1), QString::fromUtf8(name ? name : ""),
                                QRect(monitor.x, monitor.y, monitor.width, monitor.height), monitor.primary != 0};
        if (name)
            XFree(name);
    }
    if (monitors)
        XRRFreeMonitors(monitors);
    // Without an output marked primary, the first monitor is the main one, as desktops take it.
    if (!displays.isEmpty() && std::none_of(displays.cbegin(), displays.cend(), [](const X11Display &d) { return d.primary; }))
        displays.first().primary = true;
    if (displays.isEmpty()) {
        // A server without monitor information: its one screen.
        const int screen = DefaultScreen(display);
        displays << X11Display {1, QStringLiteral("screen"),
                                QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)), true};
    }
    return displays;
}

namespace {

std::optional<X11Display> withId(const QList<X11Display> &displays, quint32 id)
{
    for (const X11Display &display : displays) {
        if (display.id == id)
            return display;
    }
    return std::nullopt;
}

}

std::optional<X11Display> X11Displays::find(_XDisplay *connection, quint32 id)
{
    return withId(list(connection), id);
}

std::optional<X11Display> X11Displays::find(quint32 id)
{
    return withId(list(), id);
}

// IdleTracker: the idle rule and the X11 idle source. This file includes Xlib, whose macros
// clash with Qt's names, so it is compiled on its own, outside the unity batches.
#include "service/IdleTracker.h"

#include <QGuiApplication>

bool IdleTracker::update(std::optional<double> secondsSinceLastInput)
{
    const bool now = secondsSinceLastInput && *secondsSinceLastInput >= threshold;
    if (now == idle)
        return false;
    idle = now;
    return true;
}

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

std::optional<double> X11IdleSource::secondsSinceLastInput()
{
    auto *application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = application ? application->display() : nullptr;
    if (!display)
        return std::nullopt;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<double> seconds;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

// GstScreenCapture: the displays and windows that can be shared, and capturing one of them.
#include "calls/gst/GstCapture.h"

#include "calls/X11Displays.h"
#include "calls/gst/X11Windows.h"

using namespace MediaPipeline;

namespace {

// The largest size within `limit` with the aspect of `size`, in even numbers.
QSize fitted(QSize size, QSize limit)
{
    // A limit that is invalid or has a zero side means no limit, and a size within it is never
    // enlarged. 1920x1200 within 1280x720 becomes 1152x720. Clearing the lowest bit makes 1367
    // into 1366, as I420 stores colour at half the width and height, and 2 is the smallest side.
    QSize out = size;
    if (limit.isValid() && !limit.isEmpty() && (size.width() > limit.width() || size.height() > limit.height()))
        out = size.scaled(limit, Qt::KeepAspectRatio);
    return QSize(qMax(2, out.width() & ~1), qMax(2, out.height() & ~1));
}

// The frame rate is held between 1 and 60, so a 0 asks for one frame per second rather than making
// invalid caps.
QString scaledTo(QSize size, int frameRate)
{
    return QStringLiteral(" ! videoconvert ! videoscale ! videorate ! video/x-raw,format=I420,width=%1,height=%2,"
                          "framerate=%3/1,pixel-aspect-ratio=1/1")
        .arg(size.width())
        .arg(size.height())
        .arg(qBound(1, frameRate, 60));
}

QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

_XDisplay *GstMediaEngine::x11()
{
    // The connection is opened on first use and kept for later calls. The result is null while no
    // X11 display is available, so callers test for that first.
    if (!m_x11 && X11Displays::available()) {
        // A shared window may go away at any time; errors about it must not end the program.
        X11Windows::guardErrors();
        m_x11 = X11Displays::connect();
    }
    return m_x11.get();
}

QList<ScreenCaptureSource> GstMediaEngine::getScreenCaptureSources(QSize thumbSize, QSize iconSize, bool includeScreen)
{
    Q_UNUSED(iconSize)
    QList<ScreenCaptureSource> sources;
    if (!X11Displays::available())
        return sources;
    if (includeScreen) {
        for (const X11Display &display : X11Displays::list(x11())) {
            ScreenCaptureSource source;
            source.type = ScreenSourceType::display;
            source.sourceId = display.id;
            source.sourceName = display.name;
            source.primaryMonitor = display.primary;
            source.thumbImage = X11Windows::grab(x11(), 0, display.bounds, thumbSize);
            sources << source;
        }
    }
    for (const X11Window &window : X11Windows::list(x11())) {
        ScreenCaptureSource source;
        source.type = ScreenSourceType::window;
        source.sourceId = window.id;
        source.sourceName = window.className;
        source.sourceTitle = window.title;
        source.processPath = window.processPath;
        source.thumbImage = X11Windows::grab(x11(), window.id, {}, thumbSize);
        sources << source;
    }
    return sources;
}

MediaResult GstMediaEngine::startScreenCaptureByDisplayId(quint32 displayId, QRect regionRect,
                                                          const ScreenCaptureParameters &parameters)
{
    if (!X11Displays::available())
        return MediaError::unavailable;
    const std::optional<X11Display> display = X11Displays::find(x11(), displayId);
    if (!display)
        return MediaError::invalidArgument;
    QRect area = display->bounds;
    // The region is given relative to the display and is moved to its place on the whole desktop.
    // On a display starting at 1920,0 a region at 100,100 begins at 2020,100. Parts beyond the
    // display are cut off, and a region entirely outside leaves an empty area, which is refused.
    if (!regionRect.isEmpty())
        area = regionRect.translated(area.topLeft()).intersected(area);
    if (area.isEmpty())
        return MediaError::invalidArgument;
    // ximagesrc counts the end coordinates as part of the picture, and so do QRect's right and
    // bottom: a display 1920 wide at 0 ends at 1919.
    const QString source =
        QStringLiteral("ximagesrc display-name=%1 startx=%2 starty=%3 endx=%4 endy=%5 use-damage=false show-pointer=%6")
            .arg(quoted(QString::fromUtf8(X11Displays::displayName())))
            .arg(area.left())
            .arg(area.top())
            .arg(area.right())
            .arg(area.bottom())
            .arg(trueOrFalse(parameters.captureMouseCursor));
    // The watch of a window shared earlier must end here, or that window's closing would stop the
    // capture of the display.
    m_screenWindow = false;
    m_windowWatch.stop();
    return startScreenCapture(source + scaledTo(fitted(area.size(), parameters.dimensions), parameters.frameRate));
}

MediaResult GstMediaEngine::startScreenCaptureByWindowId(quint32 windowId, QRect regionRect,
                                                         const ScreenCaptureParameters &parameters)
{
    Q_UNUSED(regionRect)
    if (!X11Displays::available())
        return MediaError::unavailable;
    // The size doubles as a test that the window exists; without one, or with an empty one, there
    // is nothing to capture.
    const std::optional<QSize> size = X11Windows::size(x11(), windowId);
    if (!size || size->isEmpty())
        return MediaError::invalidArgument;
    const QString source = QStringLiteral("ximagesrc display-name=%1 xid=%2 use-damage=false show-pointer=%3")
                               .arg(quoted(QString::fromUtf8(X11Displays::displayName())))
                               .arg(windowId)
                               .arg(trueOrFalse(parameters.captureMouseCursor));
    m_screenWindow = true;
    const MediaResult result =
        startScreenCapture(source + scaledTo(fitted(*size, parameters.dimensions), parameters.frameRate));
    // The watch starts only once the capture runs, and the id is stored before it, since
    // watchWindow reads it.
    if (result) {
        m_windowId = windowId;
        m_windowWatch.start();
    }
    return result;
}

MediaResult GstMediaEngine::startScreenCapture(const QString &description)
{
    // A failed start returns before refresh, which runs once the capture is going.
    if (!m_screenCapture->start(description))
        return MediaError::failed;
    refresh();
    return {};
}

void GstMediaEngine::stopScreenCapture()
{
    // The watch ends first, so it can't report a closed window for a capture that was stopped on
    // purpose.
    m_windowWatch.stop();
    m_screenCapture->stop();
    refresh();
}

// While a window is captured: whether it still exists.
void GstMediaEngine::watchWindow()
{
    // A size means the window is still there, and the check repeats at the next tick.
    if (X11Windows::size(x11(), m_windowId))
        return;
    // The shared window went away: its capture is over.
    m_windowWatch.stop();
    // Stopping the watch beforehand makes the loss a single report. The delegate hears of it last,
    // when the capture has ended and the engine has refreshed.
    m_screenCapture->stop();
    refresh();
    m_delegate->localVideoStateChanged(LocalVideoState::failed, LocalVideoReason::windowClosed, VideoSourceType::screen);
}

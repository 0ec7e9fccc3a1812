/*
 * Reads window lists, sizes and pictures through Xlib on a display connection that the caller
 * owns. list() takes the window ids from a root window property and fills in each entry with the
 * property readers above it; grab() fetches pixels and hands them to imageOf(), which converts and
 * frees them. Windows belong to other programs and can vanish between two calls, so failed reads
 * give empty results. guardErrors() has to run before such reads, or Xlib's default handler ends
 * the process on the first error.
 */
#include "calls/gst/X11Windows.h"

#include <QFileInfo>
#include <memory>
#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A property's items of `format` bits each, or nothing.
QByteArray property(Display *display, Window window, const char *name, Atom type, int format, unsigned long *items)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    *items = 0;
    // With True the atom isn't created: a name that nobody has interned can't be set on a window,
    // so the answer is empty.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0
        || XGetWindowProperty(display, window, atom, 0, 1 << 20, False, type, &actualType, &actualFormat, &count,
                              &after, &data)
            != 0
        || !data)
        return {};
    QByteArray bytes;
    // A property of another type or format is treated as missing, with *items left at 0, but its
    // data must still be freed below.
    if (actualType == type && actualFormat == format) {
        // Xlib hands 32-bit items as longs.
        const qsizetype size = format == 32 ? qsizetype(sizeof(long)) : format / 8;
        // Where a long has 8 bytes, 3 window ids take 24 bytes; counting 32 / 8 = 4 bytes each
        // would copy 12 and cut the list.
        bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(count) * size);
        *items = count;
    }
    XFree(data);
    return bytes;
}

QString title(Display *display, Window window)
{
    unsigned long items = 0;
    const QByteArray name
        = property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 8, &items);
    if (!name.isEmpty())
        return QString::fromUtf8(name);
    char *legacy = nullptr;
    QString text;
    if (XFetchName(display, window, &legacy) && legacy)
        text = QString::fromLocal8Bit(legacy);
    if (legacy)
        XFree(legacy);
    return text;
}

QString processPath(Display *display, Window window)
{
    unsigned long items = 0;
    const QByteArray pid = property(display, window, "_NET_WM_PID", XA_CARDINAL, 32, &items);
    if (items == 0)
        return {};
    // At least one item is present here, so reading one long stays within the bytes.
    const long id = *reinterpret_cast<const long *>(pid.constData());
    // The target is empty when the process has ended or its link can't be read.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).symLinkTarget();
}

QImage imageOf(XImage *image)
{
    if (!image)
        return {};
    // Takes over the XImage and destroys it before returning, so callers can pass the result of
    // XGetImage() straight in, null included.
    QImage out(image->width, image->height, QImage::Format_RGB32);
    if (image->bits_per_pixel == 32 && image->depth >= 24) {
        // Copied row by row because bytes_per_line may include padding that the QImage's rows
        // don't have.
        for (int y = 0; y < image->height; ++y)
            memcpy(out.scanLine(y), image->data + qsizetype(y) * image->bytes_per_line, size_t(image->width) * 4);
    } else {
        for (int y = 0; y < image->height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                line[x] = qRgb(int((pixel & image->red_mask) >> 16), int((pixel & image->green_mask) >> 8),
                               int(pixel & image->blue_mask));
            }
        }
    }
    XDestroyImage(image);
    return out;
}

}

namespace {

// Xlib's own handler ends the process; a capture of a window that went away meets errors about
// it (the window, its damage record) at any time.
int logError(Display *display, XErrorEvent *event)
{
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    qWarning("X error ignored: %s (request %d.%d)", text, int(event->request_code), int(event->minor_code));
    return 0;
}

}

void X11Windows::guardErrors()
{
    static std::once_flag once;
    // The handler applies to the whole process and all its displays, so it is installed once
    // however often this is called.
    std::call_once(once, [] { XSetErrorHandler(logError); });
}

QList<X11Window> X11Windows::list(Display *display)
{
    QList<X11Window> windows;
    if (!display)
        return windows;
    unsigned long count = 0;
    const QByteArray ids
        = property(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW, 32, &count);
    // The ids come as longs, not as 32-bit values. Without the property count is 0 and the pointer
    // is never read.
    const auto *list = reinterpret_cast<const long *>(ids.constData());
    for (unsigned long i = 0; i < count; ++i) {
        const Window window = Window(list[i]);
        X11Window entry;
        entry.id = quint32(window);
        XClassHint hint {};
        if (XGetClassHint(display, window, &hint)) {
            // The class is preferred and the instance name stands in when it is null. Both strings
            // are copied before they are freed.
            entry.className = QString::fromLocal8Bit(hint.res_class ? hint.res_class : hint.res_name);
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
        }
        entry.title = title(display, window);
        entry.processPath = processPath(display, window);
        // Without a class hint the program's file name serves: "/usr/bin/editor" gives "editor".
        if (entry.className.isEmpty() && !entry.processPath.isEmpty())
            entry.className = QFileInfo(entry.processPath).fileName();
        windows << entry;
    }
    return windows;
}

std::optional<QSize> X11Windows::size(Display *display, quint32 window)
{
    XWindowAttributes attributes {};
    if (!display || !XGetWindowAttributes(display, Window(window), &attributes))
        return std::nullopt;
    return QSize(attributes.width, attributes.height);
}

QImage X11Windows::grab(Display *display, quint32 window, QRect area, QSize size)
{
    if (!display)
        return {};
    Window drawable = window == 0 ? DefaultRootWindow(display) : Window(window);
    if (window != 0) {
        XWindowAttributes attributes {};
        // X refuses to read the image of a window that isn't viewable, so an unmapped or hidden
        // one gives a null image here.
        if (!XGetWindowAttributes(display, drawable, &attributes) || attributes.map_state != IsViewable)
            return {};
        // For a window the caller's area is ignored and the whole window is taken, in its own
        // coordinates.
        area = QRect(0, 0, attributes.width, attributes.height);
    }
    if (area.isEmpty())
        return {};
    const QImage image = imageOf(XGetImage(display, drawable, area.x(), area.y(), unsigned(area.width()),
                                           unsigned(area.height()), AllPlanes, ZPixmap));
    if (image.isNull() || !size.isValid() || size.isEmpty())
        return image;
    // Fits inside the size and keeps the proportions: 1920x1080 into 400x400 gives 400x225.
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

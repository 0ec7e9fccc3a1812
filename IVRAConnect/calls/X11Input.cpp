/*
 * Injects pointer and key events through XTest and, on a second X connection, listens for Escape
 * presses that the local user made. XTestInjector::key notes the time of an Escape press in the
 * watch's classifier before sending it. When the raw event comes back to EscapeWatch::readEvents,
 * the classifier uses up that note and the callback is not called. An Escape press without a
 * matching note reaches the callback.
 */
#include "calls/X11Input.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSocketNotifier>

#include "calls/X11Displays.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int escapeKeyCode = 9;

qint64 nowMs()
{
    // Taken from a steady clock, so setting the system time cannot age or revive an expected
    // press.
    return QDeadlineTimer::current().deadline();
}

}

bool X11Input::compositing()
{
    auto *application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = application ? application->display() : nullptr;
    if (!display)
        return false;
    // A compositing manager owns the selection named after its screen, _NET_WM_CM_S0 for screen 0,
    // so having an owner is the whole test.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.constData(), False)) != None;
}

void EscapeClassifier::injecting(qint64 now)
{
    m_injected.append(now);
}

bool EscapeClassifier::isLocal(bool fromXTest, qint64 now)
{
    // Expired notes go first, so that an injection whose raw event never came cannot swallow a
    // later press. One noted at 5000 still counts at 6000 and is gone at 6001.
    m_injected.removeIf([now](qint64 at) { return now - at > expiryMs; });
    if (!fromXTest)
        return true;
    if (m_injected.isEmpty())
        return true;
    // One raw event uses up one note, the oldest, so two injected presses need two events to
    // clear.
    m_injected.removeFirst();
    return false;
}

EscapeWatch::EscapeWatch(std::function<void()> onEscape, QObject *parent)
    : QObject(parent), m_onEscape(std::move(onEscape)), m_display(X11Displays::connect())
{
    if (!m_display)
        return;
    int event = 0;
    int error = 0;
    // The version goes in as the one this client speaks and comes back as the one the server
    // supports.
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(m_display.get(), "XInputExtension", &m_opcode, &event, &error)
        || XIQueryVersion(m_display.get(), &major, &minor) != Success || major < 2)
        return;
    // Raw events reach us whichever window has the focus or a grab; through the master devices
    // each carries the slave it came from as its source.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask {XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(m_display.get(), DefaultRootWindow(m_display.get()), &mask, 1);
    // The round trip makes the server process the selection before the constructor goes on; False
    // keeps events that are already queued.
    XSync(m_display.get(), False);
    // Created last, once every step above has worked, which is why valid() can go by this pointer
    // alone.
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EscapeWatch::readEvents);
}

EscapeWatch::~EscapeWatch()
{
    // As a child object it would otherwise outlive m_display, whose closing takes away the
    // descriptor that it watches.
    delete m_notifier;
}

void EscapeWatch::readEvents()
{
    // Xlib may already hold read events in its queue; take everything there is.
    while (XPending(m_display.get()) > 0) {
        XEvent event;
        XNextEvent(m_display.get(), &event);
        XGenericEventCookie *cookie = &event.xcookie;
        // The event data is claimed last, only for events of this extension, so this early exit
        // has nothing to free.
        if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_display.get(), cookie))
            continue;
        int keyCode = 0;
        int source = 0;
        if (cookie->evtype == XI_RawKeyPress) {
            const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
            keyCode = raw->detail;
            source = raw->sourceid;
        }
        // The raw event lives in this data, so its key code and source had to be copied out
        // before.
        XFreeEventData(m_display.get(), cookie);
        // Only Escape presses may reach the classifier: another injected key would use up a note
        // meant for an Escape. The key code is still 0 for other event types.
        if (keyCode && isEscape(keyCode) && m_classifier.isLocal(isXTestDevice(source), nowMs()))
            m_onEscape();
    }
}

bool EscapeWatch::isEscape(int keyCode)
{
    // The physical Escape key, or the key that the layout makes Escape.
    return keyCode == escapeKeyCode || XkbKeycodeToKeysym(m_display.get(), KeyCode(keyCode), 0, 0) == XK_Escape;
}

bool EscapeWatch::isXTestDevice(int deviceId)
{
    // With True the atom is looked up but not created; None means that no device can carry the
    // property.
    const Atom property = XInternAtom(m_display.get(), "XTEST Device", True);
    if (property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    bool xtest = false;
    if (XIGetProperty(m_display.get(), deviceId, property, 0, 1, False, AnyPropertyType, &type, &format, &items,
                      &after, &data)
            == Success
        && data) {
        xtest = items > 0 && format == 8 && data[0] != 0;
        XFree(data);
    }
    return xtest;
}

XTestInjector::XTestInjector() = default;

XTestInjector::~XTestInjector()
{
    m_watch.reset();
}

Display *XTestInjector::connection()
{
    if (!m_opened) {
        // Set before the attempt, so a failed connection or a missing XTest is remembered and not
        // tried again on every call.
        m_opened = true;
        m_display = X11Displays::connect();
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        m_xtest = m_display && XTestQueryExtension(m_display.get(), &event, &error, &major, &minor);
    }
    return m_xtest ? m_display.get() : nullptr;
}

bool XTestInjector::available()
{
    return connection() != nullptr;
}

std::optional<QRect> XTestInjector::bounds(quint32 display)
{
    const std::optional<X11Display> found = X11Displays::find(m_display.get(), display);
    if (!found)
        return std::nullopt;
    return found->bounds;
}

void XTestInjector::move(QPoint point)
{
    if (Display *display = connection()) {
        // Screen -1 stands for the screen the pointer is on. Xlib buffers requests, so the flush
        // is what sends the event now.
        XTestFakeMotionEvent(display, -1, point.x(), point.y(), CurrentTime);
        XFlush(display);
    }
}

void XTestInjector::button(unsigned button, bool down)
{
    if (Display *display = connection()) {
        XTestFakeButtonEvent(display, button, down, CurrentTime);
        XFlush(display);
    }
}

void XTestInjector::key(quint8 keyCode, bool down)
{
    if (Display *display = connection()) {
        // Noted before the event is sent, so that its raw event cannot be read first. Releases
        // need no note, as the watch selects presses only.
        if (down && keyCode == escapeKeyCode && m_watch)
            m_watch->classifier().injecting(nowMs());
        XTestFakeKeyEvent(display, keyCode, down, CurrentTime);
        XFlush(display);
    }
}

bool XTestInjector::watchEscape(std::function<void()> onEscape)
{
    // A new watch replaces the earlier one together with the presses it still expected.
    m_watch = std::make_unique<EscapeWatch>(std::move(onEscape));
    if (!m_watch->valid())
        m_watch.reset();
    return m_watch != nullptr;
}

void XTestInjector::unwatchEscape()
{
    m_watch.reset();
}

// X11Displays: the monitors of the X11 session, which screen sharing captures and remote control
// drives. A display's id is its position in the X server's monitor list counted from 1.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

struct _XDisplay;

struct X11Display {
    quint32 id = 0;
    QString name;  // the output's name, such as "HDMI-1"
    QRect bounds;  // in the root window's pixels
    bool primary = false;

    friend bool operator==(const X11Display &, const X11Display &) = default;
};

namespace X11Displays {
struct Closer {
    void operator()(_XDisplay *display) const;
};
// A connection of its own to the session's X display.
using Connection = std::unique_ptr<_XDisplay, Closer>;

// Whether this is an X11 session whose display can be opened; screen sharing and remote control
// are unavailable otherwise (on Wayland, say).
bool available();
// The X display name to open, as $DISPLAY gives it.
QByteArray displayName();
// A new connection; none without an X11 session or when the display cannot be opened.
Connection connect();
// The monitors, through `connection` or through a connection of their own.
QList<X11Display> list(_XDisplay *connection);
QList<X11Display> list();
std::optional<X11Display> find(_XDisplay *connection, quint32 id);
std::optional<X11Display> find(quint32 id);
}

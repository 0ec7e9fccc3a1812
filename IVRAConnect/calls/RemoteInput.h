// RemoteInput: the platform-free rules of remote control that both sides share: the key table
// between web key names and X key codes, which events are acceptable, how positions map between
// the picture and the display, multi-click counting, held input and the pacing of pointer moves.
#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <set>
#include <utility>

#include "service/ControlEvent.h"

namespace KeyMap {

// The W3C `KeyboardEvent.code` names and the X key codes (evdev codes + 8) of those keys, in
// ascending key-code order; "OSLeft" and "OSRight" follow the Meta keys they duplicate.
const QList<std::pair<QString, quint16>> &codes();

// The key to press for a received key event: the physical code wins over the key value.
std::optional<quint16> keyCode(const QString &code, const QString &key);
// The code name of a local key; for a key code shared by two names, the first row's.
std::optional<QString> code(quint16 keyCode);
// The key value of a local key with a fixed name ("Enter", "Shift", "F5"); none for keys whose
// value is the character they type.
std::optional<QString> name(quint16 keyCode);

} // namespace KeyMap

namespace ControlRules {
bool isValid(const ControlEvent &event);
}

namespace DisplayMapping {
// Fractions of the picture to a pixel of the display with those bounds, never outside it.
QPoint point(double x, double y, const QRect &bounds);
// A point of a view that shows the picture scaled to fit and centred, to fractions of the
// picture, clamped to [0, 1]. An empty picture stands for the whole view.
QPointF normalized(QPointF point, QSizeF view, QSizeF picture);
} // namespace DisplayMapping

// Counts multi-clicks of injected downs: same button, close in time and place.
struct ClickCounter {
    struct Down {
        ControlEvent::Button button = ControlEvent::Button::left;
        QPointF point;
        double time = 0;
        qint64 count = 0;
    };

    double interval = 0.5;  // seconds
    double distance = 4;    // pixels
    std::optional<Down> last;

    qint64 down(ControlEvent::Button button, QPointF at, double time);
};

// The buttons and keys pressed by remote input and not yet released.
struct HeldInput {
    struct Released {
        QList<ControlEvent::Button> buttons;  // by wire text: left, middle, right
        QList<quint16> keys;
    };

    std::set<ControlEvent::Button> buttons;
    QSet<quint16> keys;

    Released releaseAll();
};

// Limits pointer moves to one per interval; the newest held-back point waits in `pending`.
// Times are seconds on one monotonic clock.
struct MovePacer {
    double interval = 1.0 / 60;
    std::optional<double> lastSent;
    std::optional<QPointF> pending;

    // A pointer move at `time`: true when it goes out now, otherwise it is held as `pending`.
    bool move(QPointF point, double time);
    // The held point, when one waits and the interval has passed since the last send.
    std::optional<QPointF> flush(double now);
    // A button event carries its own position: a held move is dropped.
    void buttonEvent() { pending.reset(); }
};

// Turns wheel deltas in pixels along one axis into wheel clicks of `notch` pixels. Touchpad
// pixels add up; a change of direction starts afresh. When the gesture pauses, what is held
// becomes one more click if it is at least half a notch, or if the gesture made no click at all,
// so that a scroll smaller than a notch still scrolls.
struct WheelAccumulator {
    double notch = 16;
    double held = 0;
    bool clicked = false;  // this gesture has made a click

    // The clicks that a delta makes now: positive forward (down or right), negative back.
    int add(double delta);
    // The gesture paused: the click still owed (1, -1 or 0). What comes next starts afresh.
    int flush();
    void reset() { *this = WheelAccumulator {notch}; }
};

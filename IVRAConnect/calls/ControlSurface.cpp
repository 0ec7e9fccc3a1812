#include "calls/ControlSurface.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "service/Graphemes.h"

namespace {

double monotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.nsecsElapsed() / 1e9;
}

ControlEvent::Button buttonOf(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        return ControlEvent::Button::left;
    if (button == Qt::RightButton)
        return ControlEvent::Button::right;
    return ControlEvent::Button::middle;  // the middle button and every further one
}

double wheelDelta(double value)
{
    return std::clamp(std::round(value), -500.0, 500.0);  // halves away from zero
}

// The key value of a key without a fixed name: what it types. Control characters (Ctrl+Q types
// U+0011) give way to the key's own character, so that Ctrl+Q still says "q".
QString typedKey(const QKeyEvent *event)
{
    const QString text = event->text();
    if (!text.isEmpty() && text.front().unicode() >= 0x20)
        return text;
    const int key = event->key();
    if (key > 0x20 && key < 0x7f) {
        const QChar character(key);
        return event->modifiers().testFlag(Qt::ShiftModifier) ? QString(character) : QString(character.toLower());
    }
    return QStringLiteral("Unidentified");
}

}

ControlSurface::ControlSurface(const QString &name, PictureSize picture, Send send, QWidget *parent)
    : QWidget(parent), m_clock(monotonicSeconds)
{
    setPicture(std::move(picture));
    setSend(std::move(send));
    setAccessibleName(QStringLiteral("%1's screen. Your pointer and keys here go to their computer.").arg(name));
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_flushTimer, &QTimer::timeout, this, &ControlSurface::flush);
}

void ControlSurface::setPicture(PictureSize picture)
{
    m_picture = picture ? std::move(picture) : [] { return QSize(); };
}

void ControlSurface::setSend(Send send)
{
    m_send = send ? std::move(send) : [](const ControlEvent &) {};
}

void ControlSurface::setClock(std::function<double()> clock)
{
    m_clock = clock ? std::move(clock) : monotonicSeconds;
}

QPointF ControlSurface::normalized(QPointF position) const
{
    return DisplayMapping::normalized(position, QSizeF(size()), QSizeF(m_picture()));
}

void ControlSurface::emitEvent(const ControlEvent &event)
{
    m_send(event);
}

bool ControlSurface::event(QEvent *event)
{
    // Every key goes to the other computer while the surface has the focus: none is a shortcut here.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool ControlSurface::focusNextPrevChild(bool)
{
    return false;  // Tab is a key for the other computer, not a focus move
}

void ControlSurface::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = normalized(event->position());
    if (m_pacer.move(point, m_clock()))
        emitEvent(ControlEvent::Move {point.x(), point.y()});
    // The newest point of a burst follows one interval after the pointer stops.
    m_flushTimer.start(int(std::ceil(m_pacer.interval * 1000)));
}

void ControlSurface::flush()
{
    const double now = m_clock();
    if (const std::optional<QPointF> point = m_pacer.flush(now)) {
        emitEvent(ControlEvent::Move {point->x(), point->y()});
        return;
    }
    // A timer that fired a little early would otherwise lose the pointer's final position.
    if (m_pacer.pending && m_pacer.lastSent) {
        const double left = m_pacer.interval - (now - *m_pacer.lastSent);
        m_flushTimer.start(std::max(1, int(std::ceil(left * 1000))));
    }
}

void ControlSurface::button(QMouseEvent *event, bool down)
{
    if (down)
        setFocus(Qt::MouseFocusReason);
    m_pacer.buttonEvent();
    const QPointF point = normalized(event->position());
    const ControlEvent::Button which = buttonOf(event->button());
    if (down)
        emitEvent(ControlEvent::Down {which, point.x(), point.y()});
    else
        emitEvent(ControlEvent::Up {which, point.x(), point.y()});
}

void ControlSurface::mousePressEvent(QMouseEvent *event)
{
    button(event, true);
}

void ControlSurface::mouseDoubleClickEvent(QMouseEvent *event)
{
    button(event, true);  // the other side counts its own double clicks
}

void ControlSurface::mouseReleaseEvent(QMouseEvent *event)
{
    button(event, false);
}

void ControlSurface::wheelEvent(QWheelEvent *event)
{
    QPointF delta;
    if (!event->pixelDelta().isNull())
        delta = QPointF(event->pixelDelta());
    else
        delta = QPointF(event->angleDelta()) / 120.0 * 16;  // a notch is one line of 16 pixels
    emitEvent(ControlEvent::Scroll {wheelDelta(-delta.x()), wheelDelta(-delta.y())});
    event->accept();
}

void ControlSurface::keyPressEvent(QKeyEvent *event)
{
    key(event, true);
}

void ControlSurface::keyReleaseEvent(QKeyEvent *event)
{
    key(event, false);
}

void ControlSurface::key(QKeyEvent *event, bool down)
{
    // On X11 the native scan code is the X key code.
    const quint32 scanCode = event->nativeScanCode();
    const quint16 keyCode = scanCode <= 0xffff ? quint16(scanCode) : 0;
    const QString code = KeyMap::code(keyCode).value_or(QString());
    const QString value = Graphemes::prefix(KeyMap::name(keyCode).value_or(typedKey(event)), 32);

    const Qt::KeyboardModifiers flags = event->modifiers();
    ControlEvent::Modifiers modifiers {flags.testFlag(Qt::ShiftModifier), flags.testFlag(Qt::ControlModifier),
                                       flags.testFlag(Qt::AltModifier), flags.testFlag(Qt::MetaModifier)};
    // A modifier key's own event says whether it is held now, whatever the flags say before or
    // after the change.
    switch (event->key()) {
    case Qt::Key_Shift:
        modifiers.shift = down;
        break;
    case Qt::Key_Control:
        modifiers.ctrl = down;
        break;
    case Qt::Key_Alt:
        modifiers.alt = down;
        break;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        modifiers.meta = down;
        break;
    default:
        break;
    }
    const ControlEvent::Key sent {value, code, down, modifiers};
    const quint32 id = scanCode ? scanCode : quint32(event->key());
    if (down)
        m_pressed.insert(id, sent);
    else
        m_pressed.remove(id);
    emitEvent(sent);
    event->accept();
}

void ControlSurface::focusOutEvent(QFocusEvent *event)
{
    // Keys whose release goes elsewhere (Alt+Tab, a window taking the focus) would stay held on
    // the other computer: they are let go there now.
    const QList<ControlEvent::Key> held = m_pressed.values();
    m_pressed.clear();
    for (ControlEvent::Key key : held) {
        key.down = false;
        key.modifiers = {};
        emitEvent(key);
    }
    QWidget::focusOutEvent(event);
}

// ScreenControlHost: the host side of remote control. It turns a controller's accepted events into
// pointer, wheel and key events on the shared display, keeps what it holds down so that it can let
// go at the end, shows the control bar and stops on the local user's Escape.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "calls/CallEngine.h"
#include "calls/RemoteInput.h"

class ControlBar;

// The window system's side of injection, one call per X event, so that the host's rules run
// without an X server in tests. Points are root-window pixels; keys are X key codes.
class InputInjector {
public:
    virtual ~InputInjector() = default;

    // Whether events can be injected now (an X11 session with the XTEST extension).
    virtual bool available() = 0;
    // The bounds of a display by its id, in root-window pixels.
    virtual std::optional<QRect> bounds(quint32 display) = 0;
    virtual void move(QPoint point) = 0;
    // X button numbers: 1 left, 2 middle, 3 right; 4 to 7 the wheel up, down, left and right.
    virtual void button(unsigned button, bool down) = 0;
    virtual void key(quint8 keyCode, bool down) = 0;
    // Calls `onEscape` on the GUI thread for every Escape press that this injector did not make,
    // in any application; false when the window system cannot tell (no watch is running then).
    virtual bool watchEscape(std::function<void()> onEscape) = 0;
    virtual void unwatchEscape() = 0;
};

class ScreenControlHost : public QObject, public ControlHost {
    Q_OBJECT

public:
    // Injects through XTest on a connection of its own.
    explicit ScreenControlHost(QObject *parent = nullptr);
    explicit ScreenControlHost(std::unique_ptr<InputInjector> injector, QObject *parent = nullptr);
    ~ScreenControlHost() override;

    bool trusted() const override;
    // X11 has no prompt: the same answer as `trusted()`.
    bool requestAccess() override;
    void start(quint32 display, const QString &controllerName, std::function<void()> onStop) override;
    void stop() override;
    void input(const ControlEvent &event) override;

    bool running() const { return m_display.has_value(); }
    ControlBar *bar() const;
    // The click count of the last injected down. X derives double clicks from timing itself, so
    // the count goes into no event; it is kept for the rules.
    qint64 lastClick() const { return m_lastClick; }

    // Wheel deltas in pixels that make one wheel click. The controller sends a classic wheel
    // notch as 16 pixels, so one notch there is one click here; touchpad pixels accumulate.
    static constexpr double scrollNotch = 16;
    // The pause after which a scroll gesture counts as over and what it holds is flushed.
    static constexpr int scrollPause = 150;  // ms

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showBar(const QString &name);
    bool onBar(QPoint point) const;
    void releaseAll();
    void wheel(int clicks, unsigned backButton, unsigned forwardButton);
    void flushScroll();
    void requestStop();

    std::unique_ptr<InputInjector> m_injector;
    std::optional<quint32> m_display;
    QRect m_bounds;
    HeldInput m_held;
    ClickCounter m_clicks;
    qint64 m_lastClick = 1;
    QPointer<ControlBar> m_bar;
    QRect m_barArea;  // the bar in root-window pixels
    bool m_watching = false;
    std::function<void()> m_onStop = [] {};
    WheelAccumulator m_scrollX {scrollNotch};
    WheelAccumulator m_scrollY {scrollNotch};
    QTimer m_scrollPause;
    QElapsedTimer m_uptime;
};

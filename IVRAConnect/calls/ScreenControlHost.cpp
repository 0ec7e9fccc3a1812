#include "calls/ScreenControlHost.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <cmath>

#include "calls/ControlBar.h"
#include "calls/X11Displays.h"
#include "calls/X11Input.h"

namespace {

using Button = ControlEvent::Button;

unsigned buttonNumber(Button button)
{
    switch (button) {
    case Button::left:
        return 1;
    case Button::middle:
        return 2;
    case Button::right:
        return 3;
    }
    return 1;
}

// The Qt screen that shows the X11 monitor, matched by output name, else by position.
QScreen *screenFor(const QRect &bounds, quint32 display)
{
    const std::optional<X11Display> monitor = X11Displays::find(display);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (monitor && screen->name() == monitor->name)
            return screen;
    }
    for (QScreen *screen : screens) {
        if (QRect(screen->geometry().topLeft() * screen->devicePixelRatio(),
                  screen->geometry().size() * screen->devicePixelRatio())
                .contains(bounds.center()))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

}

ScreenControlHost::ScreenControlHost(QObject *parent)
    : ScreenControlHost(std::make_unique<XTestInjector>(), parent)
{
}

ScreenControlHost::ScreenControlHost(std::unique_ptr<InputInjector> injector, QObject *parent)
    : QObject(parent), m_injector(std::move(injector))
{
    m_uptime.start();
    m_scrollPause.setSingleShot(true);
    m_scrollPause.setInterval(scrollPause);
    connect(&m_scrollPause, &QTimer::timeout, this, &ScreenControlHost::flushScroll);
}

ScreenControlHost::~ScreenControlHost()
{
    stop();
}

ControlBar *ScreenControlHost::bar() const
{
    return m_bar;
}

bool ScreenControlHost::trusted() const
{
    return m_injector->available();
}

bool ScreenControlHost::requestAccess()
{
    return trusted();
}

void ScreenControlHost::start(quint32 display, const QString &controllerName, std::function<void()> onStop)
{
    stop();
    m_display = display;
    m_onStop = onStop ? std::move(onStop) : [] {};
    // Without a monitor by that id the whole first monitor stands in, so control still works.
    m_bounds = m_injector->bounds(display).value_or(m_injector->bounds(1).value_or(QRect()));
    m_clicks.interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    m_scrollX.reset();
    m_scrollY.reset();
    m_scrollPause.stop();
    showBar(controllerName);
    QPointer<ScreenControlHost> self(this);
    m_watching = m_injector->watchEscape([self] {
        if (self)
            self->requestStop();
    });
    qApp->installEventFilter(this);
}

void ScreenControlHost::stop()
{
    if (!m_display && !m_bar)
        return;
    releaseAll();
    m_scrollPause.stop();
    m_scrollX.reset();
    m_scrollY.reset();
    m_display.reset();
    if (m_watching)
        m_injector->unwatchEscape();
    m_watching = false;
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_bar) {
        // Deleted later: stop may run from the bar's own button.
        m_bar->hide();
        m_bar->deleteLater();
        m_bar = nullptr;
    }
    m_barArea = {};
}

void ScreenControlHost::input(const ControlEvent &event)
{
    if (!m_display || !trusted())
        return;
    std::visit(
        [this](const auto &value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ControlEvent::Down>) {
                const QPoint point = DisplayMapping::point(value.x, value.y, m_bounds);
                if (onBar(point))
                    return;  // the controller cannot press Stop for the local user
                m_lastClick = m_clicks.down(value.button, point, m_uptime.elapsed() / 1000.0);
                m_held.buttons.insert(value.button);
                m_injector->move(point);
                m_injector->button(buttonNumber(value.button), true);
            } else if constexpr (std::is_same_v<T, ControlEvent::Up>) {
                if (!m_held.buttons.erase(value.button))
                    return;  // never an up without an injected down
                m_injector->move(DisplayMapping::point(value.x, value.y, m_bounds));
                m_injector->button(buttonNumber(value.button), false);
            } else if constexpr (std::is_same_v<T, ControlEvent::Move>) {
                // X makes a drag of a move while a button is held by itself.
                m_injector->move(DisplayMapping::point(value.x, value.y, m_bounds));
            } else if constexpr (std::is_same_v<T, ControlEvent::Scroll>) {
                // Positive deltas scroll down and right.
                wheel(m_scrollY.add(value.dy), 4, 5);
                wheel(m_scrollX.add(value.dx), 6, 7);
                m_scrollPause.start();
            } else {
                const std::optional<quint16> keyCode = KeyMap::keyCode(value.code, value.key);
                if (!keyCode)
                    return;
                if (value.down)
                    m_held.keys.insert(*keyCode);
                else
                    m_held.keys.remove(*keyCode);
                // The modifier flags are not pressed here: the controller sends its modifier
                // keys' own presses and releases, and pressing them again would leave them stuck
                // or doubled.
                m_injector->key(quint8(*keyCode), value.down);
            }
        },
        event.value);
}

void ScreenControlHost::wheel(int clicks, unsigned backButton, unsigned forwardButton)
{
    const unsigned button = clicks > 0 ? forwardButton : backButton;
    for (int i = 0; i < std::abs(clicks); ++i) {
        m_injector->button(button, true);
        m_injector->button(button, false);
    }
}

void ScreenControlHost::flushScroll()
{
    if (!m_display || !trusted())
        return;
    wheel(m_scrollY.flush(), 4, 5);
    wheel(m_scrollX.flush(), 6, 7);
}

void ScreenControlHost::releaseAll()
{
    const HeldInput::Released released = m_held.releaseAll();
    // Released where the pointer is now.
    for (Button button : released.buttons)
        m_injector->button(buttonNumber(button), false);
    for (quint16 key : released.keys)
        m_injector->key(quint8(key), false);
}

bool ScreenControlHost::onBar(QPoint point) const
{
    if (!m_bar || m_barArea.isEmpty())
        return false;
    return m_barArea.adjusted(-4, -4, 4, 4).contains(point);
}

void ScreenControlHost::showBar(const QString &name)
{
    auto *bar = new ControlBar(name);
    connect(bar, &ControlBar::stopClicked, this, &ScreenControlHost::requestStop);
    m_bar = bar;
    // Centred at the top of the display's free area, 12 pixels below it; positions in root
    // pixels, the window placed in Qt's device-independent ones.
    QScreen *screen = screenFor(m_bounds, *m_display);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    int top = m_bounds.top();
    if (screen)
        top += qRound((screen->availableGeometry().top() - screen->geometry().top()) * ratio);
    const QSize size = ControlBar::barSize * ratio;
    m_barArea = QRect(QPoint(m_bounds.center().x() + 1 - size.width() / 2, top + qRound(12 * ratio)), size);
    if (screen)
        bar->move(screen->geometry().topLeft() + (m_barArea.topLeft() - m_bounds.topLeft()) / ratio);
    else
        bar->move(m_barArea.topLeft());
    bar->show();
}

void ScreenControlHost::requestStop()
{
    // Later, from the event loop: onStop ends control, which closes the bar that may be calling.
    QPointer<ScreenControlHost> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_display)
            self->m_onStop();
    });
}

bool ScreenControlHost::eventFilter(QObject *watched, QEvent *event)
{
    // Escape belongs to the local user while someone controls this screen: this program does not
    // act on it. The injector's watch sees the same press; without a watch, it stops from here.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && watched->isWidgetType()) {
        if (!m_watching)
            requestStop();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

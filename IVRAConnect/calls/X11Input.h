// X11Input: input injection through XTest and the watch for the local user's Escape key through
// XInput2 raw key events, each on an X connection of its own.
#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

#include "calls/ScreenControlHost.h"
#include "calls/X11Displays.h"

class QSocketNotifier;
struct _XDisplay;

namespace X11Input {
// Whether a compositing manager runs on the program's X display.
bool compositing();
}

// Tells the local user's Escape presses from the host's own. Raw key events name the slave
// device they came from; XTest injects through the "XTEST keyboard" slave (marked by its
// "XTEST Device" property). An Escape from any other device is the local user's. One from the
// XTest device is ours when we injected an Escape press moments before, otherwise another
// program's (an on-screen keyboard, say), which the local user drives.
class EscapeClassifier {
public:
    // Called just before the host injects an Escape press.
    void injecting(qint64 nowMs);
    // Whether a raw Escape press from that device is the local user's; consumes the expectation
    // of an injected press that it matches.
    bool isLocal(bool fromXTest, qint64 nowMs);

    // How long an injected press waits for its raw event before it is forgotten.
    static constexpr qint64 expiryMs = 1000;

private:
    QList<qint64> m_injected;  // when each expected press was injected
};

// Reads raw key presses on the root window and calls `onEscape` for each local Escape press, on
// the GUI thread (its socket notifier lives there).
class EscapeWatch : public QObject {
    Q_OBJECT

public:
    explicit EscapeWatch(std::function<void()> onEscape, QObject *parent = nullptr);
    ~EscapeWatch() override;

    // False without an X11 session or XInput 2.
    bool valid() const { return m_notifier != nullptr; }
    EscapeClassifier &classifier() { return m_classifier; }

private:
    void readEvents();
    bool isXTestDevice(int deviceId);
    bool isEscape(int keyCode);

    std::function<void()> m_onEscape;
    X11Displays::Connection m_display;
    int m_opcode = 0;
    QSocketNotifier *m_notifier = nullptr;
    EscapeClassifier m_classifier;
};

class XTestInjector : public InputInjector {
public:
    XTestInjector();
    ~XTestInjector() override;

    bool available() override;
    std::optional<QRect> bounds(quint32 display) override;
    void move(QPoint point) override;
    void button(unsigned button, bool down) override;
    void key(quint8 keyCode, bool down) override;
    bool watchEscape(std::function<void()> onEscape) override;
    void unwatchEscape() override;

private:
    _XDisplay *connection();

    X11Displays::Connection m_display;
    bool m_opened = false;
    bool m_xtest = false;
    std::unique_ptr<EscapeWatch> m_watch;
};

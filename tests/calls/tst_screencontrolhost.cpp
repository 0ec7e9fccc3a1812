/*
 * Drives a ScreenControlHost with remote pointer, scroll and key events and compares the X input
 * it asks for, which a recording injector writes as text lines into a log. HostRig ties the parts
 * together: it owns the log, gives the host its injector and counts requests to stop. Starting
 * through the rig clears the log, so a test sees just what its own events cause. Escape and the
 * bar's button only report a wish to stop; the run lasts until stop() is called. Several outcomes
 * need the event loop, which is why those checks wait or retry.
 */
#include <QKeyEvent>
#include <QMap>
#include <QTest>
#include <algorithm>

#include "calls/ControlBar.h"
#include "calls/ScreenControlHost.h"
#include "ControlEventType.h"
#include "support/TestMain.h"

namespace {

using Button = ControlEvent::Button;

// Records each X event the host asks for as a line ("move 400,300", "button 1 down", "key 38 up").
class HostInjector : public InputInjector {
public:
    // Lives outside the injector because the host takes ownership of the injector; the test can
    // still read the log and change the flags while the host runs.
    struct Shared {
        QStringList log;
        bool available = true;
        bool canWatch = true;
        // The callback from the last watchEscape(). It is kept after unwatchEscape(), so a test
        // can also play an Escape that arrives too late.
        std::function<void()> onEscape;
    };

    // Keeps a reference only, so the Shared object must outlive the host that owns this injector.
    explicit HostInjector(Shared &shared) : m(shared) { }

    bool available() override { return m.available; }
    std::optional<QRect> bounds(quint32 display) override
    {
        // Display 2 lies to the left of display 1, so its x coordinates are negative. Any other
        // number gives nullopt, which plays a display that is gone.
        static const QMap<quint32, QRect> displays {{1, QRect(0, 0, 800, 600)}, {2, QRect(-800, 0, 800, 600)}};
        if (!displays.contains(display))
            return std::nullopt;
        return displays.value(display);
    }
    void move(QPoint point) override { m.log << QStringLiteral("move %1,%2").arg(point.x()).arg(point.y()); }
    void button(unsigned button, bool down) override
    {
        m.log << QStringLiteral("button %1 %2").arg(button).arg(down ? "down" : "up");
    }
    void key(quint8 keyCode, bool down) override
    {
        m.log << QStringLiteral("key %1 %2").arg(keyCode).arg(down ? "down" : "up");
    }
    // Stores the callback even when it returns false. The result tells the host whether the watch
    // works or it must catch Escape by itself.
    bool watchEscape(std::function<void()> onEscape) override
    {
        m.log << QStringLiteral("watch");
        m.onEscape = std::move(onEscape);
        return m.canWatch;
    }
    void unwatchEscape() override { m.log << QStringLiteral("unwatch"); }

private:
    Shared &m;
};

// Counts the key presses that reach a widget, which shows whether the host swallowed them on the
// way.
class KeyCounter : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

// The order of members matters: injector is built before host and destroyed after it, so the
// reference held by the host's injector stays valid for the host's whole life.
struct HostRig {
    HostInjector::Shared injector;
    ScreenControlHost host {std::make_unique<HostInjector>(injector)};
    int stops = 0;

    // Clears the log afterwards because starting writes "watch" itself, and a second start also
    // writes the end of the run before it.
    void start(const QString &name = QStringLiteral("Grace"), quint32 display = 1)
    {
        host.start(display, name, [this] { ++stops; });
        injector.log.clear();
    }
};

// The coordinates are fractions of the controlled display, from 0 at the left or top to 1 at the
// right or bottom.
ControlEvent down(Button button, double x, double y)
{
    return ControlEvent::Down {button, x, y};
}

ControlEvent up(Button button, double x, double y)
{
    return ControlEvent::Up {button, x, y};
}

// Leaves the key's value empty, so the host can find the key by its code alone.
ControlEvent key(const QString &code, bool pressed, ControlEvent::Modifiers modifiers = {})
{
    return ControlEvent::Key {QString(), code, pressed, modifiers};
}

}

class TestScreenControlHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An event before start() must leave no trace, and neither must one during a run whose
    // injector is unavailable. Both access queries then answer false too.
    void nothingWhileStoppedOrWithoutXTest()
    {
        HostRig rig;
        rig.host.input(ControlEvent::Move {0.5, 0.5});
        QVERIFY(rig.injector.log.isEmpty());
        rig.start();
        rig.injector.available = false;
        rig.host.input(ControlEvent::Move {0.5, 0.5});
        QVERIFY(rig.injector.log.isEmpty());
        QVERIFY(!rig.host.trusted());
        QVERIFY(!rig.host.requestAccess());
    }

    void sequences_data()
    {
        const ControlEvent::Modifiers shiftAndMeta {true, false, false, true};
        QTest::addColumn<QList<ControlEvent>>("events");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("click on the display's centre")
            << QList<ControlEvent> {down(Button::left, 0.5, 0.5), up(Button::left, 0.5, 0.5)}
            << QStringList {"move 400,300", "button 1 down", "move 400,300", "button 1 up"};
        // The fraction 1 lands on the last pixel, 799,599, as 800,600 would already lie outside
        // the display. X numbers the middle button 2 and the right one 3.
        QTest::newRow("right and middle buttons")
            << QList<ControlEvent> {down(Button::right, 1, 1), up(Button::right, 1, 1), down(Button::middle, 0, 0)}
            << QStringList {"move 799,599", "button 3 down", "move 799,599", "button 3 up", "move 0,0", "button 2 down"};
        // The unmatched up is dropped whole: not even its pointer move is sent.
        QTest::newRow("an up that was never pressed")
            << QList<ControlEvent> {down(Button::left, 0.5, 0.5), up(Button::right, 0.5, 0.5)}
            << QStringList {"move 400,300", "button 1 down"};
        QTest::newRow("drag") << QList<ControlEvent> {down(Button::left, 0, 0.5), ControlEvent::Move {0.25, 0.5}}
                              << QStringList {"move 0,300", "button 1 down", "move 200,300"};
        // Wheel clicks of 16 pixels: 4 up, 5 down, 6 left, 7 right.
        QTest::newRow("one notch down") << QList<ControlEvent> {ControlEvent::Scroll {0, 16}}
                                        << QStringList {"button 5 down", "button 5 up"};
        // -10 and -10 make -20, which passes the 16 pixels of a notch once and leaves -4 over.
        QTest::newRow("touchpad pixels add up")
            << QList<ControlEvent> {ControlEvent::Scroll {0, -10}, ControlEvent::Scroll {0, -10}}
            << QStringList {"button 4 down", "button 4 up"};
        QTest::newRow("a reversal starts afresh")
            << QList<ControlEvent> {ControlEvent::Scroll {0, 10}, ControlEvent::Scroll {0, -10}} << QStringList {};
        // -40 holds two notches of 16; the remaining -8 makes no click at once.
        QTest::newRow("sideways, two notches and a rest")
            << QList<ControlEvent> {ControlEvent::Scroll {-40, 0}}
            << QStringList {"button 6 down", "button 6 up", "button 6 down", "button 6 up"};
        QTest::newRow("right") << QList<ControlEvent> {ControlEvent::Scroll {16.5, 0}}
                               << QStringList {"button 7 down", "button 7 up"};
        QTest::newRow("key by code") << QList<ControlEvent> {key("KeyA", true), key("KeyA", false)}
                                     << QStringList {"key 38 down", "key 38 up"};
        // With an empty code the key is looked up by the value it types.
        QTest::newRow("key by value")
            << QList<ControlEvent> {ControlEvent::Key {QStringLiteral("q"), QString(), true, {}}}
            << QStringList {"key 24 down"};
        QTest::newRow("unknown key") << QList<ControlEvent> {key("Nonsense", true)} << QStringList {};
        // Unlike a mouse button, a key needs no earlier press for its up to be passed on.
        QTest::newRow("an up of a key never pressed is sent") << QList<ControlEvent> {key("Enter", false)}
                                                              << QStringList {"key 36 up"};
        // The modifier flags press nothing: the modifier keys arrive as their own events.
        QTest::newRow("flags press no modifier keys")
            << QList<ControlEvent> {key("KeyA", true, shiftAndMeta), key("KeyA", false, shiftAndMeta)}
            << QStringList {"key 38 down", "key 38 up"};
        QTest::newRow("modifier keys as sent")
            << QList<ControlEvent> {key("ShiftLeft", true, {true, false, false, false}),
                                    key("KeyA", true, {true, false, false, false}), key("KeyA", false, {true, false, false, false}),
                                    key("ShiftLeft", false)}
            << QStringList {"key 50 down", "key 38 down", "key 38 up", "key 50 up"};
    }
    // Compares the log without running the event loop in between, so the timer for the scroll
    // pause cannot add clicks to the expected lines.
    void sequences()
    {
        QFETCH(QList<ControlEvent>, events);
        QFETCH(QStringList, expected);
        HostRig rig;
        rig.start();
        for (const ControlEvent &event : events)
            rig.host.input(event);
        QCOMPARE(rig.injector.log, expected);
    }

    void aScrollSmallerThanANotchClicksAfterThePause()
    {
        HostRig rig;
        rig.start();
        // Both axes stay below 16 pixels, so nothing is clicked yet. After the pause each axis
        // gives one click in its own direction, the vertical one first: -3 becomes button 4, 2
        // becomes button 7.
        rig.host.input(ControlEvent::Scroll {2, -3});
        QVERIFY(rig.injector.log.isEmpty());
        QTRY_COMPARE(rig.injector.log, (QStringList {"button 4 down", "button 4 up", "button 7 down", "button 7 up"}));
        // A full notch in the next gesture is one click, with nothing flushed after it.
        rig.injector.log.clear();
        rig.host.input(ControlEvent::Scroll {0, 16});
        // Twice the pause leaves time for an unwanted extra click to show up in the log.
        QTest::qWait(2 * ScreenControlHost::scrollPause);
        QCOMPARE(rig.injector.log, (QStringList {"button 5 down", "button 5 up"}));
        // Stopping drops what the gesture holds.
        rig.injector.log.clear();
        rig.host.input(ControlEvent::Scroll {0, 5});
        rig.host.stop();
        QTest::qWait(2 * ScreenControlHost::scrollPause);
        QCOMPARE(rig.injector.log, QStringList {"unwatch"});
    }

    void otherDisplayAndMissingDisplay()
    {
        HostRig rig;
        // The middle of display 2 is -800 + 400 = -400 across, so the display's own origin has to
        // be added to the scaled position.
        rig.start(QStringLiteral("Grace"), 2);
        rig.host.input(ControlEvent::Move {0.5, 0.5});
        QCOMPARE(rig.injector.log, QStringList {"move -400,300"});
        rig.start(QStringLiteral("Grace"), 9);  // unknown: the first display stands in
        rig.host.input(ControlEvent::Move {0.5, 0.5});
        QCOMPARE(rig.injector.log, QStringList {"move 400,300"});
    }

    // A second press of the same button at the same place counts as 2. A press of another button
    // starts again at 1, even at that place.
    void clicksAreCounted()
    {
        HostRig rig;
        rig.start();
        rig.host.input(down(Button::left, 0.5, 0.5));
        rig.host.input(up(Button::left, 0.5, 0.5));
        rig.host.input(down(Button::left, 0.5, 0.5));
        QCOMPARE(rig.host.lastClick(), 2);
        rig.host.input(up(Button::left, 0.5, 0.5));
        rig.host.input(down(Button::right, 0.5, 0.5));
        QCOMPARE(rig.host.lastClick(), 1);
    }

    // With its margin the bar covers x from 166 to 634 and y from 8 to 60. The presses at 400,30
    // and at about 630,59 fall inside and are ignored, while the one at 400,60 is just below and
    // goes through.
    void downOnTheBarIsIgnored()
    {
        HostRig rig;
        rig.start();
        QVERIFY(rig.host.bar() && rig.host.bar()->isVisible());
        // The bar: 460 by 44, centred, 12 below the top of the 800 by 600 display; 4 more around it.
        rig.host.input(down(Button::left, 0.5, 0.05));
        rig.host.input(down(Button::left, 630.0 / 800, 0.099));
        QVERIFY(rig.injector.log.isEmpty());
        // Presses on the bar do not raise the click count.
        QCOMPARE(rig.host.lastClick(), 1);
        rig.host.input(down(Button::left, 0.5, 0.1));
        QCOMPARE(rig.injector.log, (QStringList {"move 400,60", "button 1 down"}));
    }

    // Stopping must leave nothing pressed on the controlled machine: the button goes up first,
    // then the keys, and the Escape watch ends last.
    void stopReleasesWhatIsHeld()
    {
        HostRig rig;
        rig.start();
        rig.host.input(down(Button::left, 0.5, 0.5));
        rig.host.input(key("ShiftLeft", true));
        rig.host.input(key("KeyA", true));
        rig.host.input(ControlEvent::Scroll {0, 10});
        rig.injector.log.clear();
        // A QPointer turns null when the bar is deleted, so the test can watch for that without
        // touching a dead widget.
        QPointer<ControlBar> bar = rig.host.bar();
        rig.host.stop();
        QVERIFY(!rig.host.running());
        QCOMPARE(rig.injector.log.mid(0, 1), QStringList {"button 1 up"});
        QStringList keys = rig.injector.log.mid(1, 2);
        // Sorted because the order in which held keys are released is not part of what is
        // promised.
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, (QStringList {"key 38 up", "key 50 up"}));
        QCOMPARE(rig.injector.log.mid(3), QStringList {"unwatch"});
        QTRY_VERIFY(!bar);
        rig.injector.log.clear();
        // A second stop() has nothing left to release or unwatch, so it must log nothing.
        rig.host.stop();
        rig.host.input(ControlEvent::Move {0.5, 0.5});
        QVERIFY(rig.injector.log.isEmpty());
        // The scroll remainder is gone too.
        rig.start();
        // If the 10 pixels from the first run had been kept, these 10 would make 20 and click
        // once.
        rig.host.input(ControlEvent::Scroll {0, 10});
        QVERIFY(rig.injector.log.isEmpty());
    }

    void startReplacesTheRun()
    {
        HostRig rig;
        rig.start(QStringLiteral("Grace"));
        QCOMPARE(rig.host.bar()->text(), QStringLiteral("Grace is controlling your screen"));
        QCOMPARE(rig.host.bar()->accessibleName(), QStringLiteral("Grace is controlling your screen"));
        rig.host.input(key("KeyA", true));
        rig.injector.log.clear();
        QPointer<ControlBar> first = rig.host.bar();
        // Calls the host directly, as the rig's start() would clear the log. The lines show the
        // order: the old run releases its key and ends its watch before the new watch begins.
        rig.host.start(1, QStringLiteral("Alan"), [] {});
        QCOMPARE(rig.injector.log, (QStringList {"key 38 up", "unwatch", "watch"}));
        QTRY_VERIFY(!first);
        QCOMPARE(rig.host.bar()->text(), QStringLiteral("Alan is controlling your screen"));
    }

    // Each Escape and each click on the button is reported, and the host keeps running after them.
    // Once stop() has been called, the callback of that run must no longer reach the counter.
    void escapeAndStopButtonStop()
    {
        HostRig rig;
        rig.start();
        rig.injector.onEscape();
        rig.injector.onEscape();
        QTRY_COMPARE(rig.stops, 2);
        rig.host.bar()->stopButton()->click();
        QTRY_COMPARE(rig.stops, 3);
        rig.host.stop();
        rig.injector.onEscape();  // a late one from a finished run
        QTest::qWait(20);
        QCOMPARE(rig.stops, 3);
    }

    void escapeInThisProgram_data()
    {
        QTest::addColumn<bool>("canWatch");
        QTest::addColumn<int>("stops");
        QTest::newRow("the watch reports it") << true << 0;
        QTest::newRow("no watch: stops from here") << false << 1;
    }
    // Escape pressed in this program's own window is swallowed during a run in both cases. It
    // counts as a stop here only when there is no watch, since a working watch reports the same
    // key press and it would count twice.
    void escapeInThisProgram()
    {
        QFETCH(bool, canWatch);
        QFETCH(int, stops);
        HostRig rig;
        rig.injector.canWatch = canWatch;
        KeyCounter field;
        rig.start();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers at once and passes application-wide event filters first, so the key
        // can be taken before the widget gets it.
        QCoreApplication::sendEvent(&field, &escape);
        QTest::qWait(20);
        QCOMPARE(rig.stops, stops);
        QCOMPARE(field.presses, 0);  // swallowed before the widget saw it
        // After the run Escape is an ordinary key again: the widget receives it and no stop is
        // counted.
        rig.host.stop();
        QKeyEvent later(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&field, &later);
        QTest::qWait(20);
        QCOMPARE(rig.stops, stops);
        QCOMPARE(field.presses, 1);
    }
};

IVRA_TEST(TestScreenControlHost)
#include "tst_screencontrolhost.moc"

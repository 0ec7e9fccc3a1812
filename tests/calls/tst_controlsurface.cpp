/*
 * Sends synthetic Qt mouse, wheel and key events to a ControlSurface and compares what it passes
 * to its callback with the expected ControlEvent values. Most cases use a Rig, whose widget stays
 * hidden: events go straight to it and land in `sent`. Paced moves depend on two times, the clock
 * value in `now` and the real event loop that runs the surface's timer, so a case has to advance
 * the one and let the other run. The last case needs a shown, active window for focus and
 * shortcuts.
 */
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include "calls/ControlSurface.h"
#include "ControlEventType.h"
#include "support/TestMain.h"

namespace {

using Button = ControlEvent::Button;

// A surface of 200 by 100 over a picture of 800 by 450, with a clock the test moves by hand.
struct Rig {
    QList<ControlEvent> sent;
    double now = 1.0;
    // Declared last and so destroyed first, while the list and the clock its callbacks use still
    // exist. The callbacks hold `this`, so a Rig must stay where it was built.
    std::unique_ptr<ControlSurface> surface;

    Rig()
    {
        surface = std::make_unique<ControlSurface>(
            QStringLiteral("Grace"), [] { return QSize(800, 450); },
            [this](const ControlEvent &event) { sent << event; });
        surface->setClock([this] { return now; });
        // The picture is fitted whole into the widget: the scale is min(200/800, 100/450) = 0.222,
        // which gives a width of about 178 and a margin of about 11 on the left and right. So x =
        // 100 is 0.5, and x = 5 lies in the margin and counts as 0.
        surface->resize(200, 100);
    }
};

ControlEvent::Move move(double x, double y)
{
    return {x, y};
}

void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
{
    // A Qt mouse event lists the buttons held after it: a press includes its own button, a release
    // no longer does.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void moveTo(QWidget *widget, QPoint at)
{
    mouse(widget, QEvent::MouseMove, at);
}

}

class TestControlSurface : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void movesArePaced()
    {
        Rig rig;
        moveTo(rig.surface.get(), QPoint(100, 50));
        rig.now += 0.005;
        moveTo(rig.surface.get(), QPoint(5, 50));
        QCOMPARE(rig.sent, (QList<ControlEvent> {move(0.5, 0.5)}));
        // 5 ms + 15 ms make 20 ms since the first move. The clock moves before the loop runs, so
        // the timer finds the interval over when it fires.
        rig.now += 0.015;
        // The held point follows about one interval later, once.
        QTRY_COMPARE(rig.sent.size(), 2);
        QCOMPARE(rig.sent.last(), ControlEvent(move(0, 0.5)));
        QTest::qWait(50);
        QCOMPARE(rig.sent.size(), 2);
    }

    // A timer and a clock can disagree. Dropping the point when the timer comes early would leave
    // the remote pointer short of its last place, so the surface must keep it and try again.
    void earlyFlushKeepsTheHeldPoint()
    {
        Rig rig;
        moveTo(rig.surface.get(), QPoint(100, 50));
        moveTo(rig.surface.get(), QPoint(5, 50));
        // The timer fires while the clock says the interval has not passed yet.
        QTest::qWait(60);
        QCOMPARE(rig.sent.size(), 1);
        // No new mouse event arrives here; the clock alone moves on, so the send has to come from
        // a timer that was armed again.
        rig.now += 0.02;
        QTRY_COMPARE(rig.sent.size(), 2);
        QCOMPARE(rig.sent.last(), ControlEvent(move(0, 0.5)));
    }

    void pressDropsTheHeldMove()
    {
        Rig rig;
        moveTo(rig.surface.get(), QPoint(100, 50));
        // This held move would be about (150 - 11) / 178 = 0.78. Sent after the press it would
        // drag the pointer away from the pressed place, so the press discards it and brings its
        // own position.
        moveTo(rig.surface.get(), QPoint(150, 50));
        QTest::mousePress(rig.surface.get(), Qt::LeftButton, {}, QPoint(5, 50));
        rig.now += 0.1;
        QTest::qWait(50);
        QCOMPARE(rig.sent, (QList<ControlEvent> {move(0.5, 0.5), ControlEvent::Down {Button::left, 0, 0.5}}));
    }

    // The picture fills the full height, so y = 0 and y = 100 are its exact edges and map to 0 and
    // 1. The margin row shows that a click beside the picture is moved to its nearest edge rather
    // than ignored.
    void buttons_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<ControlEvent>("down");
        QTest::addColumn<ControlEvent>("up");
        QTest::newRow("left in the margin") << Qt::LeftButton << QPoint(5, 50)
                                            << ControlEvent(ControlEvent::Down {Button::left, 0, 0.5})
                                            << ControlEvent(ControlEvent::Up {Button::left, 0, 0.5});
        QTest::newRow("right") << Qt::RightButton << QPoint(100, 50)
                               << ControlEvent(ControlEvent::Down {Button::right, 0.5, 0.5})
                               << ControlEvent(ControlEvent::Up {Button::right, 0.5, 0.5});
        QTest::newRow("middle") << Qt::MiddleButton << QPoint(100, 0)
                                << ControlEvent(ControlEvent::Down {Button::middle, 0.5, 0})
                                << ControlEvent(ControlEvent::Up {Button::middle, 0.5, 0});
        QTest::newRow("back counts as middle") << Qt::BackButton << QPoint(100, 100)
                                               << ControlEvent(ControlEvent::Down {Button::middle, 0.5, 1})
                                               << ControlEvent(ControlEvent::Up {Button::middle, 0.5, 1});
    }
    void buttons()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, at);
        QFETCH(ControlEvent, down);
        QFETCH(ControlEvent, up);
        Rig rig;
        QTest::mouseClick(rig.surface.get(), button, {}, at);
        QCOMPARE(rig.sent, (QList<ControlEvent> {down, up}));
    }

    // Qt replaces the second press of a double click by its own event type. Left unhandled, it
    // would give the other side one press and two releases.
    void doubleClickSendsTwoPresses()
    {
        Rig rig;
        // What a widget gets of a double click: press, release, double click, release.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease})
            mouse(rig.surface.get(), type, QPoint(100, 50), Qt::LeftButton);
        int downs = 0;
        for (const ControlEvent &event : rig.sent)
            downs += std::holds_alternative<ControlEvent::Down>(event.value);
        QCOMPARE(downs, 2);
    }

    // Qt counts 120 for a notch, positive for up and left; Scroll has the opposite sign and 16 for
    // a notch. So -60 gives 60 / 120 * 16 = 8, and 4800 gives 40 * 16 = 640, cut to 500. A null
    // pixel delta makes the angle count; with pixels given, 3 becomes -3 and the angle of 360,
    // which would be -48, is ignored.
    void wheel_data()
    {
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<ControlEvent>("expected");
        QTest::newRow("notch up") << QPoint() << QPoint(0, 120) << ControlEvent(ControlEvent::Scroll {0, -16});
        QTest::newRow("notch right") << QPoint() << QPoint(-120, 0) << ControlEvent(ControlEvent::Scroll {16, 0});
        QTest::newRow("fine wheel, half notch") << QPoint() << QPoint(0, -60) << ControlEvent(ControlEvent::Scroll {0, 8});
        QTest::newRow("40 lines, clamped") << QPoint() << QPoint(0, 4800) << ControlEvent(ControlEvent::Scroll {0, -500});
        QTest::newRow("touchpad pixels win") << QPoint(0, 3) << QPoint(0, 360) << ControlEvent(ControlEvent::Scroll {0, -3});
    }
    void wheel()
    {
        QFETCH(QPoint, pixels);
        QFETCH(QPoint, angle);
        QFETCH(ControlEvent, expected);
        Rig rig;
        QWheelEvent event(QPointF(100, 50), QPointF(100, 50), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(rig.surface.get(), &event);
        QCOMPARE(rig.sent, (QList<ControlEvent> {expected}));
    }

    // `key` is the meaning of the key and `code` its place on the keyboard, taken from the scan
    // code: 38 is KeyA whether the text is a or A. The modifiers are listed as Shift, Ctrl, Alt,
    // Meta.
    void keys_data()
    {
        QString emoji40;
        for (int i = 0; i < 40; ++i)
            emoji40 += QString::fromUtf8("👍🏽");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("scanCode");  // the X key code
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::KeyboardModifiers>("flags");
        QTest::addColumn<bool>("press");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");
        QTest::addColumn<ControlEvent::Modifiers>("modifiers");
        const Qt::KeyboardModifiers none;
        QTest::newRow("letter types its value")
            << int(Qt::Key_A) << 38 << "a" << none << true << "a" << "KeyA" << ControlEvent::Modifiers {};
        QTest::newRow("shifted letter") << int(Qt::Key_A) << 38 << "A" << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                        << true << "A" << "KeyA" << ControlEvent::Modifiers {true, false, false, false};
        QTest::newRow("Return") << int(Qt::Key_Return) << 36 << "\r" << none << true << "Enter" << "Enter"
                                << ControlEvent::Modifiers {};
        QTest::newRow("space bar") << int(Qt::Key_Space) << 65 << " " << none << true << " " << "Space"
                                   << ControlEvent::Modifiers {};
        QTest::newRow("F5") << int(Qt::Key_F5) << 71 << "" << none << false << "F5" << "F5" << ControlEvent::Modifiers {};
        // With Ctrl held the text is the control character 0x11, which is no key value, so the
        // name comes from the Qt key, in lower case without Shift.
        QTest::newRow("Ctrl+Q says q") << int(Qt::Key_Q) << 24 << "\x11" << Qt::KeyboardModifiers(Qt::ControlModifier)
                                       << true << "q" << "KeyQ" << ControlEvent::Modifiers {false, true, false, false};
        QTest::newRow("unknown key") << int(Qt::Key_unknown) << 250 << "" << none << true << "Unidentified" << ""
                                     << ControlEvent::Modifiers {};
        // One of these emoji is two code points, or four UTF-16 units, so 40 make 160 units. The
        // expected cut at 160 * 32 / 40 = 128 units leaves 32 whole emoji, with no surrogate pair
        // split.
        QTest::newRow("long text cut") << int(Qt::Key_unknown) << 0 << emoji40 << none << true
                                       << emoji40.left(emoji40.size() * 32 / 40) << "" << ControlEvent::Modifiers {};
        // A modifier key's own event sets its flag, whatever Qt reports around the change.
        QTest::newRow("right Shift pressed") << int(Qt::Key_Shift) << 62 << "" << none << true << "Shift"
                                             << "ShiftRight" << ControlEvent::Modifiers {true, false, false, false};
        QTest::newRow("right Shift released") << int(Qt::Key_Shift) << 62 << "" << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                              << false << "Shift" << "ShiftRight" << ControlEvent::Modifiers {};
        QTest::newRow("Super pressed") << int(Qt::Key_Super_L) << 133 << "" << none << true << "Meta" << "MetaLeft"
                                       << ControlEvent::Modifiers {false, false, false, true};
        QTest::newRow("Super released") << int(Qt::Key_Super_L) << 133 << "" << Qt::KeyboardModifiers(Qt::MetaModifier)
                                        << false << "Meta" << "MetaLeft" << ControlEvent::Modifiers {};
        QTest::newRow("Escape still goes out") << int(Qt::Key_Escape) << 9 << "\x1b" << none << true << "Escape"
                                               << "Escape" << ControlEvent::Modifiers {};
    }
    void keys()
    {
        QFETCH(int, qtKey);
        QFETCH(int, scanCode);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, flags);
        QFETCH(bool, press);
        QFETCH(QString, key);
        QFETCH(QString, code);
        QFETCH(ControlEvent::Modifiers, modifiers);
        Rig rig;
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, flags, quint32(scanCode), 0, 0, text);
        QCoreApplication::sendEvent(rig.surface.get(), &event);
        QCOMPARE(rig.sent, (QList<ControlEvent> {ControlEvent::Key {key, code, press, modifiers}}));
    }

    // While focused, shortcuts and Tab are keys for the other computer.
    void keepsEveryKey()
    {
        QWidget window;
        auto *field = new QLineEdit(&window);
        QList<ControlEvent> sent;
        auto *surface = new ControlSurface(
            QStringLiteral("Grace"), [] { return QSize(); }, [&sent](const ControlEvent &event) { sent << event; },
            &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(surface);
        int quits = 0;
        auto *quit = new QAction(&window);
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        connect(quit, &QAction::triggered, &window, [&quits] { ++quits; });
        window.addAction(quit);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(surface->accessibleName(),
                 QStringLiteral("Grace's screen. Your pointer and keys here go to their computer."));
        field->setFocus();
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);  // the shortcut works elsewhere

        QTest::mouseClick(surface, Qt::LeftButton);
        QVERIFY(surface->hasFocus());
        // The click gave the focus; what it sent is dropped so that the indexes below count keys
        // only.
        sent.clear();
        QTest::keyClick(surface, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(surface, Qt::Key_Tab);
        // Still 1: the surface took Ctrl+Q before the window's action could, and Tab did not move
        // the focus to the field.
        QCOMPARE(quits, 1);
        QVERIFY(surface->hasFocus());
        // Control down, Q down and up, Control up, Tab down and up.
        QCOMPARE(sent.size(), 6);
        const auto q = std::get<ControlEvent::Key>(sent[1].value);
        QVERIFY(q.down && q.modifiers.ctrl);
        QCOMPARE(q.key, QStringLiteral("q"));
        QVERIFY(std::get<ControlEvent::Key>(sent[4].value).down);

        // A key still held when the focus leaves is let go on the other side.
        sent.clear();
        // Only the press is sent, so the surface has to remember Alt as held and make up its
        // release, with Alt no longer among the modifiers.
        QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, 64, 0, 0);
        QCoreApplication::sendEvent(surface, &alt);
        field->setFocus();
        QCOMPARE(sent, (QList<ControlEvent> {ControlEvent::Key {"Alt", "AltLeft", true, {false, false, true, false}},
                                             ControlEvent::Key {"Alt", "AltLeft", false, {}}}));
        // The made-up release also ended the holding: a second round of gaining and losing focus
        // sends nothing more.
        surface->setFocus();
        field->setFocus();
        QCOMPARE(sent.size(), 2);
    }
};

IVRA_TEST(TestControlSurface)
#include "tst_controlsurface.moc"

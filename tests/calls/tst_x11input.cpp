/*
 * Checks the X11 half of screen control: first the rule that tells a local Escape press from the
 * host's own, then the host against an Xvfb server. The host tests open a second connection to the
 * same display, which reads the pointer and key state or types Escape as somebody other than the
 * host. Effects cross the server asynchronously, so an expected change is polled with the QTRY
 * macros, while an expected absence is checked after a fixed wait.
 */
#include <QTest>
#include <memory>

#include "calls/ScreenControlHost.h"
#include "calls/X11Input.h"
#include "support/TestMain.h"
#include "support/XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

namespace {

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, DisplayCloser>;

QPoint pointer(Display *display)
{
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
    return {x, y};
}

bool keyIsDown(Display *display, int keyCode)
{
    // The server reports 256 keycodes as one bit each in 32 bytes. Keycode 38, for example, is bit
    // 6 of byte 4.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return keys[keyCode / 8] & (1 << (keyCode % 8));
}

// Types Escape on the server's own keyboard device, as a person at the machine would.
void pressEscapeOnKeyboard(Display *display)
{
    int count = 0;
    XDeviceInfo *devices = XListInputDevices(display, &count);
    for (int i = 0; i < count; ++i) {
        // Without a device of this name nothing is typed, and the caller's wait for a stop times
        // out.
        if (qstrcmp(devices[i].name, "Xvfb keyboard") != 0)
            continue;
        if (XDevice *device = XOpenDevice(display, devices[i].id)) {
            XTestFakeDeviceKeyEvent(display, device, 9, True, nullptr, 0, CurrentTime);
            XTestFakeDeviceKeyEvent(display, device, 9, False, nullptr, 0, CurrentTime);
            XCloseDevice(display, device);
        }
    }
    XFreeDeviceList(devices);
    // Sends the buffered requests and waits until the server has handled them. Otherwise they
    // could stay in Xlib's output buffer, since the caller only polls its own counter afterwards.
    XSync(display, False);
}

void pressEscapeThroughXTest(Display *display)
{
    // This call names no device, so the events come from the server's XTest keyboard, the same
    // route that other programs' synthetic keys take.
    XTestFakeKeyEvent(display, 9, True, CurrentTime);
    XTestFakeKeyEvent(display, 9, False, CurrentTime);
    XSync(display, False);
}

}

class TestX11Input : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classifier_data()
    {
        QTest::addColumn<bool>("injected");      // the host injected an Escape press first
        QTest::addColumn<qint64>("delay");       // milliseconds until its raw event came
        QTest::addColumn<bool>("fromXTest");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("nextXTestLocal");  // an XTest Escape right after it
        QTest::newRow("keyboard") << false << qint64(0) << false << true << true;
        QTest::newRow("keyboard while ours is on its way") << true << qint64(5) << false << true << false;
        QTest::newRow("ours, used up once") << true << qint64(5) << true << false << true;
        QTest::newRow("another program's XTest") << false << qint64(0) << true << true << true;
        QTest::newRow("ours long forgotten") << true << qint64(5000) << true << true << true;
    }
    void classifier()
    {
        QFETCH(bool, injected);
        QFETCH(qint64, delay);
        QFETCH(bool, fromXTest);
        QFETCH(bool, local);
        QFETCH(bool, nextXTestLocal);
        EscapeClassifier classifier;
        if (injected)
            classifier.injecting(1000);
        // The injection is noted at 1000 ms, so delays of 5 and 5000 put the event at 1005 and
        // 6000. At 1005 an XTest event is taken as the host's, at 6000 the note has expired and it
        // counts as local.
        QCOMPARE(classifier.isLocal(fromXTest, 1000 + delay), local);
        // Must follow the first call, because it checks what that call left behind. A keyboard
        // event leaves the note for the XTest event still to come, while a matching XTest event
        // uses it up.
        QCOMPARE(classifier.isLocal(true, 1000 + delay), nextXTestLocal);
    }

    void xtestMovesTheRealPointer()
    {
        TestSupport::XvfbDisplay x(QSize(1024, 768));
        if (!x.started())
            QSKIP("Xvfb could not be started");
        const Connection probe(XOpenDisplay(x.name().constData()));
        QVERIFY(probe);
        ScreenControlHost host;
        QVERIFY(host.trusted());
        host.start(1, QStringLiteral("Grace"), [] {});
        host.input(ControlEvent::Move {0.25, 0.5});
        // Move takes fractions of the screen: 0.25 of 1024 is 256 and 0.5 of 768 is 384.
        QTRY_COMPARE(pointer(probe.get()), QPoint(256, 384));
        host.input(ControlEvent::Key {QStringLiteral("a"), QStringLiteral("KeyA"), true, {}});
        QTRY_VERIFY(keyIsDown(probe.get(), 38));
        // The test sends no release for the key, so the bit can clear only if stop() lets go of
        // what the host still holds.
        host.stop();
        QTRY_VERIFY(!keyIsDown(probe.get(), 38));
    }

    void localEscapeStopsControl()
    {
        TestSupport::XvfbDisplay x;
        if (!x.started())
            QSKIP("Xvfb could not be started");
        const Connection other(XOpenDisplay(x.name().constData()));
        QVERIFY(other);
        ScreenControlHost host;
        int stops = 0;
        host.start(1, QStringLiteral("Grace"), [&stops] { ++stops; });

        // The host's own Escape is not the local user's.
        host.input(ControlEvent::Key {QStringLiteral("Escape"), QStringLiteral("Escape"), true, {}});
        host.input(ControlEvent::Key {QStringLiteral("Escape"), QStringLiteral("Escape"), false, {}});
        QTest::qWait(300);
        QCOMPARE(stops, 0);

        pressEscapeOnKeyboard(other.get());
        QTRY_COMPARE(stops, 1);
        // Another program typing for the user (an on-screen keyboard) goes through XTest too.
        pressEscapeThroughXTest(other.get());
        // The callback only counts and does not stop the host, so the host is still watching and a
        // second Escape raises the count again.
        QTRY_COMPARE(stops, 2);

        host.stop();
        pressEscapeOnKeyboard(other.get());
        QTest::qWait(200);
        QCOMPARE(stops, 2);
    }
};

IVRA_TEST(TestX11Input)
#include "tst_x11input.moc"

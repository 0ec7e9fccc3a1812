/*
 * Checks the list of X11 monitors against a virtual X server of known size, and that no displays
 * are offered without DISPLAY or under Wayland.
 */
#include <QTest>

#include "calls/X11Displays.h"
#include "support/TestMain.h"
#include "support/XvfbDisplay.h"

class TestX11Displays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void monitors()
    {
        TestSupport::XvfbDisplay x(QSize(1024, 768));
        if (!x.started())
            QSKIP("Xvfb could not be started");
        QVERIFY(X11Displays::available());
        const QList<X11Display> displays = X11Displays::list();
        QCOMPARE(displays.size(), 1);
        QCOMPARE(displays[0].id, 1u);
        QCOMPARE(displays[0].bounds, QRect(0, 0, 1024, 768));
        QVERIFY(displays[0].primary);  // the only monitor is the main one, marked or not
        // find() has to return the same data as the list; ids start at 1, so 2 is unknown here.
        const std::optional<X11Display> found = X11Displays::find(1);
        QVERIFY(found);
        QCOMPARE(found->name, displays[0].name);
        QCOMPARE(found->bounds, displays[0].bounds);
        QCOMPARE(found->primary, displays[0].primary);
        QCOMPARE(X11Displays::find(2), std::nullopt);
    }

    void unavailable()
    {
        // The environment belongs to the whole process, so the old value is put back at the end
        // for whatever runs later.
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QVERIFY(!X11Displays::available());
        QVERIFY(X11Displays::list().isEmpty());
        // A Wayland session rules X11 out even though DISPLAY is set as well.
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        qputenv("DISPLAY", ":0");
        QVERIFY(!X11Displays::available());
        qunsetenv("WAYLAND_DISPLAY");
        if (display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display);
    }
};

IVRA_TEST(TestX11Displays)
#include "tst_x11displays.moc"

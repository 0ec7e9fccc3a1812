// The slide views: a slide view without a slide or colours leaves what lies beneath; the canvas
// keeps 16:9 inside the room it is given, asks the loader for its slide's pictures when shown and
// when the slide changes, shows placeholders only while editing, and is skipped by assistive
// technology.
#include <QAccessible>
#include <QPainter>
#include <QTest>

#include "show/ShowImages.h"
#include "show/SlideCanvas.h"
#include "show/SlideView.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"

#include "ShowRig.h"

using namespace std::chrono_literals;

namespace {

// The picture fills the top left quarter of the 1600×900 slide; `imageId` is what the canvas hands
// to the loader, and it ends up last in the request path.
ShowSlide pictured(const QString &id, const QString &imageId)
{
    ShowElement image = ShowTests::box(QStringLiteral("e-") + id, 0, 0, 800, 450, QStringLiteral("image"));
    image.imageId = imageId;
    return ShowTests::slide(id, {image});
}

// Member order matters: the loader refers to `api` and `timers`, so both come before it, and
// `host` comes after it, so the canvas, a child that `host` deletes, goes before the loader it
// uses.
struct CanvasRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    ShowImages images {api, timers};
    QWidget host;
    SlideCanvas *canvas = new SlideCanvas(images, &host);

    CanvasRig()
    {
        // Every picture request fails with a 404, so tests count requests and never need image
        // data.
        transport->handler = [](const HTTPRequest &) { return FakeTransport::reply(404, "{}"); };
        canvas->setTheme({QStringLiteral("aurora"), std::nullopt});
        canvas->setDeck(QStringLiteral("d1"));
    }
    ~CanvasRig()
    {
        // A destructor's body runs before its members are destroyed, so the transport settles
        // while the loader and canvas still exist.
        transport->handler = {};
        transport->settle();
    }
    // Settles first so that requests still under way are counted. The count runs from the rig's
    // construction, not from the last call.
    int fetched()
    {
        transport->settle();
        return int(transport->requests.size());
    }
};

} // namespace

class TestSlideCanvas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSlideKeepsSixteenByNine_data()
    {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QRectF>("fitted");
        QTest::addColumn<QRect>("view");
        // 400 wide needs 400 × 9 / 16 = 225 of height, leaving (400 − 225) / 2 = 87.5 above; the
        // widget sits on whole pixels, hence 88.
        QTest::newRow("square") << QSize(400, 400) << QRectF(0, 87.5, 400, 225) << QRect(0, 88, 400, 225);
        QTest::newRow("wide") << QSize(400, 100) << QRectF(400 / 2.0 - 800 / 9.0, 0, 1600 / 9.0, 100) << QRect(111, 0, 178, 100);
        QTest::newRow("exact") << QSize(320, 180) << QRectF(0, 0, 320, 180) << QRect(0, 0, 320, 180);
        QTest::newRow("no room") << QSize(0, 100) << QRectF(0, 50, 0, 0) << QRect(0, 50, 0, 0);
    }
    void theSlideKeepsSixteenByNine()
    {
        QFETCH(QSize, room);
        QFETCH(QRectF, fitted);
        QFETCH(QRect, view);
        // Compared within a tolerance because widths such as 1600 / 9 have no exact binary value.
        const QRectF got = SlideCanvas::fitted(QRectF(QPointF(), room));
        QVERIFY2(qAbs(got.x() - fitted.x()) < 1e-9 && qAbs(got.y() - fitted.y()) < 1e-9
                     && qAbs(got.width() - fitted.width()) < 1e-9 && qAbs(got.height() - fitted.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
        CanvasRig rig;
        rig.canvas->resize(room);
        // Qt holds back the resize event of a hidden widget until it is shown, so the view's
        // geometry is read only after this.
        rig.host.show();
        QCOMPARE(rig.canvas->view()->geometry(), view);
        QCOMPARE(rig.canvas->heightForWidth(400), 225);
    }

    // Asked when the slide changes and whenever shown; the loader fetches only what it lacks, so
    // a failed picture is fetched again only once it has been forgotten.
    void theCanvasAsksForItsPictures()
    {
        CanvasRig rig;
        rig.canvas->setSlide(pictured("s1", "a"));
        QCOMPARE(rig.fetched(), 1);
        // Showing asks again, but the loader still holds the failed entry for "a", so the count
        // stays at 1.
        rig.host.show();
        QCOMPARE(rig.fetched(), 1);
        rig.canvas->setSlide(pictured("s2", "b"));
        QCOMPARE(rig.fetched(), 2);
        QCOMPARE(rig.transport->requests.last().url.path(), QStringLiteral("/api/v1/slides/presentations/d1/images/b"));

        // After this the failed entry for "b" is gone, and showing the same slide again makes a
        // third request.
        rig.timers.advance(30s);
        QVERIFY(!rig.images.state("d1", "b"));
        rig.canvas->hide();
        rig.canvas->show();
        QCOMPARE(rig.fetched(), 3);

        // A canvas without its presentation yet asks once it has one.
        SlideCanvas early(rig.images, &rig.host);
        // `early` is declared after the rig, so it is destroyed first and leaves `host` before
        // `host` deletes its remaining children.
        early.setSlide(pictured("s3", "c"));
        early.show();
        QCOMPARE(rig.fetched(), 3);
        early.setDeck(QStringLiteral("d2"));
        QCOMPARE(rig.fetched(), 4);
        QCOMPARE(rig.transport->requests.last().url.path(), QStringLiteral("/api/v1/slides/presentations/d2/images/c"));
    }

    void aViewWithoutSlideOrColoursIsTransparent_data()
    {
        QTest::addColumn<bool>("slide");
        QTest::addColumn<bool>("colours");
        QTest::newRow("neither") << false << false;
        QTest::newRow("no colours") << true << false;
        QTest::newRow("no slide") << false << true;
        QTest::newRow("both") << true << true;
    }
    void aViewWithoutSlideOrColoursIsTransparent()
    {
        QFETCH(bool, slide);
        QFETCH(bool, colours);
        SlideView view;
        view.resize(160, 90);
        if (slide)
            view.setSlide(ShowTests::slide(QStringLiteral("s")));
        if (colours)
            view.setColors(ShowColors {"", "#00ff00", "#000000", "#000000", "#000000", "#000000", "#000000", ""});
        QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
        // Red stands for what lies beneath: it survives wherever the view paints nothing, while a
        // painted slide turns the centre green.
        image.fill(Qt::red);
        // Leaving out `DrawWindowBackground`, which is on by default, keeps Qt from filling the
        // widget's own background over the red.
        view.render(&image, {}, {}, QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(80, 45), slide && colours ? QColor(Qt::green) : QColor(Qt::red));
    }

    void placeholdersShowOnlyWhileEditing()
    {
        CanvasRig rig;
        ShowElement empty = ShowTests::box(QStringLiteral("t"), 0, 0, 1600, 900);
        empty.placeholder = QStringLiteral("Click to add text");
        // At 320 wide the slide is scaled by 0.2, so the text is still 40 pixels high and sure to
        // leave marks.
        empty.fontSize = 200;
        rig.canvas->setSlide(ShowTests::slide(QStringLiteral("s"), {empty}));
        // Exactly 16:9, so the slide covers the whole canvas and no margin adds a second colour to
        // the count.
        rig.canvas->resize(320, 180);
        const auto distinctColours = [&] {
            const QImage image = rig.canvas->grab().toImage();
            QSet<QRgb> seen;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    seen.insert(image.pixel(x, y));
            return seen.size();
        };
        QCOMPARE(distinctColours(), 1);
        rig.canvas->setEditing(true);
        QVERIFY(distinctColours() > 1);
    }

    void assistiveTechnologySkipsIt()
    {
        CanvasRig rig;
        // Shown first, so that the invisible state checked below can't come merely from the widget
        // being hidden.
        rig.host.show();
        QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(rig.canvas);
        QVERIFY(canvas);
        QVERIFY(canvas->state().invisible);
        // With no children reported, the inner view can't be reached through the canvas either.
        QCOMPARE(canvas->childCount(), 0);
    }
};

IVRA_TEST(TestSlideCanvas)
#include "tst_slidecanvas.moc"

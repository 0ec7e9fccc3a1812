/*
 * Checks where a video picture is placed in its view, when the view reports a new picture size,
 * and how media permissions turn into names and back. The placement works on sizes alone, so a
 * table of numbers covers it without a widget, while the size signal is tested on a real view.
 */
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "calls/CallEngine.h"
#include "calls/VideoView.h"
#include "support/TestMain.h"

Q_DECLARE_METATYPE(VideoView::Mode)

class TestVideoView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameRect_data()
    {
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<VideoView::Mode>("mode");
        QTest::addColumn<QRectF>("expected");
        // A wide picture in a square view: bars above and below when fitted, cropped sides when filling.
        QTest::newRow("fit wide") << QSizeF(640, 360) << QSizeF(320, 320) << VideoView::Mode::fit
                                  << QRectF(0, 70, 320, 180);
        // Filling scales by the larger ratio, 320/360, so the width becomes 568.89 and x is (320 -
        // 568.89) / 2 = -124.44. Fitting takes the smaller ratio, 320/640, which leaves 180 of
        // height and bars of 70.
        QTest::newRow("fill wide") << QSizeF(640, 360) << QSizeF(320, 320) << VideoView::Mode::fill
                                   << QRectF(-124.444444, 0, 568.888889, 320);
        QTest::newRow("fit tall") << QSizeF(100, 200) << QSizeF(400, 100) << VideoView::Mode::fit
                                  << QRectF(175, 0, 50, 100);
        QTest::newRow("same shape") << QSizeF(160, 90) << QSizeF(320, 180) << VideoView::Mode::fill
                                    << QRectF(0, 0, 320, 180);
        // Without a usable frame or view size there is no ratio to scale by, and the result is a
        // null rectangle.
        QTest::newRow("no frame") << QSizeF() << QSizeF(320, 180) << VideoView::Mode::fit << QRectF();
        QTest::newRow("no view") << QSizeF(160, 90) << QSizeF(0, 0) << VideoView::Mode::fit << QRectF();
    }
    void frameRect()
    {
        QFETCH(QSizeF, frame);
        QFETCH(QSizeF, view);
        QFETCH(VideoView::Mode, mode);
        QFETCH(QRectF, expected);
        const QRectF rect = VideoView::frameRect(frame, view, mode);
        QCOMPARE(rect.isNull(), expected.isNull());
        // The expected numbers are rounded to six decimals, so they are compared with a tolerance.
        QVERIFY(qAbs(rect.x() - expected.x()) < 1e-3 && qAbs(rect.y() - expected.y()) < 1e-3);
        QVERIFY(qAbs(rect.width() - expected.width()) < 1e-3 && qAbs(rect.height() - expected.height()) < 1e-3);
    }

    // The size signal fires when the picture's size changes, not on every frame.
    void frames()
    {
        VideoView view;
        QSignalSpy sizes(&view, &VideoView::frameSizeChanged);
        QImage frame(64, 36, QImage::Format_RGB32);
        frame.fill(Qt::red);
        view.setFrame(frame);
        view.setFrame(frame);
        QCOMPARE(view.framesShown(), 2);
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.at(0).at(0).toSize(), QSize(64, 36));
        // The first clear() changes the size to none and gives the second signal; the repeated one
        // changes nothing and stays silent.
        view.clear();
        view.clear();
        QCOMPARE(sizes.count(), 2);
        QVERIFY(view.frame().isNull());
    }

    // Names must survive the way there and back. The lookup is case-sensitive: "Camera" matches
    // nothing.
    void permissionNames()
    {
        for (const MediaPermission permission : {MediaPermission::microphone, MediaPermission::camera,
                                                 MediaPermission::screen, MediaPermission::accessibility})
            QCOMPARE(mediaPermissionFromName(mediaPermissionName(permission)), permission);
        QCOMPARE(mediaPermissionName(MediaPermission::screen), QStringLiteral("screen"));
        QCOMPARE(mediaPermissionFromName(QStringLiteral("Camera")), std::nullopt);
    }
};

IVRA_TEST(TestVideoView)
#include "tst_videoview.moc"

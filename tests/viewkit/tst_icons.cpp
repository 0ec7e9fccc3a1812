/*
 * Checks that named symbols turn into icons with visible pixels, at the right pixel size and in
 * the right colour. Icons are rendered to images and their pixels inspected, because an icon can
 * be non-null and still draw nothing. The colour comes from the application palette unless the
 * caller gives one.
 */
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "viewkit/Icons.h"
#include "support/TestMain.h"

class TestIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySymbolOfTheTableDraws_data()
    {
        QTest::addColumn<QString>("symbol");
        // Listed by hand, so a symbol added to the table is drawn here only once its name is added
        // too.
        for (const char *symbol : {"gearshape", "chevron.down", "bell", "magnifyingglass", "xmark"})
            QTest::newRow(symbol) << QString::fromLatin1(symbol);
    }

    void everySymbolOfTheTableDraws()
    {
        QFETCH(QString, symbol);
        QVERIFY(Icons::has(symbol));
        const QIcon icon = Icons::icon(symbol);
        QVERIFY(!icon.isNull());
        for (const qreal ratio : {1.0, 2.0}) {
            // Drawn from the SVG at the device size, not scaled up from a small bitmap.
            const QPixmap pixmap = icon.pixmap(QSize(16, 16), ratio);
            // The requested size is in logical pixels: at ratio 2 a 16 by 16 request has to give
            // 32 by 32 device pixels.
            QCOMPARE(pixmap.size(), QSize(16, 16) * ratio);
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
            const QImage image = pixmap.toImage();
            int inked = 0;
            // Counts pixels that are not fully transparent; one is enough, whatever its colour.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(inked > 0, "the icon drew nothing");
        }
    }

    void iconsTakeThePaletteTextColour()
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
        QApplication::setPalette(palette);
        const QImage image = Icons::icon(QStringLiteral("xmark")).pixmap(QSize(32, 32), 1.0).toImage();
        // The palette belongs to the whole application, so it is put back before the check, which
        // would leave the function on failure. The image is already rendered by then.
        QApplication::setPalette(QPalette());
        bool sawRed = false;
        for (int y = 0; y < image.height() && !sawRed; ++y)
            for (int x = 0; x < image.width() && !sawRed; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed edges are partly transparent, so only a fully opaque, pure red pixel
                // counts.
                sawRed = c.alpha() == 255 && c.red() == 255 && c.green() == 0 && c.blue() == 0;
            }
        QVERIFY(sawRed);
    }

    // The colour passed in wins over the palette, which is left at its default here.
    void aFixedColourOutlastsThePalette()
    {
        const QImage image = Icons::icon(QStringLiteral("xmark"), QColor(0, 0, 255)).pixmap(QSize(32, 32), 1.0).toImage();
        bool sawBlue = false;
        for (int y = 0; y < image.height() && !sawBlue; ++y)
            for (int x = 0; x < image.width() && !sawBlue; ++x)
                sawBlue = image.pixelColor(x, y) == QColor(0, 0, 255);
        QVERIFY(sawBlue);
    }

    void unknownSymbolsAreNotInTheTable()
    {
        QVERIFY(!Icons::has(QStringLiteral("no.such.symbol")));
        // An empty name is a plain "no" as well, so callers may ask without checking first.
        QVERIFY(!Icons::has(QString()));
    }

    void applyRecordsTheSymbol()
    {
        QPushButton button;
        Icons::apply(&button, QStringLiteral("gearshape"));
        // The symbol is kept as a dynamic property, so a test can tell which icon a button has
        // without comparing pixels.
        QCOMPARE(button.property("symbol").toString(), QStringLiteral("gearshape"));
        QVERIFY(!button.icon().isNull());
    }
};

IVRA_TEST(TestIcons)
#include "tst_icons.moc"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

#include "support/TestMain.h"
#include "viewkit/AppStyle.h"
#include "viewkit/Theme.h"

class TestAppStyle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setStyle(new AppStyle); }
    void cleanupTestCase() { QApplication::setPalette(Theme::lightPalette()); }

    // A text or date field on a page of the base colour shows its edge in either appearance: the
    // light one keeps Fusion's outline, the dark one gets one as clear.
    void aFieldOnTheBaseColourShowsItsEdge_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("date");
        QTest::newRow("light text") << false << false;
        QTest::newRow("dark text") << true << false;
        QTest::newRow("light date") << false << true;
        QTest::newRow("dark date") << true << true;
    }
    void aFieldOnTheBaseColourShowsItsEdge()
    {
        QFETCH(bool, dark);
        QFETCH(bool, date);
        const QPalette palette = dark ? Theme::darkPalette() : Theme::lightPalette();
        QApplication::setPalette(palette);
        QWidget page;
        page.setBackgroundRole(QPalette::Base);
        page.setAutoFillBackground(true);
        page.resize(240, 60);
        QWidget *field = date ? static_cast<QWidget *>(new QDateTimeEdit(&page)) : new QLineEdit(&page);
        field->setGeometry(20, 15, 200, 28);
        const QImage image = page.grab().toImage();
        const QColor base = palette.color(QPalette::Base);
        const QColor edge = image.pixelColor(20, 15 + 14);
        QCOMPARE(edge.rgb(), Theme::fieldOutline(palette).rgb());
        QVERIFY2(Theme::contrast(edge, base) >= 1.8, qPrintable(edge.name()));
        if (!dark)
            QCOMPARE(edge.rgb(), palette.color(QPalette::Window).darker(140).rgb());
    }
};

IVRA_TEST(TestAppStyle)
#include "tst_appstyle.moc"

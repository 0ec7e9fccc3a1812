#include <QApplication>
#include <QLabel>
#include <QTest>

#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Theme.h"

namespace {

QColor symbolColour(const QLabel *symbol)
{
    const QImage image = symbol->pixmap().toImage();
    // The most opaque pixel is the symbol's own colour, not its anti-aliased edge.
    QColor best = Qt::transparent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best.alpha())
                best = pixel;
        }
    return best;
}

} // namespace

class TestErrorText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QApplication::setPalette(Theme::lightPalette()); }
    void cleanup() { QApplication::setPalette(Theme::lightPalette()); }

    // A line made hidden and shown later, in either appearance, shows its text and symbol in
    // that appearance's red.
    void theTextAndSymbolAreRedInEachAppearance()
    {
        QWidget window;
        auto *error = new ErrorText(QStringLiteral("Couldn't save."), &window);
        error->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        error->show();
        auto *text = error->findChildren<QLabel *>().value(1);
        auto *symbol = error->findChildren<QLabel *>().value(0);
        QCOMPARE(text->text(), QStringLiteral("Couldn't save."));
        const QColor lightRed = Theme::color(Theme::SystemColor::red, Theme::lightPalette());
        QCOMPARE(text->palette().color(QPalette::WindowText), lightRed);
        QVERIFY(!symbol->pixmap().isNull());
        QCOMPARE(symbolColour(symbol).rgb(), lightRed.rgb());

        QApplication::setPalette(Theme::darkPalette());
        const QColor darkRed = Theme::color(Theme::SystemColor::red, Theme::darkPalette());
        QVERIFY(darkRed.rgb() != lightRed.rgb());
        QTRY_COMPARE(text->palette().color(QPalette::WindowText), darkRed);
        QTRY_COMPARE(symbolColour(symbol).rgb(), darkRed.rgb());
    }

    // A hidden line costs no drawing while its window shows or changes appearance; a line shown
    // from the start has its symbol when the window first shows.
    void theSymbolIsDrawnWhenTheLineShows()
    {
        QWidget window;
        auto *hidden = new ErrorText(QStringLiteral("Couldn't send."), &window);
        hidden->hide();
        auto *shown = new ErrorText(QStringLiteral("Couldn't load."), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *hiddenSymbol = hidden->findChildren<QLabel *>().value(0);
        QVERIFY(!shown->findChildren<QLabel *>().value(0)->pixmap().isNull());
        QVERIFY(hiddenSymbol->pixmap().isNull());

        QApplication::setPalette(Theme::darkPalette());
        QCoreApplication::processEvents();
        QVERIFY(hiddenSymbol->pixmap().isNull());
        hidden->show();
        QVERIFY(!hiddenSymbol->pixmap().isNull());
        QCOMPARE(symbolColour(hiddenSymbol).rgb(), Theme::color(Theme::SystemColor::red, Theme::darkPalette()).rgb());
    }
};

IVRA_TEST(TestErrorText)
#include "tst_errortext.moc"

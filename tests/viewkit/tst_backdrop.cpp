/*
 * Shows a card inside a backdrop, makes the card grow and checks that the area of both shadows,
 * old and new, is painted again. An event filter on the backdrop adds up the painted regions, and
 * the card's geometry is read before and after a hidden label appears. The order matters: the
 * region is emptied once the first showing has settled, so that it holds paints from the growth
 * alone.
 */
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>

#include "viewkit/Backdrop.h"
#include "viewkit/Theme.h"
#include "support/TestMain.h"

namespace {

// Collects what a widget is asked to repaint.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget *widget) { widget->installEventFilter(this); }

    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Regions add up over several paint events, so a repaint split into pieces counts as a
        // whole. Returning false below lets the widget still paint itself.
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

class TestBackdrop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setPalette(Theme::lightPalette()); }

    void aGrowingCardRepaintsItsWholeShadow()
    {
        auto *content = new QWidget;
        auto *stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(new QLabel(QStringLiteral("Sign in"), content));
        auto *message = new QLabel(QStringLiteral("Wrong e-mail or password.\nTry again."), content);
        // A hidden widget takes no room in a layout, so the card starts one label high and has
        // something to grow by.
        message->hide();
        stack->addWidget(message);
        Backdrop backdrop(content);
        backdrop.resize(900, 640);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        QTRY_VERIFY(backdrop.card()->geometry().isValid());
        const QRect before = backdrop.card()->geometry();
        // The shadow reaches past every edge of the card, most of all below it.
        const QRect shadow = Backdrop::shadowRect(before);
        QVERIFY(shadow.contains(before));
        QVERIFY(shadow.bottom() > before.bottom() + 24);
        QVERIFY(shadow.left() < before.left() && shadow.right() > before.right());

        PaintedArea painted(&backdrop);
        QTest::qWait(50);
        painted.region = QRegion();
        // An error line appears: the card grows, and the old shadow under it must go.
        message->show();
        QTRY_VERIFY(backdrop.card()->height() > before.height());
        const QRect after = backdrop.card()->geometry();
        QTRY_VERIFY(!painted.region.isEmpty());
        QTest::qWait(50);
        const QRegion needed = QRegion(Backdrop::shadowRect(before)).united(Backdrop::shadowRect(after));
        // Only missing area fails the test. Painting more than the two shadows leaves the
        // difference empty and passes.
        QCOMPARE(needed.subtracted(painted.region), QRegion());
    }
};

IVRA_TEST(TestBackdrop)
#include "tst_backdrop.moc"

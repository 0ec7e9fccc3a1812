/*
 * Checks work that is held back at start-up until the first paint or until a time limit passes.
 * Work is handed in with a context object, painted() releases it in a later turn in the order
 * given, and reset() sets the limit and discards what was held. The state is shared across the
 * process, so each test starts with a reset and cleanup() ends with one.
 */
#include <QTest>

#include "shell/FirstPaint.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;

class TestFirstPaint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { FirstPaint::reset(); }

    void heldWorkRunsOnceAfterThePaintsTurn()
    {
        // An hour puts the time limit out of reach, so only painted() can release the work.
        FirstPaint::reset(1h);
        QStringList ran;
        QObject context;
        FirstPaint::after(&context, [&] { ran << QStringLiteral("first"); });
        FirstPaint::after(&context, [&] { ran << QStringLiteral("second"); });
        QTest::qWait(5);
        QVERIFY(ran.isEmpty());
        FirstPaint::painted();
        // Not inside the paint itself.
        QVERIFY(ran.isEmpty());
        QTRY_COMPARE(ran, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
        FirstPaint::painted();
        QTest::qWait(5);
        QCOMPARE(ran.size(), 2);
        // Once painted, work runs at once.
        FirstPaint::after(&context, [&] { ran << QStringLiteral("later"); });
        QCOMPARE(ran.last(), QStringLiteral("later"));
    }

    void workOfAContextThatIsGoneIsDropped()
    {
        FirstPaint::reset(1h);
        int ran = 0;
        auto context = std::make_unique<QObject>();
        FirstPaint::after(context.get(), [&] { ++ran; });
        // The context dies while its work is held; running that work later could touch objects
        // that went with it.
        context.reset();
        FirstPaint::painted();
        QTest::qWait(5);
        QCOMPARE(ran, 0);
    }

    void withoutAPaintHeldWorkRunsAfterTheWait()
    {
        FirstPaint::reset(30ms);
        QObject context;
        bool ran = false;
        FirstPaint::after(&context, [&] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY_WITH_TIMEOUT(ran, 2000);
        QVERIFY(FirstPaint::released());
    }

    void aResetDropsAPaintStillOnItsWay()
    {
        FirstPaint::reset(1h);
        QObject context;
        int ran = 0;
        FirstPaint::after(&context, [&] { ++ran; });
        FirstPaint::painted();
        // painted() has already scheduled the release; the reset must cancel that too, not just
        // empty the queue.
        FirstPaint::reset(1h);
        QTest::qWait(5);
        QCOMPARE(ran, 0);
        QVERIFY(!FirstPaint::released());
    }
};

IVRA_TEST(TestFirstPaint)
#include "tst_firstpaint.moc"

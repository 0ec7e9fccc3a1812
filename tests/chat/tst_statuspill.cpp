/*
 * Checks when StatusPill appears and goes away as the connection changes, using the harness's
 * timers, which the tests advance by hand. A pill is made from the harness's store while the
 * status is still "connecting", then the tests move time on and compare what it shows. It has to
 * wait until the connection has been down for 2.5 s on end, and it goes as soon as there is a
 * connection.
 */
#include <QTest>

#include "ChatFixture.h"
#include "chat/StatusPill.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;

namespace {

using Status = Realtime::Status;

// `at` has to be a multiple of 100 from 0 to 12000; the loop in the test compares for equality, so
// a change at any other time would not be applied.
struct Change {
    int at;  // ms after the pill is made
    Status status;
};

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(QList<Change>)

class TestStatusPill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The connection is "connecting" when the pill is made (a session that just started); the
    // pill is watched every 100 ms.
    void showsAfterTwoAndAHalfSecondsDown_data()
    {
        QTest::addColumn<QList<Change>>("changes");
        QTest::addColumn<int>("from");  // -1: never shown
        QTest::addColumn<int>("until");
        QTest::addColumn<QString>("text");

        QTest::newRow("connects after 1 s") << QList<Change> {{1000, Status::connected}} << -1 << 0 << "";
        QTest::newRow("connects after 4 s") << QList<Change> {{4000, Status::connected}} << 2500 << 4000
                                            << "Connecting…";
        // 99999 lies beyond the last step at 12000, so the pill is expected to be still there at
        // the end.
        QTest::newRow("never connects") << QList<Change> {} << 2500 << 99999 << "Connecting…";
        // The wait counts from the drop: 1000 + 2500 = 3500. The text differs from the rows above
        // because there was a connection before.
        QTest::newRow("drops for 10 s")
            << QList<Change> {{0, Status::connected}, {1000, Status::disconnected}, {11000, Status::connected}}
            << 3500 << 11000 << "Reconnecting…";
        // Changes between the two down states do not restart the wait. Counted from the flip at
        // 3400, the pill would come at 5900 instead of 3500.
        QTest::newRow("flips while waiting count from the drop")
            << QList<Change> {{0, Status::connected}, {1000, Status::disconnected}, {2000, Status::connecting},
                              {3000, Status::disconnected}, {3400, Status::connecting}}
            << 3500 << 99999 << "Reconnecting…";
        // No connection was made before 7000, so the text stays "Connecting…" even after the
        // status "disconnected" at 3000.
        QTest::newRow("stays shown through flips")
            << QList<Change> {{3000, Status::disconnected}, {5000, Status::connecting}, {7000, Status::connected}}
            << 2500 << 7000 << "Connecting…";
    }

    void showsAfterTwoAndAHalfSecondsDown()
    {
        QFETCH(QList<Change>, changes);
        QFETCH(int, from);
        QFETCH(int, until);
        QFETCH(QString, text);
        ChatHarness harness;
        harness.startWith({}, false);
        QCOMPARE(harness.store->status(), Status::connecting);
        StatusPill pill(harness.store.get());

        // The order within a step matters: changes of this moment first, then the check, then the
        // clock. At 2500 the timers have advanced exactly 25 times 100 ms, so a wait of 2500 ms
        // has just run out.
        for (int at = 0; at <= 12000; at += 100) {
            for (const Change &change : changes)
                if (change.at == at)
                    harness.link->setStatus(change.status);
            const bool expected = from >= 0 && at >= from && at < until;
            QVERIFY2(pill.shown() == expected, qPrintable(QStringLiteral("at %1 ms").arg(at)));
            QCOMPARE(pill.isHidden(), !expected);
            if (expected)
                QCOMPARE(pill.text(), text);
            harness.timers->advance(100ms);
        }
    }

    void aNewPillStartsHidden()
    {
        ChatHarness harness;
        harness.startWith({}, false);
        // These ten seconds without a connection do not count for a pill that did not exist yet;
        // its wait starts when it is made.
        harness.timers->advance(10s);
        StatusPill pill(harness.store.get());
        QVERIFY(!pill.shown());
        harness.timers->advance(2499ms);
        QVERIFY(!pill.shown());
        harness.timers->advance(1ms);
        QVERIFY(pill.shown());
        QCOMPARE(pill.toolTip(), QStringLiteral("New messages are still saved. Reconnecting automatically."));
        QCOMPARE(pill.accessibleName(), QStringLiteral("Connecting…"));
    }

    void aPillGoneBeforeItsWaitLeavesNothingBehind()
    {
        ChatHarness harness;
        harness.startWith({}, false);
        // Counts the pending timers as long as the pill's wait. Others of that length may exist,
        // so the test compares with the number before.
        const auto waits = [&harness] { return harness.timers->pending().count(std::chrono::milliseconds(StatusPill::wait)); };
        const qsizetype before = waits();
        {
            // The inner block ends the pill's life before its wait is over; a timer left behind
            // would later call into a destroyed pill.
            StatusPill pill(harness.store.get());
            QCOMPARE(waits(), before + 1);
        }
        QCOMPARE(waits(), before);
    }
};

IVRA_TEST(TestStatusPill)
#include "tst_statuspill.moc"

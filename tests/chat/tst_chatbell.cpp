#include <QTest>

#include "chat/ChatBell.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;

class TestChatBell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCount()
    {
        ChatBell bell(std::make_shared<ManualTimers>(), [] {});
        QCOMPARE(bell.count(), qint64(0));
        QVERIFY(bell.setCount(3));
        QVERIFY(!bell.setCount(3));
        QCOMPARE(bell.count(), qint64(3));
    }

    void rereads()
    {
        const auto timers = std::make_shared<ManualTimers>();
        QList<std::chrono::milliseconds> reads;
        ChatBell bell(timers, [&] { reads << timers->now(); });

        // Every 20 s, the first 20 s after the start.
        bell.startLoop();
        timers->advance(19999ms);
        QVERIFY(reads.isEmpty());
        timers->advance(40001ms);
        QCOMPARE(reads, (QList<std::chrono::milliseconds> {20s, 40s, 60s}));

        // 2 s and a further 4 s after each read mark; two marks overlap.
        reads.clear();
        bell.rereadSoon();  // at 60 s
        timers->advance(1s);
        bell.rereadSoon();  // at 61 s
        timers->advance(9s);
        QCOMPARE(reads, (QList<std::chrono::milliseconds> {62s, 63s, 66s, 67s}));
    }

    void stopEndsEveryReread()
    {
        const auto timers = std::make_shared<ManualTimers>();
        int reads = 0;
        {
            ChatBell bell(timers, [&] { ++reads; });
            bell.startLoop();
            bell.rereadSoon();
            timers->advance(2s);  // the first follow-up is in, the second waits
            QCOMPARE(reads, 1);
            bell.rereadSoon();
            bell.stop();
            QVERIFY(timers->pending().isEmpty());
            timers->advance(1min);
            QCOMPARE(reads, 1);

            // Started again, then dropped: nothing may call the bell that is gone.
            bell.startLoop();
            bell.rereadSoon();
        }
        QVERIFY(timers->pending().isEmpty());
    }
};

IVRA_TEST(TestChatBell)
#include "tst_chatbell.moc"

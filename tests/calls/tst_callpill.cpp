// The call pill over a call store with scripted media.
#include <QLabel>
#include <QTest>

#include "CallRig.h"
#include "calls/CallPill.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// The moment the rig's calls go live.
const QDateTime liveAt(QDate(2024, 5, 1), QTime(9, 5), QTimeZone::utc());

// The pill comes last because it uses the two members above it: it gets the store's pointer, and
// its callback counts in `shown`. It is shown at once since isVisible() on its button is false
// while the parent is hidden.
struct PillRig {
    PillRig() : pill(calls.store.get(), [this] { ++shown; }) { pill.show(); }

    CallRig calls;
    int shown = 0;
    CallPill pill;
};

} // namespace

// Tests bring a call up in one of two ways: live() for a running call, or join() with the media's
// connection held for a call that has a view but is not live yet.
class TestCallPill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without a call view the pill has no size and shows nothing, also without a store.
    void nothingWithoutACall()
    {
        PillRig rig;
        QVERIFY(rig.pill.sizeHint().isEmpty());
        QVERIFY(!rig.pill.button()->isVisible());
        CallPill bare(nullptr, {});
        QVERIFY(bare.sizeHint().isEmpty());

        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        rig.calls.live(call);
        QVERIFY(rig.pill.button()->isVisible());
        QVERIFY(!rig.pill.sizeHint().isEmpty());
        // Leaving removes the view, and the pill must return to its empty state, not merely hide
        // the time.
        TestSupport::awaitTask(rig.calls.store->leave());
        QVERIFY(!rig.pill.button()->isVisible());
        QVERIFY(rig.pill.sizeHint().isEmpty());
    }

    void time_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("7 s") << qint64(7000) << "· 0:07";
        // Parts of a second are cut off, not rounded: 7999 ms is still 7 s.
        QTest::newRow("just under 8 s") << qint64(7999) << "· 0:07";
        QTest::newRow("59 s") << qint64(59000) << "· 0:59";
        QTest::newRow("60 s") << qint64(60000) << "· 1:00";
        // Minutes run on past an hour: 3600 s is 60:00, not 1:00:00.
        QTest::newRow("an hour") << qint64(3600000) << "· 60:00";
        QTest::newRow("75 minutes") << qint64(4500000) << "· 75:00";
        // A clock 2.5 s behind liveAt would give a negative time; it is held at zero.
        QTest::newRow("live a little ahead") << qint64(-2500) << "· 0:00";
    }
    void time()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        PillRig rig;
        // The clock stands still at a chosen distance from liveAt, so the text doesn't depend on
        // when the test runs.
        rig.pill.setClock([elapsedMs] { return liveAt.addMSecs(elapsedMs); });
        rig.calls.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        // The rows hold only if the store's call went live at that same constant, so this is
        // checked first.
        QCOMPARE(rig.calls.store->view()->liveAt, liveAt);
        QCOMPARE(rig.pill.time(), text);
    }

    // Before the call is live: symbol, title and the way back, no time; the symbol by the kind.
    void beforeLive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("video") << "video" << "video.fill";
        QTest::newRow("audio") << "audio" << "phone.fill";
        QTest::newRow("other") << "screen" << "phone.fill";
    }
    void beforeLive()
    {
        QFETCH(QString, kind);
        QFETCH(QString, symbol);
        PillRig rig;
        // Must be set before join(), or the call could go live and show a time.
        rig.calls.media->holdConnect = true;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        call.kind = kind;
        rig.calls.store->join(call, QStringLiteral("Launch plan"), false);
        QVERIFY(rig.pill.button()->isVisible());
        QCOMPARE(rig.pill.symbol(), symbol);
        QCOMPARE(rig.pill.title(), QStringLiteral("Launch plan"));
        QCOMPARE(rig.pill.time(), QString());
        QCOMPARE(rig.pill.button()->accessibleName(), QStringLiteral("In a call with Launch plan. Return to call"));
        // White on green, whatever the palette's button text.
        QPalette dark = rig.pill.palette();
        // Black button text would show through in a label that takes its colour from the pill's
        // palette.
        dark.setColor(QPalette::ButtonText, Qt::black);
        rig.pill.setPalette(dark);
        for (const QLabel *label : rig.pill.findChildren<QLabel *>())
            QCOMPARE(label->palette().color(label->foregroundRole()), QColor(Qt::white));
    }

    // The time follows the clock once a second.
    void ticks()
    {
        PillRig rig;
        // The clock reads this variable by reference, so assigning to it moves time on.
        QDateTime now = liveAt.addMSecs(7800);
        rig.pill.setClock([&now] { return now; });
        rig.calls.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        QCOMPARE(rig.pill.time(), QStringLiteral("· 0:07"));
        // Nothing tells the pill that the time changed: it has to read the clock again by itself.
        // The 1500 ms leave room for one tick of a second and some delay.
        now = liveAt.addSecs(8);
        QTRY_COMPARE_WITH_TIMEOUT(rig.pill.time(), QStringLiteral("· 0:08"), 1500);
    }

    void longTitleStaysShort()
    {
        PillRig rig;
        rig.calls.media->holdConnect = true;
        // 200 wide letters would stretch the pill far beyond the 600 pixels checked below if the
        // title were not limited.
        rig.calls.store->join(makeCall(QStringLiteral("k1"), QStringLiteral("active")), QString(200, QLatin1Char('W')),
                              false);
        QVERIFY(rig.pill.sizeHint().width() < 600);
        QCOMPARE(rig.pill.sizeHint().height(), rig.pill.button()->sizeHint().height());
    }

    void clickReturnsToTheCall()
    {
        PillRig rig;
        rig.calls.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        QTest::mouseClick(rig.pill.button(), Qt::LeftButton);
        // One click runs the callback given at construction exactly once.
        QCOMPARE(rig.shown, 1);
    }
};

IVRA_TEST(TestCallPill)
#include "tst_callpill.moc"

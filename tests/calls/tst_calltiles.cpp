// The call window's tile rules: names, the tile list and the grid.
#include <QTest>

#include "CallRig.h"
#include "calls/CallTiles.h"
#include "support/TestMain.h"

namespace {

// Builds the view most tests start from: an active call with one admitted guest, Bo with a picture
// and the own account without one. liveAt stays unset, so a test that needs a live call sets it
// itself.
CallStore::View viewOf(const QString &kind = QStringLiteral("video"))
{
    CallStore::View view;
    view.call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
    view.call.kind = kind;
    view.call.guests = {Call::Guest {QStringLiteral("g1"), QStringLiteral("Cleo"), QStringLiteral("admitted")}};
    view.people.insert(bo, CallStore::Person {QStringLiteral("Bo"), QStringLiteral("/bo.png")});
    view.people.insert(me, CallStore::Person {QStringLiteral("Ada"), std::nullopt});
    return view;
}

} // namespace

class TestCallTiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("member") << bo << "Bo";
        QTest::newRow("own id known") << me << "Ada";
        QTest::newRow("guest") << "guest-g1" << "Cleo (guest)";
        // A "guest-" id missing from the call's guest list still counts as a guest: the name falls
        // back to "Guest" and keeps the suffix. An id without that prefix and without a person
        // record becomes "Someone".
        QTest::newRow("unknown guest") << "guest-g9" << "Guest (guest)";
        QTest::newRow("stranger") << "u-zed" << "Someone";
        // Callers strip "-screen" themselves.
        QTest::newRow("screen account") << "u-bo-screen" << "Someone";
    }
    void names()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(CallTiles::name(id, viewOf(), me), expected);
        // "You" is only the fallback for the own id. With a person record the same id gives "Ada",
        // as the row "own id known" shows.
        CallStore::View nobody = viewOf();
        nobody.people.clear();
        QCOMPARE(CallTiles::name(me, nobody, me), QStringLiteral("You"));
    }

    void tileList()
    {
        FakeCallMedia media(std::make_shared<MediaScript>());
        CallStore::View view = viewOf();
        // The two flags are video and audio, in that order. Bo's camera stream therefore has a
        // picture but counts as muted, and the guest is the reverse.
        view.remote = {RemoteParticipant {7, bo, true, false}, RemoteParticipant {8, bo + QStringLiteral("-screen"), true, false},
                       RemoteParticipant {9, QStringLiteral("guest-g1"), false, true}};
        const QList<RemoteParticipant> cameras = CallTiles::cameras(view);
        // Uid 8 is left out for its "-screen" account. The guest stays in although the stream has
        // no video, because a tile can show an avatar.
        QCOMPARE(cameras.size(), 2);
        QCOMPARE(CallTiles::screenStream(view)->uid, 8u);

        // Before the call is live the own tile shows the avatar.
        QList<TileItem> tiles = CallTiles::tileList(view, cameras, &media, me);
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(tiles[0].id, QStringLiteral("me"));
        QCOMPARE(tiles[0].label, QStringLiteral("You"));
        QCOMPARE(tiles[0].person.name, QStringLiteral("Ada"));
        QVERIFY(!tiles[0].video);
        QCOMPARE(tiles[1].id, QStringLiteral("7"));
        QCOMPARE(tiles[1].label, QStringLiteral("Bo"));
        QCOMPARE(tiles[1].person.avatarUrl, QStringLiteral("/bo.png"));
        QVERIFY(tiles[1].muted);
        QCOMPARE(tiles[1].video, VideoTarget::remote(7, false));
        QCOMPARE(tiles[2].label, QStringLiteral("Cleo (guest)"));
        QVERIFY(!tiles[2].muted);
        QVERIFY(!tiles[2].video);

        // The own camera needs three things at once: a live call, the camera not turned off and a
        // video call. The checks below break one at a time, which is why the voice view borrows
        // the same liveAt.
        view.liveAt = QDateTime::currentDateTimeUtc();
        QCOMPARE(CallTiles::tileList(view, cameras, &media, me)[0].video, VideoTarget::localCamera());
        view.cameraOff = true;
        QVERIFY(!CallTiles::tileList(view, cameras, &media, me)[0].video);
        CallStore::View voice = viewOf(QStringLiteral("audio"));
        voice.liveAt = view.liveAt;
        QVERIFY(!CallTiles::tileList(voice, {}, &media, me)[0].video);
        // Without media nobody has video.
        QVERIFY(!CallTiles::tileList(view, cameras, nullptr, me)[1].video);
    }

    void grid_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("width");
        QTest::newRow("one") << 1 << QSizeF(800, 450) << 1 << 1 << 800.0;
        // The widths fit a gap of 8 between cells. Two rows leave (450 - 8) / 2 = 221 of height
        // each, and 221 * 16 / 9 = 392.89 is less than the (800 - 8) / 2 = 396 a column offers, so
        // height decides.
        QTest::newRow("four") << 4 << QSizeF(800, 450) << 2 << 2 << 392.888889;
        // Here width decides: (900 - 2 * 8) / 3 = 294.67. Two columns and three rows would give
        // only (500 - 16) / 3 * 16 / 9 = 286.8.
        QTest::newRow("five") << 5 << QSizeF(900, 500) << 3 << 2 << 294.666667;
        QTest::newRow("tall area") << 3 << QSizeF(300, 900) << 1 << 3 << 300.0;
        // An empty area must give a cell of size zero, not a negative one once the gap is taken
        // off, and still a usable column and row count.
        QTest::newRow("no room") << 2 << QSizeF(0, 0) << 1 << 2 << 0.0;
    }
    void grid()
    {
        QFETCH(int, count);
        QFETCH(QSizeF, area);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(double, width);
        const CallTiles::Grid grid = CallTiles::grid(count, area);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.rows, rows);
        // The expected widths are rounded to six decimals, so the sizes are compared with a
        // tolerance.
        QVERIFY(qAbs(grid.cell.width() - width) < 1e-3);
        QVERIFY(qAbs(grid.cell.height() - width * 9 / 16) < 1e-3);
    }

    void tileBox()
    {
        TileItem item;
        QCOMPARE(CallTiles::tileBox(item, QSizeF(400, 300)), QSizeF(400, 300));  // no video: the whole cell
        item.video = VideoTarget::localCamera();
        QCOMPARE(CallTiles::tileBox(item, QSizeF(400, 300)), QSizeF(400, 225));  // no frame yet: 16:9
        // The picture is scaled by 300 / 400 = 0.75 to fit the cell's height, which makes it 300 *
        // 0.75 = 225 wide.
        item.picture = QSize(300, 400);
        QCOMPARE(CallTiles::tileBox(item, QSizeF(400, 300)), QSizeF(225, 300));  // tall picture, centred
    }
};

IVRA_TEST(TestCallTiles)
#include "tst_calltiles.moc"

/*
 * Checks how image views share downloads through one cache, and how an image is placed in its
 * frame. A view asks the cache for its URL, the cache calls the fake server's fetch, and that
 * coroutine sleeps until the test emits released(). Between request and release a test can add
 * views, clear the cache or change a URL, and so fix the order of events without a network.
 */
#include <QCoroSignal>
#include <QTest>

#include "service/APIError.h"
#include "viewkit/ImageCache.h"
#include "viewkit/RemoteImage.h"
#include "support/TestMain.h"
#include "support/Images.h"

namespace {

QByteArray pngOf(QColor color)
{
    return TestSupport::pngOf(QSize(4, 4), color);
}

// A server stand-in: every fetch waits until the test releases it, then answers from `files`.
class FakeImageServer : public QObject {
    Q_OBJECT

public:
    QHash<QString, QByteArray> files;
    // Filled as each fetch starts, so its size is the number of downloads the cache really asked
    // for.
    QStringList requests;

    // The returned function holds `this`, so the tests declare the server before the cache: locals
    // are destroyed in reverse order, and the server goes last.
    ImageCache::Fetch fetch()
    {
        return [this](QString path) { return get(std::move(path)); };
    }

    // A QCoro task runs at once up to its first suspension, so the path is recorded before the
    // caller goes on. It is taken by value because it has to outlive the wait. One released()
    // wakes every fetch waiting at that moment; a later one needs its own release.
    QCoro::Task<QByteArray> get(QString path)
    {
        requests << path;
        co_await qCoro(this, &FakeImageServer::released);
        // Looked up after the wait, so what counts is the content of `files` at the release.
        if (!files.contains(path))
            throw APIError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Not found"));
        co_return files.value(path);
    }

Q_SIGNALS:
    void released();
};

} // namespace

class TestImageCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onePhotoShownTwiceIsDownloadedOnce()
    {
        FakeImageServer server;
        server.files.insert(QStringLiteral("/p/ada.png"), pngOf(Qt::red));
        ImageCache cache(server.fetch());
        RemoteImage first(QStringLiteral("/p/ada.png"), true, &cache);
        RemoteImage second(QStringLiteral("/p/ada.png"), true, &cache);
        QVERIFY(first.image().isNull());
        // Two views, one request: the second joined the download already under way.
        QCOMPARE(server.requests, QStringList {QStringLiteral("/p/ada.png")});

        Q_EMIT server.released();
        QTRY_VERIFY(!first.image().isNull());
        QTRY_VERIFY(!second.image().isNull());
        QCOMPARE(first.image().pixelColor(0, 0), QColor(Qt::red));

        // A later view draws from memory at once.
        RemoteImage third(QStringLiteral("/p/ada.png"), false, &cache);
        // Checked with no release and no waiting, so the image has to be there when the
        // constructor returns.
        QVERIFY(!third.image().isNull());
        QCOMPARE(server.requests.size(), 1);
    }

    void clearForgetsImagesAndDownloadsUnderWay()
    {
        FakeImageServer server;
        server.files.insert(QStringLiteral("/p/ada.png"), pngOf(Qt::red));
        server.files.insert(QStringLiteral("/p/bo.png"), pngOf(Qt::blue));
        ImageCache cache(server.fetch());
        RemoteImage ada(QStringLiteral("/p/ada.png"), true, &cache);
        Q_EMIT server.released();
        QTRY_VERIFY(!cache.cached(QStringLiteral("/p/ada.png")).isNull());

        // A download asked for before the clear keeps nothing; the next request fetches anew.
        RemoteImage bo(QStringLiteral("/p/bo.png"), true, &cache);
        // Ada's photo is stored and Bo's is still waiting at this point, so one call covers both
        // cases.
        cache.clear();
        QVERIFY(cache.cached(QStringLiteral("/p/ada.png")).isNull());
        Q_EMIT server.released();
        QTRY_VERIFY(!bo.image().isNull());
        QVERIFY(cache.cached(QStringLiteral("/p/bo.png")).isNull());
        RemoteImage again(QStringLiteral("/p/bo.png"), true, &cache);
        // Bo's path appears twice: the download from before the clear reached its view but was not
        // stored, so the new view had to fetch.
        QCOMPARE(server.requests, QStringList({"/p/ada.png", "/p/bo.png", "/p/bo.png"}));
        Q_EMIT server.released();
        QTRY_VERIFY(!again.image().isNull());
        QVERIFY(!cache.cached(QStringLiteral("/p/bo.png")).isNull());
    }

    // Two ways to fail: with no file the server throws a 404, and with the HTML text the bytes
    // arrive but do not decode as an image.
    void failuresAreNotRemembered_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("stored");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not an image") << QByteArray("<html>sign in</html>") << true;
    }

    void failuresAreNotRemembered()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, stored);
        FakeImageServer server;
        if (stored)
            server.files.insert(QStringLiteral("/p/x.png"), bytes);
        ImageCache cache(server.fetch());
        RemoteImage image(QStringLiteral("/p/x.png"), true, &cache);
        QCOMPARE(server.requests.size(), 1);
        Q_EMIT server.released();
        // Nothing visible changes on a failure, so there is no condition to wait for; a short
        // pause lets the download finish.
        QTest::qWait(10);
        QVERIFY(image.image().isNull());
        QVERIFY(cache.cached(QStringLiteral("/p/x.png")).isNull());

        // The next view of the same URL tries again.
        RemoteImage again(QStringLiteral("/p/x.png"), true, &cache);
        QCOMPARE(server.requests.size(), 2);
        // Lets the second download end too, so no fetch is left suspended when the server and the
        // cache are destroyed.
        Q_EMIT server.released();
        QTest::qWait(10);
    }

    void aNewUrlDropsTheOldResult()
    {
        FakeImageServer server;
        server.files.insert(QStringLiteral("/p/old.png"), pngOf(Qt::blue));
        ImageCache cache(server.fetch());
        RemoteImage image(QStringLiteral("/p/old.png"), true, &cache);
        // Set while the first download is still waiting. The single release below then answers
        // both: the old path with a picture, the new one with a 404.
        image.setUrl(QStringLiteral("/p/gone.png"));
        Q_EMIT server.released();
        QTRY_VERIFY(!cache.cached(QStringLiteral("/p/old.png")).isNull());
        QTest::qWait(0);
        // The old photo arrived, but the view now shows the new URL, which has none.
        QVERIFY(image.image().isNull());
    }

    void placement()
    {
        const QRectF frame(0, 0, 40, 40);
        // Filling takes the larger scale, max(40/80, 40/40) = 1, so the picture stays 80 wide and
        // is centred at (40 - 80) / 2 = -20. Fitting takes the smaller one, 0.5, which gives 40 by
        // 20 at y = (40 - 20) / 2 = 10.
        QCOMPARE(RemoteImage::placement(QSizeF(80, 40), frame, true), QRectF(-20, 0, 80, 40));
        QCOMPARE(RemoteImage::placement(QSizeF(80, 40), frame, false), QRectF(0, 10, 40, 20));
    }
};

IVRA_TEST(TestImageCache)
#include "tst_imagecache.moc"

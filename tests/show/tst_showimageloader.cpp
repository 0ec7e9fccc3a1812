// The slide picture loader: one download per presentation and image id however often it is
// asked for, failures (a refused download or bytes that are no picture) forgotten 30 s later so
// that a later request fetches again, and the seeded picture of the stand-in server.
#include <QSignalSpy>
#include <QTest>

#include "service/AccountRecords.h"
#include "service/URLSessionTransport.h"
#include "show/ShowImages.h"
#include "support/DevServer.h"
#include "support/FakeTransport.h"
#include "support/Images.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "support/Wait.h"

#include "ShowRig.h"

using namespace std::chrono_literals;
using ShowTests::box;
using ShowTests::slide;

namespace {

using Kind = ShowImages::State::Kind;

// Exercises ShowImages through want(), which starts the downloads that slides need, and state(),
// which tells how far each one is. Most tests use a fake transport, whose replies arrive when it
// is settled, and timers advanced by hand, so thirty seconds pass without waiting. The last test
// goes to a real server instead. The helpers build elements that name a picture, reduce a state to
// its kind and set up the loader with its fakes.
ShowElement picture(const QString &id, const QString &imageId, const QString &type = QStringLiteral("image"))
{
    ShowElement element = box(id, 0, 0, 100, 100, type);
    element.imageId = imageId;
    return element;
}

// An empty result means the loader has no entry, either because the picture was never wanted or
// because its failure was forgotten. That differs from Kind::failed, where the entry still exists.
std::optional<Kind> kindOf(const ShowImages &images, const QString &deck, const QString &image)
{
    const std::optional<ShowImages::State> state = images.state(deck, image);
    return state ? std::optional<Kind>(state->kind) : std::nullopt;
}

// The order of the members matters: each is built from those above it, and destruction runs in
// reverse, so the loader goes before the timers and the client it was given.
struct LoaderRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    ShowImages images {api, timers};

    LoaderRig()
    {
        // By default every request succeeds with a red picture of 4 by 3 pixels. Tests that need
        // another answer replace the handler.
        transport->handler = [](const HTTPRequest &) {
            return FakeTransport::reply(200, TestSupport::pngOf({4, 3}, Qt::red));
        };
    }
    // The body of a destructor runs before the members are destroyed, so whatever is still under
    // way settles while client, timers and loader exist. The handler is cleared first, so a test's
    // own reply function is not called at that point.
    ~LoaderRig()
    {
        transport->handler = {};
        transport->settle();
    }
    QStringList paths() const
    {
        // The fully encoded form keeps an escaped slash visible, which shows whether an id stayed
        // within one path segment.
        QStringList list;
        for (const HTTPRequest &request : transport->requests)
            list.append(request.url.path(QUrl::FullyEncoded));
        return list;
    }
};

} // namespace

class TestShowImageLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every element that names a picture counts, whatever its type; a picture is fetched once per
    // presentation, and asking again while it loads or after it arrived fetches nothing.
    void eachPictureIsFetchedOnce()
    {
        LoaderRig rig;
        QSignalSpy changed(&rig.images, &ShowImages::statesChanged);
        // The first presentation names a/b twice and c once, the latter on a text element, which
        // makes two downloads. The second one gets only the first slide and adds one more, since
        // pictures are kept per presentation. Boxes without an image id add nothing.
        const QList<ShowSlide> slides {slide("s1", {picture("e1", "a/b"), box("t")}),
                                       slide("s2", {picture("e2", "a/b"), picture("e3", "c", "text")})};
        rig.images.want("d1", slides);
        rig.images.want("d2", {slides[0]});
        // The state is already loading when want() returns, before any reply has come in.
        QCOMPARE(kindOf(rig.images, "d1", "a/b"), Kind::loading);
        QCOMPARE(kindOf(rig.images, "d1", "c"), Kind::loading);
        // One signal for each want() call, however many pictures it starts. The three arrivals
        // later add one each, which gives five.
        QCOMPARE(changed.size(), 2);
        rig.transport->settle();
        QCOMPARE(rig.paths(), (QStringList {"/api/v1/slides/presentations/d1/images/a%2Fb",
                                            "/api/v1/slides/presentations/d1/images/c",
                                            "/api/v1/slides/presentations/d2/images/a%2Fb"}));
        const std::optional<ShowImages::State> ready = rig.images.state("d1", "a/b");
        QCOMPARE(ready->kind, Kind::ready);
        QCOMPARE(ready->image.size(), QSize(4, 3));
        QCOMPARE(ready->image.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(changed.size(), 5);

        rig.images.want("d1", slides);
        rig.transport->settle();
        QCOMPARE(rig.transport->requests.size(), 3);
        // Entries are found by presentation and image together: c is known for d1 but not for d3.
        QVERIFY(!rig.images.state("d1", "zzz"));
        QVERIFY(!rig.images.state("d3", "c"));
    }

    void nothingToFetchChangesNothing()
    {
        LoaderRig rig;
        QSignalSpy changed(&rig.images, &ShowImages::statesChanged);
        // Neither an empty list nor slides without image ids may emit a signal, as there is no
        // state that changed.
        rig.images.want("d1", {});
        rig.images.want("d1", {slide("s1", {box("t"), box("u", 0, 0, 10, 10, "shape")})});
        QCOMPARE(changed.size(), 0);
        QVERIFY(rig.transport->requests.isEmpty());
    }

    // A refused download and bytes that are no picture both fail; the entry stays 30 s, during
    // which nothing is fetched, and is then dropped, so that the next request fetches again.
    void aFailureIsForgottenAfterThirtySeconds_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        // Status 200 alone is not success: the second and third rows are answered normally but
        // hold bytes that cannot be decoded.
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":{"code":"NOT_FOUND","message":"No image."}})");
        QTest::newRow("no picture") << 200 << QByteArray("GIF89a, or so it says");
        QTest::newRow("empty") << 200 << QByteArray();
    }
    void aFailureIsForgottenAfterThirtySeconds()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        LoaderRig rig;
        // The lambda refers to status and bytes, which are declared before the rig and therefore
        // outlive it.
        rig.transport->handler = [&](const HTTPRequest &) { return FakeTransport::reply(status, bytes); };
        const QList<ShowSlide> slides {slide("s1", {picture("e1", "a")})};
        rig.images.want("d1", slides);
        rig.transport->settle();
        QCOMPARE(kindOf(rig.images, "d1", "a"), Kind::failed);
        QCOMPARE(rig.timers.pending(), (QList<std::chrono::milliseconds> {30s}));

        // One millisecond short of the limit the failed entry still blocks a new download, so the
        // count of requests stays at one.
        rig.timers.advance(30s - 1ms);
        rig.images.want("d1", slides);
        QCOMPARE(kindOf(rig.images, "d1", "a"), Kind::failed);
        QCOMPARE(rig.transport->requests.size(), 1);

        // The spy is created only now, so that it counts just the signal for the dropped entry and
        // not those for loading and failing.
        QSignalSpy changed(&rig.images, &ShowImages::statesChanged);
        rig.timers.advance(1ms);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!rig.images.state("d1", "a"));

        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::reply(200, TestSupport::pngOf({2, 2}, Qt::blue)); };
        rig.images.want("d1", slides);
        rig.transport->settle();
        QCOMPARE(rig.transport->requests.size(), 2);
        QCOMPARE(kindOf(rig.images, "d1", "a"), Kind::ready);
        // A picture that arrived is kept without a time limit, so success leaves no timer behind.
        QVERIFY(rig.timers.pending().isEmpty());
    }

    // The loader may go before its downloads or its timers end.
    void aLoaderGoneMeanwhileIsLeftAlone()
    {
        // LoaderRig is not used here, because the loader must be destroyed on its own while
        // transport and timers live on.
        auto transport = std::make_shared<FakeTransport>();
        APIClient api(QUrl(QStringLiteral("https://api.test/api/v1")), transport);
        ManualTimers timers;
        transport->handler = [](const HTTPRequest &) { return FakeTransport::reply(500, "{}"); };
        auto images = std::make_unique<ShowImages>(api, timers);
        images->want("d1", {slide("s1", {picture("e1", "a")})});
        transport->settle();
        // The first picture has failed by now and its timer is running, while the second is still
        // being fetched. The loader thus goes with both kinds of work open.
        images->want("d1", {slide("s1", {picture("e2", "b")})});
        images.reset();
        // The late reply and then the expired timer must not touch the destroyed loader. One
        // minute is well past the thirty seconds, and an empty list shows that the late failure
        // started no new timer.
        transport->settle();
        timers.advance(1min);
        QVERIFY(timers.pending().isEmpty());
    }

    void theSeededPictureLoadsFromTheServer()
    {
        DevServer server;
        QVERIFY2(server.start(), qPrintable(server.output()));
        APIClient api(server.apiUrl(), std::make_shared<URLSessionTransport>());
        const JSONValue credentials =
            JSONValue::Object {{"email", QStringLiteral("ada@example.com")}, {"password", QStringLiteral("demo-pass-1")}};
        api.use(TestSupport::awaitTask(api.post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                QStringLiteral("org-demo"));
        // No timers are passed, so the loader uses its default ones, and the checks below poll
        // while the event loop runs.
        ShowImages images(api);
        images.want("deck-onboarding", {slide("s1", {picture("e1", "img-floor-plan"), picture("e2", "img-missing")})});
        QTRY_COMPARE(kindOf(images, "deck-onboarding", "img-floor-plan"), Kind::ready);
        QVERIFY(!images.state("deck-onboarding", "img-floor-plan")->image.isNull());
        // Polling cannot miss the failure, even if it came before the other picture was ready,
        // because a failed entry stays for thirty seconds.
        QTRY_COMPARE(kindOf(images, "deck-onboarding", "img-missing"), Kind::failed);
    }
};

IVRA_TEST(TestShowImageLoader)
#include "tst_showimageloader.moc"

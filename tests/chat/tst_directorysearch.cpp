/*
 * Drives a DirectorySearch through its pause, its requests and its replies, against a chat store
 * whose server is a fake transport and whose clock is moved by hand. A test prepares the answers,
 * calls schedule() with the store and a text, advances the manual timers by the pause and then
 * waits for finished before it reads state(), people() or messages(). The wait is needed because
 * advancing the timers only ends the pause; the reply may still have to come through the event
 * loop.
 */
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "ChatFixture.h"
#include "chat/DirectorySearch.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace std::chrono_literals;

namespace {

// A store holding one conversation.
struct DirectoryRig {
    DirectoryRig() { h.startWith({chatConversation("c1")}, false); }
    ChatHarness h;
};

} // namespace

// The one directory search of the sheets and the global search: a pause, the newest text wins.
class TestDirectorySearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waitsForThePauseAndSendsTheLastText()
    {
        DirectoryRig rig;
        rig.h.on("GET /messaging/directory", R"([{"userId":"user-bob","name":"Bob","kind":"staff"}])");
        DirectorySearch search(200ms);
        QSignalSpy finished(&search, &DirectorySearch::finished);
        search.schedule(rig.h.store.get(), "b");
        rig.h.timers->advance(150ms);
        search.schedule(rig.h.store.get(), "bo");
        // The pause counts from the newest text: "bo" came at 150 ms, so at 300 ms nothing has
        // gone out and the request leaves at 350 ms.
        rig.h.timers->advance(150ms);
        QCOMPARE(rig.h.countOf("GET /messaging/directory"), 0);
        rig.h.timers->advance(50ms);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(rig.h.countOf("GET /messaging/directory"), 1);
        QCOMPARE(rig.h.sentRequests().last(), QStringLiteral("GET /messaging/directory?q=bo"));
        QCOMPARE(search.state(), DirectorySearch::State::answered);
        QCOMPARE(search.people().size(), 1);
        QVERIFY(search.messages().isEmpty());
    }

    // A reply to a text that a newer one replaced, or that was cancelled, changes nothing.
    void aNewerTextDropsTheOlderReply()
    {
        DirectoryRig rig;
        rig.h.on("GET /messaging/directory", [](const HTTPRequest &request) {
            // The name in the answer tells which text it belongs to, so the person left at the end
            // shows whose reply was taken.
            const QJsonObject person {{"userId", "u"}, {"name", request.url.query().contains("old") ? "Old" : "New"},
                                      {"kind", "staff"}};
            return FakeTransport::data(JSON::serialize(QJsonArray {person}));
        });
        rig.h.transport->hold = [](const HTTPRequest &request) { return request.url.query().contains("old"); };
        DirectorySearch search(200ms);
        QSignalSpy finished(&search, &DirectorySearch::finished);
        search.schedule(rig.h.store.get(), "old");
        rig.h.timers->advance(200ms);
        // Once the transport holds the first request it has surely been sent; a newer text before
        // that could merely replace one still waiting.
        QTRY_COMPARE(rig.h.transport->held(), 1);
        search.schedule(rig.h.store.get(), "new");
        rig.h.timers->advance(200ms);
        QTRY_COMPARE(finished.size(), 1);
        rig.h.transport->release();
        // No signal can be awaited for a reply that is to be dropped, so the event loop gets 20 ms
        // in which a second finished would show.
        QTest::qWait(20);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(search.people().first().name, QStringLiteral("New"));

        search.schedule(rig.h.store.get(), "later");
        search.cancel();
        rig.h.timers->advance(1s);
        QTest::qWait(10);
        // The two are "old" and "new"; "later" was cancelled within its pause.
        QCOMPARE(rig.h.countOf("GET /messaging/directory"), 2);
    }

    void messagesBesideThePeople_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("messageSearches");
        QTest::newRow("one character: no message search") << "a" << 0;
        QTest::newRow("two characters") << "ab" << 1;
        // Two code points and four UTF-16 units, but one character to the reader: counted by
        // QString::size() it would be 4 and pass the limit of 2.
        QTest::newRow("a flag is one character") << "\U0001F1E9\U0001F1EA" << 0;
    }

    void messagesBesideThePeople()
    {
        QFETCH(QString, text);
        QFETCH(int, messageSearches);
        DirectoryRig rig;
        rig.h.on("GET /messaging/search", JSON::serialize(QJsonArray {chatJson(chatMessage("m1", 1))}));
        DirectorySearch search(250ms);
        search.alsoMessages(2);
        QSignalSpy finished(&search, &DirectorySearch::finished);
        search.schedule(rig.h.store.get(), text);
        rig.h.timers->advance(250ms);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(rig.h.countOf("GET /messaging/search"), messageSearches);
        QCOMPARE(search.messages().size(), messageSearches);
    }

    // A failure is said as such and empties the results; a store gone before the pause ends
    // asks nothing.
    void failureAndAStoreThatWent()
    {
        auto rig = std::make_unique<DirectoryRig>();
        rig->h.on("GET /messaging/directory", R"([{"userId":"user-bob","name":"Bob","kind":"staff"}])");
        // The directory answers and only the message search fails, yet the whole search counts as
        // failed and Bob is not kept.
        rig->h.fail("GET /messaging/search", 500);
        DirectorySearch search(200ms);
        search.alsoMessages(2);
        QSignalSpy finished(&search, &DirectorySearch::finished);
        search.schedule(rig->h.store.get(), "bob");
        rig->h.timers->advance(200ms);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(search.state(), DirectorySearch::State::failed);
        QCOMPARE(search.failure(), QStringLiteral("Refused by the server."));
        QVERIFY(search.people().isEmpty());

        QSignalSpy abandoned(&search, &DirectorySearch::abandoned);
        // The timers and the transport are held here as well, so they outlive the rig and can
        // still end the pause and count requests.
        const std::shared_ptr<ManualTimers> timers = rig->h.timers;
        search.schedule(rig->h.store.get(), "bo");
        const int sent = int(rig->h.transport->requests.size());
        const std::shared_ptr<FakeTransport> transport = rig->h.transport;
        rig.reset();
        timers->advance(200ms);
        QCOMPARE(abandoned.size(), 1);
        QCOMPARE(int(transport->requests.size()), sent);
    }
};

IVRA_TEST(TestDirectorySearch)
#include "tst_directorysearch.moc"

/*
 * Checks that a conversation's message list becomes complete and stays so while it is opened,
 * reopened, caught up after a connect, paged back and closed. The fake transport serves pages of
 * messages, and the fake link answers joins and delivers live events. The routes look at the query
 * of a request to tell the newest page (limit), a catch-up (after) and older messages (before)
 * apart. A route must be set before the call that reaches it, and setting it again replaces the
 * earlier one. The harness's timers move only when a test advances them, so pauses between retries
 * can be checked to the millisecond.
 */
#include <QTest>
#include <QUrlQuery>

#include "ChatFixture.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// Returns the part after the question mark with the parameters in the order they were sent, so a
// comparison with it also fixes that order.
QString query(const HTTPRequest &request)
{
    return request.url.query();
}

// The body is built once and captured by value, so the route can outlive the arguments. Without a
// value for hasMore, the page says nothing about further messages.
ChatHarness::Route page(const QList<Message> &messages, std::optional<bool> hasMore)
{
    const QByteArray body = chatPage(messages, hasMore);
    return [body](const HTTPRequest &) { return FakeTransport::reply(200, body); };
}

} // namespace

// Opening a conversation, catching up, paging back and closing.
class TestChatOpening : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openingAConversation()
    {
        ChatHarness h;
        Conversation listed = chatConversation("c1", ConversationKind::group, 0, 60);
        h.startWith({listed, chatConversation("c2")}, true);
        QList<Message> newest;
        // Sequences 11 to 60 make exactly 50 messages, one full page for the limit of 50.
        for (int seq = 11; seq <= 60; ++seq)
            newest << chatMessage(QString("m%1").arg(seq), seq);
        // Only the first load asks with limit=50 alone. Any other query is taken for a catch-up
        // and gets the single message m61.
        h.on("GET /messaging/conversations/c1/messages", [&](const HTTPRequest &request) {
            if (query(request) == "limit=50")
                return FakeTransport::reply(200, chatPage(newest, true));
            return FakeTransport::reply(200, chatPage({chatMessage("m61", 61)}, std::nullopt));
        });
        Conversation details = listed;
        details.name = "Renamed";
        // The members belong to the details only. The checks below expect them there and expect
        // the list entry to stay without them.
        details.members = QList<ConversationMember> {chatMember("user-ada", "Ada"), chatMember(grace, "Grace")};
        h.on("GET /messaging/conversations/c1", JSON::serialize(JSON::write(details).toObject()));
        // Only the presence query gets content. The join is answered with an empty value, which
        // the store accepts, unlike an empty answer to an edit.
        h.link->answer = [](const QString &event, const JSONValue &) {
            return event == "status:query" ? JSONValue(JSONValue::Object {{"user-grace", "online"}}) : JSONValue();
        };
        // Forgets what starting the store recorded, so that the count below covers only the
        // opening.
        h.totals.clear();

        TestSupport::awaitTask(h.store->openConversation("c1"));
        QCOMPARE(h.store->messages("c1").size(), 50);
        QCOMPARE(h.store->hasOlder().value("c1"), true);
        QCOMPARE(h.store->details().value("c1"), details);
        // The list entry is refreshed in place, without its members.
        QCOMPARE(h.store->conversations()->at(0).name, QString("Renamed"));
        QCOMPARE(h.store->conversations()->at(0).members, std::nullopt);
        QCOMPARE(h.totals.size(), 1);
        // The join comes first, before the presence of the members is asked for.
        QCOMPARE(h.link->requestEvents(), (QStringList {"conversation:join", "status:query"}));
        QCOMPARE(chatObject(h.link->requests[0].second), QJsonObject({{"conversationId", "c1"}}));
        QCOMPARE(h.store->presence().value(grace), PresenceState::online);
        QCOMPARE(h.store->open(), QSet<QString> {"c1"});

        // Opening it again only catches up, and an unchanged entry is not written again.
        h.store->closeConversation("c1");
        // Cleared again, so that a needless second write of the list entry would show up.
        h.totals.clear();
        TestSupport::awaitTask(h.store->openConversation("c1"));
        // The catch-up starts after 60, the highest sequence held, instead of loading the newest
        // page again.
        QVERIFY(h.sentRequests().contains("GET /messaging/conversations/c1/messages?after=60&limit=100"));
        // The 50 messages survived the close, and m61 makes 51.
        QCOMPARE(h.store->messages("c1").size(), 51);
        // The catch-up page carried no word on older messages, and it must not overwrite what the
        // first page said.
        QCOMPARE(h.store->hasOlder().value("c1"), true);
        QVERIFY(h.totals.isEmpty());
    }

    void openingFailures()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        // The messages load and the details are refused, so the opening fails with only one half
        // of its work done.
        h.on("GET /messaging/conversations/c1/messages", [](const HTTPRequest &) {
            return FakeTransport::reply(200, chatPage({chatMessage("m1", 1)}, std::nullopt));
        });
        h.fail("GET /messaging/conversations/c1", 403);
        QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(h.store->openConversation("c1")));
        // Messages that did arrive are kept although the opening as a whole threw.
        QCOMPARE(chatDescribe(h.store->messages("c1")), QString("m1:1"));
        QCOMPARE(h.store->hasOlder().value("c1"), false);  // no meta: nothing older
        // The failure does not undo the opening: the conversation stays in the set of open ones.
        QVERIFY(h.store->open().contains("c1"));
        // Joined before the messages were read; nothing more after the failure.
        QCOMPARE(h.link->requestEvents(), QStringList {"conversation:join"});

        // A failed page ends it after the details came back.
        h.fail("GET /messaging/conversations/c2/messages", 500);
        // The reverse case: the details succeed and the page of messages fails.
        h.on("GET /messaging/conversations/c2", JSON::serialize(JSON::write(chatConversation("c2")).toObject()));
        try {
            TestSupport::awaitTask(h.store->openConversation("c2"));
            QFAIL("no failure");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 500);
        }
        QCOMPARE(h.countOf("GET /messaging/conversations/c2"), 1);
        // The details were fetched but not stored, because the failed page ended the opening
        // first.
        QVERIFY(!h.store->details().contains("c2"));
    }

    // A message posted while a conversation is being opened, or joined again after a connect,
    // reaches the list, and so does everything posted before it while the room was not joined.
    void nothingPostedMeanwhileIsMissed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("moment");
        // Three ways and three moments give nine rows.
        for (const char *how : {"first open", "reopen", "reconnect"})
            for (const char *moment : {"when the join is asked", "once joined", "while the messages are read"})
                QTest::addRow("%s, %s", how, moment) << how << moment;
    }
    void nothingPostedMeanwhileIsMissed()
    {
        QFETCH(QString, how);
        QFETCH(QString, moment);
        // The server: what it holds, and whether this connection is in the conversation's room.
        struct StandIn {
            QList<Message> stored;
            bool joined = false;
            QString postAt;  // the moment at which one message is posted, once
            // Set only after the harness exists. The first 60 posts come earlier and do not call
            // it, since nobody has joined then.
            std::function<void(const Message &)> deliver;

            void post()
            {
                // Sequences start at 1 and have no gaps, so the message with sequence n sits at
                // index n - 1. The page route relies on this.
                const qint64 seq = stored.size() + 1;
                stored << chatMessage(QString("m%1").arg(seq), seq);
                if (joined)
                    deliver(stored.last());
            }
            void at(const QString &moment)
            {
                if (moment == postAt) {
                    // Cleared before posting, so the moment fires once even if it comes round
                    // again, and an empty value later proves that it was reached.
                    postAt.clear();
                    post();
                }
            }
        } server;
        // More than one page of 50, so a first open loads m11 to m60 and not the whole history.
        for (int i = 0; i < 60; ++i)
            server.post();

        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        server.deliver = [&h](const Message &message) { h.link->emitEvent(RealtimeEvents::messageNew, message); };
        h.on("GET /messaging/conversations/c1", JSON::serialize(JSON::write(chatConversation("c1")).toObject()));
        h.on("GET /messaging/conversations/c1/messages", [&server](const HTTPRequest &request) {
            // This local name hides the helper function of the same name inside the lambda.
            const QUrlQuery query(request.url);
            QList<Message> page = server.stored.mid(server.stored.size() - 50);
            // Skipping n entries leaves those with a sequence above n. With 62 stored, after=60
            // skips 60 and returns m61 and m62.
            if (query.hasQueryItem("after"))
                page = server.stored.mid(query.queryItemValue("after").toLongLong(), 100);
            // The reply is built before the post on purpose. The message posted during the read is
            // thus not in this page and has to reach the list in another way.
            const HTTPReply reply = FakeTransport::reply(200, chatPage(page, false));
            server.at("while the messages are read");
            return reply;
        });
        h.link->answer = [&server](const QString &event, const JSONValue &) {
            if (event == "conversation:join") {
                // Posted before the room is joined, so no event is sent and only a later read can
                // bring the message.
                server.at("when the join is asked");
                server.joined = true;
                // Posted when the room is joined but the store does not yet have its answer, so
                // the event arrives in the middle of the opening.
                server.at("once joined");
            }
            return JSONValue();
        };

        // Reopening and reconnecting need an earlier open to start from. No moment is set yet, so
        // that open runs without a post in between.
        if (how != "first open") {
            TestSupport::awaitTask(h.store->openConversation("c1"));
            if (how == "reopen")
                h.store->closeConversation("c1");
            else
                h.disconnect();
            server.joined = false;
            server.post();  // while nobody listens
            server.post();
        }
        // Armed only now, so that the moment belongs to the opening or reconnect under test and
        // not to the preparation.
        server.postAt = moment;
        // After a reconnect nobody opens the conversation again; the store has to join and catch
        // up by itself.
        if (how == "reconnect")
            h.connect();
        else
            TestSupport::awaitTask(h.store->openConversation("c1"));

        // The list ends up as the newest messages the server holds, without a gap.
        QTRY_VERIFY(server.postAt.isEmpty());
        // A function, because the list may still grow while the check is repeated. It takes as
        // many messages from the end as the store holds: with 61 stored and 51 held it skips 10
        // and expects m11 to m61.
        const auto newest = [&] { return server.stored.mid(server.stored.size() - h.store->messages("c1").size()); };
        QTRY_COMPARE(chatDescribe(h.store->messages("c1")), chatDescribe(newest()));
        // An empty list would match an empty expectation above, so the size is checked as well.
        QVERIFY(h.store->messages("c1").size() >= 50);
    }

    void openingWhileDisconnectedJoinsAtTheConnect()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, false);
        h.on("GET /messaging/conversations/c1/messages", [](const HTTPRequest &request) {
            // The newest page gives m1 and every other query m2, so m2 in the list proves that a
            // catch-up ran.
            const bool newest = query(request) == "limit=50";
            return FakeTransport::reply(200, chatPage({chatMessage(newest ? "m1" : "m2", newest ? 1 : 2)}, false));
        });
        h.on("GET /messaging/conversations/c1", JSON::serialize(JSON::write(chatConversation("c1")).toObject()));
        TestSupport::awaitTask(h.store->openConversation("c1"));
        // The messages came over REST, and nothing was asked of the link while it was down.
        QVERIFY(h.link->requests.isEmpty());
        h.connect();
        QCOMPARE(h.link->requestEvents(), QStringList {"conversation:join"});
        QTRY_COMPARE(chatDescribe(h.store->messages("c1")), QString("m1:1 m2:2"));
        // The join alone does not bring what was posted before it, so a catch-up from the last
        // held sequence goes with it.
        QVERIFY(h.sentRequests().contains("GET /messaging/conversations/c1/messages?after=1&limit=100"));
    }

    void catchingUp()
    {
        ChatHarness h;
        h.startWith({}, true);
        // The pending message has no number from the server, so the catch-up must start from 5.
        h.store->add("c1", chatTokens("a:5 p@x"));
        QStringList asked;
        h.on("GET /messaging/conversations/c1/messages", [&](const HTTPRequest &request) {
            asked << query(request);
            const qint64 after = QUrlQuery(request.url).queryItemValue("after").toLongLong();
            // This page ends at 7 and says that more remain, so the next request has to ask for
            // what comes after 7.
            if (after == 5)
                return FakeTransport::reply(200, chatPage({chatMessage("b", 6), chatMessage("c", 7)}, true));
            // The last page with content: it says that nothing remains, which ends the first
            // catch-up after two requests.
            if (after == 7)
                return FakeTransport::reply(200, chatPage({chatMessage("d", 8)}, false));
            return FakeTransport::reply(200, chatPage({}, true));
        });
        TestSupport::awaitTask(h.store->catchUp("c1"));
        QCOMPARE(asked, (QStringList {"after=5&limit=100", "after=7&limit=100"}));
        QCOMPARE(chatDescribe(h.store->messages("c1")), QString("a:5 b:6 c:7 d:8 p@x"));

        // An empty page ends it even when the server says more remain.
        asked.clear();
        TestSupport::awaitTask(h.store->catchUp("c1"));
        QCOMPARE(asked, QStringList {"after=8&limit=100"});

        // Only pending messages: from the start. A page that does not move forward ends it.
        h.store->add("c2", chatTokens("p@y"));
        h.on("GET /messaging/conversations/c2/messages", [&](const HTTPRequest &request) {
            asked << query(request);
            // The page says that more remain, yet its only message has sequence 0, no higher than
            // the starting point. Going by the flag alone would ask for after=0 without end.
            return FakeTransport::reply(200, chatPage({chatMessage("old", 0, grace, "c2")}, true));
        });
        asked.clear();
        TestSupport::awaitTask(h.store->catchUp("c2"));
        QCOMPARE(asked, QStringList {"after=0&limit=100"});
    }

    // After a connect: from the end of the unbroken run, retried after a growing pause, and a
    // problem text on the conversation when every try failed, until one succeeds.
    void catchingUpAfterAConnect()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, false);
        h.on("GET /messaging/conversations/c1", JSON::serialize(JSON::write(chatConversation("c1")).toObject()));
        h.on("GET /messaging/conversations/c1/messages", page({chatMessage("a", 3), chatMessage("b", 4)}, false));
        TestSupport::awaitTask(h.store->openConversation("c1"));
        // Leaves a gap between 4 and 9. A catch-up from the highest sequence, 9, would never fetch
        // the message with sequence 5.
        h.store->add("c1", {chatMessage("own", 9, "user-ada")});  // sent over REST while away
        QStringList asked;
        // Four failures use up the first connect, its first try and three retries. The fifth meets
        // the first try of the second connect.
        int failures = 5;
        h.on("GET /messaging/conversations/c1/messages", [&](const HTTPRequest &request) {
            asked << query(request);
            // The count is tested before it drops, so the first five requests fail and the sixth
            // succeeds.
            if (failures-- > 0)
                return FakeTransport::reply(503, R"({"error":{"code":"UNAVAILABLE","message":"Down."}})");
            // The message already held comes back in this page and must not appear twice in the
            // list.
            return FakeTransport::reply(200, chatPage({chatMessage("c", 5), chatMessage("own", 9, "user-ada")}, false));
        });
        int told = 0;
        // This is QObject's connect, which listens to the signal; h.connect() below brings the
        // link up.
        connect(h.store.get(), &ChatStore::catchUpProblemChanged, this, [&] { ++told; });

        h.connect();
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.first(), QString("after=4&limit=100"));
        QCOMPARE(h.timers->pending().size() >= 1, true);
        // The pause doubles after each failure. One millisecond before its end no request may have
        // gone out, and the last millisecond sets it off.
        for (const int seconds : {1, 2, 4}) {
            // The text must not appear while a retry is still to come.
            QVERIFY(!h.store->catchUpProblem("c1"));
            const qsizetype before = asked.size();
            h.timers->advance(std::chrono::seconds(seconds) - std::chrono::milliseconds(1));
            QCOMPARE(asked.size(), before);
            h.timers->advance(std::chrono::milliseconds(1));
            QTRY_COMPARE(asked.size(), before + 1);
        }
        QTRY_COMPARE(h.store->catchUpProblem("c1"), std::optional<QString>("Some messages could not be loaded. Try again."));
        // One signal for the text, none for the single failures before it.
        QCOMPARE(told, 1);
        QCOMPARE(asked.size(), 4);

        // The next connect tries anew; its success fills the gap and clears the text.
        h.disconnect();
        h.connect();
        QTRY_COMPARE(asked.size(), 5);  // the fifth failure
        // The new connect starts again with a pause of one second instead of going on from four.
        h.timers->advance(std::chrono::seconds(1));
        QTRY_VERIFY(!h.store->catchUpProblem("c1"));
        // The second signal is for the clearing of the text.
        QCOMPARE(told, 2);
        QCOMPARE(chatDescribe(h.store->messages("c1")), QString("a:3 b:4 c:5 own:9"));
    }

    void pagingBack()
    {
        ChatHarness h;
        h.startWith({}, true);
        // With nothing but a pending message there is no sequence to page back from. No request is
        // made, and hasOlder gets no entry, which differs from an entry that says false.
        h.store->add("c1", chatTokens("p@x"));
        TestSupport::awaitTask(h.store->loadOlder("c1"));
        QCOMPARE(h.countOf("GET /messaging/conversations/c1/messages"), 0);
        QVERIFY(!h.store->hasOlder().contains("c1"));

        h.store->add("c1", chatTokens("a:40 b:41"));
        h.on("GET /messaging/conversations/c1/messages",
             [](const HTTPRequest &) { return FakeTransport::reply(200, chatPage({chatMessage("z", 39)}, std::nullopt)); });
        TestSupport::awaitTask(h.store->loadOlder("c1"));
        // The lowest sequence held, 40, is the upper limit of the next older page.
        QVERIFY(h.sentRequests().contains("GET /messaging/conversations/c1/messages?before=40&limit=50"));
        QCOMPARE(chatDescribe(h.store->messages("c1")), QString("z:39 a:40 b:41 p@x"));
        // A page that does not say whether more remain is taken as the last one.
        QCOMPARE(h.store->hasOlder().value("c1"), false);

        h.fail("GET /messaging/conversations/c1/messages", 500);
        QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(h.store->loadOlder("c1")));
        // The failed load threw and left the list as it was, with the older page loaded before
        // still in it.
        QCOMPARE(chatDescribe(h.store->messages("c1")), QString("z:39 a:40 b:41 p@x"));
    }

    void closingCountsTheOpens()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        h.on("GET /messaging/conversations/c1", JSON::serialize(JSON::write(chatConversation("c1")).toObject()));
        h.on("GET /messaging/conversations/c1/messages", page({}, false));
        TestSupport::awaitTask(h.store->openConversation("c1"));
        // The second open stands for another view of the same conversation. The set still holds it
        // once, but it now takes two closes to leave.
        TestSupport::awaitTask(h.store->openConversation("c1"));
        QCOMPARE(h.store->open(), QSet<QString> {"c1"});
        h.store->closeConversation("c1");
        // The other view still shows it: live messages keep coming.
        QVERIFY(!h.link->sentEvents().contains("conversation:leave"));
        QCOMPARE(h.store->open(), QSet<QString> {"c1"});
        h.store->closeConversation("c1");
        // Only the last close leaves the room, and it does so once.
        QCOMPARE(h.link->sentEvents().count("conversation:leave"), 1);
        QCOMPARE(chatObject(h.link->sent.last().second), QJsonObject({{"conversationId", "c1"}}));
        QVERIFY(h.store->open().isEmpty());
        QVERIFY(h.store->messages().contains("c1"));  // closing keeps the messages

        // Reconnecting no longer joins it.
        h.link->requests.clear();
        // The recorded requests were emptied just before, since the joins from the two opens would
        // otherwise be found by the check below.
        h.disconnect();
        h.connect();
        QVERIFY(!h.link->requestEvents().contains("conversation:join"));
    }
};

IVRA_TEST(TestChatOpening)
#include "tst_chatopening.moc"

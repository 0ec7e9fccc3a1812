/*
 * Exercises the sending, retrying, discarding and changing of chat messages in a store that talks
 * over a realtime link when connected and over REST when not. A test that needs a store builds its
 * own ChatHarness and sets the answers of the fake link or transport before the call that uses
 * them. It then waits for the task and compares the store's list with the recorded requests. To
 * look at a send still in flight, a test turns on a hold first and calls release later. The client
 * message id ties the send tests together, because it links a pending placeholder to the server
 * copy that replaces it.
 */
#include <QRegularExpression>
#include <QTest>

#include "ChatFixture.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// The server's copy of what a send carried.
JSONValue serverCopy(const JSONValue &payload, const QString &id, qint64 seq)
{
    // Only the body and the client id are carried over from the payload. Reply target, mentions
    // and attachments are left out, so the tests check those on the placeholder or on the request,
    // not on the final copy.
    const QJsonObject fields = chatObject(payload);
    Message m = chatMessage(id, seq, "user-ada");
    m.body = fields["body"].toString();
    m.clientMessageId = fields["clientMessageId"].toString();
    return JSONValue::fromJson(JSON::write(m));
}

// Echoes the client id that the store made up during the send, which a test cannot know when it
// sets the route. The request must have a body, since it is dereferenced without a check.
HTTPReply serverCopyReply(const HTTPRequest &request, const QString &id, qint64 seq)
{
    return FakeTransport::data(JSON::serialize(serverCopy(JSONValue::parse(*request.body), id, seq).toJson()));
}

// Requests that change a message over REST.
int changesOverRest(const ChatHarness &h)
{
    int count = 0;
    // The prefix names single messages, so sends, which post to a path under
    // /messaging/conversations/, are not counted.
    for (const HTTPRequest &request : h.transport->requests)
        if (request.url.path().startsWith("/api/v1/messaging/messages/"))
            ++count;
    return count;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestChatMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addWritesAnEntryEvenForNothing()
    {
        ChatHarness h;
        // An empty list must still create the key in the map. The test needs both checks: the
        // first shows that the key exists, the second that no message came with it.
        h.store->add("c1", {});
        QVERIFY(h.store->messages().contains("c1"));
        QVERIFY(h.store->messages("c1").isEmpty());
    }

    void clientMessageIds()
    {
        // The anchors make the whole id count: 24 lower-case hex digits, with nothing before or
        // after them.
        const QRegularExpression form("^[0-9a-f]{24}$");
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString id = ChatStore::newClientMessageId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set drops duplicates, so 50 entries after 50 draws mean that no id came twice.
        QCOMPARE(seen.size(), 50);
    }

    void sendingOverTheConnection()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        h.store->add("c1", {chatMessage("m1", 1)});
        // Keeps the link's answer back until release, so the placeholder can be examined before
        // the server copy takes its place.
        h.link->hold = true;
        h.link->answer = [](const QString &, const JSONValue &payload) { return serverCopy(payload, "m9", 9); };
        const Attachment file {"att-1", "plan.pdf", "application/pdf", 120};
        // The third argument is empty for a new message; a retry passes the failed message there.
        // The reply target, attachments and mentioned users follow it. The task is kept so that it
        // can be awaited after the release.
        auto sending = h.store->send("c1", "Hello @everyone", std::nullopt, QString("m1"), {file}, {grace});

        // The placeholder is there at once.
        const Message placeholder = h.store->messages("c1").last();
        // The store generates this id itself, so the test reads it here and builds the later
        // expectations from it.
        const QString clientMessageId = *placeholder.clientMessageId;
        QCOMPARE(placeholder.id, "pending-" + clientMessageId);
        QVERIFY(placeholder.pending && !placeholder.failed);
        // The server has not numbered the message yet. It still stands after m1, which has
        // sequence 1, so a pending message is not placed by its number.
        QCOMPARE(placeholder.seq, qint64(0));
        QCOMPARE(placeholder.sender, (Message::Sender {"user-ada", "Ada Lovelace", std::nullopt}));
        QCOMPARE(placeholder.replyToMessageId, std::optional<QString>("m1"));
        QCOMPARE(placeholder.attachments, QList<Attachment> {file});
        QCOMPARE(placeholder.mentions, std::optional<QStringList>(QStringList {grace}));
        // The flag is worked out from the body, as no argument of send carries it. The exact
        // comparison of the payload below shows that it is not sent either.
        QCOMPARE(placeholder.mentionsEveryone, std::optional<bool>(true));
        QCOMPARE(placeholder.createdAt, h.now);

        QCOMPARE(h.link->requestEvents(), QStringList {"message:send"});
        // The whole object is compared, so an extra field would fail too. The order of the keys
        // does not matter to QJsonObject, and the attachment travels as its id alone.
        QCOMPARE(chatObject(h.link->requests[0].second),
                 QJsonObject({{"conversationId", "c1"}, {"body", "Hello @everyone"}, {"clientMessageId", clientMessageId},
                              {"attachmentIds", QJsonArray {"att-1"}}, {"mentions", QJsonArray {grace}},
                              {"replyToMessageId", "m1"}}));
        h.link->release();
        TestSupport::awaitTask(sending);
        // The copy has taken the place of the placeholder: one entry for this client id, now with
        // the server's id and number.
        QCOMPARE(chatDescribe(h.store->messages("c1")), "m1:1 m9:9@" + clientMessageId);
        QCOMPARE(h.countOf("POST /messaging/conversations/c1/messages"), 0);
    }

    void sendingOverRestWhileDisconnected()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, false);
        // The slash in the id c/1 must reach the server as %2F, or it would split the path into
        // one more segment. The conversation is not in the list given to startWith, and the send
        // works all the same.
        h.on("POST /messaging/conversations/c%2F1/messages",
             [](const HTTPRequest &request) { return serverCopyReply(request, "m5", 5); });
        TestSupport::awaitTask(h.store->send("c/1", "Hi"));
        const QJsonObject body = h.bodyOf("POST /messaging/conversations/c%2F1/messages");
        // QJsonObject returns its keys sorted. Without a reply target the key replyToMessageId is
        // absent, while attachments and mentions are sent as empty arrays.
        QCOMPARE(body.keys(), (QStringList {"attachmentIds", "body", "clientMessageId", "mentions"}));
        QCOMPARE(body["attachmentIds"].toArray(), QJsonArray {});
        QCOMPARE(body["mentions"].toArray(), QJsonArray {});
        QCOMPARE(chatDescribe(h.store->messages("c/1")), "m5:5@" + body["clientMessageId"].toString());
        QVERIFY(h.link->requests.isEmpty());
    }

    // The meaning of failure 1 depends on the first column: a missing acknowledgement when
    // connected, a status 500 when not.
    void failedSends_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("failure");  // 0 refused, 1 no answer / server error, 2 network
        QTest::newRow("refused by the connection") << true << 0;
        QTest::newRow("no acknowledgement in time") << true << 1;
        QTest::newRow("REST error") << false << 1;
        QTest::newRow("server out of reach") << false << 2;
    }
    void failedSends()
    {
        QFETCH(bool, connected);
        QFETCH(int, failure);
        ChatHarness h;
        h.startWith({chatConversation("c1")}, connected);
        // Set in every row, but it matters only in the connected ones; the REST rows take their
        // failure from the route below.
        h.link->answer = [failure](const QString &, const JSONValue &) -> JSONValue {
            throw APIError::client(failure == 0 ? QString("No") : Realtime::noAnswerMessage);
        };
        if (failure == 2)
            h.on("POST /messaging/conversations/c1/messages",
                 [](const HTTPRequest &) -> HTTPReply { throw TransportError("down"); });
        else
            h.fail("POST /messaging/conversations/c1/messages", 500);

        // The wait ends normally although the send failed. A failed send is reported through the
        // flags of the message, unlike a failed edit, delete or reaction, which throws.
        TestSupport::awaitTask(h.store->send("c1", "Hi"));
        // Messages that come later still sort before it.
        h.link->emitEvent(RealtimeEvents::messageNew, chatMessage("m2", 2));
        const QList<Message> list = h.store->messages("c1");
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id, QString("m2"));
        // The failed message keeps its pending flag as well, and it stays behind m2 although m2
        // arrived later.
        QVERIFY(list[1].pending && list[1].failed);
        QCOMPARE(list[1].id, "pending-" + *list[1].clientMessageId);
        // A failure over the connection is never tried again over REST.
        QCOMPARE(h.countOf("POST /messaging/conversations/c1/messages"), connected ? 0 : 1);
    }

    // The event with the new message can overtake the acknowledgement of the send. Both carry the
    // same client id, and the list must end with one entry whichever comes first.
    void theServerCopyFirstByEvent()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        h.link->hold = true;
        h.link->answer = [](const QString &, const JSONValue &payload) { return serverCopy(payload, "m3", 3); };
        auto sending = h.store->send("c1", "Hi");
        // The held request is already recorded, so its payload supplies the client id for the
        // event. The link's answer is built from the same payload and gives the same m3.
        const Message copy = JSON::read<Message>(serverCopy(h.link->requests[0].second, "m3", 3).toJson());
        h.link->emitEvent(RealtimeEvents::messageNew, copy);
        // The event alone replaces the placeholder, while the acknowledgement is still held back.
        QCOMPARE(chatDescribe(h.store->messages("c1")), "m3:3@" + *copy.clientMessageId);
        h.link->release();
        TestSupport::awaitTask(sending);
        // The acknowledgement now brings m3 a second time and must not add a second entry.
        QCOMPARE(chatDescribe(h.store->messages("c1")), "m3:3@" + *copy.clientMessageId);
    }

    void aLateFailureOfADeliveredMessageLeavesNoCopy()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        // The order is the same as in the test before, but here the held answer is an error. The
        // event has already proved delivery, so the late error must not bring the placeholder back
        // beside m3.
        h.link->hold = true;
        h.link->answer = [](const QString &, const JSONValue &) -> JSONValue {
            throw APIError::client(Realtime::noAnswerMessage);
        };
        auto sending = h.store->send("c1", "Hi");
        const Message copy = JSON::read<Message>(serverCopy(h.link->requests[0].second, "m3", 3).toJson());
        h.link->emitEvent(RealtimeEvents::messageNew, copy);
        h.link->release();
        TestSupport::awaitTask(sending);
        QCOMPARE(chatDescribe(h.store->messages("c1")), "m3:3@" + *copy.clientMessageId);
    }

    void retryKeepsTheMessage()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, false);
        h.fail("POST /messaging/conversations/c1/messages", 500);
        TestSupport::awaitTask(h.store->send("c1", "Hi @all", std::nullopt, QString("m0"), {}, {grace}));
        const Message failed = h.store->messages("c1").last();
        QVERIFY(failed.failed);

        // Moves the clock on, so that a retry that took a fresh creation time would differ from
        // the failed message in the comparison below.
        h.now = h.now.addSecs(60);
        h.transport->hold = [](const HTTPRequest &) { return true; };
        h.on("POST /messaging/conversations/c1/messages",
             [](const HTTPRequest &request) { return serverCopyReply(request, "m7", 7); });
        // With a failed message given, its own body, reply target and mentions are used. The other
        // arguments hold the text ignored so that any use of them would show.
        auto retrying = h.store->send("c1", "ignored", failed, QString("ignored"), {}, {"ignored"});
        Message sending = h.store->messages("c1").last();
        QVERIFY(sending.pending && !sending.failed);
        // Changes only the local copy. With this one flag set back, a single comparison covers all
        // the other fields.
        sending.failed = true;
        QCOMPARE(sending, failed);  // same id, body, reply target, mentions and time
        QCOMPARE(h.store->messages("c1").size(), 1);
        // The request may reach the transport after send has returned, so this polls while the
        // event loop runs.
        QTRY_COMPARE(h.transport->held(), 1);
        const QJsonObject body = h.bodyOf("POST /messaging/conversations/c1/messages");
        QCOMPARE(body, QJsonObject({{"body", "Hi @all"}, {"clientMessageId", *failed.clientMessageId},
                                    {"attachmentIds", QJsonArray {}}, {"mentions", QJsonArray {grace}},
                                    {"replyToMessageId", "m0"}}));
        h.transport->release();
        TestSupport::awaitTask(retrying);
        // The retry went out under the first client id, and so the server copy replaces the failed
        // entry instead of joining it.
        QCOMPARE(chatDescribe(h.store->messages("c1")), "m7:7@" + *failed.clientMessageId);
    }

    void discardDropsOnlyThatMessage()
    {
        ChatHarness h;
        h.store->add("c1", chatTokens("a:1 f@x p@y"));
        // The message passed in is built anew, so the store has to find its entry by what the
        // message holds, not by being the same object.
        h.store->discard(chatToken("f@x"));
        QCOMPARE(chatDescribe(h.store->messages("c1")), QString("a:1 p@y"));
        // Discarding from a conversation that the store does not know must not create an entry for
        // it, as adding an empty list would.
        h.store->discard(chatMessage("z", 1, grace, "other"));
        QVERIFY(!h.store->messages().contains("other"));
    }

    // The mention counts only when it stands alone. A letter, underscore or at-sign before it
    // rules it out, and so does a letter, digit or underscore after it. The brackets in
    // (@everyone) do no harm.
    void everyoneMentions_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("everyone");
        QTest::newRow("at the start") << "@everyone look" << true;
        QTest::newRow("any case") << "hi @Everyone" << true;
        QTest::newRow("after punctuation") << "(@everyone)" << true;
        QTest::newRow("in an address") << "x@everyone.example" << false;
        QTest::newRow("after an underscore") << "_@everyone" << false;
        QTest::newRow("after an at-sign") << "@@everyone" << false;
        QTest::newRow("a longer word") << "@everyones" << false;
        QTest::newRow("followed by a digit") << "@everyone1" << false;
        QTest::newRow("followed by an underscore") << "@everyone_" << false;
    }
    void everyoneMentions()
    {
        QFETCH(QString, body);
        QFETCH(bool, everyone);
        // Built without a link, so the send goes over REST. The failing route leaves the
        // placeholder in the list, and the flag read below is therefore the store's own result,
        // not one from a server copy.
        ChatHarness h(false);
        h.fail("POST /messaging/conversations/c1/messages", 500);
        TestSupport::awaitTask(h.store->send("c1", body));
        QCOMPARE(h.store->messages("c1").last().mentionsEveryone, std::optional<bool>(everyone));
    }

    // Connected rows fill event and payload, the others request and body, and the unused pair
    // stays empty. The id m/2 goes unchanged into a payload but is encoded as m%2F2 in a path.
    void changingMessages_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QJsonObject>("body");
        const QJsonObject none;
        QTest::newRow("edit, connected") << "edit" << true << "message:edit"
                                         << QJsonObject {{"messageId", "m/2"}, {"body", "New"}} << "" << none;
        QTest::newRow("edit, over REST") << "edit" << false << "" << none << "PATCH /messaging/messages/m%2F2"
                                         << QJsonObject {{"body", "New"}};
        QTest::newRow("delete, connected") << "remove" << true << "message:delete" << QJsonObject {{"messageId", "m/2"}}
                                           << "" << none;
        QTest::newRow("delete, over REST") << "remove" << false << "" << none << "DELETE /messaging/messages/m%2F2" << none;
        QTest::newRow("react, connected") << "react" << true << "reaction:toggle"
                                          << QJsonObject {{"messageId", "m/2"}, {"emoji", "👍"}} << "" << none;
        QTest::newRow("react, over REST") << "react" << false << "" << none
                                          << "POST /messaging/messages/m%2F2/reactions" << QJsonObject {{"emoji", "👍"}};
    }
    void changingMessages()
    {
        QFETCH(QString, operation);
        QFETCH(bool, connected);
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, request);
        QFETCH(QJsonObject, body);
        ChatHarness h;
        h.startWith({chatConversation("c1")}, connected);
        const Message original = chatMessage("m/2", 2, "user-ada");
        h.store->add("c1", {chatMessage("m1", 1), original, chatMessage("m3", 3)});
        Message changed = original;
        changed.body = "changed";
        changed.deleted = operation == "remove";
        const QByteArray changedJson = JSON::encode(changed);
        // Captures the changed message by reference, which holds because it lives until the end of
        // the test.
        h.link->answer = [&](const QString &, const JSONValue &) { return JSONValue::fromJson(JSON::write(changed)); };
        const QString method = request.section(' ', 0, 0);
        if (!connected)
            h.on(request, changedJson);

        // Used twice, once for the success and once for the failure. The return type is deduced,
        // so edit, remove and react must all return the same type.
        auto run = [&] {
            if (operation == "edit")
                return h.store->edit(original, "New");
            if (operation == "remove")
                return h.store->remove(original);
            return h.store->react(original, "👍");
        };
        TestSupport::awaitTask(run());
        if (connected) {
            QCOMPARE(h.link->requestEvents(), QStringList {event});
            QCOMPARE(chatObject(h.link->requests[0].second), payload);
            QCOMPARE(changesOverRest(h), 0);
        } else {
            QCOMPARE(h.countOf(request), 1);
            QCOMPARE(h.bodyOf(request), body);
            QVERIFY(h.link->requests.isEmpty());
        }
        // The changed message keeps its place between its neighbours and carries a mark that they
        // lack.
        QCOMPARE(chatDescribe(h.store->messages("c1")), QString("m1:1 m/2:2' m3:3"));
        QCOMPARE(h.store->messages("c1")[1].deleted, operation == "remove");

        // A failure is thrown and leaves the list as it was; no fallback from one way to the other.
        const QList<Message> before = h.store->messages("c1");
        h.link->answer = [](const QString &, const JSONValue &) -> JSONValue { throw APIError::client("No"); };
        if (!connected)
            h.fail(request, 409);
        try {
            TestSupport::awaitTask(run());
            QFAIL("no failure");
        } catch (const APIError &error) {
            // The link's own text reaches the caller unchanged, while over REST the text is that
            // of the error reply.
            QCOMPARE(error.message, connected ? QString("No") : QString("Refused by the server."));
        }
        QCOMPARE(h.store->messages("c1"), before);
        // The REST rows count two requests, one for each call of run, so the failed one was not
        // repeated.
        QCOMPARE(changesOverRest(h), connected ? 0 : 2);
    }

    void anAcknowledgementWithoutAMessageFails()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        const Message original = chatMessage("m2", 2, "user-ada");
        // An empty acknowledgement does not count as success: the edit throws because there is no
        // message to put into the list.
        h.link->answer = [](const QString &, const JSONValue &) { return JSONValue(); };
        QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(h.store->edit(original, "x")));
        // An object with nothing but an id is not a full message either, and gives the same error
        // as no answer at all.
        h.link->answer = [](const QString &, const JSONValue &) { return JSONValue(JSONValue::Object {{"id", "m2"}}); };
        try {
            TestSupport::awaitTask(h.store->react(original, "x"));
            QFAIL("no failure");
        } catch (const APIError &error) {
            QCOMPARE(error, APIError::client(Realtime::noAnswerMessage));
        }
    }

    void typingAndUploads()
    {
        // Without a link, typing has nowhere to go, and the call must simply return.
        ChatHarness none(false);
        none.store->start();
        none.store->setTyping("c1", true);
        QVERIFY(!none.link);

        ChatHarness h;
        h.startWith({}, false);
        h.store->setTyping("c1", true);
        // While disconnected the typing event is dropped, not kept for later.
        QCOMPARE(h.link->dropped, QStringList {"typing"});
        h.connect();
        h.store->setTyping("c1", false);
        QCOMPARE(h.link->sent.last().first, QString("typing"));
        QCOMPARE(chatObject(h.link->sent.last().second), QJsonObject({{"conversationId", "c1"}, {"isTyping", false}}));

        h.fail("DELETE /messaging/attachments/a%2F1", 404);
        // This call gives the test nothing to await, and the 404 does not come back to it. The
        // test therefore polls until the request has been seen.
        h.store->removeUpload("a/1");
        QTRY_COMPARE(h.countOf("DELETE /messaging/attachments/a%2F1"), 1);
    }
};

// The class has Q_OBJECT and is defined in a source file, so the output of moc has to be included
// after it.
IVRA_TEST(TestChatMessages)
#include "tst_chatmessages.moc"

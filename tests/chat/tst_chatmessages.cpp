#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include "ChatFixture.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace std::chrono_literals;

namespace {

const QString grace = QStringLiteral("user-grace");

// Messages written compactly: "a:5" (id a, seq 5), "a:5@x" (client message id x), a trailing "'"
// for a changed body; "p@x" a pending placeholder, "f@x" a failed one.
Message token(const QString &text)
{
    static const QRegularExpression form(R"(^(\w+)(?::(\d+))?(?:@(\w+))?('?)$)");
    const QRegularExpressionMatch match = form.match(text);
    Q_ASSERT(match.hasMatch());
    const QString id = match.captured(1);
    Message message;
    if (id == "p" || id == "f") {
        message = chatPending(match.captured(3));
        message.failed = id == "f";
    } else {
        message = chatMessage(id, match.captured(2).toLongLong());
        if (!match.captured(3).isEmpty())
            message.clientMessageId = match.captured(3);
    }
    if (!match.captured(4).isEmpty())
        message.body = "changed";
    return message;
}

QList<Message> tokens(const QString &text)
{
    QList<Message> list;
    for (const QString &item : text.split(' ', Qt::SkipEmptyParts))
        list << token(item);
    return list;
}

QString describe(const QList<Message> &list)
{
    QStringList items;
    for (const Message &m : list) {
        QString item;
        if (m.pending)
            item = (m.failed ? "f@" : "p@") + m.clientMessageId.value_or("");
        else
            item = m.id + ":" + QString::number(m.seq) + (m.clientMessageId ? "@" + *m.clientMessageId : "");
        items << item + (m.body == "changed" ? "'" : "");
    }
    return items.join(' ');
}

// The server's copy of what a send carried.
JSONValue serverCopy(const JSONValue &payload, const QString &id, qint64 seq)
{
    const QJsonObject fields = chatObject(payload);
    Message m = chatMessage(id, seq, "user-ada");
    m.body = fields["body"].toString();
    m.clientMessageId = fields["clientMessageId"].toString();
    return JSONValue::fromJson(JSON::write(m));
}

HTTPReply serverCopyReply(const HTTPRequest &request, const QString &id, qint64 seq)
{
    return FakeTransport::data(JSON::serialize(serverCopy(JSONValue::parse(*request.body), id, seq).toJson()));
}

QString query(const HTTPRequest &request)
{
    return request.url.query();
}

// Requests that change a message over REST.
int changesOverRest(const ChatHarness &h)
{
    int count = 0;
    for (const HTTPRequest &request : h.transport->requests)
        if (request.url.path().startsWith("/api/v1/messaging/messages/"))
            ++count;
    return count;
}

ChatHarness::Route page(const QList<Message> &messages, std::optional<bool> hasMore)
{
    const QByteArray body = chatPage(messages, hasMore);
    return [body](const HTTPRequest &) { return FakeTransport::reply(200, body); };
}

} // namespace

class TestChatMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void merge_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("expected");
        QTest::newRow("appends in order") << "a:1 b:2" << "c:3" << "a:1 b:2 c:3";
        QTest::newRow("an older page goes first") << "c:3" << "a:1 b:2" << "a:1 b:2 c:3";
        QTest::newRow("same id replaces in place") << "a:1 b:2 c:3" << "b:2'" << "a:1 b:2' c:3";
        QTest::newRow("same id with a new seq moves") << "a:1 b:2 c:3" << "b:4'" << "a:1 c:3 b:4'";
        QTest::newRow("the server copy replaces the placeholder") << "a:1 p@x" << "m:2@x" << "a:1 m:2@x";
        QTest::newRow("event, then acknowledgement: once") << "a:1 p@x" << "m:2@x m:2@x'" << "a:1 m:2@x'";
        QTest::newRow("a late copy replaces a failed message") << "a:1 c:3 f@x" << "m:4@x" << "a:1 c:3 m:4@x";
        QTest::newRow("a confirmed message is never taken over") << "a:1@x" << "b:2@x" << "a:1@x b:2@x";
        QTest::newRow("pending messages stay last, as sent") << "a:1 p@x p@y" << "b:5" << "a:1 b:5 p@x p@y";
        QTest::newRow("a failed message after later ones") << "a:1 f@x" << "b:2 c:3" << "a:1 b:2 c:3 f@x";
        QTest::newRow("the later of two copies") << "" << "a:1 a:1'" << "a:1'";
        QTest::newRow("an empty merge sorts") << "b:2 a:1" << "" << "a:1 b:2";
        QTest::newRow("nothing at all") << "" << "" << "";
        QTest::newRow("equal keys keep their order") << "a:2 b:2" << "c:2 a:2'" << "a:2' b:2 c:2";
        QTest::newRow("unordered and changed") << "c:3 a:1" << "b:2" << "a:1 b:2 c:3";
        QTest::newRow("a new placeholder") << "a:1 p@x" << "p@y" << "a:1 p@x p@y";
        QTest::newRow("a late message in the middle") << "a:1 c:3 d:4 p@x" << "b:2" << "a:1 b:2 c:3 d:4 p@x";
        QTest::newRow("after the equal keys before it") << "a:2 b:2 c:3" << "d:2" << "a:2 b:2 d:2 c:3";
        QTest::newRow("before the equal keys after it") << "a:1 b:2 c:2" << "a:2'" << "a:2' b:2 c:2";
        QTest::newRow("moved to the end") << "a:1 b:2 c:3 p@x" << "a:9'" << "b:2 c:3 a:9' p@x";
        QTest::newRow("a retried message in place") << "a:1 f@x p@y" << "p@x" << "a:1 p@x p@y";
        // Once the server has the message, no unsent copy of it stays behind to be sent again.
        QTest::newRow("the server copy drops a failed duplicate") << "m:2@x f@x" << "m:2@x'" << "m:2@x'";
        QTest::newRow("a catch-up drops it too") << "a:1 m:2@x f@x" << "m:2@x b:3" << "a:1 m:2@x b:3";
    }
    void merge()
    {
        QFETCH(QString, existing);
        QFETCH(QString, incoming);
        QFETCH(QString, expected);
        QCOMPARE(describe(ChatStore::merge(tokens(existing), tokens(incoming))), expected);
    }

    void addWritesAnEntryEvenForNothing()
    {
        ChatHarness h;
        h.store->add("c1", {});
        QVERIFY(h.store->messages().contains("c1"));
        QVERIFY(h.store->messages("c1").isEmpty());
    }

    void clientMessageIds()
    {
        const QRegularExpression form("^[0-9a-f]{24}$");
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString id = ChatStore::newClientMessageId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 50);
    }

    void sendingOverTheConnection()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        h.store->add("c1", {chatMessage("m1", 1)});
        h.link->hold = true;
        h.link->answer = [](const QString &, const JSONValue &payload) { return serverCopy(payload, "m9", 9); };
        const Attachment file {"att-1", "plan.pdf", "application/pdf", 120};
        auto sending = h.store->send("c1", "Hello @everyone", std::nullopt, QString("m1"), {file}, {grace});

        // The placeholder is there at once.
        const Message placeholder = h.store->messages("c1").last();
        const QString clientMessageId = *placeholder.clientMessageId;
        QCOMPARE(placeholder.id, "pending-" + clientMessageId);
        QVERIFY(placeholder.pending && !placeholder.failed);
        QCOMPARE(placeholder.seq, qint64(0));
        QCOMPARE(placeholder.sender, (Message::Sender {"user-ada", "Ada Lovelace", std::nullopt}));
        QCOMPARE(placeholder.replyToMessageId, std::optional<QString>("m1"));
        QCOMPARE(placeholder.attachments, QList<Attachment> {file});
        QCOMPARE(placeholder.mentions, std::optional<QStringList>(QStringList {grace}));
        QCOMPARE(placeholder.mentionsEveryone, std::optional<bool>(true));
        QCOMPARE(placeholder.createdAt, h.now);

        QCOMPARE(h.link->requestEvents(), QStringList {"message:send"});
        QCOMPARE(chatObject(h.link->requests[0].second),
                 QJsonObject({{"conversationId", "c1"}, {"body", "Hello @everyone"}, {"clientMessageId", clientMessageId},
                              {"attachmentIds", QJsonArray {"att-1"}}, {"mentions", QJsonArray {grace}},
                              {"replyToMessageId", "m1"}}));
        h.link->release();
        TestSupport::awaitTask(sending);
        QCOMPARE(describe(h.store->messages("c1")), "m1:1 m9:9@" + clientMessageId);
        QCOMPARE(h.countOf("POST /messaging/conversations/c1/messages"), 0);
    }

    void sendingOverRestWhileDisconnected()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, false);
        h.on("POST /messaging/conversations/c%2F1/messages",
             [](const HTTPRequest &request) { return serverCopyReply(request, "m5", 5); });
        TestSupport::awaitTask(h.store->send("c/1", "Hi"));
        const QJsonObject body = h.bodyOf("POST /messaging/conversations/c%2F1/messages");
        QCOMPARE(body.keys(), (QStringList {"attachmentIds", "body", "clientMessageId", "mentions"}));
        QCOMPARE(body["attachmentIds"].toArray(), QJsonArray {});
        QCOMPARE(body["mentions"].toArray(), QJsonArray {});
        QCOMPARE(describe(h.store->messages("c/1")), "m5:5@" + body["clientMessageId"].toString());
        QVERIFY(h.link->requests.isEmpty());
    }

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
        h.link->answer = [failure](const QString &, const JSONValue &) -> JSONValue {
            throw APIError::client(failure == 0 ? QString("No") : Realtime::noAnswerMessage);
        };
        if (failure == 2)
            h.on("POST /messaging/conversations/c1/messages",
                 [](const HTTPRequest &) -> HTTPReply { throw TransportError("down"); });
        else
            h.fail("POST /messaging/conversations/c1/messages", 500);

        TestSupport::awaitTask(h.store->send("c1", "Hi"));
        // Messages that come later still sort before it.
        h.link->handlers.onMessage(chatMessage("m2", 2));
        const QList<Message> list = h.store->messages("c1");
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id, QString("m2"));
        QVERIFY(list[1].pending && list[1].failed);
        QCOMPARE(list[1].id, "pending-" + *list[1].clientMessageId);
        // A failure over the connection is never tried again over REST.
        QCOMPARE(h.countOf("POST /messaging/conversations/c1/messages"), connected ? 0 : 1);
    }

    void theServerCopyFirstByEvent()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        h.link->hold = true;
        h.link->answer = [](const QString &, const JSONValue &payload) { return serverCopy(payload, "m3", 3); };
        auto sending = h.store->send("c1", "Hi");
        const Message copy = JSON::read<Message>(serverCopy(h.link->requests[0].second, "m3", 3).toJson());
        h.link->handlers.onMessage(copy);
        QCOMPARE(describe(h.store->messages("c1")), "m3:3@" + *copy.clientMessageId);
        h.link->release();
        TestSupport::awaitTask(sending);
        QCOMPARE(describe(h.store->messages("c1")), "m3:3@" + *copy.clientMessageId);
    }

    void aLateFailureOfADeliveredMessageLeavesNoCopy()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        h.link->hold = true;
        h.link->answer = [](const QString &, const JSONValue &) -> JSONValue {
            throw APIError::client(Realtime::noAnswerMessage);
        };
        auto sending = h.store->send("c1", "Hi");
        const Message copy = JSON::read<Message>(serverCopy(h.link->requests[0].second, "m3", 3).toJson());
        h.link->handlers.onMessage(copy);
        h.link->release();
        TestSupport::awaitTask(sending);
        QCOMPARE(describe(h.store->messages("c1")), "m3:3@" + *copy.clientMessageId);
    }

    void retryKeepsTheMessage()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, false);
        h.fail("POST /messaging/conversations/c1/messages", 500);
        TestSupport::awaitTask(h.store->send("c1", "Hi @all", std::nullopt, QString("m0"), {}, {grace}));
        const Message failed = h.store->messages("c1").last();
        QVERIFY(failed.failed);

        h.now = h.now.addSecs(60);
        h.transport->hold = [](const HTTPRequest &) { return true; };
        h.on("POST /messaging/conversations/c1/messages",
             [](const HTTPRequest &request) { return serverCopyReply(request, "m7", 7); });
        auto retrying = h.store->send("c1", "ignored", failed, QString("ignored"), {}, {"ignored"});
        Message sending = h.store->messages("c1").last();
        QVERIFY(sending.pending && !sending.failed);
        sending.failed = true;
        QCOMPARE(sending, failed);  // same id, body, reply target, mentions and time
        QCOMPARE(h.store->messages("c1").size(), 1);
        QTRY_COMPARE(h.transport->held(), 1);
        const QJsonObject body = h.bodyOf("POST /messaging/conversations/c1/messages");
        QCOMPARE(body, QJsonObject({{"body", "Hi @all"}, {"clientMessageId", *failed.clientMessageId},
                                    {"attachmentIds", QJsonArray {}}, {"mentions", QJsonArray {grace}},
                                    {"replyToMessageId", "m0"}}));
        h.transport->release();
        TestSupport::awaitTask(retrying);
        QCOMPARE(describe(h.store->messages("c1")), "m7:7@" + *failed.clientMessageId);
    }

    void discardDropsOnlyThatMessage()
    {
        ChatHarness h;
        h.store->add("c1", tokens("a:1 f@x p@y"));
        h.store->discard(token("f@x"));
        QCOMPARE(describe(h.store->messages("c1")), QString("a:1 p@y"));
        h.store->discard(chatMessage("z", 1, grace, "other"));
        QVERIFY(!h.store->messages().contains("other"));
    }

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
        ChatHarness h(false);
        h.fail("POST /messaging/conversations/c1/messages", 500);
        TestSupport::awaitTask(h.store->send("c1", body));
        QCOMPARE(h.store->messages("c1").last().mentionsEveryone, std::optional<bool>(everyone));
    }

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
        h.link->answer = [&](const QString &, const JSONValue &) { return JSONValue::fromJson(JSON::write(changed)); };
        const QString method = request.section(' ', 0, 0);
        if (!connected)
            h.on(request, changedJson);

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
        QCOMPARE(describe(h.store->messages("c1")), QString("m1:1 m/2:2' m3:3"));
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
            QCOMPARE(error.message, connected ? QString("No") : QString("Refused by the server."));
        }
        QCOMPARE(h.store->messages("c1"), before);
        QCOMPARE(changesOverRest(h), connected ? 0 : 2);
    }

    void anAcknowledgementWithoutAMessageFails()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        const Message original = chatMessage("m2", 2, "user-ada");
        h.link->answer = [](const QString &, const JSONValue &) { return JSONValue(); };
        QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(h.store->edit(original, "x")));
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
        ChatHarness none(false);
        none.store->start();
        none.store->setTyping("c1", true);
        QCOMPARE(none.link->made, 0);

        ChatHarness h;
        h.startWith({}, false);
        h.store->setTyping("c1", true);
        QCOMPARE(h.link->dropped, QStringList {"typing"});
        h.connect();
        h.store->setTyping("c1", false);
        QCOMPARE(h.link->sent.last().first, QString("typing"));
        QCOMPARE(chatObject(h.link->sent.last().second), QJsonObject({{"conversationId", "c1"}, {"isTyping", false}}));

        h.fail("DELETE /messaging/attachments/a%2F1", 404);
        h.store->removeUpload("a/1");
        QTRY_COMPARE(h.countOf("DELETE /messaging/attachments/a%2F1"), 1);
    }

    void openingAConversation()
    {
        ChatHarness h;
        Conversation listed = chatConversation("c1", ConversationKind::group, 0, 60);
        h.startWith({listed, chatConversation("c2")}, true);
        QList<Message> newest;
        for (int seq = 11; seq <= 60; ++seq)
            newest << chatMessage(QString("m%1").arg(seq), seq);
        h.on("GET /messaging/conversations/c1/messages", [&](const HTTPRequest &request) {
            if (query(request) == "limit=50")
                return FakeTransport::reply(200, chatPage(newest, true));
            return FakeTransport::reply(200, chatPage({chatMessage("m61", 61)}, std::nullopt));
        });
        Conversation details = listed;
        details.name = "Renamed";
        details.members = QList<ConversationMember> {chatMember("user-ada", "Ada"), chatMember(grace, "Grace")};
        h.on("GET /messaging/conversations/c1", JSON::encode(details));
        h.link->answer = [](const QString &event, const JSONValue &) {
            return event == "status:query" ? JSONValue(JSONValue::Object {{"user-grace", "online"}}) : JSONValue();
        };
        h.totals.clear();

        TestSupport::awaitTask(h.store->openConversation("c1"));
        QCOMPARE(h.store->messages("c1").size(), 50);
        QCOMPARE(h.store->hasOlder().value("c1"), true);
        QCOMPARE(h.store->details().value("c1"), details);
        // The list entry is refreshed in place, without its members.
        QCOMPARE(h.store->conversations()->at(0).name, QString("Renamed"));
        QCOMPARE(h.store->conversations()->at(0).members, std::nullopt);
        QCOMPARE(h.totals.size(), 1);
        QCOMPARE(h.link->requestEvents(), (QStringList {"conversation:join", "status:query"}));
        QCOMPARE(chatObject(h.link->requests[0].second), QJsonObject({{"conversationId", "c1"}}));
        QCOMPARE(h.store->presence().value(grace), PresenceState::online);
        QCOMPARE(h.store->open(), QSet<QString> {"c1"});

        // Opening it again only catches up, and an unchanged entry is not written again.
        h.store->closeConversation("c1");
        h.totals.clear();
        TestSupport::awaitTask(h.store->openConversation("c1"));
        QVERIFY(h.sentRequests().contains("GET /messaging/conversations/c1/messages?after=60&limit=100"));
        QCOMPARE(h.store->messages("c1").size(), 51);
        QCOMPARE(h.store->hasOlder().value("c1"), true);
        QVERIFY(h.totals.isEmpty());
    }

    void openingFailures()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        h.on("GET /messaging/conversations/c1/messages", [](const HTTPRequest &) {
            return FakeTransport::reply(200, chatPage({chatMessage("m1", 1)}, std::nullopt));
        });
        h.fail("GET /messaging/conversations/c1", 403);
        QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(h.store->openConversation("c1")));
        QCOMPARE(describe(h.store->messages("c1")), QString("m1:1"));
        QCOMPARE(h.store->hasOlder().value("c1"), false);  // no meta: nothing older
        QVERIFY(h.store->open().contains("c1"));
        QVERIFY(h.link->requests.isEmpty());

        // A failed page ends it after the details came back.
        h.fail("GET /messaging/conversations/c2/messages", 500);
        h.on("GET /messaging/conversations/c2", JSON::encode(chatConversation("c2")));
        try {
            TestSupport::awaitTask(h.store->openConversation("c2"));
            QFAIL("no failure");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 500);
        }
        QCOMPARE(h.countOf("GET /messaging/conversations/c2"), 1);
        QVERIFY(!h.store->details().contains("c2"));
    }

    void openingWhileDisconnectedJoinsAtTheConnect()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, false);
        h.on("GET /messaging/conversations/c1/messages", [](const HTTPRequest &request) {
            const bool newest = query(request) == "limit=50";
            return FakeTransport::reply(200, chatPage({chatMessage(newest ? "m1" : "m2", newest ? 1 : 2)}, false));
        });
        h.on("GET /messaging/conversations/c1", JSON::encode(chatConversation("c1")));
        TestSupport::awaitTask(h.store->openConversation("c1"));
        QVERIFY(h.link->requests.isEmpty());
        h.connect();
        QCOMPARE(h.link->requestEvents(), QStringList {"conversation:join"});
        QTRY_COMPARE(describe(h.store->messages("c1")), QString("m1:1 m2:2"));
        QVERIFY(h.sentRequests().contains("GET /messaging/conversations/c1/messages?after=1&limit=100"));
    }

    void catchingUp()
    {
        ChatHarness h;
        h.startWith({}, true);
        h.store->add("c1", tokens("a:5 p@x"));
        QStringList asked;
        h.on("GET /messaging/conversations/c1/messages", [&](const HTTPRequest &request) {
            asked << query(request);
            const qint64 after = QUrlQuery(request.url).queryItemValue("after").toLongLong();
            if (after == 5)
                return FakeTransport::reply(200, chatPage({chatMessage("b", 6), chatMessage("c", 7)}, true));
            if (after == 7)
                return FakeTransport::reply(200, chatPage({chatMessage("d", 8)}, false));
            return FakeTransport::reply(200, chatPage({}, true));
        });
        TestSupport::awaitTask(h.store->catchUp("c1"));
        QCOMPARE(asked, (QStringList {"after=5&limit=100", "after=7&limit=100"}));
        QCOMPARE(describe(h.store->messages("c1")), QString("a:5 b:6 c:7 d:8 p@x"));

        // An empty page ends it even when the server says more remain.
        asked.clear();
        TestSupport::awaitTask(h.store->catchUp("c1"));
        QCOMPARE(asked, QStringList {"after=8&limit=100"});

        // Only pending messages: from the start. A page that does not move forward ends it.
        h.store->add("c2", tokens("p@y"));
        h.on("GET /messaging/conversations/c2/messages", [&](const HTTPRequest &request) {
            asked << query(request);
            return FakeTransport::reply(200, chatPage({chatMessage("old", 0, grace, "c2")}, true));
        });
        asked.clear();
        TestSupport::awaitTask(h.store->catchUp("c2"));
        QCOMPARE(asked, QStringList {"after=0&limit=100"});
    }

    void pagingBack()
    {
        ChatHarness h;
        h.startWith({}, true);
        h.store->add("c1", tokens("p@x"));
        TestSupport::awaitTask(h.store->loadOlder("c1"));
        QCOMPARE(h.countOf("GET /messaging/conversations/c1/messages"), 0);
        QVERIFY(!h.store->hasOlder().contains("c1"));

        h.store->add("c1", tokens("a:40 b:41"));
        h.on("GET /messaging/conversations/c1/messages",
             [](const HTTPRequest &) { return FakeTransport::reply(200, chatPage({chatMessage("z", 39)}, std::nullopt)); });
        TestSupport::awaitTask(h.store->loadOlder("c1"));
        QVERIFY(h.sentRequests().contains("GET /messaging/conversations/c1/messages?before=40&limit=50"));
        QCOMPARE(describe(h.store->messages("c1")), QString("z:39 a:40 b:41 p@x"));
        QCOMPARE(h.store->hasOlder().value("c1"), false);

        h.fail("GET /messaging/conversations/c1/messages", 500);
        QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(h.store->loadOlder("c1")));
        QCOMPARE(describe(h.store->messages("c1")), QString("z:39 a:40 b:41 p@x"));
    }

    void closingCountsTheOpens()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        h.on("GET /messaging/conversations/c1", JSON::encode(chatConversation("c1")));
        h.on("GET /messaging/conversations/c1/messages", page({}, false));
        TestSupport::awaitTask(h.store->openConversation("c1"));
        TestSupport::awaitTask(h.store->openConversation("c1"));
        QCOMPARE(h.store->open(), QSet<QString> {"c1"});
        h.store->closeConversation("c1");
        // The other view still shows it: live messages keep coming.
        QVERIFY(!h.link->sentEvents().contains("conversation:leave"));
        QCOMPARE(h.store->open(), QSet<QString> {"c1"});
        h.store->closeConversation("c1");
        QCOMPARE(h.link->sentEvents().count("conversation:leave"), 1);
        QCOMPARE(chatObject(h.link->sent.last().second), QJsonObject({{"conversationId", "c1"}}));
        QVERIFY(h.store->open().isEmpty());
        QVERIFY(h.store->messages().contains("c1"));  // closing keeps the messages

        // Reconnecting no longer joins it.
        h.link->requests.clear();
        h.disconnect();
        h.connect();
        QVERIFY(!h.link->requestEvents().contains("conversation:join"));
    }
};

IVRA_TEST(TestChatMessages)
#include "tst_chatmessages.moc"

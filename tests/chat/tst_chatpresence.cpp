/*
 * Exercises presence on two levels. The first four tests drive a ChatPresence directly with a
 * FakeIdleSource and hand-built conversations, so the rules for who is asked about and which
 * answer counts show without a connection. The others go through the store of a ChatHarness: they
 * feed it events, HTTP replies and timer steps, then read its presence, its own status and the
 * traffic recorded on the link. Most tests are sequences in which a step relies on the state the
 * previous one left, so steps can't be reordered freely.
 */
#include <QTest>

#include "ChatFixture.h"
#include "chat/ChatPresence.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace std::chrono_literals;

namespace {

// The own user in the tests that build a ChatPresence themselves. The harness tests spell the same
// id out as "user-ada".
const QString me = QStringLiteral("user-ada");

// Passing std::nullopt as peer clears otherUserId, which forces the lookup through the members. An
// empty member list leaves whatever chatConversation set, so this helper can't be used to empty
// the members.
Conversation directWith(const QString &id, std::optional<QString> peer, QList<ConversationMember> members = {})
{
    Conversation c = chatConversation(id, ConversationKind::direct);
    c.otherUserId = std::move(peer);
    if (!members.isEmpty())
        c.members = members;
    return c;
}

} // namespace

class TestChatPresence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thePeopleOnScreen()
    {
        ChatPresence presence(me, std::make_shared<FakeIdleSource>());
        // d2 is here with the peer user-old and again in the details without a peer, so the
        // expected result shows which of the two is used.
        const std::optional<QList<Conversation>> list =
            QList<Conversation> {directWith("d1", "user-zed"), directWith("d2", "user-old"), chatConversation("g1")};
        QHash<QString, Conversation> details;
        // The details win; without a peer of their own, the first member who is not the user.
        details.insert("d2", directWith("d2", std::nullopt, {chatMember(me, "Ada"), chatMember("user-bob", "Bob")}));
        details.insert("d3", directWith("d3", std::nullopt, {chatMember(me, "Ada")}));  // nobody else
        Conversation group = chatConversation("g1");
        group.members = QList<ConversationMember> {chatMember(me, "Ada"), chatMember(grace, "Grace")};
        details.insert("g1", group);

        // d1 has no details, so its listed peer stands. The details of d2 replace the list entry
        // as a whole: user-old is gone, user-ada is skipped as the user, and user-bob is left. d3
        // has no other member and gets no entry.
        QCOMPARE(presence.directPeers(list, details), (QHash<QString, QString> {{"d1", "user-zed"}, {"d2", "user-bob"}}));
        // The comparison depends on order: user-zed belongs to the first conversation of the list
        // but comes last. The user is left out although two of the conversations shown have
        // user-ada as a member.
        QCOMPARE(presence.peopleOnScreen(list, details), (QStringList {"user-bob", grace, "user-zed"}));
        QCOMPARE(presence.directPeers(std::nullopt, {}), (QHash<QString, QString> {}));
    }

    void atMostTwoHundredPeopleAreAsked()
    {
        ChatPresence presence(me, std::make_shared<FakeIdleSource>());
        Conversation big = chatConversation("big");
        QList<ConversationMember> members;
        // Padding to three digits makes text order equal numeric order, so the first 200 people
        // are user-000 to user-199 whether they are taken as inserted or sorted. Without it,
        // user-10 would sort before user-2.
        for (int i = 0; i < 250; ++i)
            members << chatMember(QString("user-%1").arg(i, 3, 10, QChar('0')), "x");
        big.members = members;
        const QStringList people = presence.peopleOnScreen(std::nullopt, {{"big", big}});
        QCOMPARE(people.size(), 200);
        QCOMPARE(people.first(), QString("user-000"));
        QCOMPARE(people.last(), QString("user-199"));

        QStringList asked;
        // Counts down from user-249 to user-0. The result must be the first 200 as given, ending
        // at user-50, so unknown() keeps the caller's order and cuts the tail.
        for (int i = 0; i < 250; ++i)
            asked << QString("user-%1").arg(249 - i);
        QCOMPARE(presence.unknown(asked), asked.mid(0, 200));
    }

    void answersAndUpdatesTellWhatChanged()
    {
        ChatPresence presence(me, std::make_shared<FakeIdleSource>());
        // One usable entry is enough for true. "busy" names no state, so that entry is skipped
        // without spoiling the one for user-zed.
        QVERIFY(presence.takeAnswer(JSONValue::Object {{"user-zed", "on_leave"}, {grace, "busy"}}));
        QVERIFY(!presence.takeAnswer(JSONValue()));
        QVERIFY(!presence.takeAnswer(JSONValue::Object {{grace, "busy"}}));  // nothing it could store
        QVERIFY(presence.takeAnswer(JSONValue::Object {{"user-zed", "online"}}));
        QCOMPARE(presence.states().value("user-zed"), PresenceState::online);  // the later answer wins
        // Only user-zed is dropped, as its state is known. The skipped "busy" left grace unknown,
        // and the repeated user-new stays repeated: this filter doesn't remove duplicates.
        QCOMPARE(presence.unknown({"user-zed", "user-new", grace, "user-new"}), (QStringList {"user-new", grace, "user-new"}));

        // Only the user's own update, with a known own status, changes that status.
        QVERIFY(!presence.takeUpdate(StatusUpdate {me, PresenceState::away}));
        // Makes the own status known, which the true result of the user's own update further down
        // depends on.
        presence.statusSet(MyStatus {"busy", PresenceState::away});
        QCOMPARE(presence.states().value(me), PresenceState::away);
        // The return value speaks of the own status alone, so an update about somebody else gives
        // false.
        QVERIFY(!presence.takeUpdate(StatusUpdate {grace, PresenceState::offline}));
        QVERIFY(presence.takeUpdate(StatusUpdate {me, PresenceState::online}));
        // The update replaced the state only; the choice "busy" stays as statusSet gave it.
        QCOMPARE(presence.myStatus(), (std::optional<MyStatus>(MyStatus {"busy", PresenceState::online})));
    }

    void idleness()
    {
        const auto source = std::make_shared<FakeIdleSource>();
        ChatPresence presence(me, source);
        QVERIFY(!presence.checkIdle());  // an unknown idle time is no idleness
        source->seconds = 600;
        // checkIdle() returns whether the idle flag flipped, not the flag itself. Going up to 600
        // seconds and coming back to 3 both return true; idle() tells which way it went.
        QVERIFY(presence.checkIdle());
        QVERIFY(presence.idle());
        source->seconds = 3;
        QVERIFY(presence.checkIdle());
        QVERIFY(!presence.idle());
    }

    // ---- Through the store ----

    void aStatusEventReachesTheStore()
    {
        ChatHarness h;
        // The second argument decides whether the harness starts connected.
        h.startWith({}, true);
        // As the connection hands it on: read from the event's JSON.
        QCOMPARE(h.link->deliver("status:updated", QJsonArray {QJsonObject {{"userId", grace}, {"state", "away"}}}), 1);
        QCOMPARE(h.store->presence().value(grace), PresenceState::away);
        // The count shows whether the JSON could be read as an update: 1 for "away" above, 0 for
        // "busy". An unreadable event leaves the earlier state alone.
        QCOMPARE(h.link->deliver("status:updated", QJsonArray {QJsonObject {{"userId", grace}, {"state", "busy"}}}), 0);
        QCOMPARE(h.store->presence().value(grace), PresenceState::away);

        // The user's own change: presence only while the own status is unknown, both after.
        h.link->emitEvent(RealtimeEvents::statusUpdated, StatusUpdate {"user-ada", PresenceState::onLeave});
        QCOMPARE(h.store->presence().value("user-ada"), PresenceState::onLeave);
        QCOMPARE(h.store->myStatus(), std::nullopt);
        h.on("GET /messaging/status", R"({"choice":"auto","state":"online"})");
        TestSupport::awaitTask(h.store->loadMyStatus());
        // Only the state moves, from the loaded online to away. The choice "auto" came with the
        // GET reply and survives the event.
        h.link->emitEvent(RealtimeEvents::statusUpdated, StatusUpdate {"user-ada", PresenceState::away});
        QCOMPARE(h.store->myStatus(), (std::optional<MyStatus>(MyStatus {"auto", PresenceState::away})));
    }

    void presenceIsAskedForThePeopleOnScreen()
    {
        ChatHarness h;
        // This local hides the helper function of the same name, so the conversations in this test
        // are built with chatConversation directly.
        Conversation directWith = chatConversation("d1", ConversationKind::direct);
        directWith.otherUserId = "user-zed";
        h.startWith({directWith}, false);
        // Not connected: nothing is asked.
        TestSupport::awaitTask(h.store->refreshPresence());
        QVERIFY(h.link->requests.isEmpty());

        h.link->answer = [](const QString &, const JSONValue &) {
            return JSONValue(JSONValue::Object {{"user-zed", "on_leave"}, {grace, "busy"}, {"user-bob", "online"}});
        };
        h.connect();
        Conversation group = chatConversation("g1");
        group.members = QList<ConversationMember> {chatMember("user-ada", "Ada"), chatMember(grace, "Grace")};
        Conversation peerless = chatConversation("d2", ConversationKind::direct);
        peerless.members = QList<ConversationMember> {chatMember("user-ada", "Ada"), chatMember("user-bob", "Bob")};
        h.store->upsert(group);
        h.store->upsert(peerless);
        QCOMPARE(h.store->directPeers(), (QHash<QString, QString> {{"d1", "user-zed"}, {"d2", "user-bob"}}));
        QCOMPARE(h.store->peopleOnScreen(), (QStringList {"user-bob", grace, "user-zed"}));

        // Drops anything asked while connecting or during the two upserts, so the count of 1
        // belongs to refreshPresence() alone.
        h.link->requests.clear();
        TestSupport::awaitTask(h.store->refreshPresence());
        QCOMPARE(h.link->requests.size(), 1);
        QCOMPARE(h.link->requests[0].first, QString("status:query"));
        // One query covers everybody, in the order peopleOnScreen() gives.
        QCOMPARE(chatObject(h.link->requests[0].second),
                 QJsonObject({{"userIds", QJsonArray {"user-bob", grace, "user-zed"}}}));
        QCOMPARE(h.store->presence().value("user-zed"), PresenceState::onLeave);
        QVERIFY(!h.store->presence().contains(grace));  // a text that names no state

        // A null answer changes nothing; askStatus asks only for people not known yet.
        h.link->answer = nullptr;
        // Both people are known from the answer above, so no request goes out and the count stays
        // at 1.
        h.store->askStatus({"user-zed", "user-bob"});
        QCOMPARE(h.link->requests.size(), 1);
        // user-zed is filtered out and the duplicate is sent as it is. The request is already
        // recorded when askStatus returns, so its size can be read without waiting.
        h.store->askStatus({"user-zed", "user-new", "user-new"});
        QCOMPARE(h.link->requests.size(), 2);
        QCOMPARE(chatObject(h.link->requests[1].second), QJsonObject({{"userIds", QJsonArray {"user-new", "user-new"}}}));
        QCOMPARE(h.store->presence().value("user-zed"), PresenceState::onLeave);

        // While disconnected askStatus sends nothing, and nothing later.
        h.disconnect();
        h.store->askStatus({"user-other"});
        h.connect();
        // Gives the event loop a chance to send something held back; without the wait, an
        // unchanged count would prove little.
        QTest::qWait(5);
        QCOMPARE(h.link->requests.size(), 2);
    }

    void idlenessIsReported()
    {
        ChatHarness h;
        h.startWith({}, true);
        // Just under the limit: 599.9 seconds is not idle, while exactly 600 is. The idle time is
        // looked at on a timer step, which h.timers advances without real waiting.
        h.idle->seconds = 599.9;
        h.timers->advance(15s);
        QVERIFY(!h.link->sentEvents().contains("presence:activity"));
        h.idle->seconds = 600;
        h.timers->advance(15s);
        QCOMPARE(h.link->sent.last().first, QString("presence:activity"));
        QCOMPARE(chatObject(h.link->sent.last().second), QJsonObject({{"idle", true}}));
        QVERIFY(h.store->idle());
        h.timers->advance(15s);  // still idle: nothing new
        QCOMPARE(h.link->sentEvents().count("presence:activity"), 1);

        // A change while disconnected is not signalled later, but the connect payload has it.
        h.disconnect();
        h.idle->seconds = 3;
        // The check runs while disconnected too, so the store's flag goes back to false although
        // no event is sent.
        h.timers->advance(15s);
        QVERIFY(!h.store->idle());
        h.connect();
        QCOMPARE(h.link->sentEvents().count("presence:activity"), 1);
        QCOMPARE(h.link->idle(), false);
        h.idle->seconds = 700;
        // A direct check, without a timer step or a reconnect, is enough for the link to report
        // the new value.
        h.store->checkIdle();
        QCOMPARE(h.link->idle(), true);
    }

    void theOwnStatus()
    {
        ChatHarness h;
        h.startWith({}, true);
        h.on("PUT /messaging/status", R"({"choice":"away","state":"away"})");
        TestSupport::awaitTask(h.store->setStatus("away"));
        // The body carries the choice alone. The state stored below comes from the server's reply,
        // which also sets the user's entry in presence().
        QCOMPARE(h.bodyOf("PUT /messaging/status"), QJsonObject({{"choice", "away"}}));
        QCOMPARE(h.store->myStatus(), (std::optional<MyStatus>(MyStatus {"away", PresenceState::away})));
        QCOMPARE(h.store->presence().value("user-ada"), PresenceState::away);

        h.fail("PUT /messaging/status", 400);
        // The failure reaches the caller, and the status from the earlier successful call is still
        // there afterwards.
        QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(h.store->setStatus("online")));
        QCOMPARE(h.store->myStatus()->choice, QString("away"));

        // A failed load clears it until the next good one; null data is no status.
        h.fail("GET /messaging/status", 500);
        // Unlike setStatus, loadMyStatus keeps the failure to itself: an exception out of this
        // wait would fail the test.
        TestSupport::awaitTask(h.store->loadMyStatus());
        QCOMPARE(h.store->myStatus(), std::nullopt);
        // Loads a good status first, so that the null reply after it has something to clear.
        h.on("GET /messaging/status", R"({"choice":"auto","state":"online"})");
        TestSupport::awaitTask(h.store->loadMyStatus());
        QVERIFY(h.store->myStatus());
        h.on("GET /messaging/status", "null");
        TestSupport::awaitTask(h.store->loadMyStatus());
        QCOMPARE(h.store->myStatus(), std::nullopt);
    }
};

IVRA_TEST(TestChatPresence)
#include "tst_chatpresence.moc"

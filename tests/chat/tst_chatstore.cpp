/*
 * Drives ChatStore through a harness that scripts the REST answers, emits realtime events on a
 * fake link and moves the timers by hand. The store applies an event before emitEvent() returns,
 * so its effects are compared directly, while what depends on a REST answer is polled with QTRY
 * macros. Beyond the store's own state, the tests read what the harness records: requests sent,
 * totals reported and notices raised. These records grow for the whole life of a harness, so a
 * test clears them or takes a count before the step it measures.
 */
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "ChatFixture.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace std::chrono_literals;
using Status = Realtime::Status;

namespace {

// The time is fixed and in UTC, so a test can build the same activity twice and compare its time
// with what the store kept.
Activity activity(const QString &conversationId, qint64 seq, const QString &sender, const QString &preview = "Hi")
{
    return Activity {conversationId, seq, sender, preview, QDateTime(QDate(2024, 5, 2), QTime(10, 0), QTimeZone::utc())};
}

// An absent list and an empty one both give an empty result, so a test that must tell them apart
// checks conversations() itself.
QStringList conversationIds(const std::optional<QList<Conversation>> &list)
{
    QStringList result;
    for (const Conversation &c : list.value_or(QList<Conversation> {}))
        result << c.id;
    return result;
}

// The list must be loaded, since the optional is dereferenced unchecked. An unknown id aborts the
// whole test program through qFatal, which is why no return follows the loop.
const Conversation &find(const ChatStore &store, const QString &id)
{
    for (const Conversation &c : *store.conversations())
        if (c.id == id)
            return c;
    qFatal("no conversation %s", qPrintable(id));
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for the
// test of the same name. The class has no fields and each test builds its own harness, so no test
// depends on the order.
class TestChatStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The scripted answers must be in place before startWith(), because starting the store sends
    // the requests at once. The second argument leaves the link unconnected, so the first loads
    // seen here come from the start and not from a connect.
    void startLoadsEverythingAndConnects()
    {
        ChatHarness h;
        h.on("GET /notifications/unread-count", R"({"count":4})");
        h.on("GET /messaging/status", R"({"choice":"auto","state":"online"})");
        h.startWith({chatConversation("c1", ConversationKind::group, 2), chatConversation("c2", ConversationKind::direct, 3)},
                    false);
        QTRY_COMPARE(h.store->bellCount(), 4);
        QTRY_VERIFY(h.store->myStatus().has_value());
        QCOMPARE(h.store->totalUnread(), 5);
        // One load gives one report, with the sum over the conversations: 2 + 3 = 5.
        QCOMPARE(h.totals, QList<qint64> {5});
        QVERIFY(h.sentRequests().contains("GET /messaging/conversations?limit=100"));
        QCOMPARE(h.store->status(), Status::connecting);
        QVERIFY(!h.store->everConnected());

        // The store listens on the session's connection and tells it whether the user is idle.
        QCOMPARE(h.link->starts, 1);
        h.idle->seconds = 3600;
        // Called by hand, so the test needn't advance the timers to the next check of the idle
        // loop.
        h.store->checkIdle();
        QVERIFY(h.link->idle());

        // Every connect reloads the list and the count.
        const int lists = h.countOf("GET /messaging/conversations");
        // Both counts are taken right before the connect, so the comparisons with + 1 measure that
        // connect alone, whatever the start has already requested.
        const int bells = h.countOf("GET /notifications/unread-count");
        h.connect();
        QCOMPARE(h.store->status(), Status::connected);
        QVERIFY(h.store->everConnected());
        QTRY_COMPARE(h.countOf("GET /messaging/conversations"), lists + 1);
        QTRY_COMPARE(h.countOf("GET /notifications/unread-count"), bells + 1);
        h.disconnect();
        // Losing the connection changes the status but not everConnected(), which lets a reader of
        // the store tell a first connect still under way from a lost connection.
        QCOMPARE(h.store->status(), Status::disconnected);
        QVERIFY(h.store->everConnected());
    }

    // With no link the status stays at connecting, even though the store works over REST.
    void withoutARealtimeUrlThereIsNoConnection()
    {
        ChatHarness h(false);
        h.startWith({chatConversation("c1")}, false);
        QVERIFY(!h.link);
        QCOMPARE(h.store->status(), Status::connecting);
        // The loops run all the same.
        const int bells = h.countOf("GET /notifications/unread-count");
        // 20 s is one period of the notification count's loop, so exactly one more request is due.
        h.timers->advance(20s);
        QTRY_COMPARE(h.countOf("GET /notifications/unread-count"), bells + 1);
        // What has only a realtime form is not sent; a read mark goes over REST.
        h.store->setTyping("c1", true);
        h.store->markRead("c1", 3);
        QTRY_COMPARE(h.countOf("POST /messaging/conversations/c1/read"), 1);
        QCOMPARE(h.bodyOf("POST /messaging/conversations/c1/read"), QJsonObject({{"seq", 3}}));
    }

    // Pins the periods of the three loops: the idle check every 15 s, the notification count every
    // 20 s and the presence pass every 120 s.
    void theLoopsRunUntilStopped()
    {
        ChatHarness h;
        h.startWith({}, true);
        QTRY_COMPARE(h.countOf("GET /messaging/status"), 2);  // the presence pass and the start
        const int bells = h.countOf("GET /notifications/unread-count");
        // Unlike the request counts, this one needs no polling: the idle source is asked directly,
        // without a request.
        const int idleChecks = h.idle->calls;
        QCOMPARE(idleChecks, 1);  // the first check runs at once

        h.timers->advance(1500ms);  // the own status once more after the first presence question
        QTRY_COMPARE(h.countOf("GET /messaging/status"), 3);
        // 1.5 s + 18.5 s = 20 s, which is one period of the count's loop and past the first 15 s
        // of the idle loop.
        h.timers->advance(18500ms);  // 20 s from the start
        QTRY_COMPARE(h.countOf("GET /notifications/unread-count"), bells + 1);
        QCOMPARE(h.idle->calls, 2);  // 15 s
        h.timers->advance(100s);     // 120 s: the next presence pass
        QTRY_COMPARE(h.countOf("GET /messaging/status"), 4);
        // One request at 20 s and five more at 40, 60, 80, 100 and 120 s make six.
        QCOMPARE(h.countOf("GET /notifications/unread-count"), bells + 6);
        // One check at the start and eight more from 15 s to 120 s make nine.
        QCOMPARE(h.idle->calls, 9);

        // The connection is the session's: the store lets go of it and leaves it running.
        h.store->stop();
        QCOMPARE(h.link->stops, 0);
        QCOMPARE(h.store->status(), Status::disconnected);
        QVERIFY(!h.link->idle());
        const QStringList before = h.sentRequests();
        // Ten minutes span several periods of the slowest loop, so a loop that survived stop()
        // would show up here.
        h.timers->advance(10min);
        // That nothing happens can't be polled for. The short wait runs the event loop, so a
        // request still queued would be recorded before the comparison.
        QTest::qWait(5);
        QCOMPARE(h.sentRequests(), before);
        QCOMPARE(h.idle->calls, 9);
        QVERIFY(h.timers->pending().isEmpty());
    }

    // Fills the store with one-time timers as well as loops, then expects stop() to leave none
    // pending. The second half covers a timer that doesn't exist yet when stop() is called,
    // because it would be started by a late answer.
    void stopEndsEveryTimerItStarted()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1", ConversationKind::group, 2, 5)}, true);
        // Waiting now: the loops, the own status's re-read after the first presence question,
        // the bell's re-reads after a read mark, and a typing expiry.
        h.store->markRead("c1", 5);
        h.link->emitEvent(RealtimeEvents::typing, TypingEvent {"c1", grace, true});
        // Without this check the test would pass just as well if no timer had ever been started.
        QVERIFY(h.timers->pending().size() >= 6);

        h.store->stop();
        QCOMPARE(h.timers->pending(), QList<std::chrono::milliseconds> {});
        const QStringList before = h.sentRequests();
        h.timers->advance(10min);
        QTest::qWait(5);
        QCOMPARE(h.sentRequests(), before);
        // The expiry was cancelled along with the other timers, so the typing mark it would have
        // removed is still there.
        QCOMPARE(h.store->typing().value("c1"), QStringList {grace});

        // A presence pass still waiting for its answer when stop() comes schedules no next one.
        ChatHarness late;
        Conversation peer = chatConversation("d1", ConversationKind::direct);
        // The other user of a direct conversation gives the presence pass somebody to ask about.
        peer.otherUserId = grace;
        late.startWith({peer}, true);
        // Set after the start, so the first presence question is answered as usual and the one at
        // 120 s is the one left waiting.
        late.link->hold = true;
        late.timers->advance(120s);
        QCOMPARE(late.link->held.size(), size_t(1));
        QCOMPARE(late.link->requestEvents().last(), QString("status:query"));
        late.store->stop();
        // The answer now reaches a store that has already stopped. The pass may finish, but it
        // must not schedule its successor.
        late.link->release();
        QTest::qWait(5);
        QCOMPARE(late.timers->pending(), QList<std::chrono::milliseconds> {});
    }

    void aStoppedStoreReportsNothingMore()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        // Drops the reports of the start, so the check for no totals below covers just the load
        // that ends after stop().
        h.totals.clear();
        // An activity for an unknown conversation waits for a list load that ends after stop().
        h.transport->hold = [](const HTTPRequest &r) { return r.url.path().endsWith("/messaging/conversations"); };
        h.on("GET /messaging/conversations",
             JSON::serialize(JSON::write(QList<Conversation> {chatConversation("c9", ConversationKind::group, 1)})));
        // The id isn't in the loaded list, so the store asks for the list again and keeps the
        // activity until the answer comes.
        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("c9", 1, grace));
        QTRY_COMPARE(h.transport->held(), 1);
        h.store->stop();
        h.transport->release();
        // stop() doesn't abort a load under way: its result still replaces the list, but no total
        // is reported and the waiting activity raises no notice.
        QTRY_COMPARE(conversationIds(h.store->conversations()), QStringList {"c9"});
        QTest::qWait(5);
        QVERIFY(h.notices.isEmpty());
        QVERIFY(h.totals.isEmpty());
        // Its subscriptions ended: events reach nobody, and a connect loads nothing.
        QCOMPARE(h.link->emitEvent(RealtimeEvents::conversationActivity, activity("c1", 2, grace)), 0);
        const QStringList before = h.sentRequests();
        h.disconnect();
        h.connect();
        QTest::qWait(5);
        QCOMPARE(h.sentRequests(), before);
        // Stopping again only cancels what is cancelled.
        h.store->stop();
    }

    // Covers both cases of a failed load: with no list yet, conversations() stays absent, and with
    // one loaded, the old list remains beside the error. A successful load in between clears the
    // error.
    void aFailedListLoadKeepsTheListAndShowsTheError()
    {
        ChatHarness h;
        h.fail("GET /messaging/conversations", 500);
        h.store->start();
        QTRY_COMPARE(h.store->conversationsError(), std::optional<QString>("Refused by the server."));
        QVERIFY(!h.store->conversations());
        QCOMPARE(h.store->totalUnread(), 0);
        // Activities are dropped until a load succeeds.
        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("c1", 1, grace));
        // Checked at once, as the activity is dropped and not kept for the next load.
        QVERIFY(h.notices.isEmpty());

        h.on("GET /messaging/conversations", JSON::serialize(JSON::write(QList<Conversation> {chatConversation("c1")})));
        TestSupport::awaitTask(h.store->refreshConversations());
        QCOMPARE(conversationIds(h.store->conversations()), QStringList {"c1"});
        QCOMPARE(h.store->conversationsError(), std::nullopt);

        h.fail("GET /messaging/conversations", 503);
        TestSupport::awaitTask(h.store->refreshConversations());
        QCOMPARE(conversationIds(h.store->conversations()), QStringList {"c1"});
        QVERIFY(h.store->conversationsError().has_value());
    }

    // The conversation starts with 2 unread, so 3 means the activity was counted. That happens
    // unless the user sent it, or the conversation is on screen while the app is active. An empty
    // viewing value means that setViewing() isn't called.
    void activities_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("viewing");
        QTest::addColumn<bool>("active");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<bool>("notified");
        QTest::newRow("from another member") << grace << "" << true << qint64(3) << true;
        QTest::newRow("from the user") << "user-ada" << "" << true << qint64(2) << false;
        QTest::newRow("on screen, active") << grace << "c2" << true << qint64(2) << false;
        QTest::newRow("on screen, inactive") << grace << "c2" << false << qint64(3) << true;
        QTest::newRow("another on screen") << grace << "c1" << true << qint64(3) << true;
    }
    // Counting an activity and raising a notice go together: a row expects a notice exactly where
    // it expects the unread count to grow.
    void activities()
    {
        QFETCH(QString, sender);
        QFETCH(QString, viewing);
        QFETCH(bool, active);
        QFETCH(qint64, unread);
        QFETCH(bool, notified);
        ChatHarness h;
        h.startWith({chatConversation("c1"), chatConversation("c2", ConversationKind::group, 2, 10, 8)}, true);
        if (!viewing.isEmpty())
            h.store->setViewing(viewing);
        h.store->setAppActive(active);
        // Cleared after setViewing() and setAppActive(), so that a report caused by the setup
        // can't be mistaken for one caused by the activity.
        h.totals.clear();

        // A smaller seq still moves the conversation up and replaces its preview, not lastSeq.
        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("c2", 7, sender, "Lunch?"));
        QCOMPARE(conversationIds(h.store->conversations()), (QStringList {"c2", "c1"}));
        const Conversation &c2 = find(*h.store, "c2");
        // The position keeps the larger of the two values, here 10 over 7, so an activity arriving
        // late can't move it back.
        QCOMPARE(c2.lastSeq, qint64(10));
        QCOMPARE(c2.lastMessagePreview, std::optional<QString>("Lunch?"));
        QCOMPARE(c2.lastMessageAt, activity("c2", 7, sender).at);
        QCOMPARE(c2.unreadCount, unread);
        // A total is reported even when the count stays at 2. It equals the count of c2 because c1
        // has nothing unread.
        QCOMPARE(h.totals, QList<qint64> {unread});
        QCOMPARE(h.notices.size(), notified ? 1 : 0);

        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("c1", 12, sender));
        QCOMPARE(find(*h.store, "c1").lastSeq, qint64(12));
    }

    // A notice takes the sender's name from the members in the stored details, which the list
    // alone doesn't supply. The channel has details and gets a name, the group has none and goes
    // without. A direct conversation never needs one, as its title is already the other person.
    void noticesNameTheSenderInGroupsOnly()
    {
        ChatHarness h;
        Conversation channel = chatConversation("ch", ConversationKind::channel);
        channel.name = "general";
        Conversation group = chatConversation("g");
        Conversation direct = chatConversation("d", ConversationKind::direct);
        direct.name = "Grace Hopper";
        h.startWith({channel, group, direct}, true);
        Conversation detailed = channel;
        detailed.members = QList<ConversationMember> {chatMember("user-ada", "Ada"), chatMember(grace, "Grace Hopper")};
        h.store->upsert(detailed);
        // The direct conversation gets its members too, so the absent sender in its notice is due
        // to its kind and not to missing details.
        Conversation directDetails = direct;
        directDetails.members = QList<ConversationMember> {chatMember(grace, "Grace Hopper")};
        h.store->upsert(directDetails);

        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("ch", 1, grace, "Morning"));
        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("g", 1, grace, "Hello"));  // no details: no name
        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("d", 1, grace, "Psst"));
        QCOMPARE(h.notices.size(), 3);
        QCOMPARE(h.notices[0], (ChatNotice {"ch", "#general", QString("Grace Hopper"), "Morning"}));
        QCOMPARE(h.notices[1], (ChatNotice {"g", "Name g", std::nullopt, "Hello"}));
        QCOMPARE(h.notices[2], (ChatNotice {"d", "Grace Hopper", std::nullopt, "Psst"}));
    }

    // An activity whose conversation isn't listed waits for a fresh list load, and its notice is
    // raised only if the conversation is found afterwards.
    void anActivityOfAnUnknownConversationReloadsTheList()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        // Replaces the scripted answer after the start, so the reload brings a conversation that
        // the first load didn't have.
        h.on("GET /messaging/conversations",
             JSON::serialize(JSON::write(QList<Conversation> {chatConversation("new", ConversationKind::group, 1),
                                                              chatConversation("c1")})));
        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("new", 1, grace, "Welcome"));
        QTRY_COMPARE(h.notices.size(), 1);
        QCOMPARE(h.notices[0].conversationId, QString("new"));
        QCOMPARE(find(*h.store, "new").unreadCount, qint64(1));  // the server's count, not one more

        // Still missing after the reload, or the user's own: no notice.
        h.on("GET /messaging/conversations",
             JSON::serialize(JSON::write(QList<Conversation> {chatConversation("new2"), chatConversation("new"),
                                                              chatConversation("c1")})));
        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("gone", 1, grace));
        h.link->emitEvent(RealtimeEvents::conversationActivity, activity("new2", 1, "user-ada"));
        // Gives the reloads time to end. Polling would succeed at once, since the count of notices
        // is already 1.
        QTest::qWait(20);
        QCOMPARE(h.notices.size(), 1);
    }

    // A mark lasts 6 s from the member's latest typing event. Grace's second event at 4 s moves
    // her expiry from 6 s to 10 s, while Alan's stays at 6 s.
    void typingMarksComeAndGo()
    {
        ChatHarness h;
        h.startWith({chatConversation("c1")}, true);
        QSignalSpy lists(h.store.get(), &ChatStore::conversationsChanged);
        auto typing = [&](const QString &user, bool on) { h.link->emitEvent(RealtimeEvents::typing, TypingEvent {"c1", user, on}); };
        typing(grace, true);
        typing("user-alan", true);
        h.timers->advance(4s);
        typing(grace, true);  // no second entry; the expiry starts again
        QCOMPARE(h.store->typing().value("c1"), (QStringList {grace, "user-alan"}));
        typing("user-ada", true);  // the user's own typing is ignored
        QCOMPARE(h.store->typing().value("c1").size(), 2);
        h.timers->advance(2s);  // 6 s after Alan's start
        QCOMPARE(h.store->typing().value("c1"), QStringList {grace});
        h.timers->advance(4s);  // 6 s after Grace's second start
        QCOMPARE(h.store->typing().value("c1"), QStringList {});

        typing(grace, true);
        // An explicit end removes the mark at once, without waiting for the expiry.
        typing(grace, false);
        QCOMPARE(h.store->typing().value("c1"), QStringList {});
        typing("user-alan", true);
        // A new message from a member also ends that member's mark, as the typing has led to it.
        h.link->emitEvent(RealtimeEvents::messageNew, chatMessage("m1", 1, "user-alan"));
        QCOMPARE(h.store->typing().value("c1"), QStringList {});
        QCOMPARE(lists.size(), 0);  // typing never touches the list

        // stop() ends the expiries; marks already there stay.
        typing(grace, true);
        h.store->stop();
        h.timers->advance(10s);
        QCOMPARE(h.store->typing().value("c1"), QStringList {grace});
    }

    // The conversation ends at 10, and the unread count becomes the distance from the read
    // position to that end, never below zero: 10 - 4 = 6, while 10 - 12 gives 0.
    void readUpdatesSetTheUsersPosition_data()
    {
        QTest::addColumn<qint64>("lastReadSeq");
        QTest::addColumn<qint64>("unread");
        QTest::newRow("all read") << qint64(10) << qint64(0);
        QTest::newRow("beyond the end") << qint64(12) << qint64(0);
        QTest::newRow("lower than before") << qint64(4) << qint64(6);
    }
    // The event's position is taken as it is, even if lower than the current 7. This differs from
    // markRead(), which doesn't move the position back.
    void readUpdatesSetTheUsersPosition()
    {
        QFETCH(qint64, lastReadSeq);
        QFETCH(qint64, unread);
        ChatHarness h;
        h.startWith({chatConversation("c1", ConversationKind::group, 3, 10, 7)}, true);
        h.totals.clear();
        h.link->emitEvent(RealtimeEvents::readUpdated, ReadUpdate {"c1", lastReadSeq});
        QCOMPARE(find(*h.store, "c1").lastReadSeq, lastReadSeq);
        QCOMPARE(find(*h.store, "c1").unreadCount, unread);
        // Two reports come from one event. The first still carries the old total of 3, so whoever
        // listens must go by the last one.
        QCOMPARE(h.totals, (QList<qint64> {3, unread}));
        // A conversation that isn't in the list changes nothing and so causes no report.
        h.link->emitEvent(RealtimeEvents::readUpdated, ReadUpdate {"unknown", 1});
        QCOMPARE(h.totals.size(), 2);
    }

    // The positions are stored by conversation and then by user, apart from the list: c1 isn't
    // listed here and they are kept all the same. A later event replaces the same member's entry,
    // and the time may be absent.
    void otherMembersReadPositionsAreKept()
    {
        ChatHarness h;
        h.startWith({}, true);
        const QDateTime at(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());
        h.link->emitEvent(RealtimeEvents::conversationRead, MemberRead {"c1", grace, 4, at});
        h.link->emitEvent(RealtimeEvents::conversationRead, MemberRead {"c1", grace, 6, at});
        h.link->emitEvent(RealtimeEvents::conversationRead, MemberRead {"c1", "user-alan", 2, std::nullopt});
        QCOMPARE(h.store->memberReads().value("c1").value(grace).lastReadSeq, qint64(6));
        QCOMPARE(h.store->memberReads().value("c1").size(), 2);
    }

    // In the last row the mark 9 lies below the position 10, so the position stays at 10, but the
    // 2 unread are cleared all the same. With nothing unread and no higher position, nothing is
    // reported.
    void readMarks_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<qint64>("lastReadSeq");
        QTest::addColumn<qint64>("mark");
        QTest::addColumn<qint64>("expectedRead");
        QTest::addColumn<int>("reports");
        QTest::newRow("connected") << true << qint64(3) << qint64(7) << qint64(10) << qint64(10) << 2;
        QTest::newRow("disconnected") << false << qint64(3) << qint64(7) << qint64(10) << qint64(10) << 2;
        QTest::newRow("nothing to change") << true << qint64(0) << qint64(10) << qint64(9) << qint64(10) << 0;
        QTest::newRow("below the read position") << true << qint64(2) << qint64(10) << qint64(9) << qint64(10) << 2;
    }
    // The store changes its own list first and then tells the server, over the link when connected
    // and over REST otherwise.
    void readMarks()
    {
        QFETCH(bool, connected);
        QFETCH(qint64, unread);
        QFETCH(qint64, lastReadSeq);
        QFETCH(qint64, mark);
        QFETCH(qint64, expectedRead);
        QFETCH(int, reports);
        ChatHarness h;
        h.startWith({chatConversation("c1", ConversationKind::group, unread, 10, lastReadSeq), chatConversation("c2", ConversationKind::group, 1)},
                    connected);
        // Lets the requests of the start go out before they are counted. One arriving later would
        // look like a re-read caused by the mark.
        QTest::qWait(5);
        h.totals.clear();
        const int bells = h.countOf("GET /notifications/unread-count");

        h.store->markRead("c1", mark);
        // Compared without polling, because the count must drop before the server has answered.
        QCOMPARE(find(*h.store, "c1").unreadCount, qint64(0));
        QCOMPARE(find(*h.store, "c1").lastReadSeq, expectedRead);
        QCOMPARE(h.totals.size(), reports);
        if (connected) {
            QCOMPARE(h.link->sent.last().first, QString("read"));
            // The mark is sent as the caller gave it: in the last two rows the server gets 9
            // although the store keeps 10.
            QCOMPARE(chatObject(h.link->sent.last().second), QJsonObject({{"conversationId", "c1"}, {"seq", mark}}));
            QTest::qWait(5);
            QCOMPARE(h.countOf("POST /messaging/conversations/c1/read"), 0);
        } else {
            QTRY_COMPARE(h.countOf("POST /messaging/conversations/c1/read"), 1);
            QCOMPARE(h.bodyOf("POST /messaging/conversations/c1/read"), QJsonObject({{"seq", mark}}));
        }

        // The count is read again 2 s and 6 s later.
        h.timers->advance(1999ms);
        QTest::qWait(5);
        QCOMPARE(h.countOf("GET /notifications/unread-count"), bells);
        h.timers->advance(1ms);
        QTRY_COMPARE(h.countOf("GET /notifications/unread-count"), bells + 1);
        h.timers->advance(4s);
        QTRY_COMPARE(h.countOf("GET /notifications/unread-count"), bells + 2);
    }

    // Without a list there is no count or position to change, so nothing is reported. The server
    // must hear of the mark nevertheless, and over REST, since the link isn't connected.
    void aReadMarkBeforeTheListIsStillSent()
    {
        ChatHarness h;
        h.transport->hold = [](const HTTPRequest &r) { return r.url.path().endsWith("/messaging/conversations"); };
        h.store->start();
        h.store->markRead("c1", 5);
        QCOMPARE(h.store->totalUnread(), 0);
        QVERIFY(h.totals.isEmpty());
        QTRY_COMPARE(h.countOf("POST /messaging/conversations/c1/read"), 1);
        // The list load ends before the test, or it would wait for good.
        QTRY_COMPARE(h.transport->held(), 1);
        h.transport->release();
        QTRY_VERIFY(h.store->conversations() || h.store->conversationsError());
    }

    // A realtime notification makes the store read the count again. After an answer without a
    // count and a refused request, the last known value of 5 stays.
    void theNotificationCount()
    {
        ChatHarness h;
        h.on("GET /notifications/unread-count", R"({"count":2})");
        h.startWith({}, true);
        QTRY_COMPARE(h.store->bellCount(), qint64(2));
        h.on("GET /notifications/unread-count", R"({"count":5})");
        h.link->emitEvent(RealtimeEvents::notificationNew);
        QTRY_COMPARE(h.store->bellCount(), qint64(5));
        h.on("GET /notifications/unread-count", "null");
        h.store->refreshBell();
        h.fail("GET /notifications/unread-count", 500);
        h.store->refreshBell();
        QTest::qWait(10);
        QCOMPARE(h.store->bellCount(), qint64(5));
    }

    // A conversation is kept in two places: upsert() puts it in the list, but writes the details
    // only when it carries members. forget() clears both, and the messages with them.
    void upsertAndForget()
    {
        ChatHarness h;
        h.startWith({chatConversation("a", ConversationKind::group, 1), chatConversation("b", ConversationKind::group, 2)},
                    true);
        h.totals.clear();
        Conversation b = chatConversation("b", ConversationKind::group, 5);
        h.store->upsert(b);
        QCOMPARE(conversationIds(h.store->conversations()), (QStringList {"b", "a"}));
        // b's new count of 5 replaces its old 2, and a adds 1, which makes 6.
        QCOMPARE(h.totals, QList<qint64> {6});
        QVERIFY(!h.store->details().contains("b"));
        b.members = QList<ConversationMember> {chatMember(grace, "Grace")};
        h.store->upsert(b);
        QCOMPARE(h.store->details().value("b"), b);
        Conversation light = b;
        // A list entry comes without its members. If it replaced the details, an open conversation
        // would lose its member list.
        light.members.reset();
        h.store->upsert(light);  // without members the details stay
        QCOMPARE(h.store->details().value("b"), b);

        h.store->add("b", {chatMessage("m1", 1, grace, "b")});
        h.totals.clear();
        h.store->forget("b");
        QCOMPARE(conversationIds(h.store->conversations()), QStringList {"a"});
        QCOMPARE(h.totals, QList<qint64> {1});
        QVERIFY(!h.store->details().contains("b"));
        QVERIFY(!h.store->messages().contains("b"));
        h.store->add("x", {chatMessage("m2", 1, grace, "x")});
        h.store->forget("x");  // not in the list: its messages go all the same
        QVERIFY(!h.store->messages().contains("x"));
    }

    // The store is never started here, so the list is absent and not just empty. upsert() must
    // create it, and it reports the total as for a loaded list.
    void upsertIntoAnAbsentListMakesOne()
    {
        ChatHarness h;
        h.store->upsert(chatConversation("a", ConversationKind::group, 4));
        QCOMPARE(conversationIds(h.store->conversations()), QStringList {"a"});
        QCOMPARE(h.totals, QList<qint64> {4});
    }
};

IVRA_TEST(TestChatStore)
#include "tst_chatstore.moc"

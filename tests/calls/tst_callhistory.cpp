// The call history behind the calls section: paging, merging, stale replies, texts and groups.
#include <QTest>

#include "HistoryRig.h"
#include "calls/CallHistory.h"
#include "support/TestMain.h"

namespace {

// A call history over the rig's two stores, whose show-the-window callback counts in rig.shown. It
// keeps pointers into the rig and a reference to it, so declare the rig first: locals are
// destroyed in reverse order, and the history then goes before what it points to.
struct Model {
    explicit Model(HistoryRig &rig)
        : history(rig.calls.store.get(), rig.chat.store.get(), [&rig] { ++rig.shown; })
    {
    }
    CallHistory history;
};

// Keeps the list's order, so comparing the result checks the sequence as well as which entries are
// there.
QStringList idsOf(const QList<CallHistoryItem> &items)
{
    QStringList ids;
    for (const CallHistoryItem &item : items)
        ids << item.id;
    return ids;
}

} // namespace

// Tests that load set `serve` before they build the Model and use a rig of their own, so no entry
// or counted request carries over. detail() and groupsJoinNeighboursOnly() call static functions
// and need no rig.
class TestCallHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A full page offers more; "before" is the last entry of all, also under the Missed filter;
    // an empty page ends it. Presence is asked once for the direct conversations' people.
    void paging()
    {
        HistoryRig rig;
        rig.serve = [](const QUrlQuery &query) {
            return historyReply(query.hasQueryItem(QStringLiteral("before")) ? QList<CallHistoryItem>() : entries(30));
        };
        Model model(rig);
        // A new history counts as loading before start() has sent anything.
        QVERIFY(model.history.loading());
        TestSupport::awaitTask(model.history.start());
        QCOMPARE(model.history.items().size(), 30);
        // 30 entries came for a limit of 30, so there may be a further page.
        QVERIFY(model.history.more());
        QVERIFY(!model.history.loading());
        QCOMPARE(rig.queries.at(0).query(), QStringLiteral("limit=30"));
        QCOMPARE(rig.chat.link->requestEvents(), QStringList {QStringLiteral("status:query")});
        // All 30 entries belong to dm-grace, yet the one query names user-grace a single time.
        QCOMPARE(rig.chat.link->requests.last().second.toJson(),
                 QJsonValue(QJsonObject {{QStringLiteral("userIds"), QJsonArray {QStringLiteral("user-grace")}}}));

        // None of the served entries is missed, so the filter empties shown() while items() keeps
        // all 30. The next page must take its "before" from items(), or it would have no entry to
        // start from.
        model.history.setMissedOnly(true);
        QVERIFY(model.history.shown().isEmpty());
        TestSupport::awaitTask(model.history.load(false));
        // The last entry is h29, 29 minutes before 18:00, which gives 17:31. Decoding fully makes
        // the comparison independent of how the colons were escaped in the URL.
        QCOMPARE(rig.queries.at(1).queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded),
                 QStringLiteral("2024-05-10T17:31:00.000Z"));
        QCOMPARE(rig.queries.at(1).queryItemValue(QStringLiteral("limit")), QStringLiteral("30"));
        QVERIFY(!model.history.more());
        QCOMPARE(model.history.items().size(), 30);
        // The count is still the one from the first page: the empty page brought no new person to
        // ask about.
        QCOMPARE(rig.chat.link->requestEvents().size(), 1);
    }

    // An entry that slid across the page boundary is kept once.
    void pagesMergeById()
    {
        HistoryRig rig;
        // The second page runs from h28 to h32, so h28 and h29 come twice: 30 + 5 - 2 leaves 33
        // entries.
        rig.serve = [](const QUrlQuery &query) {
            return historyReply(query.hasQueryItem(QStringLiteral("before")) ? entries(5, QStringLiteral("h"), 28)
                                                                             : entries(30));
        };
        Model model(rig);
        TestSupport::awaitTask(model.history.load(true));
        TestSupport::awaitTask(model.history.load(false));
        QCOMPARE(model.history.items().size(), 33);
        // From index 27 on, the ids show the seam between the pages: no repeat, no gap, and the
        // new entries after the old ones.
        QCOMPARE(idsOf(model.history.items()).mid(27), (QStringList {"h27", "h28", "h29", "h30", "h31", "h32"}));
    }

    // "Load more" answered after a reset began must not append to the new list.
    void loadMoreBeforeResetIsDropped()
    {
        HistoryRig rig;
        int resets = 0;
        // Requests with "before" return early and leave `resets` alone, so the first reset gets
        // "h" ids and later ones "new" ids. The prefix tells which reply an entry came from.
        rig.serve = [&resets](const QUrlQuery &query) {
            if (query.hasQueryItem(QStringLiteral("before")))
                return historyReply(entries(30, QStringLiteral("old"), 30));
            return historyReply(entries(30, ++resets == 1 ? QStringLiteral("h") : QStringLiteral("new")));
        };
        Model model(rig);
        TestSupport::awaitTask(model.history.load(true));
        // Holds just the requests for a further page, so the reset below can overtake the one in
        // flight.
        rig.calls.transport->hold = [](const HTTPRequest &request) { return request.url.query().contains(QStringLiteral("before")); };
        // The task is kept and not awaited here: its request is held, so it can't finish before
        // release().
        QCoro::Task<> more = model.history.load(false);
        // The older request must be under way before the reset starts, or the two would not
        // overlap.
        QTRY_COMPARE(rig.calls.transport->held(), 1);
        TestSupport::awaitTask(model.history.load(true));
        QCOMPARE(idsOf(model.history.items()).first(), QStringLiteral("new0"));
        rig.calls.transport->release();
        // Waiting for the dropped load to finish matters: checked earlier, the list would look
        // right even if the late page were still to be appended.
        TestSupport::awaitTask(more);
        // The late page has ids of its own, so merging by id would not hide it: appended, it would
        // make 60 entries.
        QCOMPARE(model.history.items().size(), 30);
        QVERIFY(!idsOf(model.history.items()).contains(QStringLiteral("old30")));
        // A dropped reply must not leave the history marked as loading either.
        QVERIFY(!model.history.loading());
    }

    // An older reset answered after a newer one must not replace it.
    void olderResetIsDropped()
    {
        HistoryRig rig;
        int resets = 0;
        // The number in the prefix is the order in which requests are served, not the order in
        // which they were sent.
        rig.serve = [&resets](const QUrlQuery &) {
            return historyReply(entries(3, ++resets == 1 ? QStringLiteral("served1-") : QStringLiteral("served2-")));
        };
        bool holdNext = true;
        // std::exchange returns true once and false from then on, so the first request is held and
        // later ones pass.
        rig.calls.transport->hold = [&holdNext](const HTTPRequest &) { return std::exchange(holdNext, false); };
        Model model(rig);
        QCoro::Task<> first = model.history.load(true);
        QTRY_COMPARE(rig.calls.transport->held(), 1);
        TestSupport::awaitTask(model.history.load(true));
        // The second request reached the server first: its reply is the first one served.
        QCOMPARE(idsOf(model.history.items()), (QStringList {"served1-0", "served1-1", "served1-2"}));
        // The first request is served only now and gets the "served2-" ids. They must not show up,
        // since a newer reset has already filled the list.
        rig.calls.transport->release();
        TestSupport::awaitTask(first);
        QCOMPARE(idsOf(model.history.items()), (QStringList {"served1-0", "served1-1", "served1-2"}));
        QVERIFY(!model.history.loading());
    }

    void failedLoadKeepsEntries()
    {
        HistoryRig rig;
        bool fail = false;
        // `fail` is captured by reference, so the test can switch the server between failing and
        // answering without replacing `serve`.
        rig.serve = [&fail](const QUrlQuery &) {
            return fail ? FakeTransport::reply(503, R"({"error":{"code":"DOWN","message":"History is down."}})")
                        : historyReply(entries(30));
        };
        Model model(rig);
        TestSupport::awaitTask(model.history.load(true));
        fail = true;
        TestSupport::awaitTask(model.history.load(false));
        // The text shown is the message from the reply's error body, not its code or the HTTP
        // status.
        QCOMPARE(model.history.error(), std::optional(QStringLiteral("History is down.")));
        QCOMPARE(model.history.items().size(), 30);
        // A failed page doesn't count as the end of the list, so it can be asked for again.
        QVERIFY(model.history.more());
        QVERIFY(!model.history.loading());
        fail = false;
        // The error stays until a load succeeds; this reset clears it.
        TestSupport::awaitTask(model.history.load(true));
        QVERIFY(!model.history.error());
    }

    void detail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("missed");
        QTest::addColumn<qint64>("duration");  // -1: none
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("text");
        // Missed comes before the duration: the 300 seconds don't appear in the text.
        QTest::newRow("missed video") << "video" << true << qint64(300) << false << "Missed video call";
        // A kind other than "video" reads as a voice call.
        QTest::newRow("missed other kind") << "phone" << true << qint64(-1) << false << "Missed voice call";
        QTest::newRow("going on") << "audio" << false << qint64(-1) << true << "Voice call · going on";
        // With a duration of zero the direction decides: an outgoing call was not answered, an
        // incoming one was declined.
        QTest::newRow("not answered") << "video" << false << qint64(0) << true << "Video call · not answered";
        QTest::newRow("declined") << "audio" << false << qint64(0) << false << "Voice call · declined";
        QTest::newRow("59 s") << "audio" << false << qint64(59) << true << "Voice call · 59 s";
        // Minutes start at exactly 60 seconds, and the seconds stay even when they are zero.
        QTest::newRow("60 s") << "video" << false << qint64(60) << true << "Video call · 1 min 0 s";
        // There is no hours part: 3725 s is 62 * 60 + 5.
        QTest::newRow("3725 s") << "audio" << false << qint64(3725) << false << "Voice call · 62 min 5 s";
    }
    void detail()
    {
        QFETCH(QString, kind);
        QFETCH(bool, missed);
        QFETCH(qint64, duration);
        QFETCH(bool, outgoing);
        QFETCH(QString, text);
        // The table's column is a plain number, so -1 is turned into an empty optional here, which
        // is not the same as a duration of 0.
        CallHistoryItem item = entry(QStringLiteral("x"), base, QStringLiteral("c"), missed,
                                     duration < 0 ? std::nullopt : std::optional(duration));
        item.kind = kind;
        QCOMPARE(CallHistory::detail(item, outgoing), text);
    }

    // Only neighbouring entries of a day share a group.
    void groupsJoinNeighboursOnly()
    {
        const QDateTime today = QDateTime(QDate(2024, 5, 10), QTime(9, 0), QTimeZone::utc());
        // In list order the times are 10:00 and 9:00 on the 10th, 9:00 on the 9th, then 8:50 on
        // the 10th again. The entry of the 9th splits the day in two, which makes three groups.
        const QList<CallHistoryItem> items {entry("a", today.addSecs(3600)), entry("b", today),
                                            entry("c", today.addDays(-1)), entry("d", today.addSecs(-600))};
        const QList<CallHistory::Group> groups = CallHistory::groups(items);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(idsOf(groups.at(0).items), (QStringList {"a", "b"}));
        // A group's day is the full time of its first entry, not midnight.
        QCOMPARE(groups.at(0).day, today.addSecs(3600));
        QCOMPARE(idsOf(groups.at(2).items), QStringList {"d"});
        // Two groups can have the same date, so a date alone doesn't identify a group.
        QCOMPARE(groups.at(2).day.date(), groups.at(0).day.date());
    }

    // Conversations the chat store lacks are fetched once, one after another; one the server
    // does not give leaves its entries unnamed.
    void conversationLookUps()
    {
        HistoryRig rig;
        rig.serve = [](const QUrlQuery &) {
            // The four entries cover a conversation named twice, one whose id has a slash, and one
            // the chat store already holds.
            return historyReply({entry("a", base, "grp-far"), entry("b", base.addSecs(-1), "c/gone"),
                                 entry("c", base.addSecs(-2), "grp-far"), entry("d", base.addSecs(-3), "grp-launch")});
        };
        Conversation far = chatConversation(QStringLiteral("grp-far"));
        far.name = QStringLiteral("Far away");
        rig.calls.on(QStringLiteral("GET /messaging/conversations/grp-far"), data(JSON::write(far)));
        Model model(rig);
        TestSupport::awaitTask(model.history.load(true));
        TestSupport::awaitTask(model.history.load(true));
        QCOMPARE(rig.calls.count(QStringLiteral("GET /messaging/conversations/grp-far")), 1);
        // The failed look-up is tried again on the second load, while grp-far is remembered. The
        // slash is escaped so that the id stays one segment of the path.
        QCOMPARE(rig.calls.count(QStringLiteral("GET /messaging/conversations/c%2Fgone")), 2);
        QCOMPARE(rig.calls.count(QStringLiteral("GET /messaging/conversations/grp-launch")), 0);
        const QList<CallHistoryItem> &items = model.history.items();
        QCOMPARE(model.history.conversationOf(items.at(0))->title(), QStringLiteral("Far away"));
        QVERIFY(!model.history.conversationOf(items.at(1)));
        QCOMPARE(model.history.conversationOf(items.at(3))->title(), QStringLiteral("Launch plan"));

        // Calling back without a conversation does nothing.
        model.history.callBack(items.at(1));
        QCOMPARE(rig.shown, 0);
    }

    // The history reloads from the first page when the call window's view goes, not when it comes.
    void reloadsWhenTheCallViewCloses()
    {
        HistoryRig rig;
        rig.serve = [](const QUrlQuery &) { return historyReply(entries(30)); };
        Model model(rig);
        TestSupport::awaitTask(model.history.load(true));
        TestSupport::awaitTask(model.history.load(false));
        QCOMPARE(rig.queries.size(), 2);

        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"), bo, QStringLiteral("dm-grace"));
        rig.calls.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        rig.calls.store->join(call, QStringLiteral("Grace"), false);
        QVERIFY(rig.calls.store->view());
        // Gives a reload wrongly set off by the new view time to send its request; without the
        // wait the next check could pass too early.
        QTest::qWait(10);
        QCOMPARE(rig.queries.size(), 2);
        TestSupport::awaitTask(rig.calls.store->leave());
        // The reload isn't part of leave()'s own task, so its request has to be waited for.
        QTRY_COMPARE(rig.queries.size(), 3);
        QVERIFY(!rig.queries.last().hasQueryItem(QStringLiteral("before")));
    }

    // Calling back brings the window forward, then starts a call of the entry's kind.
    void callBack()
    {
        HistoryRig rig;
        rig.serve = [](const QUrlQuery &) { return historyReply({entry("a", base, "grp-launch")}); };
        Model model(rig);
        TestSupport::awaitTask(model.history.load(true));
        model.history.callBack(model.history.items().first());
        QCOMPARE(rig.shown, 1);
        // The callback has run by the time callBack() returns, but the request that starts the
        // call needs the event loop, hence the wait.
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/conversations/grp-launch/calls")), 1);
        QCOMPARE(rig.calls.bodyOf(QStringLiteral("POST /messaging/conversations/grp-launch/calls")).value("kind").toString(),
                 QStringLiteral("video"));
    }
};

// The test class is declared in a source file, so its moc output has to be included after it.
IVRA_TEST(TestCallHistory)
#include "tst_callhistory.moc"

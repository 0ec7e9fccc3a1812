/*
 * Checks that ChatTimeline, changed step by step, holds the same list as the plain rule in
 * ChatStore::merge(), and that it reports what changed. Compact token lists cover single cases,
 * and seeded random arrivals then run through both side by side. A merge changes the list at once,
 * but changeSince() can answer for it only after announce() has given the new state a revision.
 * The tests therefore merge, announce and ask, in that order.
 */
#include <QRandomGenerator>
#include <QTest>

#include "ChatFixture.h"
#include "chat/ChatTimeline.h"
#include "support/TestMain.h"

namespace {

// The list goes in as one merge into an empty timeline, so it is sorted from the start. For "c:3
// a:1" the timeline begins as a:1 c:3, whereas ChatStore::merge() is given the tokens as written.
ChatTimeline timelineOf(const QString &text)
{
    ChatTimeline timeline;
    timeline.merge(chatTokens(text));
    return timeline;
}

// Random arrivals of every kind, each batch checked against the rule on plain lists.
class Arrivals {
public:
    // The same seed gives the same sequence, so the seed and step printed on a failure are enough
    // to repeat it.
    explicit Arrivals(quint32 seed) : m_random(seed) { }

    // Changes, retries and copies are made from messages in `list`, so the caller has to pass the
    // current one. Adding `batch` to it lets a message build on an earlier one of the same batch,
    // such as the server copy of a send just drawn.
    QList<Message> next(const QList<Message> &list)
    {
        QList<Message> batch;
        // Seven draws in ten give a single message, the others a batch of 2 to 5.
        const int size = m_random.bounded(10) < 7 ? 1 : 2 + m_random.bounded(4);
        for (int i = 0; i < size; ++i)
            batch << one(list + batch);
        return batch;
    }

private:
    // One draw from 0 to 99 is held against rising limits. If the chosen message does not suit a
    // case, the draw falls through to the next: 62 asks for a new seq, but on a pending message it
    // ends as a send. `some` points into `known` and is valid only during this call.
    Message one(const QList<Message> &known)
    {
        const int kind = m_random.bounded(100);
        const Message *some = known.isEmpty() ? nullptr : &known.at(m_random.bounded(int(known.size())));
        // An empty list ends here whatever the draw, so the branches below may dereference `some`.
        // The very first message also raises m_seq to 1, so bounded() below does not get a limit
        // of 0.
        if (kind < 30 || !some)  // the newest, sometimes the server copy of an unsent one
            return confirmed(QString("m%1").arg(++m_ids), ++m_seq, pendingClientId(known));
        // The seq lies between 1 and m_seq, so it often equals that of a held message and tests
        // the order among equals.
        if (kind < 45)  // late, possibly beside another of the same seq
            return confirmed(QString("m%1").arg(++m_ids), 1 + m_random.bounded(int(m_seq)), std::nullopt);
        if (kind < 60) {  // changed, same place
            Message m = *some;
            m.body = QString("changed %1").arg(kind);
            return m;
        }
        // The new seq lies between 1 and m_seq + 2, so the message may move forward, stay, or go
        // past the newest one.
        if (kind < 68 && !some->pending) {  // changed with another seq
            Message m = *some;
            m.seq = 1 + m_random.bounded(int(m_seq) + 2);
            return m;
        }
        if (kind < 80)  // a send
            return chatPending(QString("c%1").arg(++m_ids));
        if (kind < 88 && some->pending) {  // it failed, or is sent again
            Message m = *some;
            m.failed = !m.failed;
            return m;
        }
        // Brings back an unsent copy under the client id of a message that the server has already
        // confirmed, the duplicate that a merge has to leave out.
        if (kind < 94 && !some->pending && some->clientMessageId) {  // a failed copy of a delivered one
            Message m = chatPending(*some->clientMessageId);
            m.failed = true;
            return m;
        }
        // What remains: a pending message gets its server copy under the next seq, and a confirmed
        // one arrives again as it is.
        return some->pending ? confirmed(QString("m%1").arg(++m_ids), ++m_seq, some->clientMessageId)
                             : *some;  // the same again
    }

    // Three calls in four give a fresh client id that matches nothing held. The fourth takes that
    // of the first pending message, which makes the new one its server copy, or gives none if
    // nothing is pending.
    std::optional<QString> pendingClientId(const QList<Message> &known)
    {
        if (m_random.bounded(4) != 0)
            return QString("c%1").arg(++m_ids);
        for (const Message &m : known)
            if (m.pending)
                return m.clientMessageId;
        return std::nullopt;
    }

    static Message confirmed(const QString &id, qint64 seq, const std::optional<QString> &clientId)
    {
        Message m = chatMessage(id, seq);
        m.clientMessageId = clientId;
        return m;
    }

    QRandomGenerator m_random;
    // The highest seq given out in order. A message changed to another seq may stand up to two
    // above it.
    qint64 m_seq = 0;
    // Counts for server ids and client ids together, so no number is used twice.
    int m_ids = 0;
};



// Whether `change` tells all that differs from `before` to `after`: the elements before its
// first moved one stand where they stood, changed only where it says.
bool describesChange(const MessagesChange &change, const QList<Message> &before, const QList<Message> &after)
{
    // A value equal to the old length means that no held message moved. Beyond either list it
    // would point at nothing, and the loop below would read past the end.
    if (change.firstMoved > std::min(before.size(), after.size()))
        return false;
    // An entry in `replaced` whose message did not change is let through; only a change that is
    // not told fails. From firstMoved on nothing is compared, since the change makes no promise
    // about those places.
    for (qsizetype i = 0; i < change.firstMoved; ++i)
        if (before.at(i) != after.at(i) && !change.replaced.contains(i))
            return false;
    return true;
}

} // namespace

class TestChatTimeline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void merge_data()
    {
        // In a token the letter before the colon is the id and the number the seq. @x gives the
        // client id x, p@x is an unsent message, f@x a failed one, and a trailing ' marks a
        // changed version.
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("expected");
        QTest::newRow("appends in order") << "a:1 b:2" << "c:3" << "a:1 b:2 c:3";
        QTest::newRow("an older page goes first") << "c:3" << "a:1 b:2" << "a:1 b:2 c:3";
        QTest::newRow("same id replaces in place") << "a:1 b:2 c:3" << "b:2'" << "a:1 b:2' c:3";
        QTest::newRow("same id with a new seq moves") << "a:1 b:2 c:3" << "b:4'" << "a:1 c:3 b:4'";
        QTest::newRow("same id with a lower seq moves") << "a:1 b:2 c:5" << "c:0'" << "c:0' a:1 b:2";
        // The ids differ, so only the shared client id x links the two. Matched by id alone, the
        // message would appear twice.
        QTest::newRow("the server copy replaces the placeholder") << "a:1 p@x" << "m:2@x" << "a:1 m:2@x";
        QTest::newRow("event, then acknowledgement: once") << "a:1 p@x" << "m:2@x m:2@x'" << "a:1 m:2@x'";
        QTest::newRow("a late copy replaces a failed message") << "a:1 c:3 f@x" << "m:4@x" << "a:1 c:3 m:4@x";
        QTest::newRow("a late copy goes between confirmed ones") << "a:1 c:5 p@x" << "m:3@x" << "a:1 m:3@x c:5";
        // The copy of p@y takes its place by seq among the confirmed messages, ahead of p@x,
        // although p@x was sent earlier.
        QTest::newRow("the copy of the second placeholder") << "a:1 p@x p@y" << "m:2@y" << "a:1 m:2@y p@x";
        QTest::newRow("a placeholder and its copy at once") << "a:1" << "p@x m:2@x" << "a:1 m:2@x";
        // A client id replaces only unsent messages. Both of these are confirmed, so both stay,
        // although they share x.
        QTest::newRow("a confirmed message is never taken over") << "a:1@x" << "b:2@x" << "a:1@x b:2@x";
        QTest::newRow("pending messages stay last, as sent") << "a:1 p@x p@y" << "b:5" << "a:1 b:5 p@x p@y";
        QTest::newRow("a failed message after later ones") << "a:1 f@x" << "b:2 c:3" << "a:1 b:2 c:3 f@x";
        QTest::newRow("the later of two copies") << "" << "a:1 a:1'" << "a:1'";
        // The last version in a batch wins, even when it takes back a change made earlier in the
        // same batch.
        QTest::newRow("a duplicate later in the batch") << "a:1 b:2" << "b:2' b:2" << "a:1 b:2";
        QTest::newRow("an incoming batch out of order") << "" << "c:3 a:1 b:2" << "a:1 b:2 c:3";
        QTest::newRow("a change and a new one at once") << "a:1 b:2" << "c:3 a:1'" << "a:1' b:2 c:3";
        QTest::newRow("an empty merge sorts") << "b:2 a:1" << "" << "a:1 b:2";
        QTest::newRow("nothing at all") << "" << "" << "";
        QTest::newRow("equal keys keep their order") << "a:2 b:2" << "c:2 a:2'" << "a:2' b:2 c:2";
        QTest::newRow("unordered and changed") << "c:3 a:1" << "b:2" << "a:1 b:2 c:3";
        QTest::newRow("a new placeholder") << "a:1 p@x" << "p@y" << "a:1 p@x p@y";
        QTest::newRow("a late message in the middle") << "a:1 c:3 d:4 p@x" << "b:2" << "a:1 b:2 c:3 d:4 p@x";
        // Among equal seqs a new message goes behind those already held, so d follows b but still
        // precedes c:3.
        QTest::newRow("after the equal keys before it") << "a:2 b:2 c:3" << "d:2" << "a:2 b:2 d:2 c:3";
        // A message that moves to a seq already in use keeps its old order towards the others: a
        // stood before b and c, and still does once all three have 2.
        QTest::newRow("before the equal keys after it") << "a:1 b:2 c:2" << "a:2'" << "a:2' b:2 c:2";
        QTest::newRow("two moved to one key keep their places") << "a:1 b:2 c:3" << "a:5' b:5'" << "c:3 a:5' b:5'";
        QTest::newRow("moved to the end") << "a:1 b:2 c:3 p@x" << "a:9'" << "b:2 c:3 a:9' p@x";
        // The unsent message is found by its client id and replaced where it stands, so a retry
        // does not send it behind p@y.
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
        // The rule on plain lists, and the timeline that the store keeps.
        QCOMPARE(chatDescribe(ChatStore::merge(chatTokens(existing), chatTokens(incoming))), expected);
        ChatTimeline timeline = timelineOf(existing);
        timeline.merge(chatTokens(incoming));
        QCOMPARE(chatDescribe(timeline.messages()), expected);
        QVERIFY(timeline.holdsList());
    }

    // Every kind of arrival, one by one and in batches, against the rule: the index, the tail,
    // the moves and the dropped copies must give the same list every time.
    void arrivalsFollowTheRule()
    {
        for (const quint32 seed : {1u, 2u, 3u}) {
            Arrivals arrivals(seed);
            ChatTimeline timeline;
            QList<Message> plain;
            for (int step = 0; step < 600; ++step) {
                const QList<Message> batch = arrivals.next(plain);
                // Copied before the merge and before a possible discard, so the change reported
                // below has to cover both.
                const QList<Message> before = plain;
                const quint64 revision = timeline.revision();
                timeline.merge(batch);
                plain = ChatStore::merge(plain, batch);
                // In steps 49, 99 and so on, a message is also removed from both lists, so a
                // removal and a merge share one announcement. The remainder keeps the index inside
                // the list.
                if (step % 50 == 49 && !plain.isEmpty()) {  // a discard now and then
                    const QString id = plain.at(step % plain.size()).id;
                    QVERIFY(timeline.remove(id));
                    plain.removeIf([&](const Message &m) { return m.id == id; });
                }
                QVERIFY(!timeline.changeSince(revision));  // not yet announced
                timeline.announce(revision + 1);
                const std::optional<MessagesChange> change = timeline.changeSince(revision);
                QVERIFY(change);
                if (!describesChange(*change, before, plain)) {
                    // The details go out through qWarning first, since QFAIL is given a fixed text
                    // and ends the test.
                    qWarning("seed %u, step %d, after %s: the change (from %lld, %lld replaced) misses what changed",
                             seed, step, qPrintable(chatDescribe(batch)), qlonglong(change->firstMoved),
                             qlonglong(change->replaced.size()));
                    QFAIL("a wrong change");
                }
                if (timeline.messages() != plain) {
                    qWarning("seed %u, step %d, after %s:\n  timeline %s\n  rule     %s", seed, step,
                             qPrintable(chatDescribe(batch)), qPrintable(chatDescribe(timeline.messages())),
                             qPrintable(chatDescribe(plain)));
                    QFAIL("the timeline left the rule");
                }
            }
            // Guards the test itself: if the list stayed short, the comparisons above would have
            // covered little.
            QVERIFY(plain.size() > 200);
        }
    }

    void whatTheStoreReads()
    {
        ChatTimeline timeline;
        QVERIFY(!timeline.holdsList());
        QCOMPARE(timeline.lastConfirmedSeq(), qint64(0));
        QCOMPARE(timeline.oldestConfirmed(), nullptr);
        // Merging an empty batch is not without effect: from here on a list is held, if an empty
        // one. Holding no list and holding one without messages are separate states.
        timeline.merge({});
        QVERIFY(timeline.holdsList());

        timeline.merge(chatTokens("p@x"));
        QCOMPARE(timeline.lastConfirmedSeq(), qint64(0));  // only unsent messages
        QCOMPARE(timeline.oldestConfirmed(), nullptr);
        // The batch comes out of order, so the newest seq, 7, and the oldest message, a, have to
        // be found by seq and not by arrival.
        timeline.merge(chatTokens("b:5@y c:7 a:3"));
        QCOMPARE(timeline.lastConfirmedSeq(), qint64(7));
        QCOMPARE(timeline.oldestConfirmed()->id, QString("a"));
        QVERIFY(timeline.holdsConfirmed("y"));
        QVERIFY(!timeline.holdsConfirmed("x"));  // only unsent

        // remove() tells whether it found the message, so the second call gives false. "pending-x"
        // is the id of the message written as p@x.
        QVERIFY(timeline.remove("pending-x"));
        QVERIFY(!timeline.remove("pending-x"));
        QCOMPARE(chatDescribe(timeline.messages()), QString("a:3 b:5@y c:7"));

        // Forgetting the list keeps the paging state.
        timeline.setHasOlder(true);
        timeline.dropList();
        QVERIFY(!timeline.holdsList());
        QVERIFY(timeline.messages().isEmpty());
        QCOMPARE(timeline.hasOlder(), std::optional<bool>(true));
        timeline.merge(chatTokens("c:7"));  // nothing of the old index is left behind
        QCOMPARE(chatDescribe(timeline.messages()), QString("c:7"));
    }

    // The run of confirmed messages without a gap, from the oldest held one: where a catch-up
    // starts, whatever the user's own sends put after a gap.
    void unbrokenRun_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<qint64>("unbroken");
        QTest::newRow("nothing") << "" << qint64(0);
        QTest::newRow("only unsent") << "p@x" << qint64(0);
        // The run begins at the oldest message held, here 7. Lower seqs that are not held do not
        // count as a gap.
        QTest::newRow("one") << "a:7" << qint64(7);
        QTest::newRow("whole") << "a:3 b:4 c:5 p@x" << qint64(5);
        // The run ends at 5 although 9 is held. A catch-up that began from 9 would never ask for
        // 6, 7 and 8.
        QTest::newRow("an own send after a gap") << "a:3 b:4 c:5 m:9@x" << qint64(5);
        // Once 4 is missing the run is over; 5, 6 and 7 follow one another but do not extend it.
        QTest::newRow("a gap after the first") << "a:3 c:5 d:6 e:7" << qint64(3);
        QTest::newRow("a gap before the last") << "a:3 b:4 c:5 d:6 f:8" << qint64(6);
    }
    void unbrokenRun()
    {
        QFETCH(QString, list);
        QFETCH(qint64, unbroken);
        QCOMPARE(timelineOf(list).unbrokenSeq(), unbroken);
    }

    void changesAreTold()
    {
        ChatTimeline timeline = timelineOf("a:1 b:2 c:3");
        timeline.announce(1);
        // Asking from the revision just announced gives an empty change: nothing replaced, and
        // firstMoved equal to the list's length, 3.
        QCOMPARE(timeline.changeSince(1), (MessagesChange {3, {}}));
        // Two merges before one announcement are told as a single change. b was replaced at index
        // 1 and d was added at index 3, so the result is 3 with {1}.
        timeline.merge(chatTokens("b:2'"));
        timeline.merge(chatTokens("d:4"));
        timeline.announce(2);
        QCOMPARE(timeline.changeSince(1), (MessagesChange {3, {1}}));
        timeline.merge(chatTokens("p@x"));
        timeline.merge(chatTokens("a:1'"));
        // Revisions need not follow one another without a gap: 5 comes after 2, and the change is
        // asked for by the earlier number. p@x was added at index 4 and a replaced at index 0.
        timeline.announce(5);
        QCOMPARE(timeline.changeSince(2), (MessagesChange {4, {0}}));
        QCOMPARE(timeline.changeSince(1), std::nullopt);  // two changes back: compare the lists
        timeline.merge(chatTokens("m:5@x"));  // the placeholder's copy takes its place
        timeline.announce(6);
        // The copy stands at index 4, where the placeholder stood, yet it is told as a move from 4
        // on and not as a replacement.
        QCOMPARE(timeline.changeSince(5), (MessagesChange {4, {}}));
        // A seq of 0 sorts before everything held, so each message shifts by one and the change
        // starts at index 0.
        timeline.merge(chatTokens("z:0"));
        timeline.announce(7);
        QCOMPARE(timeline.changeSince(6), (MessagesChange {0, {}}));
    }
};

IVRA_TEST(TestChatTimeline)
#include "tst_chattimeline.moc"

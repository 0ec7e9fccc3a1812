/*
 * Checks that call, join and history records decode from JSON, refuse broken input with an exact
 * message and survive being encoded again. Sample objects feed a table whose rows name a record, a
 * key path and a replacement value, and one test function runs those rows through the support
 * helpers. The other cases decode the same samples directly and look at values, defaults, omitted
 * keys, equality and hashing. Because the samples are shared, changing one value can break
 * expectations far from it.
 */
#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <functional>

#include "service/CallRecords.h"
#include "support/Decoding.h"
#include "support/TestMain.h"

using namespace TestSupport;

namespace {

// A call in progress with endedAt as its one null. The user u3 is both invited and declined, so
// the lists may overlap, and createdAt has milliseconds while answeredAt has none.
const char *const callJson = R"({"id":"k1","conversationId":"c1","kind":"video","status":"active","startedByUserId":"u1",)"
    R"("invitedUserIds":["u2","u3"],"declinedUserIds":["u3"],"connectedUserIds":["u1","u2"],)"
    R"("guests":[{"id":"g1","name":"Gus","state":"waiting"}],"createdAt":"2024-05-01T08:30:05.250Z",)"
    R"("answeredAt":"2024-05-01T08:30:09Z","endedAt":null,)"
    R"("control":{"sharerUserId":"u2","controllerUserId":"u1","requestedByUserIds":["u1"],"grantedAt":"2024-05-01T08:31:00Z"}})";

// The duration runs from answeredAt to endedAt: 08:30:09 to 08:40:09 is 600 seconds, where
// counting from createdAt would give 604.
const char *const historyJson = R"({"id":"k1","conversationId":"c1","kind":"audio","startedByUserId":"u1",)"
    R"("joinedUserIds":["u1","u2"],"createdAt":"2024-05-01T08:30:05Z","answeredAt":"2024-05-01T08:30:09Z",)"
    R"("endedAt":"2024-05-01T08:40:09Z","durationSeconds":600,"missed":false})";

// Nests the call sample under its own key, so a table row can reach inside with a path such as
// call.kind.
QJsonObject joinObject()
{
    QJsonObject join = object(R"({"appId":"app","channel":"call-k1","uid":"7","token":"t1","screenUid":"8","screenToken":"t2"})");
    join.insert("call", object(callJson));
    return join;
}

// Ties the record name in a row's first column to a good sample and the decoder to try on it. The
// map is built on first use, and the table and its check read the same one, so a new record needs
// an entry here before rows can name it.
const QMap<QString, RecordSample> &callFixtures()
{
    static const QMap<QString, RecordSample> map {
        {"Call", {object(callJson), decodeFailure<Call>}},
        {"CallJoin", {joinObject(), decodeFailure<CallJoin>}},
        {"CallHistoryItem", {object(historyJson), decodeFailure<CallHistoryItem>}},
    };
    return map;
}

// Undefined stands for a key that is taken out, unlike the null below, which leaves the key in
// place with a null value.
const QJsonValue removed(QJsonValue::Undefined);
const QJsonValue null(QJsonValue::Null);

Call sampleCall()
{
    return JSON::decode<Call>(callJson);
}

} // namespace

class TestCallRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row gives the record, the key path, the replacement and the expected message, which is
    // empty where decoding succeeds. The helper call comes first because Qt Test needs the columns
    // before a row is added.
    void decoding_data()
    {
        decodingTable(callFixtures());

        QTest::newRow("no guests") << "Call" << "guests" << removed << "";
        QTest::newRow("null guests") << "Call" << "guests" << null << "";
        // The message names the missing key and then the list that holds the guest, without the
        // guest's position.
        QTest::newRow("guest without state") << "Call" << "guests" << QJsonValue(QJsonArray {object(R"({"id":"g","name":"G"})")})
                                             << R"(Missing key "state" (key "guests"))";
        QTest::newRow("no control") << "Call" << "control" << removed << "";
        QTest::newRow("control without requests") << "Call" << "control.requestedByUserIds" << removed
                                                  << R"(Missing key "requestedByUserIds" (key "control"))";
        QTest::newRow("control without controller") << "Call" << "control.controllerUserId" << null << "";
        // Status is open text: a word the program does not know must not fail the call.
        QTest::newRow("unknown status") << "Call" << "status" << QJsonValue("parked") << "";
        QTest::newRow("no invited") << "Call" << "invitedUserIds" << removed << R"(Missing key "invitedUserIds")";
        QTest::newRow("no createdAt") << "Call" << "createdAt" << removed << R"(Missing key "createdAt")";
        // This message quotes the unreadable text and names no key, unlike the type mismatch
        // further down.
        QTest::newRow("answeredAt bad") << "Call" << "answeredAt" << QJsonValue("soon") << "Invalid date soon";
        QTest::newRow("join without screenToken") << "CallJoin" << "screenToken" << removed << R"(Missing key "screenToken")";
        QTest::newRow("join with bad call") << "CallJoin" << "call.kind" << removed << R"(Missing key "kind" (key "call"))";
        QTest::newRow("history without duration") << "CallHistoryItem" << "durationSeconds" << removed << "";
        QTest::newRow("history without missed") << "CallHistoryItem" << "missed" << removed << R"(Missing key "missed")";
        // The duration may be absent, but a value that is there must be whole: 1.5 is refused, not
        // rounded.
        QTest::newRow("fractional duration") << "CallHistoryItem" << "durationSeconds" << QJsonValue(1.5)
                                             << R"(Type mismatch: expected a whole number, found a number (key "durationSeconds"))";
    }

    void decoding() { checkDecoding(callFixtures()); }

    void callValues()
    {
        const Call call = sampleCall();
        QCOMPARE(call.status, QStringLiteral("active"));
        QCOMPARE(call.guests.size(), 1);
        QCOMPARE(call.endedAt, std::nullopt);
        QCOMPARE(call.control->controllerUserId, QStringLiteral("u1"));
        QCOMPARE(JSON::decode<Call>(bytes(edited(object(callJson), "status", "parked"))).status, QStringLiteral("parked"));

        const CallJoin join = JSON::decode<CallJoin>(bytes(joinObject()));
        // The call inside a join must read the same as the one decoded on its own.
        QCOMPARE(join.call, call);
        QCOMPARE(join.screenToken, QStringLiteral("t2"));

        const CallHistoryItem item = JSON::decode<CallHistoryItem>(historyJson);
        QCOMPARE(item.durationSeconds, 600);
        // A missing duration gives no value rather than 0, so it stays distinct from a call of
        // zero seconds.
        QCOMPARE(JSON::decode<CallHistoryItem>(bytes(edited(object(historyJson), "durationSeconds", removed))).durationSeconds,
                 std::nullopt);
    }

    // Absent or null guests read as an empty list, which is always written back.
    void guestsDefaultToEmpty_data()
    {
        QTest::addColumn<QJsonValue>("guests");
        QTest::newRow("absent") << removed;
        QTest::newRow("null") << null;
    }

    void guestsDefaultToEmpty()
    {
        QFETCH(QJsonValue, guests);
        const Call call = JSON::decode<Call>(bytes(edited(object(callJson), "guests", guests)));
        QVERIFY(call.guests.isEmpty());
        const QJsonObject written = JSON::write(call).toObject();
        // A key left out would give Undefined here, which is not equal to an empty array, so this
        // also proves the key was written.
        QCOMPARE(written.value("guests"), QJsonValue(QJsonArray {}));
    }

    void roundTrips()
    {
        const Call call = sampleCall();
        const QByteArray written = JSON::encode(call);
        // Searches the raw text, which works because no sample value contains the word null. The
        // unset endedAt must disappear with its key.
        QVERIFY(!written.contains("null"));
        QVERIFY(!written.contains("endedAt"));
        QCOMPARE(JSON::decode<Call>(written), call);

        Call withoutControl = call;
        withoutControl.control.reset();
        QVERIFY(!JSON::write(withoutControl).toObject().contains("control"));
        QCOMPARE(JSON::decode<Call>(JSON::encode(withoutControl)), withoutControl);

        // The dereference needs control to be set, as it is in the sample. With its two optional
        // members cleared, two of its four keys remain.
        Call::Control idle = *call.control;
        idle.controllerUserId.reset();
        idle.grantedAt.reset();
        QCOMPARE(JSON::write(idle).toObject().keys(), QStringList({"requestedByUserIds", "sharerUserId"}));

        const CallHistoryItem item = JSON::decode<CallHistoryItem>(historyJson);
        QCOMPARE(JSON::decode<CallHistoryItem>(JSON::encode(item)), item);
        CallHistoryItem running = item;
        running.endedAt.reset();
        running.durationSeconds.reset();
        // Ten keys less the two cleared leave eight, listed in the sorted order that keys()
        // returns.
        QCOMPARE(JSON::write(running).toObject().keys(), QStringList({"answeredAt", "conversationId", "createdAt", "id", "joinedUserIds",
                                                       "kind", "missed", "startedByUserId"}));
    }

    void equalityAndHashing()
    {
        const Call call = sampleCall();
        Call ended = call;
        ended.endedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
        // The two differ in endedAt alone, so equality has to take that member in.
        QVERIFY(!(call == ended));
        // The same instant written with an offset is the same call.
        const Call shifted = JSON::decode<Call>(bytes(edited(object(callJson), "createdAt", "2024-05-01T10:30:05.250+02:00")));
        QCOMPARE(shifted, call);
        // 10:30:05.250 at +02:00 is 08:30:05.250 UTC, so shifted falls together with call and
        // three entries become two. Equal calls must hash alike for this; a hash that took in the
        // offset could keep all three.
        QCOMPARE(QSet<Call>({call, ended, shifted}).size(), 2);
    }
};

IVRA_TEST(TestCallRecords)
#include "tst_callrecords.moc"

/*
 * Checks how the chat event records are read from JSON and how a notification is written back. A
 * shared map with one valid sample per record feeds a data-driven test, whose rows name a record,
 * a key, the value to put there and the failure text expected, an empty text meaning that decoding
 * must succeed. Those rows carry no expected field values, so two further tests compare decoded
 * values and the round trip directly.
 */
#include <QSet>
#include <QTest>
#include <functional>

#include "service/ChatEvents.h"
#include "support/Decoding.h"
#include "support/TestMain.h"

using namespace TestSupport;

namespace {

const char *const notificationJson = R"({"id":"n1","type":"mention","title":"Ann mentioned you","body":"hi",)"
    R"("link":"/chat/c1","readAt":"2024-05-01T09:00:00.000Z","createdAt":"2024-05-01T08:30:05.250Z"})";

const QMap<QString, RecordSample> &eventFixtures()
{
    // Built on the first call and then kept, so the table and the check work on the same samples.
    // The map keys are the record names that the rows put in their first column.
    static const QMap<QString, RecordSample> map {
        {"Activity",
         {object(R"({"conversationId":"c1","seq":8,"senderId":"u1","preview":"hi","at":"2024-05-01T08:30:05Z"})"),
          decodeFailure<Activity>}},
        {"TypingEvent",
         {object(R"({"conversationId":"c1","userId":"u1","isTyping":true})"), decodeFailure<TypingEvent>}},
        {"ReadUpdate", {object(R"({"conversationId":"c1","lastReadSeq":8})"), decodeFailure<ReadUpdate>}},
        {"NotificationItem", {object(notificationJson), decodeFailure<NotificationItem>}},
        {"Count", {object(R"({"count":4})"), decodeFailure<Count>}},
    };
    return map;
}

// Undefined means the key is taken out of the sample, while Null leaves it there with a null
// value. The two give different failures: "Missing key" against "Null value for key".
const QJsonValue unsetValue(QJsonValue::Undefined);
const QJsonValue jsonNull(QJsonValue::Null);

} // namespace

class TestChatEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoding_data()
    {
        decodingTable(eventFixtures());

        QTest::newRow("activity without preview") << "Activity" << "preview" << unsetValue << R"(Missing key "preview")";
        QTest::newRow("activity at null") << "Activity" << "at" << jsonNull << R"(Null value for key "at")";
        QTest::newRow("typing as text") << "TypingEvent" << "isTyping" << QJsonValue("false")
                                        << R"(Type mismatch: expected a boolean, found a string (key "isTyping"))";
        QTest::newRow("read without seq") << "ReadUpdate" << "lastReadSeq" << unsetValue << R"(Missing key "lastReadSeq")";
        // Sequence numbers and read positions start at zero; a negative one drops the event.
        QTest::newRow("activity seq zero") << "Activity" << "seq" << QJsonValue(0) << "";
        QTest::newRow("activity seq negative") << "Activity" << "seq" << QJsonValue(-1)
                                               << R"(Out of range: expected a non-negative whole number, found -1 (key "seq"))";
        QTest::newRow("read position negative") << "ReadUpdate" << "lastReadSeq" << QJsonValue(-9)
                                                << R"(Out of range: expected a non-negative whole number, found -9 (key "lastReadSeq"))";
        // A null readAt and an absent link both decode, so neither is required of a notification.
        QTest::newRow("notification unread") << "NotificationItem" << "readAt" << jsonNull << "";
        QTest::newRow("notification without link") << "NotificationItem" << "link" << unsetValue << "";
        // One row for each required text or date key. For "title" the row is "notification without
        // title" and expects: Missing key "title".
        for (const char *key : {"type", "title", "body", "createdAt"})
            QTest::addRow("notification without %s", key) << "NotificationItem" << key << unsetValue
                                                          << QStringLiteral(R"(Missing key "%1")").arg(key);
        QTest::newRow("count zero") << "Count" << "count" << QJsonValue(0) << "";
        QTest::newRow("count missing") << "Count" << "count" << unsetValue << R"(Missing key "count")";
        QTest::newRow("count null") << "Count" << "count" << jsonNull << R"(Null value for key "count")";
    }

    void decoding() { checkDecoding(eventFixtures()); }

    void eventValues()
    {
        const Activity activity = JSON::decode<Activity>(bytes(eventFixtures()["Activity"].json));
        QCOMPARE(activity.seq, 8);
        QCOMPARE(activity.at, QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5), Qt::UTC));
        // The sample in the table has isTyping true, so false is read here to show that the value
        // comes from the JSON and not just from the key being there.
        QVERIFY(!JSON::decode<TypingEvent>(R"({"conversationId":"c1","userId":"u1","isTyping":false})").isTyping);
        QCOMPARE(JSON::decode<Count>(R"({"count":0})").count, 0);
    }

    void notificationRoundTrip()
    {
        const NotificationItem item = JSON::decode<NotificationItem>(notificationJson);
        QCOMPARE(item.link, QStringLiteral("/chat/c1"));
        QCOMPARE(JSON::decode<NotificationItem>(JSON::encode(item)), item);

        NotificationItem unread = item;
        unread.readAt.reset();
        unread.link.reset();
        // Unset optionals are left out of the written object and not written as null, and the
        // result must still decode to an equal record.
        const QJsonObject written = JSON::write(unread).toObject();
        QVERIFY(!written.contains("readAt"));
        QVERIFY(!written.contains("link"));
        QCOMPARE(JSON::decode<NotificationItem>(JSON::encode(unread)), unread);
        // Three entries give a size of 2: the repeated item collapses, while the copy without
        // readAt and link stays separate. This exercises the hash and the equality together.
        QCOMPARE(QSet<NotificationItem>({item, unread, item}).size(), 2);
    }
};

IVRA_TEST(TestChatEvents)
#include "tst_chatevents.moc"

/*
 * Checks the chat records against JSON: which keys are required, which may be null or absent, how
 * failures are worded, and what survives being written and read again. Two large samples, a
 * conversation and a message, serve both the failure table and the tests that look at single
 * fields; small samples cover the nested records on their own. Most tests take a sample, change
 * one or two keys, decode the result and compare. Changing a sample therefore affects several
 * tests at once.
 */
#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <functional>

#include "service/ChatRecords.h"
#include "support/Decoding.h"
#include "support/TestMain.h"

using namespace TestSupport;

namespace {

// Several details here are relied on below: the null otherUserId and the null avatarUrl of the
// second member must decode as unset, the cursor date carries a +02:00 offset, and the unknown key
// "extra" must be ignored on reading and absent after writing.
const char *const conversationJson = R"({"id":"c1","kind":"channel","otherUserId":null,"name":"design",)"
    R"("avatarUrl":"https://example.test/a.png","topic":"Pixels","visibility":"private","isAdmin":true,"lastSeq":42,)"
    R"("lastMessageAt":"2024-05-01T08:30:05.250Z","lastMessagePreview":"hi","unreadCount":3,"lastReadSeq":39,)"
    R"("members":[{"userId":"u1","name":"Ann","role":"owner"},{"userId":"u2","name":"Bo","avatarUrl":null,"role":"member"}],)"
    R"("readCursors":[{"conversationId":"c1","userId":"u2","lastReadSeq":39,"readAt":"2024-05-01T10:30:05+02:00"}],)"
    R"("memberCount":2,"joined":true,"extra":{"ignored":true}})";

const char *const chatMessageJson = R"({"id":"m1","conversationId":"c1","seq":7,"sender":{"id":"u1","name":"Ann"},)"
    R"("body":"Hello \ud83d\udc4b","clientMessageId":"0a1b2c","replyToMessageId":null,"editedAt":"2024-05-01T11:00:00+02:00",)"
    R"("deleted":false,"reactions":[{"emoji":"\ud83d\udc4d","count":2,"userIds":["u1","u2"]}],)"
    R"("attachments":[{"id":"a1","fileName":"plan.pdf","contentType":"application/pdf","size":1048576}],)"
    R"("system":{"action":"joined","userIds":["u2"]},"mentions":["u2"],"mentionsEveryone":false,)"
    R"("createdAt":"2024-05-01T08:30:05.250Z"})";

const QMap<QString, RecordSample> &fixtures()
{
    // The short samples leave out optional keys, such as readAt for MemberRead, and so also show
    // that those records decode without them.
    static const QMap<QString, RecordSample> map {
        {"Conversation", {object(conversationJson), decodeFailure<Conversation>}},
        {"ConversationMember",
         {object(R"({"userId":"u1","name":"Ann","role":"owner"})"), decodeFailure<ConversationMember>}},
        {"MemberRead", {object(R"({"conversationId":"c1","userId":"u1","lastReadSeq":5})"), decodeFailure<MemberRead>}},
        {"Message", {object(chatMessageJson), decodeFailure<Message>}},
        {"Reaction", {object(R"({"emoji":"+1","count":1,"userIds":["u1"]})"), decodeFailure<Reaction>}},
        {"Attachment",
         {object(R"({"id":"a1","fileName":"f","contentType":"text/plain","size":0})"), decodeFailure<Attachment>}},
        {"DirectoryPerson", {object(R"({"userId":"u1","name":"Ann","kind":"staff"})"), decodeFailure<DirectoryPerson>}},
    };
    return map;
}

// Putting an undefined value under a key removes that key, which is how the tests below ask for an
// absent one.
const QJsonValue unsetKey(QJsonValue::Undefined);

Message sampleMessage()
{
    return JSON::decode<Message>(chatMessageJson);
}

} // namespace

class TestChatRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each record's fixture with one key replaced or removed ("" keeps the fixture whole).
    void decoding_data()
    {
        decodingTable(fixtures());

        // Kinds are matched exactly: "channel" is accepted and "Channel" is an unknown value.
        QTest::newRow("kind not listed") << "Conversation" << "kind" << QJsonValue("Channel") << R"(Unknown value "Channel" (key "kind"))";
        QTest::newRow("no topic") << "Conversation" << "topic" << unsetKey << R"(Missing key "topic")";
        QTest::newRow("no memberCount") << "Conversation" << "memberCount" << unsetKey << R"(Missing key "memberCount")";
        QTest::newRow("no joined") << "Conversation" << "joined" << unsetKey << R"(Missing key "joined")";
        QTest::newRow("null name") << "Conversation" << "name" << QJsonValue(QJsonValue::Null) << R"(Null value for key "name")";
        // Text that looks like a number is not converted, so "42" fails where 42 would pass.
        QTest::newRow("lastSeq as text") << "Conversation" << "lastSeq" << QJsonValue("42")
                                         << R"(Type mismatch: expected a whole number, found a string (key "lastSeq"))";
        // A failure inside a nested record keeps its own text and gains the outer key at the end,
        // here "role" first and then "members". The position in the array is not reported.
        QTest::newRow("member without role") << "Conversation" << "members" << QJsonValue(QJsonArray {object(R"({"userId":"u1","name":"A"})")})
                                             << R"(Missing key "role" (key "members"))";
        // Null is accepted for isAdmin, unlike for name above, because it is optional.
        QTest::newRow("optionals null") << "Conversation" << "isAdmin" << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("member role missing") << "ConversationMember" << "role" << unsetKey << R"(Missing key "role")";
        // The sample for this record has no readAt, so the row adds one. An unreadable date is
        // reported with its text and without the key.
        QTest::newRow("read date not a date") << "MemberRead" << "readAt" << QJsonValue("yesterday") << "Invalid date yesterday";

        // Sequence numbers and read positions start at zero; a negative one fails what carries it.
        const QString negative = QStringLiteral(R"(Out of range: expected a non-negative whole number, found -1 (key "%1"))");
        QTest::newRow("member read position negative") << "MemberRead" << "lastReadSeq" << QJsonValue(-1) << negative.arg("lastReadSeq");
        QTest::newRow("member read position zero") << "MemberRead" << "lastReadSeq" << QJsonValue(0) << "";
        QTest::newRow("message seq negative") << "Message" << "seq" << QJsonValue(-1) << negative.arg("seq");
        QTest::newRow("lastSeq negative") << "Conversation" << "lastSeq" << QJsonValue(-1) << negative.arg("lastSeq");
        QTest::newRow("lastReadSeq negative") << "Conversation" << "lastReadSeq" << QJsonValue(-1) << negative.arg("lastReadSeq");
        // The same range failure one level down: the cursor reports lastReadSeq and the
        // conversation appends readCursors.
        QTest::newRow("read cursor negative")
            << "Conversation" << "readCursors" << QJsonValue(QJsonArray {object(R"({"conversationId":"c1","userId":"u2","lastReadSeq":-1})")})
            << negative.arg("lastReadSeq") + R"( (key "readCursors"))";

        // An empty list is a valid value, but the key itself must be present, as the next two rows
        // show for both lists.
        QTest::newRow("empty reactions") << "Message" << "reactions" << QJsonValue(QJsonArray {}) << "";
        QTest::newRow("no reactions") << "Message" << "reactions" << unsetKey << R"(Missing key "reactions")";
        QTest::newRow("no attachments") << "Message" << "attachments" << unsetKey << R"(Missing key "attachments")";
        QTest::newRow("no sender") << "Message" << "sender" << unsetKey << R"(Missing key "sender")";
        QTest::newRow("no deleted") << "Message" << "deleted" << unsetKey << R"(Missing key "deleted")";
        QTest::newRow("no createdAt") << "Message" << "createdAt" << unsetKey << R"(Missing key "createdAt")";
        // The dotted name reaches into a nested object: only name inside sender becomes null, and
        // the rest of the message stays valid.
        QTest::newRow("sender name null") << "Message" << "sender.name" << QJsonValue(QJsonValue::Null)
                                          << R"(Null value for key "name" (key "sender"))";
        QTest::newRow("system without users") << "Message" << "system.userIds" << unsetKey << R"(Missing key "userIds" (key "system"))";
        // The array itself is fine but its element is a number, so the failure describes the
        // element and names the key of the list.
        QTest::newRow("mention not text") << "Message" << "mentions" << QJsonValue(QJsonArray {1})
                                          << R"(Type mismatch: expected a string, found a number (key "mentions"))";
        // 1.5 is a JSON number, yet it must fail and not be cut to 1.
        QTest::newRow("fractional size") << "Attachment" << "size" << QJsonValue(1.5)
                                         << R"(Type mismatch: expected a whole number, found a number (key "size"))";
        // 1e300 has no fraction but lies far outside a 64-bit integer, whose largest value is
        // about 9.2e18. It must be refused before conversion, since converting such a double to an
        // integer is undefined in C++.
        QTest::newRow("size beyond 64 bits") << "Attachment" << "size" << QJsonValue(1e300)
                                             << R"(Type mismatch: expected a whole number, found a number (key "size"))";
        QTest::newRow("reaction users missing") << "Reaction" << "userIds" << unsetKey << R"(Missing key "userIds")";
        QTest::newRow("person kind missing") << "DirectoryPerson" << "kind" << unsetKey << R"(Missing key "kind")";
    }

    void decoding() { checkDecoding(fixtures()); }

    // Looks at the decoded values, which the table rows above do not state.
    void conversationFields()
    {
        const Conversation conversation = JSON::decode<Conversation>(conversationJson);
        QCOMPARE(conversation.kind, ConversationKind::channel);
        QCOMPARE(conversation.otherUserId, std::nullopt);
        // Compared with a full optional, because testing the optional alone would only show that a
        // value is there, not that it is true.
        QCOMPARE(conversation.isAdmin, std::optional<bool>(true));
        QCOMPARE(conversation.members->size(), 2);
        QCOMPARE(conversation.members->at(1).avatarUrl, std::nullopt);
        // The sample says 10:30:05+02:00, which is the same instant as 08:30:05Z.
        QCOMPARE(conversation.readCursors->at(0).readAt, JSON::parseDate(u"2024-05-01T08:30:05Z"));

        // An empty member list is a value; a missing one is none.
        const QJsonObject json = object(conversationJson);
        // Both variants decode, one to an empty list and one to no list, and the two conversations
        // must compare as different so that the distinction is not lost.
        const auto empty = JSON::decode<Conversation>(bytes(edited(json, "members", QJsonArray {})));
        QVERIFY(empty.members.has_value() && empty.members->isEmpty());
        QCOMPARE(JSON::decode<Conversation>(bytes(edited(json, "members", unsetKey))).members, std::nullopt);
        QVERIFY(!(empty == JSON::decode<Conversation>(bytes(edited(json, "members", unsetKey)))));
    }

    // Only channels get the "#" in front of their name, and only channels can be private. A group
    // or direct conversation with visibility "private" still answers false.
    void titleAndPrivacy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("visibility");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("privateChannel");
        QTest::newRow("private channel") << "channel" << QJsonValue("private") << "#design" << true;
        QTest::newRow("public channel") << "channel" << QJsonValue("public") << "#design" << false;
        // Unlike kind, visibility accepts text it does not know: "Private" decodes without failure
        // but does not count as private.
        QTest::newRow("case differs") << "channel" << QJsonValue("Private") << "#design" << false;
        QTest::newRow("no visibility") << "channel" << unsetKey << "#design" << false;
        QTest::newRow("private group") << "group" << QJsonValue("private") << "design" << false;
        QTest::newRow("direct") << "direct" << QJsonValue("private") << "design" << false;
    }

    void titleAndPrivacy()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, visibility);
        QFETCH(QString, title);
        QFETCH(bool, privateChannel);
        // The inner call changes kind and its result goes to the outer call, which sets visibility
        // or, for the undefined value, removes it.
        const QJsonObject json = edited(edited(object(conversationJson), "kind", kind), "visibility", visibility);
        const Conversation conversation = JSON::decode<Conversation>(bytes(json));
        QCOMPARE(conversation.title(), title);
        QCOMPARE(conversation.isPrivateChannel(), privateChannel);
    }

    void messageOptionalFields()
    {
        const Message message = sampleMessage();
        QCOMPARE(message.body, QStringLiteral("Hello \U0001F44B"));
        QCOMPARE(message.editedAt, JSON::parseDate(u"2024-05-01T09:00:00Z"));
        QCOMPARE(message.replyToMessageId, std::nullopt);
        QCOMPARE(message.system->action, QStringLiteral("joined"));
        QCOMPARE(message.attachments.at(0).size, 1048576);

        const QJsonObject json = object(chatMessageJson);
        // An absent key and a null one must mean the same for these two optionals, so both go
        // through the same checks.
        for (const QJsonValue &none : {unsetKey, QJsonValue(QJsonValue::Null)}) {
            const Message without = JSON::decode<Message>(bytes(edited(edited(json, "mentions", none), "mentionsEveryone", none)));
            QCOMPARE(without.mentions, std::nullopt);
            QCOMPARE(without.mentionsEveryone, std::nullopt);
        }
        // An empty list of mentions remains a value and must not turn into none.
        const Message empty = JSON::decode<Message>(bytes(edited(json, "mentions", QJsonArray {})));
        QVERIFY(empty.mentions.has_value() && empty.mentions->isEmpty());
    }

    // pending and failed have no key: never read, never written, yet part of equality.
    void messageClientFlags()
    {
        // The JSON claims both flags are true, yet the decoded message must have them false.
        const QJsonObject json = edited(edited(object(chatMessageJson), "pending", true), "failed", true);
        Message message = JSON::decode<Message>(bytes(json));
        QVERIFY(!message.pending);
        QVERIFY(!message.failed);

        message.pending = true;
        message.failed = true;
        const QJsonObject written = JSON::write(message).toObject();
        QVERIFY(!written.contains("pending"));
        QVERIFY(!written.contains("failed"));

        // The copy differs in failed alone. That is enough to make it unequal and to give it its
        // own place in the set, so three entries yield two.
        Message other = message;
        other.failed = false;
        QVERIFY(!(message == other));
        QCOMPARE(QSet<Message>({message, other, message}).size(), 2);
    }

    // Writes the full samples and reads them back. Equality after decoding is not enough by
    // itself, so the written text is examined too.
    void roundTrips()
    {
        const Message message = sampleMessage();
        const QByteArray written = JSON::encode(message);
        // This searches the whole text, so it holds only while no value in the sample contains the
        // word "null". The sample's null replyToMessageId has to vanish and not be written as
        // null.
        QVERIFY(!written.contains("null"));
        QVERIFY(!written.contains("replyToMessageId"));
        // Dates are written in UTC with milliseconds, whatever offset they came with:
        // 11:00:00+02:00 becomes 09:00:00.000Z.
        QVERIFY(written.contains(R"("editedAt":"2024-05-01T09:00:00.000Z")"));
        QCOMPARE(JSON::decode<Message>(written), message);
        // Equal messages must have equal hashes, or a QSet could hold the same message twice. Both
        // calls use seed 0 because hashes are comparable only under the same seed.
        QCOMPARE(qHash(JSON::decode<Message>(written), 0), qHash(message, 0));

        const Conversation conversation = JSON::decode<Conversation>(conversationJson);
        const QByteArray conversationWritten = JSON::encode(conversation);
        QVERIFY(!conversationWritten.contains("null"));
        // The unknown key was dropped on reading and so cannot come back on writing.
        QVERIFY(!conversationWritten.contains("extra"));
        QVERIFY(conversationWritten.contains(R"("kind":"channel")"));
        QCOMPARE(JSON::decode<Conversation>(conversationWritten), conversation);
    }

    // A new name makes the person unequal but leaves id() the same, so a renamed person can still
    // be recognised as the same entry.
    void directoryIdentity()
    {
        const auto ann = JSON::decode<DirectoryPerson>(R"({"userId":"u1","name":"Ann","kind":"staff"})");
        const auto renamed = JSON::decode<DirectoryPerson>(R"({"userId":"u1","name":"Anne","kind":"staff"})");
        QVERIFY(!(ann == renamed));
        QCOMPARE(ann.id(), renamed.id());
    }
};

IVRA_TEST(TestChatRecords)
#include "tst_chatrecords.moc"

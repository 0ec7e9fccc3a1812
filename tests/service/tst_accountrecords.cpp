/*
 * Checks how the account records are read from JSON and written back. Each row of a table names a
 * record type, a JSON text and the failure expected, and one test feeds the rows through a helper
 * that picks the type by name and turns a decode error into text. Two other tests decode records,
 * change or encode them, and compare by value. The sample texts at the top serve both, and the
 * rows for nested records are built by joining them.
 */
#include <QTest>

#include "service/AccountRecords.h"
#include "support/TestMain.h"

namespace {

// Decodes `json` as the named record; the decode error's text, or "" when it reads.
QString accountDecodeFailure(const QString &record, const QByteArray &json)
{
    // Only DecodeError becomes text; any other exception passes through and fails the test. A name
    // outside this chain gives "unknown record", which no row expects, so a misspelled record in
    // the table cannot pass.
    try {
        if (record == "User")
            JSON::decode<User>(json);
        else if (record == "Me")
            JSON::decode<Me>(json);
        else if (record == "AuthResult")
            JSON::decode<AuthResult>(json);
        else if (record == "SessionTokens")
            JSON::decode<SessionTokens>(json);
        else if (record == "Organization")
            JSON::decode<Organization>(json);
        else if (record == "OrganizationContext")
            JSON::decode<OrganizationContext>(json);
        else if (record == "SocketTicket")
            JSON::decode<SocketTicket>(json);
        else
            return "unknown record";
    } catch (const DecodeError &error) {
        return error.description();
    }
    return {};
}

const QByteArray user = R"({"id":"u1","email":"a@example.com","name":"Ada"})";
// One date has whole seconds and the other milliseconds, so a single text covers both forms.
const QByteArray tokens = R"({"accessToken":"a","accessTokenExpiresAt":"2030-01-01T10:00:00Z",)"
                          R"("refreshToken":"r","refreshTokenExpiresAt":"2030-02-01T10:00:00.250Z"})";
const QByteArray organization = R"({"id":"o1","name":"Org"})";

} // namespace

class TestAccountRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoding_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::newRow("user") << "User" << user << "";
        QTest::newRow("user without name") << "User" << QByteArray(R"({"id":"u1","email":"e"})") << R"(Missing key "name")";
        QTest::newRow("me") << "Me" << "{\"user\":" + user + "}" << "";
        // The error text grows from the inside out: the number is met at "id", then "user" is
        // added for the record around it.
        QTest::newRow("me with bad user") << "Me" << QByteArray(R"({"user":{"id":1,"email":"e","name":"n"}})")
                                          << R"(Type mismatch: expected a string, found a number (key "id") (key "user"))";
        QTest::newRow("auth result") << "AuthResult" << "{\"user\":" + user + ",\"tokens\":" + tokens + "}" << "";
        QTest::newRow("auth result, null tokens") << "AuthResult" << "{\"user\":" + user + ",\"tokens\":null}" << "";
        QTest::newRow("auth result without user") << "AuthResult" << "{\"tokens\":" + tokens + "}" << R"(Missing key "user")";
        QTest::newRow("tokens") << "SessionTokens" << tokens << "";
        // The replacement works on a copy, so the shared text stays valid for the other rows.
        QTest::newRow("tokens with a bad date") << "SessionTokens"
            << QByteArray(tokens).replace("2030-01-01T10:00:00Z", "tomorrow") << "Invalid date tomorrow";
        QTest::newRow("organization") << "Organization" << organization << "";
        QTest::newRow("organization, membership") << "Organization"
            << QByteArray(R"({"id":"o1","name":"Org","status":"pending","membership":{"kind":"owner"}})") << "";
        QTest::newRow("organization, membership without kind") << "Organization"
            << QByteArray(R"({"id":"o1","name":"Org","membership":{}})") << R"(Missing key "kind" (key "membership"))";
        // An empty permission list is read, while the next row shows that leaving the list out is
        // an error.
        QTest::newRow("context, no permissions") << "OrganizationContext"
            << "{\"organization\":" + organization + R"(,"membership":{"kind":"member"},"permissions":[]})" << "";
        QTest::newRow("context without permissions") << "OrganizationContext"
            << "{\"organization\":" + organization + R"(,"membership":{"kind":"member"}})" << R"(Missing key "permissions")";
        QTest::newRow("ticket") << "SocketTicket" << QByteArray(R"({"ticket":"t"})") << "";
        QTest::newRow("ticket null") << "SocketTicket" << QByteArray(R"({"ticket":null})") << R"(Null value for key "ticket")";
    }

    void decoding()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QCOMPARE(accountDecodeFailure(record, json), failure);
    }

    void writtenRecordsReadBack()
    {
        const User noPicture = JSON::decode<User>(R"({"id":"u1","email":"e","name":"n","avatarUrl":null})");
        QVERIFY(!noPicture.avatarUrl);
        // An absent picture is written as no key rather than as null, and the text without the key
        // still reads back as an equal record.
        QVERIFY(!JSON::write(noPicture).toObject().contains("avatarUrl"));
        QCOMPARE(JSON::decode<User>(JSON::encode(noPicture)), noPicture);

        const SessionTokens pair = JSON::decode<SessionTokens>(tokens);
        QCOMPARE(pair.refreshTokenExpiresAt.time().msec(), 250);
        QCOMPARE(JSON::decode<SessionTokens>(JSON::encode(pair)), pair);

        // Here the key is missing, where the table has it as null; neither is a failure, unlike a
        // missing user.
        const AuthResult withoutTokens = JSON::decode<AuthResult>("{\"user\":" + user + "}");
        QVERIFY(!withoutTokens.tokens);
    }

    void organizationsCompareByValue()
    {
        const Organization a = JSON::decode<Organization>(organization);
        Organization renamed = a;
        renamed.name = "Other";
        QVERIFY(a != renamed);
        QCOMPARE(a.id, renamed.id);
        // Both have the id o1, so a comparison or a hash built on the id alone would fail here:
        // the name has to count too.
        QVERIFY(qHash(a, 0) != qHash(renamed, 0));
        Organization withMembership = a;
        withMembership.membership = Organization::Membership {"owner"};
        QVERIFY(a != withMembership);
        QCOMPARE(JSON::decode<Organization>(JSON::encode(withMembership)), withMembership);
        QVERIFY(!JSON::write(a).toObject().contains("status"));
    }
};

IVRA_TEST(TestAccountRecords)
#include "tst_accountrecords.moc"

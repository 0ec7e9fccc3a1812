// Reading the vault records: a missing or mistyped required key fails the whole record, an
// optional public key may be absent or null, dates read with and without fractions, and an
// opened item's identity and equality.
#include <QJsonArray>
#include <QTest>

#include "support/Decoding.h"
#include "support/TestMain.h"
#include "vault/VaultRecords.h"

namespace {

// The baseline item that the decoding rows alter one key at a time, so it has to decode as it
// stands. The ciphertext, iv and wrappedKey can be plain letters because nothing in these tests
// decrypts them.
QJsonObject vaultItemJson()
{
    return QJsonObject {{"id", "vit-1"}, {"ciphertext", "AAAA"}, {"iv", "BBBB"}, {"wrappedKey", "CCCC"},
                        {"permission", "owner"}, {"owner", QJsonObject {{"id", "user-ada"}, {"name", "Ada"}}},
                        {"sharedWith", 2}, {"version", 7}, {"updatedAt", "2026-03-01T09:00:00.250Z"}};
}

QJsonObject vaultPendingJson()
{
    return QJsonObject {{"id", "vps-1"}, {"itemId", "vit-1"}, {"recipient", QJsonObject {{"id", "user-grace"}, {"name", "Grace"}}},
                        {"permission", "edit"}, {"publicKey", "PPPP"}, {"createdAt", "2026-03-01T09:00:00Z"}};
}

// The table is built on the first call and shared by the data function and the test function. Its
// keys are the names used in the first column of each row, so a renamed key has to be renamed
// there too.
const QMap<QString, TestSupport::RecordSample> &vaultSamples()
{
    static const QMap<QString, TestSupport::RecordSample> map {
        {"item", TestSupport::sample<VaultItemDTO>(vaultItemJson())},
        {"access", TestSupport::sample<VaultAccess>(QJsonObject {{"userId", "u1"}, {"name", "Ada"}, {"permission", "owner"}})},
        {"memberKey", TestSupport::sample<VaultMemberKey>(QJsonObject {{"userId", "u1"}, {"name", "Ada"}, {"publicKey", "PPPP"}})},
        {"person", TestSupport::sample<VaultPersonDTO>(QJsonObject {{"userId", "u2"}, {"name", "Grace"}, {"publicKey", "PPPP"}})},
        {"pending", TestSupport::sample<VaultPending>(vaultPendingJson())},
        {"activity", TestSupport::sample<VaultActivity>(QJsonObject {{"id", "a1"}, {"action", "created"}, {"user", "Ada"},
                                                                     {"detail", ""}, {"at", "2026-03-01T09:00:00Z"}})},
    };
    return map;
}

} // namespace

class TestVaultRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requiredAndOptionalKeys_data()
    {
        // Runs first because a row can only be added once its columns exist, and no column is
        // declared here. Each row then gives a sample name, a key path, the replacement value and
        // the outcome: "*" where the record must fail, "" where it must still decode.
        TestSupport::decodingTable(vaultSamples());
        // Writing an undefined value to a QJsonObject removes the key, while a null value keeps
        // the key. The two therefore test different cases.
        const QJsonValue gone(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        // A dotted path reaches into a nested object: "owner.name" drops the name but leaves the
        // owner and its id.
        for (const char *key : {"id", "ciphertext", "iv", "wrappedKey", "permission", "owner", "owner.name", "sharedWith",
                                "version", "updatedAt"})
            QTest::addRow("item without %s", key) << "item" << key << gone << "*";
        // A number sent as text is refused, even though "2" could be converted.
        QTest::newRow("item sharedWith a text") << "item" << "sharedWith" << QJsonValue("2") << "*";
        // 1.5 is a valid JSON number but not a whole one, so it must fail and not be cut down to
        // 1.
        QTest::newRow("item version 1.5") << "item" << "version" << QJsonValue(1.5) << "*";
        QTest::newRow("item wrappedKey null") << "item" << "wrappedKey" << null << "*";
        QTest::newRow("item date without fraction") << "item" << "updatedAt" << QJsonValue("2026-03-01T09:00:00Z") << "";
        QTest::newRow("item date not a date") << "item" << "updatedAt" << QJsonValue("yesterday") << "*";
        for (const char *key : {"userId", "name", "permission"})
            QTest::addRow("access without %s", key) << "access" << key << gone << "*";
        QTest::newRow("member key without publicKey") << "memberKey" << "publicKey" << gone << "*";
        QTest::newRow("member key publicKey null") << "memberKey" << "publicKey" << null << "*";
        // Unlike a member key, a person may lack a public key. A key that is present with the
        // wrong type still fails, as the row with the number 3 shows.
        QTest::newRow("person without publicKey") << "person" << "publicKey" << gone << "";
        QTest::newRow("person publicKey null") << "person" << "publicKey" << null << "";
        QTest::newRow("person publicKey a number") << "person" << "publicKey" << QJsonValue(3) << "*";
        QTest::newRow("person without name") << "person" << "name" << gone << "*";
        QTest::newRow("pending without publicKey") << "pending" << "publicKey" << gone << "";
        QTest::newRow("pending publicKey null") << "pending" << "publicKey" << null << "";
        for (const char *key : {"id", "itemId", "recipient", "recipient.id", "permission", "createdAt"})
            QTest::addRow("pending without %s", key) << "pending" << key << gone << "*";
        for (const char *key : {"id", "action", "user", "detail", "at"})
            QTest::addRow("activity without %s", key) << "activity" << key << gone << "*";
    }
    void requiredAndOptionalKeys() { TestSupport::checkDecoding(vaultSamples()); }

    void fieldsReadAsSent()
    {
        const auto item = JSON::decode<VaultItemDTO>(TestSupport::bytes(vaultItemJson()));
        QCOMPARE(item.owner, (VaultItemDTO::Owner {"user-ada", "Ada"}));
        QCOMPARE(item.sharedWith, 2);
        QCOMPARE(item.version, 7);
        // The fraction .250 has to arrive as 250 milliseconds, and the trailing Z as UTC.
        QCOMPARE(item.updatedAt, QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0, 250), Qt::UTC));

        // The key stays in the object with a null value, which must read as no public key and
        // leave the other fields intact.
        const auto pending = JSON::decode<VaultPending>(TestSupport::bytes(TestSupport::edited(vaultPendingJson(), "publicKey", QJsonValue::Null)));
        QCOMPARE(pending.publicKey, std::nullopt);
        QCOMPARE(pending.recipient.name, QString("Grace"));

        // A list of items fails as a whole when one of them does.
        const QJsonArray list {vaultItemJson(), TestSupport::edited(vaultItemJson(), "wrappedKey", QJsonValue::Undefined)};
        QVERIFY_THROWS_EXCEPTION(DecodeError, JSON::decode<QList<VaultItemDTO>>(JSON::serialize(list)));
    }

    void openedItemsCompareEveryField()
    {
        const auto dto = JSON::decode<VaultItemDTO>(TestSupport::bytes(vaultItemJson()));
        VaultSecret secret;
        secret.name = QStringLiteral("Bank");
        // Both items share the record and the secret and differ only in the 32 key bytes, so their
        // inequality shows that the key takes part in the comparison. The id comes from the record
        // and stays the same.
        const OpenVaultItem first {dto, secret, QByteArray(32, 'a')};
        const OpenVaultItem second {dto, secret, QByteArray(32, 'b')};
        QVERIFY(first != second);
        QCOMPARE(first.id(), QString("vit-1"));
        QCOMPARE(second.id(), first.id());
        // A separately built item with the same three parts is equal, so the comparison goes by
        // value.
        QCOMPARE(first, (OpenVaultItem {dto, secret, QByteArray(32, 'a')}));
        // Two separate decodings of the same JSON must hash alike under the same seed, as equal
        // keys in a QHash or QSet have to.
        QCOMPARE(qHash(dto, 0), qHash(JSON::decode<VaultItemDTO>(TestSupport::bytes(vaultItemJson())), 0));
    }
};

// The class has Q_OBJECT and is defined in a source file, so the moc output has to be included
// after it.
IVRA_TEST(TestVaultRecords)
#include "tst_vaultrecords.moc"

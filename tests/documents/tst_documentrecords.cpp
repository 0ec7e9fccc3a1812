/*
 * Checks how the JSON of a folder listing becomes a FolderContents with its documents and
 * versions, and which fields may be missing. documentJson() gives one complete document and
 * listing() wraps it the way the server does; single fields are then changed or taken out. A
 * missing field that is required makes the whole listing fail, even when it is deep inside a
 * version.
 */
#include <QJsonDocument>
#include <QTest>

#include "service/DocumentRecords.h"
#include "support/Decoding.h"
#include "support/TestMain.h"

namespace {

// The two upload times differ in form, one with a fraction of a second and one without, and
// decoding has to accept both.
QJsonObject documentJson()
{
    return QJsonDocument::fromJson(R"({"id": "doc-1", "name": "Plan.pdf", "folderId": "fld-1",
        "visibility": "private", "sharedWith": [{"id": "user-grace", "name": "Grace"}],
        "owner": {"id": "user-ada", "name": "Ada"},
        "versions": [{"number": 1, "size": 1024, "contentType": "application/pdf", "uploadedBy": "Ada",
                      "uploadedAt": "2024-05-01T08:00:00Z"},
                     {"number": 2, "size": 2048, "contentType": "application/pdf", "uploadedBy": "Grace",
                      "uploadedAt": "2024-05-02T08:00:00.250Z"}],
        "updatedAt": "2024-05-02T08:00:00.250Z", "canManage": true})")
        .object();
}

// Undefined leaves the "folder" key out and Null writes it as null. Both forms stand for the top
// level, so both have to read.
QByteArray listing(const QJsonValue &folder, const QJsonObject &file)
{
    QJsonObject object {{"path", QJsonArray()}, {"folders", QJsonArray()}, {"documents", QJsonArray {file}}};
    if (!folder.isUndefined())
        object.insert(QStringLiteral("folder"), folder);
    return QJsonDocument(object).toJson();
}

} // namespace

class TestDocumentRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAListing()
    {
        const FolderContents contents = JSON::decode<FolderContents>(listing(QJsonValue::Null, documentJson()));
        QVERIFY(!contents.folder);
        QCOMPARE(contents.documents.size(), 1);
        const DocFile &file = contents.documents.first();
        QCOMPARE(file.folderId, QStringLiteral("fld-1"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(file.owner, (DocFile::Person {QStringLiteral("user-ada"), QStringLiteral("Ada")}));
        QCOMPARE(file.versions.size(), 2);
        QCOMPARE(file.versions.last().number, 2);
        // The fraction .250 has to survive as 250 ms and the Z as UTC; a time read as local would
        // differ on most machines.
        QCOMPARE(file.versions.last().uploadedAt, QDateTime(QDate(2024, 5, 2), QTime(8, 0, 0, 250), Qt::UTC));
    }

    void optionalAndRequiredFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("no folder key: the top level") << listing(QJsonValue::Undefined, documentJson()) << true;
        QTest::newRow("document without folderId")
            << listing(QJsonValue::Null, TestSupport::edited(documentJson(), QStringLiteral("folderId"), QJsonValue::Undefined)) << true;
        // A right must be stated by the server: a missing canManage is an error and is not read as
        // false.
        QTest::newRow("document without canManage")
            << listing(QJsonValue::Null, TestSupport::edited(documentJson(), QStringLiteral("canManage"), QJsonValue::Undefined)) << false;
        // Replaces both versions by one that has every other field, so only the missing size can
        // cause the failure.
        QTest::newRow("version without its size")
            << listing(QJsonValue::Null,
                       TestSupport::edited(documentJson(), QStringLiteral("versions"),
                                         QJsonArray {QJsonObject {{"number", 1}, {"contentType", "text/plain"},
                                                                  {"uploadedBy", "Ada"},
                                                                  {"uploadedAt", "2024-05-01T08:00:00Z"}}}))
            << false;
    }
    void optionalAndRequiredFields()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        // decodeFailure() gives the error's text, so an empty text means the listing was read.
        QCOMPARE(TestSupport::decodeFailure<FolderContents>(json).isEmpty(), reads);
    }
};

IVRA_TEST(TestDocumentRecords)
#include "tst_documentrecords.moc"

/*
 * Checks the pieces of web requests that DocumentsRequests builds: the query for a listing, the
 * content type of a file, the body of an update and the path of a download. A slot ending in _data
 * fills a table, and Qt Test then runs the slot of the same name once per row, where QFETCH picks
 * up the values by column name. The rows stand alone, so one can be added without touching the
 * others. The check on offered extensions has no table and loops over the list itself.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "service/DocumentsRequests.h"
#include "support/TestMain.h"

using Query = QMap<QString, QString>;
using Folder = std::optional<QString>;
using Version = std::optional<qint64>;
// Test columns hold their values as meta types, so the two optionals are declared here. An empty
// one stands for no folder or no version.
Q_DECLARE_METATYPE(Folder)
Q_DECLARE_METATYPE(Version)

class TestDocumentsRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listingQuery_data()
    {
        QTest::addColumn<Folder>("folder");
        QTest::addColumn<QString>("search");
        QTest::addColumn<Query>("query");
        // The slash is there on purpose: the query map must hold the id as it is, with no
        // percent-encoding at this stage.
        const QString folder = QStringLiteral("fld/1");
        QTest::newRow("top level, no search") << Folder() << QString() << Query();
        // Trimming leaves nothing here, and an empty search must drop the "q" key instead of
        // sending it with an empty value.
        QTest::newRow("top level, spaces and tabs only") << Folder() << QStringLiteral(" \t  ") << Query();
        QTest::newRow("folder, word with spaces around")
            << Folder(folder) << QStringLiteral("  plan ") << Query {{"folder", folder}, {"q", "plan"}};
        QTest::newRow("inner spaces stay") << Folder() << QStringLiteral("\tq3 plan\t") << Query {{"q", "q3 plan"}};
        QTest::newRow("a line break alone is searched for") << Folder() << QStringLiteral("\n") << Query {{"q", "\n"}};
        // Trimming takes spaces and tabs off both ends and stops at a line break: " plan\n " loses
        // its first and last space and becomes "plan\n".
        QTest::newRow("line breaks are not trimmed") << Folder() << QStringLiteral(" plan\n ") << Query {{"q", "plan\n"}};
        QTest::newRow("folder, empty search") << Folder(folder) << QString() << Query {{"folder", folder}};
    }
    void listingQuery()
    {
        QFETCH(Folder, folder);
        QFETCH(QString, search);
        QFETCH(Query, query);
        QCOMPARE(DocumentsRequests::contents(folder, search), query);
    }

    void contentType_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        const QString unknown = QStringLiteral("application/octet-stream");
        // The extension is matched without regard to case, so PDF counts as pdf.
        QTest::newRow("capital extension") << "/home/ada/Report.PDF" << "application/pdf";
        QTest::newRow("picture") << "/home/ada/photo.JpG" << "image/jpeg";
        QTest::newRow("text") << "/home/ada/notes.txt" << "text/plain";
        QTest::newRow("spreadsheet")
            << "/home/ada/budget.xlsx" << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        QTest::newRow("no extension, though the name has a known pattern") << "/home/ada/README" << unknown;
        QTest::newRow("dot only in a folder name") << "/home/ada/v1.pdf/notes" << unknown;
        // A name that starts with its one dot has no extension, so ".pdf" is not taken for a PDF.
        QTest::newRow("dot file") << "/home/ada/.pdf" << unknown;
        QTest::newRow("unknown extension") << "/home/ada/data.zzqqx" << unknown;
        QTest::newRow("trailing dot") << "/home/ada/plan." << unknown;
    }
    void contentType()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QCOMPARE(DocumentsRequests::contentType(QUrl::fromLocalFile(path)), type);
    }

    // Callers leave out extensions without a type; every offered one must have one here.
    void everyOfferedExtensionHasAType()
    {
        // Each extension becomes the file name "f" plus that extension, and the failure message
        // names the one without a type.
        for (const QString &extension : DocumentsRequests::accept())
            QVERIFY2(DocumentsRequests::contentType(QUrl::fromLocalFile(QStringLiteral("/f.") + extension))
                         != QStringLiteral("application/octet-stream"),
                     qPrintable(extension));
    }

    void updateBody_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("padded name, nobody") << " \tPlan.pdf  " << QStringList() << "Plan.pdf";
        // The ids are deliberately out of alphabetical order, so sorting them would fail this row.
        QTest::newRow("ids keep their order")
            << "Plan.pdf" << QStringList {"user-z", "user-a", "user-m"} << "Plan.pdf";
        QTest::newRow("line break kept") << "Plan\n" << QStringList {"user-a"} << "Plan\n";
    }
    void updateBody()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, ids);
        QFETCH(QString, trimmed);
        const QJsonObject body = DocumentsRequests::update(name, QStringLiteral("organization"), ids);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(body, (QJsonObject {{"name", trimmed},
                                     {"visibility", "organization"},
                                     {"sharedWith", QJsonArray::fromStringList(ids)}}));
        QVERIFY(body.value(QStringLiteral("sharedWith")).isArray());
    }

    void downloadPath_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<Version>("version");
        QTest::addColumn<QString>("path");
        QTest::newRow("current") << "doc-7" << Version() << "/api/v1/documents/files/doc-7/download";
        QTest::newRow("version 3") << "doc-7" << Version(3) << "/api/v1/documents/files/doc-7/download?version=3";
        // Slash and question mark are escaped to %2F and %3F, so the id cannot add path segments
        // or start a query; the dots may stay, as "..” is no segment of its own here.
        QTest::newRow("id as one segment") << "a/../b?c" << Version() << "/api/v1/documents/files/a%2F..%2Fb%3Fc/download";
    }
    void downloadPath()
    {
        QFETCH(QString, id);
        QFETCH(Version, version);
        QFETCH(QString, path);
        QCOMPARE(DocumentsRequests::download(id, version), path);
    }
};

IVRA_TEST(TestDocumentsRequests)
#include "tst_documentsrequests.moc"

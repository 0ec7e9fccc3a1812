// The document records: the save body byte for byte, reading blocks and documents from the
// server, the text type of a block and the access values.
#include <QTest>

#include "WriterFixtures.h"
#include "support/Decoding.h"
#include "support/TestMain.h"
#include "writer/Writer.h"

using namespace WriterFixtures;

// Qt Test calls each private slot by itself: a slot ending in _data fills a table, and the slot of
// the same name then runs once for each row. The slots share no state; they build blocks with the
// fixtures or decode JSON literals, then check the writer, the decoder or the lookup functions.
// Written JSON is compared as exact bytes, so a change in member order, escaping or the handling
// of unset members fails here. Reading is checked from both sides: what may be absent or null, and
// what must make decoding fail.
class TestWriterRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesEachBlock_data()
    {
        // The column names and types must match the QFETCH lines in the slot that uses the table.
        QTest::addColumn<WriterBlock>("block");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("paragraph without runs") << para("p1") << QByteArray(R"({"id":"p1","type":"paragraph","runs":[]})");
        QTest::newRow("divider") << divider("d") << QByteArray(R"({"id":"d","type":"divider"})");
        QTest::newRow("heading level 2")
            << heading("h", 2, {run("Hi", {"bold"})})
            << QByteArray(R"({"id":"h","type":"heading","level":2,"runs":[{"text":"Hi","marks":["bold"],"href":null}]})");
        QTest::newRow("image made by the editor")
            << image("i", "img") << QByteArray(R"({"id":"i","type":"image","imageId":"img","alt":""})");
        // An unset alt leaves the member out, while the empty alt in the row above is still
        // written as "". A run differs: its unset href is written as null.
        QTest::newRow("image without alt") << image("i", "img", std::nullopt) << QByteArray(R"({"id":"i","type":"image","imageId":"img"})");
        // The block holds a real tab character. The raw literal holds a backslash and a t, so the
        // tab has to come out escaped.
        QTest::newRow("code keeping its text") << codeText("c", "a\tb") << QByteArray(R"({"id":"c","type":"code","text":"a\tb"})");
        // Marks keep the order they were given, highlight before bold, and are not sorted. Quotes
        // inside the link are escaped but its slashes are not.
        QTest::newRow("link and marks in their own order")
            << para("p", {run("x", {"highlight", "bold"}, "https://e.org/?q=\"1\"")})
            << QByteArray("{\"id\":\"p\",\"type\":\"paragraph\",\"runs\":[{\"text\":\"x\",\"marks\":[\"highlight\",\"bold\"],"
                          "\"href\":\"https://e.org/?q=\\\"1\\\"\"}]}");
        // Starting from a heading supplies id, level and runs; the rest is set by hand. The empty
        // runs list and empty text count as set, so both must appear in the output.
        WriterBlock everything = heading("all", 4, {});
        everything.type = "callout";
        everything.text = "";
        everything.imageId = "m";
        everything.alt = "A";
        QTest::newRow("every member in order")
            << everything << QByteArray(R"({"id":"all","type":"callout","level":4,"runs":[],"text":"","imageId":"m","alt":"A"})");
    }
    void writesEachBlock()
    {
        QFETCH(WriterBlock, block);
        QFETCH(QByteArray, json);
        QCOMPARE(WriterJSON::block(block), json);
        // What is written reads back as the same block.
        QCOMPARE(JSON::decode<WriterBlock>(json), block);
    }

    void writesTheSaveBody()
    {
        const QList<WriterBlock> blocks {heading("h", 1, {run("Caf\u00e9 ", {"bold", "italic"}), run("link", {}, "https://e.org")}),
                                         divider("d")};
        // Quotes and the line break in the title are escaped, but characters outside ASCII are
        // written as raw UTF-8: é gives c3 a9 and the emoji gives f0 9f 98 80. In the expected
        // literal a hex escape takes in every hex digit after it, so take care when editing the
        // text behind one.
        QCOMPARE(WriterJSON::saveBody(12, QStringLiteral("Plan \"B\"\n\U0001F600"), blocks),
                 QByteArray("{\"version\":12,\"title\":\"Plan \\\"B\\\"\\n\xf0\x9f\x98\x80\",\"blocks\":["
                            "{\"id\":\"h\",\"type\":\"heading\",\"level\":1,\"runs\":["
                            "{\"text\":\"Caf\xc3\xa9 \",\"marks\":[\"bold\",\"italic\"],\"href\":null},"
                            "{\"text\":\"link\",\"marks\":[],\"href\":\"https://e.org\"}]},"
                            "{\"id\":\"d\",\"type\":\"divider\"}]}"));
        // A null title is written as an empty string, not as null, and a negative version passes
        // through unchanged.
        QCOMPARE(WriterJSON::saveBody(-3, QString(), {}), QByteArray(R"({"version":-3,"title":"","blocks":[]})"));
        QCOMPARE(WriterJSON::saveBody(0, " x ", {}), QByteArray(R"({"version":0,"title":" x ","blocks":[]})"));
    }

    void readsBlocksLeniently()
    {
        // An unknown type is kept as it is, null level and alt read as unset, and the unknown
        // member "extra" is ignored.
        const auto block = JSON::decode<WriterBlock>(
            R"({"id":"b","type":"poem","level":null,"runs":[{"text":"a","marks":null},{"text":"b","href":null,"extra":1}],"alt":null})");
        QCOMPARE(block.type, QStringLiteral("poem"));
        QVERIFY(!block.level && !block.alt);
        // Null marks and missing marks both become an empty list, just as a missing href and a
        // null one both end up as null.
        QCOMPARE(runsJSON(*block.runs), QStringLiteral(R"([{"text":"a","marks":[],"href":null},{"text":"b","marks":[],"href":null}])"));
        // Null runs stay unset instead of turning into an empty list.
        QVERIFY(!JSON::decode<WriterBlock>(R"({"id":"b","type":"divider","runs":null})").runs);
        // Plain text joins the runs with nothing between them, "a" and "b" giving "ab". A code
        // block takes it from its text member, and a divider has none.
        QCOMPARE(block.plainText(), QStringLiteral("ab"));
        QCOMPARE(codeText("c", "x = 1").plainText(), QStringLiteral("x = 1"));
        QCOMPARE(divider("d").plainText(), QString());
    }

    void readingFailsOnBrokenMembers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("block without type") << QByteArray(R"({"id":"b"})");
        QTest::newRow("run without text") << QByteArray(R"({"id":"b","type":"paragraph","runs":[{"marks":[]}]})");
        // The digits in quotes are not converted to a number.
        QTest::newRow("level as text") << QByteArray(R"({"id":"b","type":"heading","level":"2"})");
        QTest::newRow("mark not a text") << QByteArray(R"({"id":"b","type":"paragraph","runs":[{"text":"a","marks":[1]}]})");
    }
    void readingFailsOnBrokenMembers()
    {
        QFETCH(QByteArray, json);
        // A non-empty result means decoding failed; the wording of the message is left open.
        QVERIFY(!TestSupport::decodeFailure<WriterBlock>(json).isEmpty());
    }

    void readsTheDocumentRecords()
    {
        const QByteArray document = R"({"id":"d1","title":"T","owner":{"id":"u1","name":"Ada"},"access":"comment",
            "updatedAt":"2026-03-01T09:00:00.250Z","blocks":[{"id":"p","type":"paragraph","runs":[]}],"version":4,
            "sharedWith":[{"id":"u2","name":"Grace","access":"view"}]})";
        const auto read = JSON::decode<WriterDocument>(document);
        QCOMPARE(read.version, 4);
        QCOMPARE(read.sharedWith.first().name, QStringLiteral("Grace"));
        QVERIFY(!read.publicPath && !read.updatedBy);
        // The replacement works on a copy because it edits in place. The pattern includes the
        // trailing comma, so what remains is valid JSON and lacks only the version.
        QVERIFY(!TestSupport::decodeFailure<WriterDocument>(QByteArray(document).replace(R"("version":4,)", "")).isEmpty());

        const auto comment = JSON::decode<WriterComment>(
            R"({"id":"c","blockId":"p","body":"Hm","author":{"id":"u1","name":"Ada"},"createdAt":"2026-03-01T09:00:00Z",
                "resolved":true,"resolvedBy":null})");
        // A comment may be resolved without saying by whom or when: here one member is null and
        // the other absent.
        QVERIFY(comment.resolved && !comment.resolvedBy && !comment.resolvedAt);
        // The version is valid, so the unreadable date alone has to cause the failure.
        QVERIFY(!TestSupport::decodeFailure<WriterSaved>(R"({"version":2,"updatedAt":"soon"})").isEmpty());
        const auto version = JSON::decode<WriterVersion>(
            R"({"id":"v","savedAt":"2026-03-01T09:00:00Z","savedBy":"Ada","title":"T","words":3,"blocks":[]})");
        // The count comes from the JSON, since the empty block list could not yield 3.
        QCOMPARE(version.words, 3);
    }

    void textTypeOfABlock_data()
    {
        QTest::addColumn<WriterBlock>("block");
        QTest::addColumn<QString>("type");
        // The fixture sets a level, so it is cleared to show that a heading without one counts as
        // h1.
        WriterBlock noLevel = heading("h", 1, {});
        noLevel.level.reset();
        QTest::newRow("heading without level") << noLevel << "h1";
        QTest::newRow("heading 3") << heading("h", 3, {}) << "h3";
        // An empty type stands for no text type. Level 4 is not lowered to h3, although the block
        // is still a heading.
        QTest::newRow("heading 4") << heading("h", 4, {}) << "";
        QTest::newRow("divider") << divider("d") << "";
        QTest::newRow("image") << image("i", "m") << "";
        QTest::newRow("code") << codeText("c", "") << "code";
        QTest::newRow("numbered") << textBlock("n", "numbered", {}) << "numbered";
        QTest::newRow("unknown") << textBlock("u", "callout", {}) << "";
    }
    void textTypeOfABlock()
    {
        QFETCH(WriterBlock, block);
        QFETCH(QString, type);
        const std::optional<WriterTextType> found = WriterTextTypes::of(block);
        QCOMPARE(found ? WriterTextTypes::text(*found) : QString(), type);
    }

    void textTypesAndAccess()
    {
        QStringList texts;
        for (WriterTextType type : WriterTextTypes::all())
            texts.append(WriterTextTypes::text(type));
        // The order of the list is checked too, not just its contents.
        QCOMPARE(texts, QStringList({"paragraph", "h1", "h2", "h3", "bullet", "numbered", "quote", "code"}));
        QCOMPARE(WriterTextTypes::from(u"h2"), WriterTextType::h2);
        // "heading" is a block type; text types name the level as well, as in h2.
        QVERIFY(!WriterTextTypes::from(u"heading"));

        QCOMPARE(Writer::accessRank(u"view"), 1);
        QCOMPARE(Writer::accessRank(u"owner"), 4);
        QCOMPARE(Writer::accessText(u"comment"), QStringLiteral("Can comment"));
        QCOMPARE(Writer::accessText(u"edit"), QStringLiteral("Can edit"));
        // Values without a match, including "Owner" with a capital, give an empty result instead
        // of a default.
        QVERIFY(!Writer::accessRank(u"admin") && !Writer::accessText(u"Owner"));
    }
};

// The class is declared in a .cpp file, so the generated .moc has to be included after it.
IVRA_TEST(TestWriterRecords)
#include "tst_writerrecords.moc"

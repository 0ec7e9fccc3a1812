// Reading the presentation records: the strict records fail on a missing or mistyped key, the
// element reads its kind's fields leniently with their defaults, and the colour lookup by role.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "show/ShowRecords.h"
#include "support/Decoding.h"
#include "support/TestMain.h"

using TestSupport::edited;

namespace {

// Feeds hand-built JSON through the real decoder and checks which inputs are refused and what the
// accepted ones turn into. The small builders nest into one another, from element to slide to
// presentation or summary, and samples() pairs their results with the record types to decode. The
// table test takes one such sample, changes a single key and expects success or failure. The
// remaining decoding tests compare field values after a successful read, and the last one leaves
// JSON aside and looks colours up in a ShowColors value.
QJsonObject bareElement(const char *type)
{
    // Holds just the six keys an element can't do without. The negative y and the zero height are
    // deliberate edge values: both have to be accepted as they are.
    return QJsonObject {{"id", "e1"}, {"type", type}, {"x", 10}, {"y", -20}, {"w", 300}, {"h", 0}};
}

// The notes are empty but present, since a slide without the key is refused.
QJsonObject slideJson()
{
    return QJsonObject {{"id", "s1"}, {"layout", "title"}, {"background", "surface"},
                        {"elements", QJsonArray {bareElement("text")}}, {"notes", ""}};
}

// The colour is optional, the id is not.
QJsonObject themeJson()
{
    return QJsonObject {{"id", "aurora"}, {"brandColor", "#0369a1"}};
}

// Fills in the optional fields as well, so a test can take them away one by one or together.
QJsonObject presentationJson()
{
    // The half second in `updatedAt` is there to show that fractions survive: ".5" has to read as
    // 500 milliseconds.
    return QJsonObject {{"id", "deck-1"}, {"title", "Roadmap"}, {"owner", QJsonObject {{"id", "u1"}, {"name", "Ada"}}},
                        {"access", "owner"}, {"theme", themeJson()}, {"slides", QJsonArray {slideJson()}},
                        {"revision", 7}, {"sharedWith", QJsonArray {QJsonObject {{"id", "u2"}, {"name", "Grace"}, {"access", "view"}}}},
                        {"linkToken", "tok"}, {"publicPath", "/p/x"}, {"updatedAt", "2026-02-01T10:00:00.5Z"},
                        {"updatedBy", "Ada"}};
}

// Carries one whole slide as the cover next to a count of 3, so the count can't be taken from the
// slides at hand.
QJsonObject summaryJson()
{
    return QJsonObject {{"id", "deck-1"}, {"title", "Roadmap"}, {"owner", QJsonObject {{"id", "u1"}, {"name", "Ada"}}},
                        {"access", "view"}, {"theme", themeJson()}, {"cover", slideJson()}, {"slideCount", 3},
                        {"updatedAt", "2026-02-01T10:00:00Z"}};
}

// The keys are the names used in the first column of the decoding table, so a row naming a record
// that isn't listed here has nothing to decode.
const QMap<QString, TestSupport::RecordSample> &samples()
{
    // Built on the first call and then shared, so the reference handed out stays valid for the
    // table and for the check that follows it.
    static const QMap<QString, TestSupport::RecordSample> map {
        {"element", TestSupport::sample<ShowElement>(bareElement("text"))},
        {"slide", TestSupport::sample<ShowSlide>(slideJson())},
        {"presentation", TestSupport::sample<ShowPresentation>(presentationJson())},
        {"summary", TestSupport::sample<ShowSummary>(summaryJson())},
        {"saved", TestSupport::sample<ShowSaved>(QJsonObject {{"revision", 8}, {"updatedAt", "2026-02-01T10:00:00Z"}})},
    };
    return map;
}

// Goes by way of bytes, so a test covers the parsing of the text as well as the reading of the
// fields.
ShowElement readElement(const QJsonObject &json)
{
    return JSON::decode<ShowElement>(TestSupport::bytes(json));
}

} // namespace

// The tests share only the constant samples. A test that needs other input edits a fresh object
// from one of the builders.
class TestShowRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row names the record, the key to change, its new value and the outcome: "*" where the read
    // has to fail, an empty text where it has to succeed.
    void requiredAndOptionalKeys_data()
    {
        // Has to come first: it sets up the columns, and a row can't be filled before they exist.
        TestSupport::decodingTable(samples());
        // Putting an undefined value into a JSON object removes the key, so the same column serves
        // for missing keys and for wrong values.
        const QJsonValue gone(QJsonValue::Undefined);
        for (const char *key : {"id", "type", "x", "y", "w", "h"})
            QTest::addRow("element without %s", key) << "element" << key << gone << "*";
        // Positions are whole numbers. A fraction is refused rather than rounded.
        QTest::newRow("element x 10.5") << "element" << "x" << QJsonValue(10.5) << "*";
        // Null doesn't stand in for a required number, although it does give the default for an
        // optional field such as fontSize.
        QTest::newRow("element h null") << "element" << "h" << QJsonValue(QJsonValue::Null) << "*";
        // The leniency covers missing and null values only. A value of the wrong type still fails,
        // and text isn't turned into a number.
        QTest::newRow("element fontSize a text") << "element" << "fontSize" << QJsonValue("36") << "*";
        QTest::newRow("element flip a number") << "element" << "flip" << QJsonValue(1) << "*";
        // The check reaches into nested lists: the rows are a list of lists, but their cells have
        // to be texts.
        QTest::newRow("element rows of numbers") << "element" << "rows" << QJsonValue(QJsonArray {QJsonArray {1}}) << "*";
        // A key the record doesn't know is passed over, so data with additional fields can still
        // be read.
        QTest::newRow("element unknown key") << "element" << "glow" << QJsonValue(true) << "";
        QTest::newRow("slide without notes") << "slide" << "notes" << gone << "*";
        QTest::newRow("slide notes empty") << "slide" << "notes" << QJsonValue("") << "";
        // One bad element makes the whole slide fail. It isn't dropped from the list in silence.
        QTest::newRow("slide with a broken element")
            << "slide" << "elements" << QJsonValue(QJsonArray {edited(bareElement("shape"), "x", 10.5)}) << "*";
        QTest::newRow("presentation without sharedWith") << "presentation" << "sharedWith" << gone << "*";
        QTest::newRow("presentation revision 1.5") << "presentation" << "revision" << QJsonValue(1.5) << "*";
        QTest::newRow("presentation bad date") << "presentation" << "updatedAt" << QJsonValue("yesterday") << "*";
        // The dotted key reaches into the nested object: `id` within `theme`.
        QTest::newRow("presentation theme without id") << "presentation" << "theme.id" << gone << "*";
        QTest::newRow("presentation theme brandColor null") << "presentation" << "theme.brandColor" << QJsonValue(QJsonValue::Null) << "";
        // A null cover is accepted, while the count in the next row may not be missing.
        QTest::newRow("summary cover null") << "summary" << "cover" << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("summary without slideCount") << "summary" << "slideCount" << gone << "*";
        QTest::newRow("saved without revision") << "saved" << "revision" << gone << "*";
    }
    void requiredAndOptionalKeys() { TestSupport::checkDecoding(samples()); }

    // The geometry and type alone give every default; a table's font size is 28.
    void aBareElementTakesEveryDefault_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("fontSize");
        QTest::newRow("text") << "text" << qint64(36);
        QTest::newRow("table") << "table" << qint64(28);
        // A type outside the known ones is kept as it came and gets the general size of 36, so 28
        // belongs to "table" alone.
        QTest::newRow("unknown type kept") << "chart" << qint64(36);
    }
    void aBareElementTakesEveryDefault()
    {
        QFETCH(QString, type);
        QFETCH(qint64, fontSize);
        // The temporary behind qPrintable() lives until the end of the full expression, which is
        // long enough for bareElement() to copy the text.
        const ShowElement element = readElement(bareElement(qPrintable(type)));
        QCOMPARE(element.type, type);
        QCOMPARE(element.y, -20);
        QCOMPARE(element.h, 0);
        // The default is one empty paragraph, not an empty list, so code that asks for the first
        // paragraph finds one.
        QCOMPARE(element.paragraphs, QList<ShowParagraph> {ShowParagraph()});
        QCOMPARE(element.fontSize, fontSize);
        QCOMPARE(element.color, QStringLiteral("text"));
        QCOMPARE(element.align, QStringLiteral("left"));
        QCOMPARE(element.valign, QStringLiteral("top"));
        QCOMPARE(element.font, QStringLiteral("body"));
        // A null and an empty QString compare equal, so this holds for either of them.
        QCOMPARE(element.placeholder, QString());
        // Unlike the placeholder and the alt text, a missing image is told apart from an empty id.
        QVERIFY(!element.imageId);
        QCOMPARE(element.alt, QString());
        QCOMPARE(element.fit, QStringLiteral("contain"));
        QCOMPARE(element.shape, QStringLiteral("rect"));
        QCOMPARE(element.fill, QStringLiteral("accent"));
        QCOMPARE(element.stroke, QStringLiteral("none"));
        QCOMPARE(element.strokeWidth, 0);
        QCOMPARE(element.flip, false);
        // One row with one empty cell, and the same for types that aren't tables.
        QCOMPARE(element.rows, QList<QStringList> {QStringList {QString()}});
        QCOMPARE(element.header, true);
    }

    // Null reads like a missing key; present values are kept whatever the vocabulary says.
    void presentValuesAreKeptAndNullsDefault()
    {
        QJsonObject json = bareElement("shape");
        json.insert("placeholder", QJsonValue::Null);
        json.insert("imageId", QJsonValue::Null);
        // Gives 36 here and not 28, since the type is "shape".
        json.insert("fontSize", QJsonValue::Null);
        // Neither "star" nor "gold" is replaced by a default. The reader checks the type of a
        // value, not whether it is one of the known words.
        json.insert("shape", "star");
        json.insert("fill", "gold");
        json.insert("flip", true);
        json.insert("strokeWidth", 4);
        json.insert("paragraphs", QJsonArray {QJsonObject {
                                      {"runs", QJsonArray {QJsonObject {{"text", "Hi"}, {"marks", QJsonArray {"bold"}}}}},
                                      {"bullet", true}}});
        const ShowElement element = readElement(json);
        QCOMPARE(element.placeholder, QString());
        QVERIFY(!element.imageId);
        QCOMPARE(element.fontSize, 36);
        QCOMPARE(element.shape, QStringLiteral("star"));
        QCOMPARE(element.fill, QStringLiteral("gold"));
        QCOMPARE(element.flip, true);
        QCOMPARE(element.strokeWidth, 4);
        // Compares the run as a whole, so text and marks both have to match.
        QCOMPARE(element.paragraphs.first().runs.first(), (ShowRun {"Hi", {"bold"}}));
        QCOMPARE(element.paragraphs.first().bullet, true);

        // Inserting under an existing key replaces its value, so the null from above is gone and
        // the same object can be read again.
        json.insert("imageId", "img-1");
        QCOMPARE(readElement(json).imageId, std::optional<QString>("img-1"));
    }

    void aPresentationReadsWithAndWithoutItsOptionalFields()
    {
        const auto deck = JSON::decode<ShowPresentation>(TestSupport::bytes(presentationJson()));
        QCOMPARE(deck.revision, 7);
        QCOMPARE(deck.theme, (ShowTheme {"aurora", QStringLiteral("#0369a1")}));
        QCOMPARE(deck.sharedWith, (QList<ShowShare> {{"u2", "Grace", "view"}}));
        QCOMPARE(deck.updatedAt, QDateTime(QDate(2026, 2, 1), QTime(10, 0, 0, 500), Qt::UTC));
        QCOMPARE(deck.slides.first().elements.size(), 1);

        QJsonObject bare = presentationJson();
        // Taken out together, to show that none of the three depends on another being there.
        for (const char *key : {"linkToken", "publicPath", "updatedBy"})
            bare.remove(key);
        // Leaves the brand colour out altogether, where the decoding table sets it to null. Both
        // have to end up as no colour.
        bare.insert("theme", QJsonObject {{"id", "ember"}});
        const auto plain = JSON::decode<ShowPresentation>(TestSupport::bytes(bare));
        QVERIFY(!plain.linkToken && !plain.publicPath && !plain.updatedBy);
        QVERIFY(!plain.theme.brandColor);

        QVERIFY(JSON::decode<ShowSummary>(TestSupport::bytes(summaryJson())).cover);
        // Here the key is removed, while the table has the case of a null cover.
        QVERIFY(!JSON::decode<ShowSummary>(TestSupport::bytes(edited(summaryJson(), "cover", QJsonValue::Undefined))).cover);
    }

    void colorsAreLookedUpByRoleOnly_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("colour");  // empty: none
        // Each expected colour is "#" plus its role's own name, so a lookup that returns a
        // neighbouring field is caught.
        for (const char *role : {"background", "surface", "text", "muted", "accent", "secondary"})
            QTest::newRow(role) << role << QStringLiteral("#") + QString::fromLatin1(role);
        // "name" and "headingFont" are real fields of the colours but not roles, and "Accent"
        // shows that case counts.
        for (const char *other : {"none", "name", "headingFont", "Accent", ""})
            QTest::newRow(qPrintable(QStringLiteral("not a role: ") + other)) << other << "";
    }
    void colorsAreLookedUpByRoleOnly()
    {
        QFETCH(QString, role);
        QFETCH(QString, colour);
        // The values go in by position: the name first, then the six colours, the heading font
        // last. Reordering the fields of the struct would break this line.
        const ShowColors colors {"Aurora", "#background", "#surface", "#text", "#muted", "#accent", "#secondary", "serif"};
        // No match has to give no value at all, which differs from an optional holding an empty
        // text.
        QCOMPARE(colors[role], colour.isEmpty() ? std::nullopt : std::optional<QString>(colour));
    }
};

IVRA_TEST(TestShowRecords)
#include "tst_showrecords.moc"

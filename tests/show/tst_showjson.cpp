// The save body as bytes: the key order of every object, the members of each element kind, the
// integers and the string escaping. The body is the stored format, so every case compares the
// exact text.
#include <QTest>

#include "show/ShowJSON.h"
#include "show/ShowRules.h"
#include "support/TestMain.h"

namespace {

// All cases share this id, position and size, so the start of the expected text can be shared too.
// Fields not set here keep their defaults, which the expected texts spell out.
ShowElement element(const QString &type)
{
    ShowElement element;
    element.id = QStringLiteral("e1");
    element.x = 100;
    element.y = 50;
    element.w = 400;
    element.h = 200;
    element.type = type;
    return element;
}

// JSON text written with ' for every ", so that the expected texts stay readable.
QByteArray js(const char *text)
{
    // Each apostrophe is replaced, so an expected text cannot contain a real one. An escaped quote
    // is written \\' in the source: a backslash and an apostrophe, which becomes \" in the JSON.
    return QByteArray(text).replace('\'', '"');
}

QByteArray text(const ShowJSON::V &value)
{
    return ShowJSON::bytes(value);
}

// ShowJSON::string writes into the array it is given, here an empty one, so the result is the
// quoted string alone.
QByteArray stringText(const QString &value)
{
    QByteArray out;
    ShowJSON::string(value, out);
    return out;
}

} // namespace

class TestShowJSON : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each kind writes the common members, then its own, whatever the other fields hold.
    void eachKindWritesItsOwnMembers_data()
    {
        QTest::addColumn<ShowElement>("element");
        QTest::addColumn<QByteArray>("json");
        // Ends right after the type key, so that each row adds the type's value and then the
        // members of its kind.
        const QByteArray head = js("{'id':'e1','x':100,'y':50,'w':400,'h':200,'type':");

        ShowElement textBox = element("text");
        textBox.paragraphs = {ShowParagraph {{ShowRun {"Hi", {"bold", "italic"}}, ShowRun {"!", {}}}, true}, ShowParagraph()};
        // Values that belong to other kinds. Neither may appear in the text element's JSON.
        textBox.imageId = QStringLiteral("img-stray");
        textBox.shape = QStringLiteral("ellipse");
        QTest::newRow("text")
            << textBox
            << head + js("'text','paragraphs':[{'runs':[{'text':'Hi','marks':['bold','italic']},{'text':'!','marks':[]}],"
                         "'bullet':true},{'runs':[],'bullet':false}],'fontSize':36,'color':'text','align':'left',"
                         "'valign':'top','font':'body','placeholder':''}");

        // A missing image is written as null; the member is not left out.
        QTest::newRow("image without an image") << element("image") << head + js("'image','imageId':null,'alt':'','fit':'contain'}");
        ShowElement picture = element("image");
        picture.imageId = QStringLiteral("img-1");
        picture.alt = QStringLiteral("Chart");
        picture.fit = QStringLiteral("cover");
        QTest::newRow("image") << picture << head + js("'image','imageId':'img-1','alt':'Chart','fit':'cover'}");

        // The stroke is left at its default to show that it is written as "none" even beside a
        // stroke width of 6.
        ShowElement line = element("shape");
        line.shape = QStringLiteral("line");
        line.fill = QStringLiteral("none");
        line.strokeWidth = 6;
        line.flip = true;
        QTest::newRow("shape") << line
                               << head + js("'shape','shape':'line','fill':'none','stroke':'none','strokeWidth':6,'flip':true}");

        ShowElement table = element("table");
        table.rows = {{"A", "B"}, {"", "x"}};
        table.header = false;
        table.fontSize = 28;
        QTest::newRow("table") << table << head + js("'table','rows':[['A','B'],['','x']],'header':false,'fontSize':28}");
        ShowElement empty = element("table");
        // Emptied explicitly, because a new element starts with one row holding one empty cell, as
        // the next case shows: [['']] and not [].
        empty.rows = {};
        QTest::newRow("table without rows") << empty << head + js("'table','rows':[],'header':true,'fontSize':36}");
        // Types are compared with their case: "Text" is not "text". It gets the table's members,
        // while the type is written as it was given.
        QTest::newRow("any other type is a table")
            << element("Text") << head + js("'Text','rows':[['']],'header':true,'fontSize':36}");
    }
    void eachKindWritesItsOwnMembers()
    {
        QFETCH(ShowElement, element);
        QFETCH(QByteArray, json);
        // Compared as bytes, so the order of the members and the absence of blanks count as well.
        QCOMPARE(text(ShowJSON::element(element)), json);
    }

    void integersAreWrittenWithoutExponentOrFraction_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("zero") << qint64(0) << QByteArray("0");
        QTest::newRow("negative") << qint64(-40) << QByteArray("-40");
        // Fourteen digits: number formatting with the usual six significant digits would turn this
        // into 1.23457e+13.
        QTest::newRow("large") << qint64(12345678901234) << QByteArray("12345678901234");
        // The smallest value has no positive counterpart in 64 bits, so code that writes a minus
        // sign and then negates the number would overflow here.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << QByteArray("-9223372036854775808");
    }
    void integersAreWrittenWithoutExponentOrFraction()
    {
        QFETCH(qint64, number);
        QFETCH(QByteArray, json);
        QCOMPARE(text(ShowJSON::V::i(number)), json);
        ShowElement moved = element("shape");
        moved.x = number;
        // The comma after the number is part of the search: without it "0" would also be found at
        // the start of a longer number such as 0.5.
        QVERIFY(text(ShowJSON::element(moved)).contains(js("'x':") + json + ','));
    }

    void stringsEscapeOnlyQuotesBackslashesAndControls_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QString() << js("''");
        QTest::newRow("quote, backslash, tab, U+0001")
            << QStringLiteral("a\"b\\c\td\x01") << QByteArray("\"a\\\"b\\\\c\\td\\u0001\"");
        QTest::newRow("named controls") << QStringLiteral("\b\f\n\r") << QByteArray("\"\\b\\f\\n\\r\"");
        // U+001F and U+000B have no short escape in JSON and are written as four hex digits.
        // U+0000 comes last and must be written too, not taken for the end of the string.
        QTest::newRow("other controls in lower-case hex")
            << QString(QChar(0x1f)) + QChar(0x0b) + QChar(0) << QByteArray("\"\\u001f\\u000b\\u0000\"");
        QTest::newRow("solidus and U+007F as they are") << QStringLiteral("a/b\x7f") << QByteArray("\"a/b\x7f\"");
        // JSON allows the two separators unescaped. The emoji is a surrogate pair in the QString
        // and has to become one sequence of four bytes, not two of three.
        QTest::newRow("accents, line separator, emoji as UTF-8")
            << QStringLiteral("é\u2028\u2029😀") << QByteArray("\"\xc3\xa9\xe2\x80\xa8\xe2\x80\xa9\xf0\x9f\x98\x80\"");
    }
    void stringsEscapeOnlyQuotesBackslashesAndControls()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, json);
        QCOMPARE(stringText(value), json);
    }

    // The body's members, the theme's null brand colour, slides in order, and keys escaped like
    // values; writing twice gives the same bytes.
    void theBodyKeepsItsOrder()
    {
        ShowSlide first {"s1", "title", "background", {}, "Say \"hi\""};
        ShowSlide second {"s2", "blank", "accent", {element("shape")}, ""};
        const ShowTheme theme {"midnight", std::nullopt};
        const QString title = QStringLiteral("Q\"3\\\t\x02/😀");
        const QByteArray expected =
            js("{'revision':-1,'title':'Q\\'3\\\\\\t\\u0002/\xf0\x9f\x98\x80','theme':{'id':'midnight','brandColor':null},"
               "'slides':[{'id':'s1','layout':'title','background':'background','elements':[],'notes':'Say \\'hi\\''},"
               "{'id':'s2','layout':'blank','background':'accent','elements':[{'id':'e1','x':100,'y':50,'w':400,'h':200,"
               "'type':'shape','shape':'rect','fill':'accent','stroke':'none','strokeWidth':0,'flip':false}],'notes':''}]}");
        QCOMPARE(text(ShowJSON::body(-1, title, theme, {first, second})), expected);
        QCOMPARE(text(ShowJSON::body(-1, title, theme, {first, second})), expected);

        // The other sides of the cases above: a brand colour that is set, and an empty slide list
        // written as [].
        QCOMPARE(text(ShowJSON::body(0, "T", {"ember", QStringLiteral("#0369a1")}, {})),
                 js("{'revision':0,'title':'T','theme':{'id':'ember','brandColor':'#0369a1'},'slides':[]}"));
        QCOMPARE(text(ShowJSON::V::o({{"k\"\n", ShowJSON::V::a({ShowJSON::V::null(), ShowJSON::V::b(false)})}})),
                 js("{'k\\'\\n':[null,false]}"));
    }

    // The logic script's argument form carries the same members, null included.
    void theDynamicFormMatchesTheBody()
    {
        const ShowElement picture = element("image");
        const JSONValue value = ShowJSON::dynamic(ShowJSON::element(picture));
        const auto *object = value.get<JSONValue::Object>();
        QVERIFY(object);
        // The keys come out in alphabetical order, so this form cannot carry the order of the
        // stored text; the members are compared here, not their sequence.
        QCOMPARE(object->keys(), (QStringList {"alt", "fit", "h", "id", "imageId", "type", "w", "x", "y"}));
        // The list of keys above contains imageId, so this null is a member that is present and
        // not the result of a failed lookup.
        QVERIFY(object->value("imageId").isNull());
        QCOMPARE(object->value("x"), JSONValue(100));
        const ShowElement table = ShowRules::newElement("table", "t1");
        // The byte form, parsed again, equals the dynamic form. A table is used because its rows
        // nest arrays within arrays.
        QCOMPARE(JSONValue::parse(text(ShowJSON::element(table))), ShowJSON::dynamic(ShowJSON::element(table)));
    }
};

IVRA_TEST(TestShowJSON)
#include "tst_showjson.moc"

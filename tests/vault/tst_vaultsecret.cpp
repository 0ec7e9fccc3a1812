// A secret's fixed JSON text byte for byte (known fields in order, extra fields sorted), the
// compact text of dynamic values, and reading a text back.
#include <QTest>
#include <cmath>
#include <limits>

#include "service/JSON.h"
#include "support/TestMain.h"
#include "vault/JSONText.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultSecret.h"

namespace {

// JSON written with ' for ", to keep the expectations readable.
QByteArray quoted(const char *text)
{
    // Every apostrophe is turned, also one after a backslash, so 'a\'b' becomes "a\"b" with an
    // escaped quote inside. A text that needs a real apostrophe has to be written out as a plain
    // QByteArray.
    return QByteArray(text).replace('\'', '"');
}

// The text of a secret with nothing set. writesExtraFieldsSorted cuts its closing brace and
// appends to it, so extra fields must follow totp directly.
const QByteArray emptySecretText =
    quoted("{'name':'','username':'','password':'','url':'','notes':'','folder':'','totp':''}");

VaultSecret secretFrom(const QByteArray &json)
{
    return VaultSecret::fromJson(json);
}

} // namespace

class TestVaultSecret : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesEveryKnownField()
    {
        QCOMPARE(VaultSecret().json(), emptySecretText);
        QCOMPARE(emptySecretText.size(), 81);
        VaultSecret named;
        named.name = QStringLiteral("Bank");
        QCOMPARE(named.json(),
                 quoted("{'name':'Bank','username':'','password':'','url':'','notes':'','folder':'','totp':''}"));
        QCOMPARE(VaultSecret::fields,
                 (QStringList {"name", "username", "password", "url", "notes", "folder", "totp"}));
    }

    void writesTextsWithTheSharedEscapes()
    {
        VaultSecret secret;
        secret.name = QString::fromUtf16(u"Caf\u00e9 \"Bleu\" \U0001F511");
        secret.username = QStringLiteral("ada@example.com");
        secret.password = QStringLiteral("p\\w/\t\x01");
        secret.url = QStringLiteral("https://example.com/a?b=c&d=e");
        secret.notes = QStringLiteral("line 1\nline 2\r\n");
        secret.folder = QStringLiteral("Work");
        secret.totp = QStringLiteral("otpauth://totp/x?secret=ME");
        QCOMPARE(secret.json(),
                 QByteArray("{\"name\":\"Caf\xc3\xa9 \\\"Bleu\\\" \xf0\x9f\x94\x91\",\"username\":\"ada@example.com\","
                            "\"password\":\"p\\\\w/\\t\\u0001\",\"url\":\"https://example.com/a?b=c&d=e\","
                            "\"notes\":\"line 1\\nline 2\\r\\n\",\"folder\":\"Work\","
                            "\"totp\":\"otpauth://totp/x?secret=ME\"}"));
        QCOMPARE(secretFrom(secret.json()), secret);
    }

    void writesExtraFieldsSorted()
    {
        VaultSecret secret;
        secret.extra.insert("b", JSONValue(1));
        secret.extra.insert("B", JSONValue(true));
        secret.extra.insert("a", JSONValue(JSONValue::Object {{"z", nullptr}, {"y", JSONValue("q\"")}}));
        // B is 0x42 and a is 0x61, so the order is B, a, b and not that of a dictionary. The same
        // sorting holds inside the nested object, where y comes before z.
        QCOMPARE(secret.json(),
                 emptySecretText.chopped(1) + quoted(",'B':true,'a':{'y':'q\\'','z':null},'b':1}"));
    }

    // Keys sort by Unicode scalars after composition, not by UTF-16 units.
    void sortsKeysByScalars()
    {
        JSONValue::Object object;
        // In UTF-16 this is D83D DE00, and D83D is below E000, so a comparison by units would put
        // it before the private-use key. By scalars 1F600 is the larger and comes last.
        const QString emoji = QString::fromUtf16(u"\U0001F600");
        const QString privateUse = QString::fromUtf16(u"\uE000");
        const QString decomposed = QString::fromUtf16(u"e\u0301x");  // é as e + combining acute
        const QString precomposedF = QString::fromUtf16(u"\u00e9y");
        for (const QString &key : {emoji, privateUse, decomposed, precomposedF, QStringLiteral("f"), QStringLiteral("Z")})
            object.insert(key, JSONValue(0));
        // The decomposed key starts with a plain e, which would come before f; composed it starts
        // with U+00E9 and comes after it, next to the other é key, where x before y decides. The
        // list holds the keys as they were inserted, not their composed forms.
        QCOMPARE(JSONText::sortedKeys(object), (QStringList {"Z", "f", decomposed, precomposedF, privateUse, emoji}));
    }

    void writesValues_data()
    {
        QTest::addColumn<JSONValue>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("text") << JSONValue("a\"b") << quoted("'a\\'b'");
        QTest::newRow("integer") << JSONValue(42) << QByteArray("42");
        QTest::newRow("negative integer") << JSONValue(-7) << QByteArray("-7");
        // This value has no positive counterpart in 64 bits, so it cannot be written as a minus
        // sign and a negated qint64.
        QTest::newRow("smallest integer") << JSONValue(std::numeric_limits<qint64>::min())
                                          << QByteArray("-9223372036854775808");
        QTest::newRow("whole double") << JSONValue::fromDouble(2.0) << QByteArray("2");
        QTest::newRow("negative whole double") << JSONValue::fromDouble(-3.0) << QByteArray("-3");
        QTest::newRow("negative zero") << JSONValue::fromDouble(-0.0) << QByteArray("0");
        QTest::newRow("fraction") << JSONValue::fromDouble(2.5) << QByteArray("2.5");
        QTest::newRow("tenth") << JSONValue::fromDouble(0.1) << QByteArray("0.1");
        QTest::newRow("small") << JSONValue::fromDouble(1e-5) << QByteArray("1e-05");
        QTest::newRow("10^20") << JSONValue::fromDouble(1e20) << QByteArray("100000000000000000000");
        QTest::newRow("-10^20") << JSONValue::fromDouble(-1e20) << QByteArray("-100000000000000000000");
        // 2^66 does not fit a qint64, yet all its digits are expected, so whole doubles of this
        // size cannot be written by way of an integer conversion.
        QTest::newRow("large whole double beyond 64 bits")
            << JSONValue::fromDouble(std::ldexp(1.0, 66)) << QByteArray("73786976294838206464");
        QTest::newRow("10^21") << JSONValue::fromDouble(1e21) << QByteArray("1e+21");
        QTest::newRow("2.5 * 10^300") << JSONValue::fromDouble(2.5e300) << QByteArray("2.5e+300");
        // JSON has no number for infinity or not-a-number, so both become null, and the text no
        // longer tells them from a real null.
        QTest::newRow("infinity") << JSONValue::fromDouble(std::numeric_limits<double>::infinity()) << QByteArray("null");
        QTest::newRow("not a number") << JSONValue::fromDouble(std::nan("")) << QByteArray("null");
        QTest::newRow("truth") << JSONValue(false) << QByteArray("false");
        QTest::newRow("null") << JSONValue() << QByteArray("null");
        QTest::newRow("empty array") << JSONValue(JSONValue::Array {}) << QByteArray("[]");
        QTest::newRow("empty object") << JSONValue(JSONValue::Object {}) << QByteArray("{}");
        QTest::newRow("nested") << JSONValue(JSONValue::Array {JSONValue(1), JSONValue::fromDouble(1.5), JSONValue("x"),
                                                              JSONValue(JSONValue::Object {{"k", JSONValue()}})})
                                << quoted("[1,1.5,'x',{'k':null}]");
    }
    void writesValues()
    {
        QFETCH(JSONValue, value);
        QFETCH(QByteArray, text);
        QCOMPARE(JSONText::value(value), text);
        QCOMPARE(JSONText::string(u"\u2028/"), QByteArray("\"\xe2\x80\xa8/\""));
    }

    // Doubles that are not whole numbers read back as the same number.
    void writesNumbersThatReadBack()
    {
        // 0.1 + 0.2 is 0.30000000000000004 and needs 17 digits to come back exactly; the last two
        // are the smallest double above zero and the largest finite one.
        for (const double number : {0.1 + 0.2, 1.0 / 3, -2.5e-7, 6.02214076e23, 5e-324, 1.7976931348623157e308}) {
            const JSONValue read = JSONValue::parse(JSONText::value(JSONValue::fromDouble(number)));
            // Comparing values instead of numbers also checks the kind: the text must read back as
            // a double, since an integer value does not equal a double of the same size.
            QCOMPARE(read, JSONValue::fromDouble(number));
        }
    }

    void readsASecret()
    {
        // totp, url and notes hold something other than text. That is no error: they read as
        // empty, like the absent username and password, and do not move to the extra fields.
        const VaultSecret secret = secretFrom(
            quoted("{'name':'Mail','totp':null,'url':5,'notes':{'a':1},'folder':'Home',"
                   "'tags':['x',2,2.5,true,null,{'b':[]}],'version':3}"));
        VaultSecret expected;
        expected.name = QStringLiteral("Mail");
        expected.folder = QStringLiteral("Home");
        expected.extra.insert("tags", JSONValue::parse(quoted("['x',2,2.5,true,null,{'b':[]}]")));
        expected.extra.insert("version", JSONValue(3));
        QCOMPARE(secret, expected);
        // The dropped values do not come back; the extra ones come back as they were.
        QCOMPARE(secret.json(),
                 quoted("{'name':'Mail','username':'','password':'','url':'','notes':'','folder':'Home','totp':'',"
                        "'tags':['x',2,2.5,true,null,{'b':[]}],'version':3}"));
        QCOMPARE(secretFrom(secret.json()), secret);
    }

    void readsWholeDoublesBackAsIntegers()
    {
        VaultSecret secret;
        secret.extra.insert("n", JSONValue::fromDouble(2.0));
        const VaultSecret read = secretFrom(secret.json());
        // 2.0 is written as 2, which reads back as an integer. The two values are not equal, so a
        // secret with such a field differs from itself after one round trip.
        QCOMPARE(read.extra.value("n"), JSONValue(2));
        QVERIFY(!(read == secret));
    }

    // Well-formed JSON that is not an object ends in a cannotOpen failure, malformed text in a
    // DecodeError; the isJSON column picks which one is expected. An empty text counts as
    // malformed.
    void refusesOtherValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isJSON");
        QTest::newRow("array") << QByteArray("[{}]") << true;
        QTest::newRow("text") << QByteArray("\"{}\"") << true;
        QTest::newRow("number") << QByteArray("12") << true;
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("not JSON") << QByteArray("{\"name\":") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void refusesOtherValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, isJSON);
        bool cannotOpen = false;
        bool decodeError = false;
        try {
            VaultSecret::fromJson(json);
        } catch (const VaultCrypto::Failure &failure) {
            cannotOpen = failure.kind == VaultCrypto::Failure::Kind::cannotOpen;
        } catch (const DecodeError &) {
            decodeError = true;
        }
        // If fromJson returned normally, both flags would stay false and one of the two
        // comparisons would fail, so each row proves that one of the two exceptions came, and the
        // right one.
        QCOMPARE(cannotOpen, isJSON);
        QCOMPARE(decodeError, !isJSON);
    }

    void accessesFieldsByKey()
    {
        VaultSecret secret;
        for (const QString &key : VaultSecret::fields)
            secret.setValue(key, key.toUpper());
        QCOMPARE(secret.username, QStringLiteral("USERNAME"));
        QCOMPARE(secret.totp, QStringLiteral("TOTP"));
        QCOMPARE(secret.value(u"folder"), QStringLiteral("FOLDER"));
        // A key outside the known fields is neither stored nor added to the extra fields, and
        // reading it gives an empty text instead of an error.
        secret.setValue(u"extra", QStringLiteral("x"));
        QCOMPARE(secret.value(u"extra"), QString());
        QVERIFY(secret.extra.isEmpty());
    }
};

IVRA_TEST(TestVaultSecret)
#include "tst_vaultsecret.moc"

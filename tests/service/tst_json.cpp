/*
 * Checks how JSON is read and written: the JSONValue type, the parser, the string writer for large
 * texts, dates, records described by a field list, and the mapping of error replies to APIError.
 * Most checks compare exact text, because key order, whole numbers and date forms are part of what
 * must stay stable. Sample is the record that the decoding and encoding checks share, and
 * jsonDecodeFailure turns a failed decode into a text that a table row can state. In several
 * tables an empty expected value marks a special outcome, as noted at the column.
 */
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>

#include "service/APIError.h"
#include "service/JSON.h"
#include "support/TestMain.h"

namespace {

// A small record with required and optional fields, a date and a list of whole numbers, so that
// one type reaches the different rules of decoding.
struct Sample {
    QString id;
    QDateTime at;
    std::optional<QDateTime> editedAt;
    std::optional<QString> note;
    QList<qint64> numbers;

    // Ties each JSON key to a member. A required key must be present and not null, while an
    // optional one may be either and then leaves its member empty.
    static constexpr auto fields = JSON::fields(
        JSON::required("id", &Sample::id),
        JSON::required("at", &Sample::at),
        JSON::optional("editedAt", &Sample::editedAt),
        JSON::optional("note", &Sample::note),
        JSON::required("numbers", &Sample::numbers));
    // Lets the round trip compare whole records; a new member takes part without further work.
    friend bool operator==(const Sample &, const Sample &) = default;
};

// Gives the description of the DecodeError, or an empty string when the text decodes. Any other
// exception passes through and fails the test.
QString jsonDecodeFailure(const QByteArray &json)
{
    try {
        JSON::decode<Sample>(json);
    } catch (const DecodeError &error) {
        return error.description();
    }
    return {};
}

} // namespace

class TestJSON : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valueReadsEachCase()
    {
        const JSONValue value = JSONValue::parse(R"([1, 1.5, "1", true, null, {}])");
        const JSONValue expected = JSONValue::Array {1, JSONValue::fromDouble(1.5), "1", true, nullptr,
                                                     JSONValue::Object {}};
        QVERIFY(value == expected);
        // Equality alone would not show how a number is stored, so these two lines check that 1 is
        // held as qint64 and 1.5 as double.
        QVERIFY(std::holds_alternative<qint64>(value.get<JSONValue::Array>()->at(0).value()));
        QVERIFY(std::holds_alternative<double>(value.get<JSONValue::Array>()->at(1).value()));
    }

    void valueKeepsWholeNumbersAndNulls()
    {
        // 2^53 + 1 is the first whole number a double cannot hold; going through a double would
        // turn 9007199254740993 into 9007199254740992.
        const qint64 big = (qint64(1) << 53) + 1;
        QCOMPARE(JSONValue(big).serialized(), QByteArray("9007199254740993"));
        QVERIFY(JSONValue::parse("9007199254740993") == JSONValue(big));
        // A null inside an object is written out, unlike an empty optional of a record, which is
        // left out.
        QCOMPARE(JSONValue(JSONValue::Object {{"a", nullptr}}).serialized(), QByteArray(R"({"a":null})"));
        QCOMPARE(JSONValue::strings({}).serialized(), QByteArray("[]"));
        QCOMPARE(JSONValue::strings({"a", "b"}).serialized(), QByteArray(R"(["a","b"])"));
    }

    void valueEquality()
    {
        // A whole number and a double differ even at the same value, since they are different
        // cases of the type.
        QVERIFY(!(JSONValue(2) == JSONValue::fromDouble(2.0)));
        QVERIFY(!(JSONValue::fromDouble(NAN) == JSONValue::fromDouble(NAN)));
        // The order of keys does not count in an object, but the order of items counts in an
        // array, as the next line shows.
        QVERIFY(JSONValue(JSONValue::Object {{"a", 1}, {"b", "x"}}) == JSONValue(JSONValue::Object {{"b", "x"}, {"a", 1}}));
        QVERIFY(!(JSONValue(JSONValue::Array {1, 2}) == JSONValue(JSONValue::Array {2, 1})));
        QVERIFY(!(JSONValue(true) == JSONValue(1)));
        // A char pointer also converts to bool in C++, so this makes sure that a literal becomes a
        // text.
        QVERIFY(JSONValue("a") == JSONValue(QStringLiteral("a")));
    }

    void valueRefusesNonFiniteNumbers()
    {
        // Building the value is allowed; the error comes when it is written, since JSON has no
        // form for NaN or infinity. The next check shows that one nested in an array is found too.
        QVERIFY_THROWS_EXCEPTION(JSONValue::EncodeError, JSONValue::fromDouble(NAN).serialized());
        QVERIFY_THROWS_EXCEPTION(JSONValue::EncodeError,
                                 JSONValue(JSONValue::Array {JSONValue::fromDouble(INFINITY)}).serialized());
        QVERIFY_THROWS_EXCEPTION(DecodeError, JSONValue::parse("[1,"));
    }

    // The one parser reads any JSON value, at the top too, and nothing else.
    void parseText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("value");  // written again; empty: not JSON
        // Keys are written in sorted order and without spaces, so "b" before "a" comes back as "a"
        // before "b".
        QTest::newRow("object") << QByteArray(R"( {"b":[1,2.5],"a":null} )") << QByteArray(R"({"a":null,"b":[1,2.5]})");
        QTest::newRow("array") << QByteArray("\n[true]") << QByteArray("[true]");
        QTest::newRow("string") << QByteArray(R"("x")") << QByteArray(R"("x")");
        QTest::newRow("number") << QByteArray(" 9007199254740993 ") << QByteArray("9007199254740993");
        QTest::newRow("null") << QByteArray("null") << QByteArray("null");
        QTest::newRow("empty") << QByteArray("") << QByteArray();
        // If a text were put in brackets to read a bare value, "1,2" would pass as the array
        // [1,2]; two values must be refused.
        QTest::newRow("two values") << QByteArray("1,2") << QByteArray();
        QTest::newRow("closes early") << QByteArray("1],[2") << QByteArray();
        QTest::newRow("unfinished") << QByteArray(R"({"a":)") << QByteArray();
        QTest::newRow("trailing") << QByteArray("[1]]") << QByteArray();
        QTest::newRow("bare word") << QByteArray("yes") << QByteArray();
    }

    void parseText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, value);
        // No JSON value is written as an empty text, so empty is free to mean that both parsers
        // must refuse the input.
        if (value.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, JSON::parse(text));
            QVERIFY_THROWS_EXCEPTION(DecodeError, JSONValue::parse(text));
        } else {
            QCOMPARE(JSON::serialize(JSON::parse(text)), value);
            QCOMPARE(JSONValue::parse(text).serialized(), value);
        }
    }

    // The string writer for large texts writes what serialize writes, and the text reads back.
    void appendedStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << QStringLiteral("=SUM(A1:B2)");
        QTest::newRow("quotes and backslashes") << QStringLiteral(R"(say "hi" \ C:\x\)");
        // JSON demands escapes below 0x20, so 0x1f is the last character that needs one and 0x7f
        // lies outside that range.
        QTest::newRow("control characters") << QStringLiteral("a\b\f\n\r\t") + QChar(0x01) + QChar(0x1f) + QChar(0x7f);
        QTest::newRow("two and three bytes") << QStringLiteral("é ₹ 中");
        QTest::newRow("surrogate pair") << QStringLiteral("👍🏽");
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b");
        QTest::newRow("lone low surrogate at the end") << QStringLiteral("a") + QChar(0xdc4d);
        QTest::newRow("reversed pair") << QString(QChar(0xdc4d)) + QChar(0xd83d);
    }

    void appendedStrings()
    {
        QFETCH(QString, text);
        // appendString adds the quoted string alone to what is there already, so the test supplies
        // the brackets that make it equal to a list of one string.
        QByteArray written = "[";
        JSON::appendString(written, text);
        written.append(']');
        QCOMPARE(written, JSONValue::strings({text}).serialized());
        // A lone surrogate has no UTF-8 form and cannot come back unchanged, so a text with either
        // of these units is compared with the serialized form alone.
        if (!text.contains(QChar(0xd83d)) && !text.contains(QChar(0xdc4d)))
            QCOMPARE(JSON::parse(written).toArray().at(0).toString(), text);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");  // empty: not a date
        QTest::newRow("fraction Z") << "2024-05-01T08:30:05.250Z" << "2024-05-01T08:30:05.250Z";
        QTest::newRow("no fraction") << "2024-05-01T08:30:05Z" << "2024-05-01T08:30:05.000Z";
        // Half past ten at two hours east of UTC is 08:30:05 in UTC, and the written form has
        // three fraction digits even when the input has none.
        QTest::newRow("offset east") << "2024-05-01T10:30:05+02:00" << "2024-05-01T08:30:05.000Z";
        // A date here holds milliseconds, so .123456 comes down to .123.
        QTest::newRow("six digits") << "2024-05-01T08:30:05.123456Z" << "2024-05-01T08:30:05.123Z";
        QTest::newRow("date only") << "2024-05-01" << "";
        QTest::newRow("day.month.year") << "01.05.2024 08:30" << "";
        QTest::newRow("no zone") << "2024-05-01T08:30:05" << "";
        QTest::newRow("bad month") << "2024-13-01T08:30:05Z" << "";
        QTest::newRow("trailing") << "2024-05-01T08:30:05Zx" << "";
        // Adding the hour passes the end of year 9999. From there on the year is written with a
        // sign and six digits, as it is for years before 0.
        QTest::newRow("offset into year 10000") << "9999-12-31T23:59:59.999-01:00" << "+010000-01-01T00:59:59.999Z";
        QTest::newRow("offset into year 0") << "0001-01-01T00:00:00+01:00" << "0000-12-31T23:00:00.000Z";
        // Year 0 is a leap year by the Gregorian rule, as 400 divides it, so 29 February must be
        // accepted.
        QTest::newRow("leap day of year 0") << "0000-02-29T12:00:00Z" << "0000-02-29T12:00:00.000Z";
        QTest::newRow("expanded year") << "+010000-01-01T00:00:00Z" << "+010000-01-01T00:00:00.000Z";
        QTest::newRow("negative year") << "-000044-03-15T12:00:00Z" << "-000044-03-15T12:00:00.000Z";
        QTest::newRow("minus zero year") << "-000000-01-01T00:00:00Z" << "";
        QTest::newRow("sign with four digits") << "+2024-05-01T08:30:05Z" << "";
        QTest::newRow("ten-digit year") << "+1000000000-01-01T00:00:00Z" << "";
        // Milliseconds in a qint64 end in the year 292278994, so this year cannot be held and must
        // be refused instead of wrapping round.
        QTest::newRow("beyond what a date holds") << "+999999999-12-31T23:59:59Z" << "";
        QTest::newRow("no leap day") << "2023-02-29T00:00:00Z" << "";
        QTest::newRow("leap second") << "2024-06-30T23:59:60Z" << "";
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const QDateTime date = JSON::parseDate(text);
        // For a bad date, parseDate gives an invalid QDateTime and does not throw. The record
        // decoder is what turns that into an error quoting the text.
        if (utc.isEmpty()) {
            QVERIFY(!date.isValid());
            QCOMPARE(jsonDecodeFailure(R"({"id":"a","at":")" + text.toUtf8() + R"(","numbers":[]})"),
                     "Invalid date " + text);
        } else {
            QCOMPARE(JSON::writeDate(date), utc);
            // The written form must name the same instant as the input, whatever offset the input
            // had.
            QCOMPARE(date, JSON::parseDate(utc));
        }
    }

    // Every date the program can hold is written in a form that reads back to the same instant.
    void datesRoundTrip_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        // QDate has no year 0: its year -1 is 1 BC, which the text calls 0000. So -44 here is
        // written as -000043.
        const auto utc = [](int year, int month, int day, QTime time) { return QDateTime(QDate(year, month, day), time, Qt::UTC); };
        QTest::newRow("first of year 1") << utc(1, 1, 1, QTime(0, 0)) << "0001-01-01T00:00:00.000Z";
        QTest::newRow("last of year 9999") << utc(9999, 12, 31, QTime(23, 59, 59, 999)) << "9999-12-31T23:59:59.999Z";
        QTest::newRow("before the epoch") << QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC) << "1969-12-31T23:59:59.999Z";
        QTest::newRow("with an offset") << QDateTime(QDate(2024, 5, 1), QTime(10, 30, 5, 250), Qt::OffsetFromUTC, 7200)
                                        << "2024-05-01T08:30:05.250Z";
        QTest::newRow("1 BC") << utc(-1, 12, 31, QTime(23, 0)) << "0000-12-31T23:00:00.000Z";
        QTest::newRow("44 BC") << utc(-44, 3, 15, QTime(12, 0)) << "-000043-03-15T12:00:00.000Z";
        QTest::newRow("year 10000") << utc(10000, 1, 1, QTime(0, 59, 59, 999)) << "+010000-01-01T00:59:59.999Z";
        // The two ends of the qint64 range, where a step through a wider unit or an added offset
        // could overflow.
        QTest::newRow("latest") << QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max(), Qt::UTC)
                                << "+292278994-08-17T07:12:55.807Z";
        QTest::newRow("earliest") << QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min(), Qt::UTC)
                                  << "-292275055-05-16T16:47:04.192Z";
    }

    void datesRoundTrip()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QVERIFY(date.isValid());
        QCOMPARE(JSON::writeDate(date), text);
        const QDateTime back = JSON::parseDate(text);
        QVERIFY(back.isValid());
        // Compared as milliseconds since the epoch, so that an offset in the original date plays
        // no part.
        QCOMPARE(back.toMSecsSinceEpoch(), date.toMSecsSinceEpoch());
    }

    // Random instants: between the years 1 and 9999 the text is the one Qt's own calendar gives,
    // and over the whole range of QDateTime each reads back to itself.
    void datesAgreeWithQtCalendar()
    {
        // The fixed seed gives the same instants in each run, so a failure can be repeated.
        QRandomGenerator random(20240501);
        const qint64 first = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 last = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
        for (int i = 0; i < 20000; ++i) {
            // The random number is an offset from the first instant of year 1; bounded leaves out
            // its upper limit, so the result stays below the last instant of 9999.
            const QDateTime common = QDateTime::fromMSecsSinceEpoch(first + qint64(random.bounded(quint64(last - first))), Qt::UTC);
            QCOMPARE(JSON::writeDate(common), common.toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"));
            // All 64 random bits are taken as a signed number, which reaches dates far before the
            // epoch as well as far after it.
            const QDateTime any = QDateTime::fromMSecsSinceEpoch(qint64(random.generate64()), Qt::UTC);
            QCOMPARE(JSON::parseDate(JSON::writeDate(any)).toMSecsSinceEpoch(), any.toMSecsSinceEpoch());
        }
    }

    // An invalid QDateTime is no instant: writing it fails instead of giving a text no reader takes.
    void invalidDatesAreNotWritten()
    {
        QVERIFY_THROWS_EXCEPTION(JSONValue::EncodeError, JSON::writeDate(QDateTime()));
        // A default Sample has an invalid date in its required "at", so encoding the record must
        // fail as well.
        QVERIFY_THROWS_EXCEPTION(JSONValue::EncodeError, JSON::encode(Sample()));
    }

    void recordRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");  // empty: reads
        // The unknown key "x" is ignored and does not fail the record.
        QTest::newRow("complete") << QByteArray(R"({"id":"a","at":"2024-05-01T08:30:05Z","numbers":[1,2],"x":1})") << "";
        QTest::newRow("optional null") << QByteArray(R"({"id":"a","at":"2024-05-01T08:30:05Z","editedAt":null,"numbers":[]})") << "";
        QTest::newRow("missing key") << QByteArray(R"({"at":"2024-05-01T08:30:05Z","numbers":[]})") << R"(Missing key "id")";
        QTest::newRow("required null") << QByteArray(R"({"id":"a","at":null,"numbers":[]})") << R"(Null value for key "at")";
        QTest::newRow("date as number") << QByteArray(R"({"id":"a","at":5,"numbers":[]})")
                                        << R"(Type mismatch: expected a date string, found a number (key "at"))";
        // The error names the key of the list, not the position of the bad item. The 1 before it
        // does not save the list.
        QTest::newRow("fraction in int list") << QByteArray(R"({"id":"a","at":"2024-05-01T08:30:05Z","numbers":[1,1.5]})")
                                              << R"(Type mismatch: expected a whole number, found a number (key "numbers"))";
        QTest::newRow("not JSON") << QByteArray("{") << "";
    }

    void recordRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        // For broken JSON only the start of the message is checked, so this row leaves its failure
        // column empty and is told apart by its input.
        if (json == "{") {
            QVERIFY(jsonDecodeFailure(json).startsWith("The data is not JSON"));
            return;
        }
        QCOMPARE(jsonDecodeFailure(json), failure);
    }

    void recordsRoundTripWithoutEmptyOptionals()
    {
        const Sample sample = JSON::decode<Sample>(R"({"id":"a","at":"2024-05-01T10:30:05+02:00","numbers":[9007199254740993],"x":1})");
        const QByteArray written = JSON::encode(sample);
        // Four rules show in this text: keys are sorted, the date is turned into UTC, the empty
        // optionals are left out and the unknown "x" is gone. The number above 2^53 is unchanged.
        QCOMPARE(written, QByteArray(R"({"at":"2024-05-01T08:30:05.000Z","id":"a","numbers":[9007199254740993]})"));
        QCOMPARE(JSON::decode<Sample>(written), sample);
        // One bad element fails the whole list.
        QVERIFY_THROWS_EXCEPTION(DecodeError, JSON::decode<QList<Sample>>(R"([{"id":"a","at":"2024-05-01T08:30:05Z","numbers":[]},{"id":"b"}])"));
    }

    void errorMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fieldErrors");
        const QString generic = QStringLiteral("Something went wrong. Try again.");
        // A body that is no error envelope leaves the status to decide, and 413 has a code and a
        // message of its own.
        QTest::newRow("413 html") << 413 << QByteArray("<html>") << "PAYLOAD_TOO_LARGE" << "That file is too large to send." << "";
        // Here the envelope can be read, so its message is used, and the missing code falls back
        // to INTERNAL_ERROR even though the status is 413.
        QTest::newRow("413 body without code") << 413 << QByteArray(R"({"error":{"message":"Too big"}})") << "INTERNAL_ERROR" << "Too big" << "";
        QTest::newRow("502 empty") << 502 << QByteArray() << "SERVICE_UNAVAILABLE" << generic << "";
        // Without a code, 503 still gives SERVICE_UNAVAILABLE, while the 404 row with the same
        // body gives INTERNAL_ERROR.
        QTest::newRow("503 body without code") << 503 << QByteArray(R"({"error":{}})") << "SERVICE_UNAVAILABLE" << generic << "";
        // When a path occurs twice the first message wins, so "second" is dropped.
        QTest::newRow("422 repeated path")
            << 422 << QByteArray(R"({"error":{"code":"VALIDATION","details":[{"path":"email","message":"first"},{"path":"email","message":"second"}]}})")
            << "VALIDATION" << generic << "email=first";
        // The detail lacks its message, which spoils the whole envelope: even the code "X" is not
        // used.
        QTest::newRow("400 bad detail") << 400 << QByteArray(R"({"error":{"code":"X","details":[{"path":"a"}]}})") << "INTERNAL_ERROR" << generic << "";
        QTest::newRow("404 bare error") << 404 << QByteArray(R"({"error":{}})") << "INTERNAL_ERROR" << generic << "";
        QTest::newRow("200 not envelope") << 200 << QByteArray("[1]") << "INTERNAL_ERROR" << generic << "";
        // An empty code counts as present and is kept; only a missing one is replaced.
        QTest::newRow("empty code kept") << 409 << QByteArray(R"({"error":{"code":"","message":"m"}})") << "" << "m" << "";
    }

    void errorMapping()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, fieldErrors);
        const APIError error = APIError::fromReply(body, status);
        QCOMPARE(error.status, status);
        QCOMPARE(error.code, code);
        QCOMPARE(error.message, message);
        // The map is flattened to "key=value" pairs joined by commas, so that a row can state it
        // as one string.
        QStringList pairs;
        for (auto it = error.fieldErrors.begin(); it != error.fieldErrors.end(); ++it)
            pairs << it.key() + "=" + it.value();
        QCOMPARE(pairs.join(','), fieldErrors);
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }

    void errorEquality()
    {
        const APIError a(422, "X", "m", {{"a", "1"}});
        APIError b = a;
        QVERIFY(a == b);
        // Changes the copy alone, which shows that the field errors take part in equality.
        b.fieldErrors.insert("b", "2");
        QVERIFY(!(a == b));
        // Status 0 marks a failure with no HTTP reply behind it.
        QCOMPARE(APIError::network().status, 0);
        QCOMPARE(APIError::network().code, QStringLiteral("NETWORK_ERROR"));
    }
};

IVRA_TEST(TestJSON)
#include "tst_json.moc"

// The JSON string literals of the hand-written stored formats, byte for byte.
#include <QTest>

#include "service/JSONValue.h"
#include "service/WriterJSON.h"
#include "support/TestMain.h"

class TestWriterJSON : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesTheLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("literal");
        // A null string still gives a complete literal of two quotes, not empty output.
        QTest::newRow("empty") << QString() << QByteArray("\"\"");
        QTest::newRow("plain") << QStringLiteral("Plan B") << QByteArray("\"Plan B\"");
        QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("short escapes") << QStringLiteral("\b\t\n\f\r") << QByteArray("\"\\b\\t\\n\\f\\r\"");
        QTest::newRow("nul") << QString(QChar(0)) << QByteArray("\"\\u0000\"");
        QTest::newRow("escape character") << QStringLiteral("\x1b[0m") << QByteArray("\"\\u001b[0m\"");
        QTest::newRow("unit separator") << QStringLiteral("\x1f") << QByteArray("\"\\u001f\"");
        QTest::newRow("vertical tab") << QStringLiteral("\x0b") << QByteArray("\"\\u000b\"");
        QTest::newRow("slash stays") << QStringLiteral("a/b</script>") << QByteArray("\"a/b</script>\"");
        // JSON requires escapes only for control characters below 0x20, so 0x7f goes out raw.
        QTest::newRow("delete stays") << QStringLiteral("\x7f") << QByteArray("\"\x7f\"");
        QTest::newRow("line and paragraph separators stay")
            << QString::fromUtf16(u"\u2028\u2029") << QByteArray("\"\xe2\x80\xa8\xe2\x80\xa9\"");
        QTest::newRow("accented letter") << QString::fromUtf16(u"caf\u00e9") << QByteArray("\"caf\xc3\xa9\"");
        // In UTF-16 this emoji is two units, d83d and de00. They must be joined into one code
        // point before encoding, giving a single four-byte sequence.
        QTest::newRow("emoji") << QString::fromUtf16(u"\U0001F600!") << QByteArray("\"\xf0\x9f\x98\x80!\"");
        // Half a pair has no valid UTF-8 form, so U+FFFD, bytes ef bf bd, takes its place. The
        // expected literal is split before the b because b is a hex digit and would otherwise be
        // read as part of \xbd.
        QTest::newRow("lone high surrogate")
            << QString::fromUtf16(u"a") + QChar(0xd83d) + QStringLiteral("b") << QByteArray("\"a\xef\xbf\xbd" "b\"");
        QTest::newRow("lone low surrogate at the end")
            << QStringLiteral("a") + QChar(0xde00) << QByteArray("\"a\xef\xbf\xbd\"");
        // Low before high is not a pair, so each unit is replaced on its own.
        QTest::newRow("reversed pair")
            << QString() + QChar(0xde00) + QChar(0xd83d) << QByteArray("\"\xef\xbf\xbd\xef\xbf\xbd\"");
    }
    void writesTheLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, literal);
        QCOMPARE(WriterJSON::string(text), literal);
    }

    // Whatever the text, the literal reads back as JSON to the same text (lone surrogates mended).
    void readsBackAsTheSameText()
    {
        QString every;
        for (char16_t unit = 0; unit < 0x100; ++unit)
            every.append(QChar(unit));
        // Adds a separator, a noncharacter and a proper surrogate pair. No lone surrogate is
        // included, so the text must come back unchanged.
        every.append(QString::fromUtf16(u"\u2028\uffff\U0001F680"));
        const JSONValue read = JSONValue::parse(WriterJSON::string(every));
        QCOMPARE(read, JSONValue(every));
    }
};

IVRA_TEST(TestWriterJSON)
#include "tst_writerjson.moc"

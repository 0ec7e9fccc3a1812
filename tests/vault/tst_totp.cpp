// Authenticator keys: bare keys and otpauth links read into their parameters, and the codes of
// RFC 6238 for all three hashes with the seconds left in each step.
#include <QTest>

#include "support/TestMain.h"
#include "vault/Totp.h"

namespace {

// Checks Totp in three parts: the codes and remaining seconds it computes for a given time, the
// texts Totp::parse accepts or refuses, and the Base32 decoding beneath them. Times are passed in
// explicitly, so no result depends on the clock. The table-driven tests get their rows from the
// _data function of the same name, which Qt Test runs first. The parsing rows mostly use two short
// secrets, helloKey and "ME", the latter decoding to the single byte "a".
const QByteArray rfcKey20("12345678901234567890");
// "JBFHX9CSUMMI2IFV": ten bytes.
const QByteArray helloKey = QByteArray::fromHex("48656c6c6f21deadbeef");

QDateTime atSecond(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

class TestTotp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void computesTheRFCCodes_data()
    {
        // The hash travels as a number that indexes the names, the codes and the keys and is also
        // cast to Totp::Algorithm, so all of these must keep the order SHA-1, SHA-256, SHA-512.
        QTest::addColumn<int>("algorithm");
        // The last time, 20000000000, does not fit in 32 bits, so the column and the struct both
        // use qint64.
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("code");
        const struct {
            qint64 time;
            const char *codes[3];
        } rows[] = {
            {59, {"94287082", "46119246", "90693936"}},
            {1111111109, {"07081804", "68084774", "25091201"}},
            {1111111111, {"14050471", "67062674", "99943326"}},
            {1234567890, {"89005924", "91819424", "93441116"}},
            {2000000000, {"69279037", "90698825", "38618901"}},
            {20000000000, {"65353130", "77737706", "47863826"}},
        };
        const char *names[] = {"SHA-1", "SHA-256", "SHA-512"};
        for (const auto &row : rows)
            for (int algorithm = 0; algorithm < 3; ++algorithm)
                QTest::addRow("%s at %lld", names[algorithm], row.time)
                    << algorithm << row.time << QString::fromLatin1(row.codes[algorithm]);
    }
    void computesTheRFCCodes()
    {
        QFETCH(int, algorithm);
        QFETCH(qint64, time);
        QFETCH(QString, code);
        // The appendix's seeds: the ASCII digits repeated to the hash's length.
        const QByteArray keys[] = {rfcKey20, rfcKey20 + rfcKey20.left(12), rfcKey20.repeated(3) + rfcKey20.left(4)};
        // The three keys are 20, 20 + 12 = 32 and 60 + 4 = 64 bytes long. The table's codes have
        // eight digits, hence 8 here where the other tests mostly use 6.
        const Totp totp {keys[algorithm], Totp::Algorithm(algorithm), 8, 30};
        QCOMPARE(totp.code(atSecond(time)).code, code);
    }

    void countsTheSecondsLeft()
    {
        const Totp totp {rfcKey20, Totp::Algorithm::sha1, 6, 30};
        // A time on the boundary belongs to the new step and has all of it left, so the count runs
        // from the period down to 1 and does not show 0.
        QCOMPARE(totp.code(atSecond(60)).remaining, 30);
        QCOMPARE(totp.code(atSecond(59)).remaining, 1);
        // Milliseconds are dropped, not rounded: 59.999 seconds still counts as 59, one step
        // before 60.
        QCOMPARE(totp.code(atSecond(59).addMSecs(999)), totp.code(atSecond(59)));
        QVERIFY(totp.code(atSecond(60)).code != totp.code(atSecond(59)).code);
        QCOMPARE(totp.code(atSecond(61)).code, totp.code(atSecond(60)).code);
        const Totp slow {rfcKey20, Totp::Algorithm::sha1, 6, 300};
        // 1234567891 is 91 seconds past a multiple of 300, which leaves 300 - 91 = 209.
        QCOMPARE(slow.code(atSecond(1234567891)).remaining, 209);
    }

    void padsShortCodesWithZeros()
    {
        const Totp totp {rfcKey20, Totp::Algorithm::sha1, 6, 30};
        // The numeric code at this time is 152. It is kept as text because the leading zeros are
        // part of what the user has to type.
        QCOMPARE(totp.code(atSecond(1320)).code, QStringLiteral("000152"));
        const Totp seven {rfcKey20, Totp::Algorithm::sha1, 7, 30};
        // A shorter code is the end of the longer one: the eight digits for second 59 are
        // 94287082, and the last seven remain.
        QCOMPARE(seven.code(atSecond(59)).code, QStringLiteral("4287082"));
    }

    void readsAuthenticatorTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<Totp::Algorithm>("algorithm");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("period");
        const auto sha1 = Totp::Algorithm::sha1;
        // Fills the columns after "accepted" with placeholders, which the test does not look at
        // for a refused text.
        const auto refused = [](const char *name, const QString &text) {
            QTest::newRow(name) << text << false << QByteArray() << Totp::Algorithm::sha1 << 0 << 0;
        };
        const auto link = [](const char *query) {
            return QStringLiteral("otpauth://totp/ACME:ada@example.com?") + QLatin1StringView(query);
        };

        refused("empty", QString());
        refused("only white space", QStringLiteral("  \n\t "));
        // Sixteen characters of 5 bits each make 80 bits, the ten bytes of helloKey. Without a
        // link, the hash, digits and period fall back to SHA-1, 6 and 30.
        QTest::newRow("bare key") << QStringLiteral("JBFHX9CSUMMI2IFV") << true << helloKey << sha1 << 6 << 30;
        // Spaces, tabs, line ends and hyphens are skipped, case does not matter and padding at the
        // end is ignored, so a key may be copied just as a site prints it.
        QTest::newRow("bare key as typed") << QStringLiteral(" jbsw y3dp-ehpk\t3pxp===\n") << true << helloKey << sha1
                                           << 6 << 30;
        refused("bare key of 15 characters", QStringLiteral("JBSWY3DPEHPK3PX"));
        // Base32 uses the letters and the digits 2 to 7. The other four digits are refused, not
        // read as letters that look like them.
        refused("digit 0", QStringLiteral("JBSWY3DPEHPK3PX0"));
        refused("digit 1", QStringLiteral("JBSWY3DPEHPK3PX1"));
        refused("digit 8", QStringLiteral("JBSWY3DPEHPK3PX8"));
        refused("digit 9", QStringLiteral("JBSWY3DPEHPK3PX9"));
        // An equals sign counts as padding only at the end; by itself it leaves no key.
        refused("equals sign inside", QStringLiteral("JBSWY3DP=EHPK3PXP"));
        refused("equals sign only", QStringLiteral("===="));

        QTest::newRow("link") << link("secret=JBFHX9CSUMMI2IFV&issuer=ACME") << true << helloKey << sha1 << 6 << 30;
        QTest::newRow("upper-case scheme and host")
            << QStringLiteral("OTPAUTH://TOTP/x?secret=JBFHX9CSUMMI2IFV") << true << helloKey << sha1 << 6 << 30;
        // M is 01100 and E is 00100. Their first eight bits, 01100001, are the byte "a", and the
        // two bits left over are dropped.
        QTest::newRow("link in white space")
            << QStringLiteral("\n otpauth://totp/x?secret=ME \t") << true << QByteArray("a") << sha1 << 6 << 30;
        refused("counter-based link", QStringLiteral("otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=1"));
        // Without the two slashes "totp" is part of the path, so the link has no host to tell its
        // type.
        refused("link without a host", QStringLiteral("otpauth:totp?secret=JBFHX9CSUMMI2IFV"));
        refused("not a URL", QStringLiteral("otpauth://totp/x?secret=ME%zz"));
        QTest::newRow("sha256 in lower case") << link("secret=ME&algorithm=sha256") << true << QByteArray("a")
                                              << Totp::Algorithm::sha256 << 6 << 30;
        QTest::newRow("SHA512") << link("algorithm=SHA512&secret=ME") << true << QByteArray("a")
                                << Totp::Algorithm::sha512 << 6 << 30;
        // The escapes stand for "256" and are decoded before the name is compared.
        QTest::newRow("percent-encoded algorithm") << link("secret=ME&algorithm=SHA%32%35%36") << true
                                                   << QByteArray("a") << Totp::Algorithm::sha256 << 6 << 30;
        // Links spell the hash without a hyphen, unlike Totp::rawValue, which gives "SHA-256".
        refused("hyphenated algorithm", link("secret=ME&algorithm=SHA-256"));
        refused("unknown algorithm", link("secret=ME&algorithm=MD5"));
        refused("empty algorithm", link("secret=ME&algorithm="));
        // A name without an equals sign counts as not given and takes the default, whereas an
        // empty value after the sign is refused.
        QTest::newRow("algorithm without a value") << link("secret=ME&algorithm") << true << QByteArray("a") << sha1
                                                   << 6 << 30;
        // Digits are read as a decimal number that must be whole and from 6 to 8, so 6.0 and 7e0
        // pass and 6.5 does not.
        QTest::newRow("digits 6.0") << link("secret=ME&digits=6.0") << true << QByteArray("a") << sha1 << 6 << 30;
        QTest::newRow("digits 8") << link("secret=ME&digits=8") << true << QByteArray("a") << sha1 << 8 << 30;
        QTest::newRow("digits 7e0") << link("secret=ME&digits=7e0") << true << QByteArray("a") << sha1 << 7 << 30;
        refused("digits 9", link("secret=ME&digits=9"));
        refused("digits 5", link("secret=ME&digits=5"));
        refused("digits 6.5", link("secret=ME&digits=6.5"));
        refused("digits with a leading space", link("secret=ME&digits=%206"));
        refused("digits with a trailing letter", link("secret=ME&digits=6x"));
        refused("digits empty", link("secret=ME&digits="));
        QTest::newRow("period 10") << link("secret=ME&period=10") << true << QByteArray("a") << sha1 << 6 << 10;
        QTest::newRow("period 300") << link("secret=ME&period=300") << true << QByteArray("a") << sha1 << 6 << 300;
        // Unlike the digits, a period may have a fraction, which is cut off: 30.9 becomes 30. The
        // range of 10 to 300 is checked before the cut, so 300.5 is refused although it would end
        // up as 300.
        QTest::newRow("period 30.9") << link("secret=ME&period=30.9") << true << QByteArray("a") << sha1 << 6 << 30;
        refused("period 9", link("secret=ME&period=9"));
        refused("period 301", link("secret=ME&period=301"));
        refused("period 300.5", link("secret=ME&period=300.5"));
        refused("period not a number", link("secret=ME&period=nan"));
        refused("no secret", link("issuer=ACME"));
        refused("empty secret", link("secret=&issuer=ACME"));
        // One character holds only 5 bits, too few for a byte.
        refused("one-character secret", link("secret=M"));
        // Parameter names must match in case, although the scheme, the host and the algorithm's
        // value need not.
        refused("secret with a capital S", link("Secret=JBFHX9CSUMMI2IFV"));
        QTest::newRow("first secret counts") << link("secret=ME&secret=JBFHX9CSUMMI2IFV") << true << QByteArray("a")
                                             << sha1 << 6 << 30;
        QTest::newRow("secret with encoded spaces") << link("secret=jbsw%20y3dp%20ehpk%203pxp") << true << helloKey
                                                    << sha1 << 6 << 30;
    }
    void readsAuthenticatorTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, key);
        QFETCH(Totp::Algorithm, algorithm);
        QFETCH(int, digits);
        QFETCH(int, period);
        const std::optional<Totp> totp = Totp::parse(text);
        QCOMPARE(totp.has_value(), accepted);
        // A refused text has no Totp to dereference. The accepted one is compared as a whole, so a
        // wrong default shows up as well.
        if (accepted)
            QCOMPARE(*totp, (Totp {key, algorithm, digits, period}));
    }

    void decodesBase32()
    {
        QCOMPARE(Totp::base32(QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ")), std::optional(rfcKey20));
        // Seven characters give 35 bits: four whole bytes and three bits that are dropped.
        QCOMPARE(Totp::base32(QStringLiteral("MZXW6YQ=")), std::optional(QByteArray("foob")));
        QCOMPARE(Totp::base32(QStringLiteral("my======")), std::optional(QByteArray("f")));
        QVERIFY(!Totp::base32(QStringLiteral("M")));
        // Separators are skipped, which leaves nothing to decode; that is a refusal, not an empty
        // key.
        QVERIFY(!Totp::base32(QStringLiteral(" - ")));
        // A letter outside ASCII is refused even after a valid first character.
        QVERIFY(!Totp::base32(QString::fromUtf16(u"M\u00c9")));
        QCOMPARE(Totp::rawValue(Totp::Algorithm::sha256), QStringLiteral("SHA-256"));
    }
};

IVRA_TEST(TestTotp)
#include "tst_totp.moc"

// The DER wrappers of RSA keys: length bytes, the two writers byte for byte (against OpenSSL's own
// SubjectPublicKeyInfo and PKCS#8 output too), reading back, and malformed input.
#include <QTest>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "support/TestMain.h"
#include "vault/DER.h"

namespace {

// Checks the DER reader and writers from three sides: fixed bytes worked out by hand, the
// encodings OpenSSL gives for one generated RSA key, and round trips over many sizes. The hex
// strings are the expected bytes or hand-built input, and sequenceOf() wraps such pieces into an
// outer sequence. It takes its length bytes from DER::length, so a failure in writesLengths can
// bring down the shape tests as well. The generated key is made once before the tests and freed
// after them.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray sequenceOf(const QByteArray &content)
{
    return hex("30") + DER::length(content.size()) + content;
}

// What OpenSSL writes with one of its i2d functions.
template <typename Encode>
QByteArray derFrom(Encode encode)
{
    // Given a pointer to null, an i2d function allocates the buffer itself and leaves the pointer
    // at its start. The bytes are copied out before OPENSSL_free, and a size of zero or less means
    // that encoding failed.
    unsigned char *buffer = nullptr;
    const int size = encode(&buffer);
    if (size <= 0)
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(buffer), size);
    OPENSSL_free(buffer);
    return bytes;
}

// Goes through the encoder API because i2d_PrivateKey writes the bare PKCS#1 form for an RSA key,
// while this comparison needs the PKCS#8 wrapper around it.
QByteArray openSSLPrivateKeyInfo(EVP_PKEY *key)
{
    OSSL_ENCODER_CTX *context =
        OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_KEYPAIR, "DER", "PrivateKeyInfo", nullptr);
    unsigned char *buffer = nullptr;
    size_t size = 0;
    // A null buffer asks the encoder to allocate one, which the caller must free. The context is
    // no longer needed after this call and is freed before the result is checked, so the early
    // return does not leak it.
    const bool encoded = context && OSSL_ENCODER_to_data(context, &buffer, &size) == 1;
    OSSL_ENCODER_CTX_free(context);
    if (!encoded)
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    OPENSSL_free(buffer);
    return bytes;
}

} // namespace

class TestDER : public QObject {
    Q_OBJECT

    EVP_PKEY *m_key = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // One key serves the whole class, since generating it is slow. If this fails, Qt Test does
        // not run the test functions.
        m_key = EVP_RSA_gen(3072);
        QVERIFY(m_key);
    }
    void cleanupTestCase() { EVP_PKEY_free(m_key); }

    // Sizes up to 127 take one byte. Larger ones start with 0x80 plus the number of length bytes,
    // then the size with its high byte first: 256 is 0x0100, hence 82 01 00. The rows sit on both
    // sides of the points where another byte is needed.
    void writesLengths_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("0") << qsizetype(0) << hex("00");
        QTest::newRow("127") << qsizetype(127) << hex("7f");
        QTest::newRow("128") << qsizetype(128) << hex("8180");
        QTest::newRow("255") << qsizetype(255) << hex("81ff");
        QTest::newRow("256") << qsizetype(256) << hex("820100");
        QTest::newRow("65536") << qsizetype(65536) << hex("83010000");
        QTest::newRow("2^24") << (qsizetype(1) << 24) << hex("8401000000");
    }
    void writesLengths()
    {
        QFETCH(qsizetype, size);
        QFETCH(QByteArray, bytes);
        QCOMPARE(DER::length(size), bytes);
    }

    // With the 10-byte key, PKCS#8 holds 3 version bytes, 15 of algorithm and 2 + 10 of octet
    // string: 30, or 0x1e, and 32 with the outer header. SPKI holds 15 + 2 + 11 = 28, or 0x1c; its
    // bit string counts 11 because a zero byte for the unused bits precedes the key.
    void wrapsPKCS1()
    {
        const QByteArray key = hex("00112233445566778899");
        const QByteArray algorithm = hex("300d06092a864886f70d0101010500");
        QCOMPARE(DER::rsaAlgorithm(), algorithm);
        QCOMPARE(DER::pkcs8FromPKCS1(key), hex("301e020100") + algorithm + hex("040a") + key);
        QCOMPARE(DER::pkcs8FromPKCS1(key).size(), 32);
        QCOMPARE(DER::spkiFromPKCS1(key), hex("301c") + algorithm + hex("030b00") + key);
        QCOMPARE(DER::spkiFromPKCS1(key).size(), 30);
    }

    // The library's own encodings of a real key are the same bytes.
    void matchesOpenSSL()
    {
        // For an RSA key i2d_PublicKey gives the bare PKCS#1 form, i2d_PUBKEY the same key inside
        // its SubjectPublicKeyInfo.
        const QByteArray publicPKCS1 = derFrom([&](unsigned char **out) { return i2d_PublicKey(m_key, out); });
        const QByteArray spki = derFrom([&](unsigned char **out) { return i2d_PUBKEY(m_key, out); });
        const QByteArray privatePKCS1 = derFrom([&](unsigned char **out) { return i2d_PrivateKey(m_key, out); });
        const QByteArray pkcs8 = openSSLPrivateKeyInfo(m_key);
        QCOMPARE(publicPKCS1.size(), 398);
        // The helper returns nothing on failure, so this tells a failed encoding apart from a
        // mismatch in the comparisons below.
        QVERIFY(!pkcs8.isEmpty());

        QCOMPARE(DER::spkiFromPKCS1(publicPKCS1), spki);
        // The 398 key bytes plus the unused-bits byte make 399, or 0x018f. With 4 header bytes and
        // 15 of algorithm the content is 418, or 0x01a2, and the outer header brings it to 422.
        QCOMPARE(spki.size(), 422);
        QVERIFY(spki.startsWith(hex("308201a2300d06092a864886f70d0101010500038201" "8f00")));
        QCOMPARE(DER::pkcs8FromPKCS1(privatePKCS1), pkcs8);
        QCOMPARE(DER::pkcs1FromSPKI(spki), std::optional(publicPKCS1));
        QCOMPARE(DER::pkcs1FromPKCS8(pkcs8), std::optional(privatePKCS1));
    }

    void readsBackWhatItWrites_data()
    {
        QTest::addColumn<int>("size");
        // The sizes surround the changes in length form, which the outer sequence reaches earlier
        // than the key: a 127-byte key still has a one-byte length in PKCS#8, but its sequence
        // holds 3 + 15 + 2 + 127 = 147 bytes and needs the long form.
        for (const int size : {0, 1, 100, 127, 128, 200, 255, 256, 300, 70000})
            QTest::addRow("%d bytes", size) << size;
    }
    void readsBackWhatItWrites()
    {
        QFETCH(int, size);
        QByteArray key(size, Qt::Uninitialized);
        // Steps of 7 run through all 256 byte values before repeating, so a key read back shifted
        // or cut short does not compare equal.
        for (int i = 0; i < size; ++i)
            key[i] = char(i * 7 + 3);
        QCOMPARE(DER::pkcs1FromPKCS8(DER::pkcs8FromPKCS1(key)), std::optional(key));
        QCOMPARE(DER::pkcs1FromSPKI(DER::spkiFromPKCS1(key)), std::optional(key));
    }

    void readsElements_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<QList<DER::Element>>("elements");
        QTest::newRow("empty") << QByteArray() << true << QList<DER::Element> {};
        QTest::newRow("two elements") << hex("020101" "0500") << true
                                      << QList<DER::Element> {{0x02, hex("01")}, {0x05, {}}};
        // Three bytes would fit the short form, yet the reader accepts the longer spelling. It
        // takes up to four length bytes, as the next row shows, and refuses five.
        QTest::newRow("non-minimal long form") << hex("048103aabbcc") << true
                                               << QList<DER::Element> {{0x04, hex("aabbcc")}};
        QTest::newRow("four length bytes") << hex("0484000000020102") << true
                                           << QList<DER::Element> {{0x04, hex("0102")}};
        QTest::newRow("one byte") << hex("30") << false << QList<DER::Element> {};
        QTest::newRow("indefinite length") << hex("30800000") << false << QList<DER::Element> {};
        QTest::newRow("five length bytes") << hex("30850000000000") << false << QList<DER::Element> {};
        QTest::newRow("length bytes past the end") << hex("308201") << false << QList<DER::Element> {};
        QTest::newRow("content past the end") << hex("30030102") << false << QList<DER::Element> {};
        // The first two bytes are a complete empty sequence; the third is a tag without a length,
        // and that spoils the whole input.
        QTest::newRow("a byte left over") << hex("300000") << false << QList<DER::Element> {};
        // Claims 4294967295 bytes of content where one is left.
        QTest::newRow("huge length") << hex("3084ffffffff00") << false << QList<DER::Element> {};
    }
    void readsElements()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wellFormed);
        QFETCH(QList<DER::Element>, elements);
        const std::optional<QList<DER::Element>> read = DER::children(bytes);
        QCOMPARE(read.has_value(), wellFormed);
        // Malformed input yields no list at all, not the elements read so far, so there is nothing
        // to compare.
        if (wellFormed)
            QCOMPARE(*read, elements);
    }

    // The input must be exactly one element with tag 0x30 whose content also splits cleanly. A
    // second sequence, another tag, a truncated child and empty input are each refused, although
    // children() accepts empty input.
    void readsOneSequence()
    {
        QCOMPARE(DER::sequence(hex("3003020101")), std::optional(QList<DER::Element> {{0x02, hex("01")}}));
        QCOMPARE(DER::sequence(hex("3000")), std::optional(QList<DER::Element> {}));
        QVERIFY(!DER::sequence(hex("3000" "3000")));
        QVERIFY(!DER::sequence(hex("3103020101")));
        QVERIFY(!DER::sequence(hex("30020201")));
        QVERIFY(!DER::sequence(QByteArray()));
    }

    void unwrapsOnlyTheExpectedShapes()
    {
        const QByteArray key = hex("aabbcc");
        const QByteArray otherAlgorithm = hex("300a06082a8648ce3d030107");
        // The algorithm is not compared with RSA's: another identifier still gives the key. What
        // counts is the shape, two elements of which the second is a bit string with no unused
        // bits.
        QCOMPARE(DER::pkcs1FromSPKI(sequenceOf(otherAlgorithm + hex("030400aabbcc"))), std::optional(key));
        QVERIFY(!DER::pkcs1FromSPKI(sequenceOf(otherAlgorithm + hex("030401aabbcc"))));
        // An empty bit string lacks even the byte that counts the unused bits.
        QVERIFY(!DER::pkcs1FromSPKI(sequenceOf(otherAlgorithm + hex("0300"))));
        QVERIFY(!DER::pkcs1FromSPKI(sequenceOf(otherAlgorithm + hex("030400aabbcc") + hex("0500"))));
        QVERIFY(!DER::pkcs1FromSPKI(sequenceOf(otherAlgorithm + hex("040400aabbcc"))));
        QVERIFY(!DER::pkcs1FromSPKI(sequenceOf(otherAlgorithm + hex("030400aabbcc")) + hex("00")));

        const QByteArray algorithm = DER::rsaAlgorithm();
        QVERIFY(!DER::pkcs1FromPKCS8(sequenceOf(hex("020100") + algorithm)));
        // PKCS#8 is read more loosely than SPKI: version 1 and a further element after the key
        // both pass, while the same kind of extra element is refused in an SPKI above.
        QCOMPARE(DER::pkcs1FromPKCS8(sequenceOf(hex("020101") + otherAlgorithm + hex("0403aabbcc") + hex("a000"))),
                 std::optional(key));
        // The order matters: version, algorithm, then the key as an octet string. A bit string in
        // the key's place is refused too.
        QVERIFY(!DER::pkcs1FromPKCS8(sequenceOf(algorithm + hex("020100") + hex("0403aabbcc"))));
        QVERIFY(!DER::pkcs1FromPKCS8(sequenceOf(hex("020100") + algorithm + hex("0303aabbcc"))));
    }
};

IVRA_TEST(TestDER)
#include "tst_der.moc"

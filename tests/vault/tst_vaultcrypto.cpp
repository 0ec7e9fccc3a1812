// The vault's cryptography: strict base64, the master key and verifier against known answers,
// AES-GCM against known answers and tampering, sealing and opening the private key, wrapping item
// keys with RSA-OAEP, encrypting an item, and the password generator's alphabet and distribution.
#include <QTest>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "support/TestMain.h"
#include "vault/DER.h"
#include "vault/VaultCrypto.h"

namespace {

using Kind = VaultCrypto::Failure::Kind;
using CryptoKind = VaultCrypto::CryptoError::Kind;

// Gives the kind of the Failure a call throws, or nullopt when the call returns normally, so
// comparing the result with a Kind also fails for a call that wrongly succeeds. An exception that
// is not a Failure passes through and is not turned into a result.
template <typename Call>
std::optional<Kind> failureOf(Call call)
{
    try {
        call();
    } catch (const VaultCrypto::Failure &failure) {
        return failure.kind;
    }
    return std::nullopt;
}

// The same for CryptoError. Keeping the two helpers apart lets a test pin down which exception
// type reaches the caller, not just that something was thrown.
template <typename Call>
std::optional<CryptoKind> cryptoErrorOf(Call call)
{
    try {
        call();
    } catch (const VaultCrypto::CryptoError &error) {
        return error.kind;
    }
    return std::nullopt;
}

// Picks out what unlocking needs and leaves the verifier behind. The values are matched to
// Profile's fields by position, so a change in that order has to be repeated here. Keys that come
// from seal() have an empty publicKey, which the caller must fill in afterwards.
VaultCrypto::Profile profileOf(const VaultCrypto::SetupKeys &keys)
{
    return {keys.salt, keys.iterations, keys.publicKey, keys.encryptedPrivateKey, keys.privateKeyIv};
}

// The public key of a key pair as the server stores it: base64 SubjectPublicKeyInfo.
QString publishedKey(EVP_PKEY *key)
{
    // A null pointer makes i2d_PUBKEY allocate the output itself. The QByteArray below takes its
    // own copy, so the buffer can be released with OPENSSL_free before the text is built.
    unsigned char *buffer = nullptr;
    const int size = i2d_PUBKEY(key, &buffer);
    const QByteArray spki(reinterpret_cast<const char *>(buffer), size);
    OPENSSL_free(buffer);
    return VaultCrypto::base64(spki);
}

// RSA-OAEP decryption set up here, apart from the code under test: SHA-256 for OAEP, MGF1 as given.
std::optional<QByteArray> oaepDecrypt(EVP_PKEY *key, const QByteArray &wrapped, const EVP_MD *mgf1)
{
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    // Stays empty unless the whole chain of calls below succeeds, so a failed decryption is told
    // apart from an empty plaintext.
    std::optional<QByteArray> result;
    // Passed in as the room available and overwritten with the length of the plaintext. 512 bytes
    // cover keys up to 4096 bits; the 3072-bit key of these tests needs no more than 384.
    size_t size = 512;
    QByteArray out(512, Qt::Uninitialized);
    // The context must be initialised for decryption before its padding and hashes can be set. The
    // && chain stops at the first call that does not return a positive number, and the buffer is
    // then never read.
    if (EVP_PKEY_decrypt_init(context) > 0 && EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) > 0
        && EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256()) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(context, mgf1) > 0
        && EVP_PKEY_decrypt(context, reinterpret_cast<unsigned char *>(out.data()), &size,
                            reinterpret_cast<const unsigned char *>(wrapped.constData()), size_t(wrapped.size()))
            > 0)
        result = out.left(qsizetype(size));
    EVP_PKEY_CTX_free(context);
    return result;
}

// Takes the bytes by value, so the caller's array stays intact and can be damaged again elsewhere.
// XOR with 1 changes the byte whatever its value, where writing a fixed byte might change nothing.
QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

const QString lettersAndDigits = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
// These 13 characters bring the alphabet to 70 when symbols are asked for.
const QString symbolCharacters = QStringLiteral("!@#$%^&*-_=+?");

} // namespace

// Fixed inputs with known answers pin the exact byte formats; random keys and round trips cover
// the rest. The tests share m_made and do not change it: those that need a damaged or changed
// profile work on a copy, so their order does not matter.
class TestVaultCrypto : public QObject {
    Q_OBJECT

    // One set-up at a low iteration count serves the tests that need a key pair.
    VaultCrypto::NewKeys m_made;
    // The umlaut takes two bytes in UTF-8, and the last character lies outside the 16-bit range,
    // so it is a surrogate pair in the QString. Each unlock with this password therefore also
    // exercises the text conversion.
    const QString m_password = QString::fromUtf16(u"Tr\u00e4umer-42 \U0001F511");

private Q_SLOTS:
    // Qt Test runs this before the first test function, so m_made is ready for all of them. Three
    // rounds keep the repeated derivations quick; createsTheKeys checks that the count comes back
    // unchanged.
    void initTestCase() { m_made = VaultCrypto::createKeys(m_password, 3); }

    void decodesBase64Strictly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        // Empty text is valid and decodes to no bytes. A caller that needs content has to refuse
        // it separately, as wrap() does for an empty public key.
        QTest::newRow("empty") << QString() << true << QByteArray();
        // Q stands for 16, or 010000. Two of them give 01000001, the byte of "A", plus four zero
        // bits left over.
        QTest::newRow("two padding") << QStringLiteral("QQ==") << true << QByteArray("A");
        QTest::newRow("one padding") << QStringLiteral("QUI=") << true << QByteArray("AB");
        // + is 62 and / is 63, so the bits 111110 111111 111110 111111 regroup into fb ff bf. This
        // covers both characters that the url-safe alphabet replaces.
        QTest::newRow("no padding needed") << QStringLiteral("+/+/") << true << QByteArray::fromHex("fbffbf");
        QTest::newRow("padding missing") << QStringLiteral("QQ") << false << QByteArray();
        QTest::newRow("padding short") << QStringLiteral("QQ=") << false << QByteArray();
        // The length is a multiple of four, so a length check alone lets this through. One
        // character carries six bits, too few for a byte.
        QTest::newRow("three padding") << QStringLiteral("Q===") << false << QByteArray();
        // Both halves are valid on their own; padding may stand only at the very end.
        QTest::newRow("padding inside") << QStringLiteral("QQ==QQ==") << false << QByteArray();
        // QByteArray::fromBase64 skips characters outside the alphabet by default and would accept
        // this row and the next, so the strictness has to be asked for.
        QTest::newRow("leading space") << QStringLiteral(" QQ==") << false << QByteArray();
        QTest::newRow("line break") << QStringLiteral("QUJD\nQUJD") << false << QByteArray();
        // The url-safe spelling of the "+/+/" row above, refused although it would stand for the
        // same bytes.
        QTest::newRow("url-safe alphabet") << QStringLiteral("-_-_") << false << QByteArray();
        QTest::newRow("non-ASCII") << QString::fromUtf16(u"QU\u00c9D") << false << QByteArray();
    }
    void decodesBase64Strictly()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> decoded = VaultCrypto::fromBase64(text);
        QCOMPARE(decoded.has_value(), valid);
        // The bytes column of a refused row is a placeholder and is not compared.
        if (valid) {
            QCOMPARE(*decoded, bytes);
            // Encoding has to give back the very same text, which also fixes the standard alphabet
            // and the padding that base64() writes.
            QCOMPARE(VaultCrypto::base64(bytes), text);
        }
    }

    void derivesTheMasterKeyAndVerifier_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<qint64>("iterations");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("verifier");
        // The key is compared as 32 raw bytes and the verifier as base64 text, the forms in which
        // masterKey() returns them.
        QTest::newRow("one round") << QStringLiteral("password") << QByteArray("salt") << qint64(1)
                                   << QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b")
                                   << QStringLiteral("zWbND3GWOQy3EzdrwTtL/1U6BDbHEjT+OKgc3itwx3I=");
        QTest::newRow("4096 rounds") << QStringLiteral("password") << QByteArray("salt") << qint64(4096)
                                     << QByteArray::fromHex("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a")
                                     << QStringLiteral("MaRVoQD5rFJGgvPGqdqsXifrRwtEQv1ewVupTc0QvvA=");
        QTest::newRow("80000 rounds") << QStringLiteral("Password") << QByteArray("NaCl") << qint64(80000)
                                      << QByteArray::fromHex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56")
                                      << QStringLiteral("VcbNToIkaKvN6n2bcgdCYv6vG4QxFdBWcT47QuwbYkE=");
        // An empty password is derived like any other. That is why opening a profile with an empty
        // password ends in wrongPassword and not in badKey.
        QTest::newRow("empty password") << QString() << QByteArray("salt") << qint64(1)
                                        << QByteArray::fromHex("f135c27993baf98773c5cdb40a5706ce6a345cde61b000a67858650cd6a324d7")
                                        << QStringLiteral("z/ZqgQ8Cybx2vAd2a3hku/BFZ3JSzrON4AtWfSQO5YI=");
        // The bytes 0 to 15. The salt starts with a zero byte, so code that took it for a C string
        // would see an empty salt and derive another key.
        QByteArray salt;
        for (int i = 0; i < 16; ++i)
            salt.append(char(i));
        // The key depends on the password's exact bytes. Encoding these characters as anything but
        // UTF-8 would give a different key and lock people out on another client.
        QTest::newRow("UTF-8 password") << QString::fromUtf16(u"p\u00e4ssw\u00f6rd \U0001F511") << salt << qint64(1000)
                                        << QByteArray::fromHex("dcd90748f86d04427b57bd6dc9c807d0111639f2084eacac14414be6205fb209")
                                        << QStringLiteral("5RdEiwE6CEC5P3wG2mxKnmP9heb3v1Q0Z9y/Suo/Q+E=");
        // By far the highest count in the table, so this row takes most of the test's time.
        QTest::newRow("set-up count") << QStringLiteral("correct horse battery staple") << salt << qint64(600000)
                                      << QByteArray::fromHex("ef177144eec9420cbc1093d2a8b344a92bc506d0d4ec9c028dd19f8324d8c1e6")
                                      << QStringLiteral("nS0qgnzbD43ZCgrK2NWpjM8h/x9efnP4EU8q0e+kHwA=");
    }
    void derivesTheMasterKeyAndVerifier()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, salt);
        QFETCH(qint64, iterations);
        QFETCH(QByteArray, key);
        QFETCH(QString, verifier);
        const VaultCrypto::MasterKey master = VaultCrypto::masterKey(password, salt, iterations);
        QCOMPARE(master.key, key);
        QCOMPARE(master.verifier, verifier);
        // 32 bytes make ten groups of three and a rest of two, so 11 groups of four characters,
        // the last ending in one "=".
        QCOMPARE(master.verifier.size(), 44);
    }

    void refusesIterationCountsOutsideThirtyTwoBits()
    {
        // 0x100000000 is 2^32, which becomes 0 when cut to 32 bits, and -1 would become
        // 4294967295. The range must be checked on the 64-bit value, before it is narrowed for the
        // derivation.
        for (const qint64 iterations : {qint64(0), qint64(-1), qint64(0x100000000)})
            QCOMPARE(failureOf([&] { VaultCrypto::masterKey("password", "salt", iterations); }), Kind::badKey);
    }

    void sealsWithAESGCM_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("sealed");
        const QByteArray zeroKey(32, '\0');
        const QByteArray zeroNonce(12, '\0');
        // Even an empty plaintext yields 16 bytes: the tag alone.
        QTest::newRow("empty plaintext") << zeroKey << zeroNonce << QByteArray()
                                         << QByteArray::fromHex("530f8afbc74536b9a963b4f1c4cb738b");
        // 16 bytes of ciphertext followed by the 16-byte tag, joined in one array. The nonce is
        // not part of the result and has to be stored separately.
        QTest::newRow("one block") << zeroKey << zeroNonce << QByteArray(16, '\0')
                                   << QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
        // 64 bytes of plaintext become 80: the ciphertext keeps the length, and the tag adds 16.
        QTest::newRow("four blocks")
            << QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308")
            << QByteArray::fromHex("cafebabefacedbaddecaf888")
            << QByteArray::fromHex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                                   "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255")
            << QByteArray::fromHex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                                   "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
                                   "b094dac5d93471bdec1a502270e3cc6c");
    }
    void sealsWithAESGCM()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, sealed);
        // The nonce comes from the caller, which makes sealing repeatable and lets the result be
        // compared byte for byte.
        QCOMPARE(VaultCrypto::aesSeal(plain, key, iv), sealed);
        QCOMPARE(VaultCrypto::aesOpen(sealed, key, iv), plain);
    }

    // Any change to the sealed bytes, the key or the nonce fails the tag check, and no plaintext
    // comes out.
    void refusesTamperedData()
    {
        const QByteArray key = VaultCrypto::random(32);
        const QByteArray iv = VaultCrypto::random(12);
        // 36 bytes, so the sealed form has 52: ciphertext at 0 to 35 and the tag at 36 to 51. The
        // positions flipped below are the first and last byte of each part.
        const QByteArray plain("{\"name\":\"Bank\",\"password\":\"hunter2\"}");
        const QByteArray sealed = VaultCrypto::aesSeal(plain, key, iv);
        QCOMPARE(sealed.size(), plain.size() + 16);
        QCOMPARE(VaultCrypto::aesOpen(sealed, key, iv), plain);

        // Gives nullopt when the data opens, so a change that went unnoticed fails the comparison.
        const auto opening = [](const QByteArray &bytes, const QByteArray &withKey, const QByteArray &withIv) {
            return cryptoErrorOf([&] { VaultCrypto::aesOpen(bytes, withKey, withIv); });
        };
        const auto refused = std::optional(CryptoKind::authenticationFailure);
        QCOMPARE(opening(flipped(sealed, 0), key, iv), refused);
        QCOMPARE(opening(flipped(sealed, plain.size() - 1), key, iv), refused);
        QCOMPARE(opening(flipped(sealed, plain.size()), key, iv), refused);
        QCOMPARE(opening(flipped(sealed, sealed.size() - 1), key, iv), refused);
        // One byte less or more moves the border between ciphertext and tag, so the bytes taken as
        // the tag are no longer the right ones.
        QCOMPARE(opening(sealed.chopped(1), key, iv), refused);
        QCOMPARE(opening(sealed + '\0', key, iv), refused);
        QCOMPARE(opening(sealed, flipped(key, 31), iv), refused);
        QCOMPARE(opening(sealed, key, flipped(iv, 0)), refused);
        // The tag without its ciphertext. 16 bytes are just long enough to be read as an empty
        // message, so this reaches the tag check and fails there.
        QCOMPARE(opening(sealed.right(16), key, iv), refused);

        // 15 bytes cannot hold a tag. This case is reported as a Failure and not as a CryptoError,
        // so code calling aesOpen() has to expect both types.
        QCOMPARE(failureOf([&] { VaultCrypto::aesOpen(sealed.left(15), key, iv); }), Kind::cannotOpen);
        // Wrong sizes have kinds of their own, apart from a failed tag. A nonce of 24 bytes is
        // refused, not cut to 12, and sealing applies the same rules as opening.
        QCOMPARE(opening(sealed, key.left(31), iv), CryptoKind::incorrectKeySize);
        QCOMPARE(opening(sealed, key, iv + iv), CryptoKind::incorrectParameterSize);
        QCOMPARE(cryptoErrorOf([&] { VaultCrypto::aesSeal(plain, key.left(20), iv); }), CryptoKind::incorrectKeySize);
        QCOMPARE(cryptoErrorOf([&] { VaultCrypto::aesSeal(plain, key, iv.left(8)); }), CryptoKind::incorrectParameterSize);
    }

    void createsTheKeys()
    {
        const VaultCrypto::SetupKeys &keys = m_made.keys;
        QVERIFY(!m_made.privateKey.isNull());
        QCOMPARE(keys.iterations, qint64(3));
        QCOMPARE(VaultCrypto::fromBase64(keys.salt)->size(), 16);
        QCOMPARE(VaultCrypto::fromBase64(keys.privateKeyIv)->size(), 12);
        QCOMPARE(keys.verifier.size(), 44);
        const QByteArray spki = *VaultCrypto::fromBase64(keys.publicKey);
        // The size of a 3072-bit key: the modulus takes 385 bytes with its leading zero, and the
        // exponent, the algorithm identifier and the DER headers add the other 37.
        QCOMPARE(spki.size(), 422);
        // The key handed out must be the public half of the private key kept, in exactly the
        // encoding OpenSSL writes.
        QCOMPARE(keys.publicKey, publishedKey(m_made.privateKey.handle()));
        QCOMPARE(EVP_PKEY_get_bits(m_made.privateKey.handle()), 3072);

        // Unlocking: the typed password opens the sealed key, which is the same key.
        const VaultCrypto::OpenedKey opened = VaultCrypto::openPrivateKeyBytes(profileOf(keys), m_password);
        QCOMPARE(opened.verifier, keys.verifier);
        // The private key is sealed in the same layout as other data, its PKCS#8 bytes plus the
        // 16-byte tag.
        QCOMPARE(VaultCrypto::fromBase64(keys.encryptedPrivateKey)->size(), opened.pkcs8.size() + 16);
        const VaultCrypto::PrivateKey reopened = VaultCrypto::privateKey(opened.pkcs8);
        // EVP_PKEY_eq gives 1 for equal keys, 0 for different ones and negative numbers when it
        // cannot compare, so a plain truth test would take an error for a match.
        QCOMPARE(EVP_PKEY_eq(reopened.handle(), m_made.privateKey.handle()), 1);
    }

    void refusesTheWrongPasswordAndDamagedProfiles()
    {
        const VaultCrypto::Profile profile = profileOf(m_made.keys);
        const auto openWith = [](const VaultCrypto::Profile &with, const QString &password) {
            return failureOf([&] { VaultCrypto::openPrivateKeyBytes(with, password); });
        };
        // A trailing space makes another password: what was typed is not trimmed before the
        // derivation.
        QCOMPARE(openWith(profile, m_password + QLatin1Char(' ')), Kind::wrongPassword);
        QCOMPARE(openWith(profile, QString()), Kind::wrongPassword);

        // First the profiles that cannot be used at all: text that is not strict base64, or an
        // iteration count out of range. These give badKey, so that nobody is told to retype a
        // correct password. Each case starts from a fresh copy, so one thing is wrong at a time.
        VaultCrypto::Profile damaged = profile;
        damaged.salt = QStringLiteral("not base64!");
        QCOMPARE(openWith(damaged, m_password), Kind::badKey);
        damaged = profile;
        damaged.privateKeyIv.prepend(u' ');
        QCOMPARE(openWith(damaged, m_password), Kind::badKey);
        damaged = profile;
        // Losing one character leaves a length that is not a multiple of four, so the decoding
        // fails before any key is derived into use.
        damaged.encryptedPrivateKey.chop(1);
        QCOMPARE(openWith(damaged, m_password), Kind::badKey);
        damaged = profile;
        damaged.iterations = 0;
        QCOMPARE(openWith(damaged, m_password), Kind::badKey);

        damaged = profile;
        // From here on the fields decode but the key does not open. A damaged ciphertext and a
        // wrong password both show as a failed tag and cannot be told apart, so both give
        // wrongPassword.
        damaged.encryptedPrivateKey =
            VaultCrypto::base64(flipped(*VaultCrypto::fromBase64(profile.encryptedPrivateKey), 100));
        QCOMPARE(openWith(damaged, m_password), Kind::wrongPassword);
        // aesOpen() itself answers cannotOpen for 15 bytes; openPrivateKeyBytes() turns that into
        // wrongPassword. The field is overwritten whole, so no fresh copy is needed.
        damaged.encryptedPrivateKey = VaultCrypto::base64(QByteArray(15, 'x'));
        QCOMPARE(openWith(damaged, m_password), Kind::wrongPassword);
        damaged = profile;
        // The same holds for a nonce of the wrong size, which aesOpen() reports as
        // incorrectParameterSize.
        damaged.privateKeyIv = VaultCrypto::base64(QByteArray(16, 'x'));
        QCOMPARE(openWith(damaged, m_password), Kind::wrongPassword);
        damaged = profile;
        // A salt of the right size but with other bytes derives another master key, just as
        // another password would.
        damaged.salt = VaultCrypto::base64(QByteArray(16, 'x'));
        QCOMPARE(openWith(damaged, m_password), Kind::wrongPassword);
    }

    // A master-password change: the same key sealed again, with fresh salt, nonce and verifier.
    void resealsUnderANewPassword()
    {
        const VaultCrypto::Profile profile = profileOf(m_made.keys);
        const VaultCrypto::OpenedKey opened = VaultCrypto::openPrivateKeyBytes(profile, m_password);
        // Sealed twice from identical input, so any difference between the two results comes from
        // fresh random values.
        const VaultCrypto::SealedKey first = VaultCrypto::seal(opened.pkcs8, QStringLiteral("new one"), profile.iterations);
        const VaultCrypto::SealedKey second = VaultCrypto::seal(opened.pkcs8, QStringLiteral("new one"), profile.iterations);
        QCOMPARE(first.verifier, first.keys.verifier);
        // seal() receives no public key and leaves the field empty. The caller has to carry the
        // old one over, as is done for `changed` below.
        QVERIFY(first.keys.publicKey.isEmpty());
        QCOMPARE(first.keys.iterations, profile.iterations);
        QVERIFY(first.keys.salt != second.keys.salt);
        QVERIFY(first.keys.privateKeyIv != second.keys.privateKeyIv);
        QVERIFY(first.keys.encryptedPrivateKey != second.keys.encryptedPrivateKey);
        // The password is the same, yet the verifiers differ, because the verifier depends on the
        // new salt.
        QVERIFY(first.verifier != second.verifier);
        QVERIFY(first.verifier != opened.verifier);

        VaultCrypto::Profile changed = profileOf(first.keys);
        changed.publicKey = profile.publicKey;
        const VaultCrypto::OpenedKey reopened = VaultCrypto::openPrivateKeyBytes(changed, QStringLiteral("new one"));
        QCOMPARE(reopened.pkcs8, opened.pkcs8);
        QCOMPARE(reopened.verifier, first.verifier);
        // Once the profile is replaced, the old password no longer opens it.
        QCOMPARE(failureOf([&] { VaultCrypto::openPrivateKeyBytes(changed, m_password); }), Kind::wrongPassword);
    }

    void refusesMalformedPrivateKeys()
    {
        const QByteArray pkcs8 = VaultCrypto::openPrivateKeyBytes(profileOf(m_made.keys), m_password).pkcs8;
        // Takes the RSA key out of its PKCS#8 wrapper, so that damaged contents can be wrapped
        // again below.
        const QByteArray pkcs1 = *DER::pkcs1FromPKCS8(pkcs8);
        const auto importing = [](const QByteArray &bytes) {
            return failureOf([&] { VaultCrypto::privateKey(bytes); });
        };
        QCOMPARE(importing(QByteArray()), Kind::badKey);
        QCOMPARE(importing(pkcs1), Kind::badKey);
        // The wrapper is built around the shortened key and is well formed itself, so the fault
        // has to be found in the RSA key inside.
        QCOMPARE(importing(DER::pkcs8FromPKCS1(pkcs1.left(200))), Kind::badKey);
        // Surplus bytes inside the wrapper, covered by its length, and in the next case behind it.
        // Both must be refused, though a parser that stops at the end of the key would not notice
        // them.
        QCOMPARE(importing(DER::pkcs8FromPKCS1(pkcs1 + QByteArray(2, '\0'))), Kind::badKey);
        QCOMPARE(importing(pkcs8 + '\0'), Kind::badKey);
    }

    void wrapsItemKeysWithOAEP()
    {
        const QByteArray raw = VaultCrypto::random(32);
        const QString wrapped = VaultCrypto::wrap(raw, m_made.keys.publicKey);
        // A 3072-bit key gives 384 bytes whatever the input, and 384 / 3 * 4 is 512 characters
        // without padding.
        QCOMPARE(wrapped.size(), 512);
        const QByteArray bytes = *VaultCrypto::fromBase64(wrapped);
        QCOMPARE(bytes.size(), 384);
        QCOMPARE(m_made.privateKey.decrypt(bytes), raw);
        // OAEP over SHA-256 with MGF1 over SHA-256, as other clients expect; MGF1 over SHA-1 fails.
        QCOMPARE(oaepDecrypt(m_made.privateKey.handle(), bytes, EVP_sha256()), std::optional(raw));
        QVERIFY(!oaepDecrypt(m_made.privateKey.handle(), bytes, EVP_sha1()));
        // OAEP mixes in a random seed, so wrapping the same key twice gives different text.
        // Wrapped keys cannot be compared to find out whether they hold the same item key.
        QVERIFY(VaultCrypto::wrap(raw, m_made.keys.publicKey) != wrapped);

        // The wrapped size follows the recipient's key: 2048 bits give 256 bytes. 2048 is also the
        // smallest size the refusal tests leave allowed.
        const VaultCrypto::PrivateKey smaller(EVP_RSA_gen(2048));
        const QString forSmaller = VaultCrypto::wrap(raw, publishedKey(smaller.handle()));
        QCOMPARE(VaultCrypto::fromBase64(forSmaller)->size(), 256);
        QCOMPARE(smaller.decrypt(*VaultCrypto::fromBase64(forSmaller)), raw);
        QCOMPARE(cryptoErrorOf([&] { m_made.privateKey.decrypt(*VaultCrypto::fromBase64(forSmaller)); }),
                 CryptoKind::refused);
        // One changed bit scrambles the whole decrypted block, so the OAEP check fails and no
        // altered item key comes out.
        QCOMPARE(cryptoErrorOf([&] { m_made.privateKey.decrypt(flipped(bytes, 200)); }), CryptoKind::refused);
    }

    void refusesUnusablePublicKeys_data()
    {
        QTest::addColumn<QString>("publicKey");
        QTest::newRow("empty") << QString();
        // The line break at the end is enough for the strict decoder to refuse it.
        QTest::newRow("not base64") << QStringLiteral("MIIBojANBgkqhkiG9w0BAQEFAAOCAY8A\n");
        QTest::newRow("not a structure") << VaultCrypto::base64("hello");
        // The outer structure is right and names RSA, but its content is no key, so looking at the
        // wrapper alone is not enough.
        QTest::newRow("not an RSA key inside") << VaultCrypto::base64(DER::spkiFromPKCS1("hello"));
        QTest::newRow("private key") << VaultCrypto::base64(DER::pkcs8FromPKCS1("hello"));
        // A genuine, well-formed key that is refused for its size alone.
        const VaultCrypto::PrivateKey weak(EVP_RSA_gen(1024));
        QTest::newRow("RSA key under 2048 bits") << publishedKey(weak.handle());
    }
    void refusesUnusablePublicKeys()
    {
        QFETCH(QString, publicKey);
        QCOMPARE(failureOf([&] { VaultCrypto::wrap(VaultCrypto::random(32), publicKey); }), Kind::badKey);
        // The good recipient comes first and the bad one second. One unusable key fails the whole
        // item, so the caller never gets an item that some recipients cannot open.
        const QList<VaultCrypto::Recipient> recipients {{"u1", m_made.keys.publicKey}, {"u2", publicKey}};
        QCOMPARE(failureOf([&] { VaultCrypto::encryptItem("{}", recipients); }), Kind::badKey);
    }

    void encryptsAnItem()
    {
        const QByteArray plain("{\"name\":\"Mail\"}");
        // An empty recipient list is allowed: nothing is wrapped, and the item can still be opened
        // with the raw key that is returned.
        const VaultCrypto::EncryptedItem alone = VaultCrypto::encryptItem(plain, {});
        QVERIFY(alone.keys.isEmpty());
        QCOMPARE(alone.rawKey.size(), 32);
        const QByteArray iv = *VaultCrypto::fromBase64(alone.sealed.iv);
        QCOMPARE(iv.size(), 12);
        QCOMPARE(VaultCrypto::aesOpen(*VaultCrypto::fromBase64(alone.sealed.ciphertext), alone.rawKey, iv), plain);

        const VaultCrypto::PrivateKey colleague(EVP_RSA_gen(2048));
        const VaultCrypto::EncryptedItem shared = VaultCrypto::encryptItem(
            plain, {{"owner", m_made.keys.publicKey}, {"colleague", publishedKey(colleague.handle())}});
        QCOMPARE(shared.keys.size(), 2);
        // The wrapped keys keep the order of the recipients and carry their ids, so each can be
        // matched to its user.
        QCOMPARE(shared.keys[0].userId, QStringLiteral("owner"));
        QCOMPARE(shared.keys[1].userId, QStringLiteral("colleague"));
        QCOMPARE(m_made.privateKey.decrypt(*VaultCrypto::fromBase64(shared.keys[0].wrappedKey)), shared.rawKey);
        QCOMPARE(colleague.decrypt(*VaultCrypto::fromBase64(shared.keys[1].wrappedKey)), shared.rawKey);
        // The same plaintext encrypted again gets a new item key and nonce, so equal items do not
        // show as equal ciphertexts.
        QVERIFY(shared.rawKey != alone.rawKey);
        QVERIFY(shared.sealed.iv != alone.sealed.iv);
        QVERIFY(shared.sealed.ciphertext != alone.sealed.ciphertext);
    }

    void generatesPasswordsFromTheAlphabet_data()
    {
        QTest::addColumn<bool>("symbols");
        QTest::newRow("letters and digits") << false;
        QTest::newRow("with symbols") << true;
    }
    void generatesPasswordsFromTheAlphabet()
    {
        QFETCH(bool, symbols);
        const QString alphabet = symbols ? lettersAndDigits + symbolCharacters : lettersAndDigits;
        QCOMPARE(alphabet.size(), symbols ? 70 : 57);
        // A length of zero or below gives an empty password and no failure.
        QCOMPARE(VaultCrypto::generatePassword(0, symbols), QString());
        QCOMPARE(VaultCrypto::generatePassword(-5, symbols), QString());
        QCOMPARE(VaultCrypto::generatePassword(1, symbols).size(), 1);

        // Every character as likely as the next: a chi-square over 140,000 characters stays far
        // below what a modulo bias gives (about 1,700 without symbols, 2,300 with); the bound
        // fails by chance with a probability under one in ten billion.
        QHash<QChar, int> counts;
        int total = 0;
        for (int i = 0; i < 200; ++i) {
            const QString password = VaultCrypto::generatePassword(700, symbols);
            QCOMPARE(password.size(), 700);
            for (const QChar c : password) {
                QVERIFY2(alphabet.contains(c), qPrintable(QStringLiteral("unexpected %1").arg(c)));
                ++counts[c];
                ++total;
            }
        }
        // Each character drawn was found in the alphabet above, so equal sizes mean that the whole
        // alphabet was used.
        QCOMPARE(counts.size(), alphabet.size());
        // 140,000 / 70 is 2,000 with symbols, and 140,000 / 57 is about 2,456 without.
        const double expected = double(total) / alphabet.size();
        double chiSquare = 0;
        // Each character adds its squared distance from the expected count, divided by that count:
        // 2,100 hits where 2,000 are expected add 100 * 100 / 2,000 = 5.
        for (const int count : std::as_const(counts))
            chiSquare += (count - expected) * (count - expected) / expected;
        QVERIFY2(chiSquare < 180, qPrintable(QString::number(chiSquare)));
        // Already implied while lettersAndDigits leaves these five out; it still holds the
        // generator to the rule if that constant is ever edited along with it.
        for (const QChar ambiguous : QStringLiteral("IOl01"))
            QVERIFY(!counts.contains(ambiguous));
    }

    void failuresCompareByKind()
    {
        QCOMPARE(VaultCrypto::Failure(Kind::badKey), VaultCrypto::Failure(Kind::badKey));
        QVERIFY(!(VaultCrypto::Failure(Kind::badKey) == VaultCrypto::Failure(Kind::random)));
        QCOMPARE(VaultCrypto::random(0).size(), 0);
        QCOMPARE(VaultCrypto::random(24).size(), 24);
        // Two equal draws of 16 bytes have a chance of one in 2^128, so a match means the
        // generator repeats itself.
        QVERIFY(VaultCrypto::random(16) != VaultCrypto::random(16));
    }
};

IVRA_TEST(TestVaultCrypto)
#include "tst_vaultcrypto.moc"

/*
 * Derives a master key from the password, seals the user's RSA private key under it, and encrypts
 * items under random keys of their own that are wrapped for each recipient's RSA public key.
 * createKeys() builds the chain through seal() and masterKey(); openPrivateKeyBytes(),
 * privateKey() and PrivateKey::decrypt() walk it back to an item key, with which aesOpen() reads
 * the item. Binary values cross into profiles and items as strict base64. Errors leave as
 * exceptions, Failure for the vault's own outcomes and CryptoError for a refused primitive, and
 * both paths clear the library's error queue first. Buffers holding secrets are wiped on success
 * and on failure, except those returned to the caller.
 */
#include "vault/VaultCrypto.h"

#include <limits>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "vault/DER.h"

namespace {

using Failure = VaultCrypto::Failure;
using CryptoError = VaultCrypto::CryptoError;

// These sizes are part of the stored format. 32-byte keys select AES-256 in gcmFor(), and the tag
// is appended to the ciphertext, so changing a value makes existing data unreadable.
constexpr qsizetype masterKeySize = 32;
constexpr qsizetype tagSize = 16;
constexpr qsizetype nonceSize = 12;
constexpr qsizetype saltSize = 16;
constexpr qsizetype itemKeySize = 32;
constexpr int rsaBits = 3072;
// A recipient's key below this would let whoever can factor it read the item key.
constexpr int leastRecipientBits = 2048;

// A failed library call leaves its reasons in the thread's error queue, where other users of the
// library (the TLS layer) would find them; every failure clears it.
[[noreturn]] void fail(Failure::Kind kind)
{
    ERR_clear_error();
    throw Failure(kind);
}

// The counterpart of fail() for the primitives. openPrivateKeyBytes() catches both types, so a new
// kind of either is reported there as a wrong password.
[[noreturn]] void refuse(CryptoError::Kind kind)
{
    ERR_clear_error();
    throw CryptoError(kind);
}

void wipe(QByteArray &bytes)
{
    // OPENSSL_cleanse is not optimised away as a plain memset before release may be. data()
    // detaches first: if another QByteArray shares the buffer, only a fresh copy is wiped, so
    // secrets must be held by one array when they get here.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// Wipes a local buffer of secret bytes when it goes out of scope, thrown past or not.
class WipedOnExit {
public:
    // Keeps a reference, so it must be declared after the buffer it guards; locals are destroyed
    // in reverse order, and the wipe then still finds the buffer alive.
    explicit WipedOnExit(QByteArray &bytes) : m_bytes(bytes) { }
    ~WipedOnExit() { wipe(m_bytes); }
    WipedOnExit(const WipedOnExit &) = delete;
    WipedOnExit &operator=(const WipedOnExit &) = delete;

private:
    QByteArray &m_bytes;
};

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

unsigned char *bytesOf(QByteArray &bytes)
{
    // Non-const data() detaches a shared array, so pointers taken earlier may no longer point into
    // it. Code that only reads should reach the const overload.
    return reinterpret_cast<unsigned char *>(bytes.data());
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct KeyContextFree {
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, KeyContextFree>;

// The bytes of a DER encoding made by the library, copied out and the library's buffer wiped.
template <typename Encoder>
std::optional<QByteArray> exported(Encoder encode)
{
    // Given a null pointer, the i2d functions allocate the buffer themselves and leave it to the
    // caller to free.
    unsigned char *buffer = nullptr;
    const int size = encode(&buffer);
    if (size <= 0 || !buffer)
        return std::nullopt;
    QByteArray bytes(reinterpret_cast<const char *>(buffer), size);
    OPENSSL_clear_free(buffer, size_t(size));
    return bytes;
}

// OAEP with SHA-256 for the digest and for MGF1, and the empty label.
bool useOAEP(EVP_PKEY_CTX *context)
{
    // Both wrap() and PrivateKey::decrypt() set up their padding here. The two sides must agree,
    // and keys already wrapped open only with the same digests.
    return EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) > 0
        && EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256()) > 0
        && EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256()) > 0;
}

const EVP_CIPHER *gcmFor(const QByteArray &key)
{
    switch (key.size()) {
    case 16: return EVP_aes_128_gcm();
    case 24: return EVP_aes_192_gcm();
    case 32: return EVP_aes_256_gcm();
    default: return nullptr;
    }
}

const EVP_CIPHER *checkedGCM(const QByteArray &key, const QByteArray &iv)
{
    // The key is checked before the nonce, so when both have a wrong size the key size is
    // reported. GCM itself would take other nonce lengths; this format allows 12 bytes only.
    const EVP_CIPHER *cipher = gcmFor(key);
    if (!cipher)
        refuse(CryptoError::Kind::incorrectKeySize);
    if (iv.size() != nonceSize)
        refuse(CryptoError::Kind::incorrectParameterSize);
    return cipher;
}

bool isBase64Character(char c)
{
    // "=" is left out on purpose: fromBase64() strips the padding before it asks, so an "="
    // anywhere else is refused.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// An RSA public key from PKCS#1 RSAPublicKey bytes, the whole input being the key.
EVP_PKEY *publicKeyFromPKCS1(const QByteArray &pkcs1)
{
    const unsigned char *at = bytesOf(pkcs1);
    EVP_PKEY *key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &at, long(pkcs1.size()));
    // d2i moves `at` past what it has read. If it stops short of the end, bytes follow the key and
    // the input is refused.
    if (key && at != bytesOf(pkcs1) + pkcs1.size()) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

} // namespace

const char *VaultCrypto::Failure::what() const noexcept
{
    switch (kind) {
    case Kind::wrongPassword: return "vault: wrong password";
    case Kind::badKey: return "vault: bad key";
    case Kind::cannotOpen: return "vault: cannot open";
    case Kind::random: return "vault: random source failed";
    }
    // Reached only for a value outside the enumerators; what() must return a string in any case.
    return "vault";
}

const char *VaultCrypto::CryptoError::what() const noexcept
{
    switch (kind) {
    case Kind::authenticationFailure: return "crypto: authentication failure";
    case Kind::incorrectKeySize: return "crypto: incorrect key size";
    case Kind::incorrectParameterSize: return "crypto: incorrect parameter size";
    case Kind::refused: return "crypto: operation refused";
    }
    return "crypto";
}

VaultCrypto::PrivateKey::PrivateKey(EVP_PKEY *adopted) : m_key(adopted, EVP_PKEY_free) { }

QByteArray VaultCrypto::PrivateKey::decrypt(const QByteArray &wrapped) const
{
    if (!m_key)
        refuse(CryptoError::Kind::refused);
    const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, m_key.get(), nullptr));
    // The first call, without an output buffer, yields an upper bound, and the second call the
    // true length. With a 3072-bit key the bound is 384 bytes, and a 32-byte item key leaves size
    // at 32, hence the truncate below.
    size_t size = 0;
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 || !useOAEP(context.get())
        || EVP_PKEY_decrypt(context.get(), nullptr, &size, bytesOf(wrapped), size_t(wrapped.size())) <= 0)
        refuse(CryptoError::Kind::refused);
    QByteArray raw(qsizetype(size), Qt::Uninitialized);
    if (EVP_PKEY_decrypt(context.get(), bytesOf(raw), &size, bytesOf(wrapped), size_t(wrapped.size())) <= 0) {
        wipe(raw);
        refuse(CryptoError::Kind::refused);
    }
    raw.truncate(qsizetype(size));
    return raw;
}

QString VaultCrypto::base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> VaultCrypto::fromBase64(QStringView text)
{
    // Stricter than Qt's decoder: padding is required and nothing is skipped. "QUI=" has one
    // padding character and gives the two bytes "AB"; "QUI" is refused for its length, and "Q==="
    // because at most two "=" count as padding and the third fails the character check. Empty text
    // gives an empty array, not nothing.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == u'=')
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const char16_t c = text[i].unicode();
        // The range test comes before the narrowing to char, which would drop the high byte and
        // let U+0141 pass as "A".
        if (c >= 0x80 || !isBase64Character(char(c)))
            return std::nullopt;
    }
    const QByteArray::FromBase64Result result =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

QByteArray VaultCrypto::random(qsizetype count)
{
    if (count <= 0)
        return {};
    // RAND_bytes takes its length as an int, so a larger count fails here and is not cut short by
    // the cast below.
    if (count > std::numeric_limits<int>::max())
        fail(Failure::Kind::random);
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(bytes), int(count)) != 1)
        fail(Failure::Kind::random);
    return bytes;
}

VaultCrypto::MasterKey VaultCrypto::masterKey(const QString &password, const QByteArray &salt, qint64 iterations)
{
    // The count is an unsigned 32-bit quantity; a stored profile may carry anything.
    if (iterations < 1 || iterations > qint64(0xffffffffu))
        fail(Failure::Kind::badKey);
    // The UTF-8 bytes of the password are what is hashed; another encoding would give another key
    // for passwords beyond ASCII.
    QByteArray secret = password.toUtf8();
    const WipedOnExit secretWiped(secret);
    char none = 0;  // the library wants a buffer even for an empty password or salt
    uint64_t rounds = uint64_t(iterations);
    int pkcs5 = 1;  // plain PKCS#5: no lower bounds on salt, count or length
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, secret.isEmpty() ? &none : secret.data(),
                                          size_t(secret.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT,
                                          salt.isEmpty() ? &none : const_cast<char *>(salt.constData()),
                                          size_t(salt.size())),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &rounds),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
        OSSL_PARAM_construct_end(),
    };
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
    EVP_KDF_CTX *context = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    // The context holds its own reference to the algorithm, so this one can go at once. Freeing
    // null is allowed, which covers a failed fetch.
    EVP_KDF_free(kdf);
    QByteArray key(masterKeySize, Qt::Uninitialized);
    const bool derived = context && EVP_KDF_derive(context, bytesOf(key), size_t(key.size()), parameters) == 1;
    EVP_KDF_CTX_free(context);
    if (!derived) {
        wipe(key);
        fail(Failure::Kind::badKey);
    }

    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    // The verifier is an HMAC-SHA256 of a fixed text keyed with the master key, so it depends on
    // password, salt and iterations together. The "- 1" leaves out the terminating zero of the
    // text. The 32 bytes become 44 base64 characters.
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(verifierText),
              sizeof verifierText - 1, mac, &macSize)) {
        wipe(key);
        fail(Failure::Kind::badKey);
    }
    // The key goes out unwiped; seal() and openPrivateKeyBytes() put a WipedOnExit on it straight
    // away, and a new caller has to do the same.
    return {key, base64(QByteArray(reinterpret_cast<const char *>(mac), int(macSize)))};
}

QByteArray VaultCrypto::aesSeal(const QByteArray &plain, const QByteArray &key, const QByteArray &iv)
{
    const EVP_CIPHER *cipher = checkedGCM(key, iv);
    const CipherContext context(EVP_CIPHER_CTX_new());
    // The result is the ciphertext followed by the tag: 100 bytes of plaintext give 116, and empty
    // plaintext gives the 16 tag bytes alone. A nonce must not be used twice with one key, which
    // is why the callers in this file draw a new one for each sealing.
    QByteArray sealed(plain.size() + tagSize, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, bytesOf(key), bytesOf(iv)) != 1
        || (!plain.isEmpty()
            && EVP_EncryptUpdate(context.get(), bytesOf(sealed), &written, bytesOf(plain), int(plain.size())) != 1)
        || EVP_EncryptFinal_ex(context.get(), bytesOf(sealed) + written, &last) != 1
        || written + last != plain.size()
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), bytesOf(sealed) + plain.size()) != 1)
        refuse(CryptoError::Kind::refused);
    return sealed;
}

QByteArray VaultCrypto::aesOpen(const QByteArray &sealed, const QByteArray &key, const QByteArray &iv)
{
    // Anything shorter than a tag cannot come from aesSeal(). This is a Failure, while wrong key
    // or nonce sizes and a failed tag are CryptoErrors, so callers have to expect both types.
    if (sealed.size() < tagSize)
        fail(Failure::Kind::cannotOpen);
    const EVP_CIPHER *cipher = checkedGCM(key, iv);
    const qsizetype size = sealed.size() - tagSize;
    QByteArray tag = sealed.sliced(size);
    const CipherContext context(EVP_CIPHER_CTX_new());
    QByteArray plain(size, Qt::Uninitialized);
    int written = 0;
    // The expected tag must be set before EVP_DecryptFinal_ex, which does the comparison. Until
    // then the decrypted bytes in `plain` are unproven, so each failing path wipes them.
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, bytesOf(key), bytesOf(iv)) != 1
        || (size > 0 && EVP_DecryptUpdate(context.get(), bytesOf(plain), &written, bytesOf(sealed), int(size)) != 1)
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag.data()) != 1) {
        wipe(plain);
        refuse(CryptoError::Kind::refused);
    }
    int last = 0;
    // Nothing of the plaintext leaves unless the tag authenticates it.
    if (EVP_DecryptFinal_ex(context.get(), bytesOf(plain) + written, &last) != 1 || written + last != size) {
        wipe(plain);
        refuse(CryptoError::Kind::authenticationFailure);
    }
    return plain;
}

VaultCrypto::SealedKey VaultCrypto::seal(const QByteArray &pkcs8, const QString &password, qint64 iterations)
{
    // Salt and nonce are new on every call, so sealing the same key again with the same password
    // gives a different master key and ciphertext.
    const QByteArray salt = random(saltSize);
    const QByteArray nonce = random(nonceSize);
    MasterKey master = masterKey(password, salt, iterations);
    const WipedOnExit keyWiped(master.key);
    const QByteArray sealed = aesSeal(pkcs8, master.key, nonce);
    SetupKeys keys {base64(salt), iterations, QString(), base64(sealed), base64(nonce), master.verifier};
    return {keys, master.verifier};
}

VaultCrypto::NewKeys VaultCrypto::createKeys(const QString &password, qint64 iterations)
{
    EVP_PKEY *generated = EVP_RSA_gen(rsaBits);
    if (!generated)
        fail(Failure::Kind::badKey);
    // Takes ownership of `generated` before anything below can throw, so the key is freed on every
    // way out. The raw pointer stays valid for the two exports while `key` lives.
    const PrivateKey key(generated);
    std::optional<QByteArray> privatePKCS1 = exported([&](unsigned char **out) { return i2d_PrivateKey(generated, out); });
    const std::optional<QByteArray> publicPKCS1 =
        exported([&](unsigned char **out) { return i2d_PublicKey(generated, out); });
    // If only the private export succeeded, its bytes have to be wiped here, because no guard
    // covers them yet.
    if (!privatePKCS1 || !publicPKCS1) {
        if (privatePKCS1)
            wipe(*privatePKCS1);
        fail(Failure::Kind::badKey);
    }
    QByteArray pkcs8 = DER::pkcs8FromPKCS1(*privatePKCS1);
    wipe(*privatePKCS1);
    const WipedOnExit pkcs8Wiped(pkcs8);
    SealedKey sealed = seal(pkcs8, password, iterations);
    // seal() is not given the public key, so its field is filled in afterwards.
    sealed.keys.publicKey = base64(DER::spkiFromPKCS1(*publicPKCS1));
    return {sealed.keys, key};
}

VaultCrypto::OpenedKey VaultCrypto::openPrivateKeyBytes(const Profile &profile, const QString &password)
{
    // Each step runs only if the one before it succeeded, so testing `sealed` covers all three
    // fields: a malformed salt leaves nonce and sealed empty too.
    const std::optional<QByteArray> salt = fromBase64(profile.salt);
    const std::optional<QByteArray> nonce = salt ? fromBase64(profile.privateKeyIv) : std::nullopt;
    const std::optional<QByteArray> sealed = nonce ? fromBase64(profile.encryptedPrivateKey) : std::nullopt;
    if (!sealed)
        fail(Failure::Kind::badKey);
    // Stands outside the try block so that an unusable iteration count is reported as a bad key
    // and not as a wrong password.
    MasterKey master = masterKey(password, *salt, profile.iterations);
    const WipedOnExit keyWiped(master.key);
    // A failed tag cannot tell a wrong password from altered data, so every failure of aesOpen()
    // is reported as a wrong password, including a nonce of the wrong size or sealed bytes shorter
    // than a tag.
    try {
        return {aesOpen(*sealed, master.key, *nonce), master.verifier};
    } catch (const Failure &) {
        fail(Failure::Kind::wrongPassword);
    } catch (const CryptoError &) {
        fail(Failure::Kind::wrongPassword);
    }
}

VaultCrypto::PrivateKey VaultCrypto::privateKey(const QByteArray &pkcs8)
{
    std::optional<QByteArray> pkcs1 = DER::pkcs1FromPKCS8(pkcs8);
    if (!pkcs1)
        fail(Failure::Kind::badKey);
    const WipedOnExit pkcs1Wiped(*pkcs1);
    // std::as_const picks the read-only overload, so no detach can move the bytes between here and
    // the end-of-input comparison below.
    const unsigned char *at = bytesOf(std::as_const(*pkcs1));
    EVP_PKEY *key = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &at, long(pkcs1->size()));
    if (!key)
        fail(Failure::Kind::badKey);
    // Adopts the key before the remaining checks, so that fail() unwinding through here frees it.
    // The checks refuse trailing bytes and keys of another type.
    PrivateKey result(key);
    if (at != bytesOf(std::as_const(*pkcs1)) + pkcs1->size() || !EVP_PKEY_is_a(key, "RSA"))
        fail(Failure::Kind::badKey);
    return result;
}

QString VaultCrypto::wrap(const QByteArray &rawKey, const QString &publicKey)
{
    const std::optional<QByteArray> spki = fromBase64(publicKey);
    const std::optional<QByteArray> pkcs1 = spki ? DER::pkcs1FromSPKI(*spki) : std::nullopt;
    EVP_PKEY *key = pkcs1 ? publicKeyFromPKCS1(*pkcs1) : nullptr;
    if (!key)
        fail(Failure::Kind::badKey);
    // Declared right after the null check, so the size check and the failures below cannot leak
    // the key.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> owned(key, EVP_PKEY_free);
    if (!EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_get_bits(key) < leastRecipientBits)
        fail(Failure::Kind::badKey);
    const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    size_t size = 0;
    if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0 || !useOAEP(context.get())
        || EVP_PKEY_encrypt(context.get(), nullptr, &size, bytesOf(rawKey), size_t(rawKey.size())) <= 0)
        fail(Failure::Kind::badKey);
    // The first call gave the size: 384 bytes for a 3072-bit key, which become 512 base64
    // characters. OAEP is randomised, so wrapping the same key twice gives different text.
    QByteArray wrapped(qsizetype(size), Qt::Uninitialized);
    if (EVP_PKEY_encrypt(context.get(), bytesOf(wrapped), &size, bytesOf(rawKey), size_t(rawKey.size())) <= 0)
        fail(Failure::Kind::badKey);
    wrapped.truncate(qsizetype(size));
    return base64(wrapped);
}

VaultCrypto::EncryptedItem VaultCrypto::encryptItem(const QByteArray &plain, const QList<Recipient> &recipients)
{
    // One random key encrypts the item once, and only this key is wrapped per recipient. With
    // three recipients there is one ciphertext and three wrapped keys.
    QByteArray rawKey = random(itemKeySize);
    try {
        const QByteArray nonce = random(nonceSize);
        EncryptedItem item;
        item.sealed = {base64(aesSeal(plain, rawKey, nonce)), base64(nonce)};
        // One unusable public key throws out of wrap() and abandons the whole item, so no result
        // with some recipients missing is returned. An empty list gives an item without wrapped
        // keys.
        for (const Recipient &recipient : recipients)
            item.keys.append({recipient.userId, wrap(rawKey, recipient.publicKey)});
        // On success the raw key is handed out in the item and not wiped here; that is left to the
        // caller. The catch block covers the failing paths.
        item.rawKey = rawKey;
        return item;
    } catch (...) {
        wipe(rawKey);
        throw;
    }
}

QString VaultCrypto::generatePassword(int length, bool symbols)
{
    // I, O, l, 0 and 1 are left out because they are easily confused. That leaves 57 characters,
    // or 70 with the symbols; the symbols only widen the choice, so a password need not contain
    // one.
    static constexpr char lettersAndDigits[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    static constexpr char symbolCharacters[] = "!@#$%^&*-_=+?";
    if (length < 1)
        return {};
    QByteArray alphabet(lettersAndDigits);
    if (symbols)
        alphabet.append(symbolCharacters);
    const int count = int(alphabet.size());
    // Bytes at or above the largest multiple of the alphabet's size are skipped, so that every
    // character is equally likely.
    const int limit = 256 - 256 % count;
    QString password;
    password.reserve(length);
    // Twice the length, because some bytes are skipped; one pass is usually enough, and the loop
    // refills the buffer when it is not. The cap keeps the size within the int that RAND_bytes
    // takes.
    QByteArray draw(qMin(2 * qsizetype(length), qsizetype(std::numeric_limits<int>::max())), Qt::Uninitialized);
    while (password.size() < length) {
        // A failed draw only costs a pass.
        if (RAND_bytes(bytesOf(draw), int(draw.size())) != 1) {
            ERR_clear_error();
            continue;
        }
        for (const char byte : std::as_const(draw)) {
            const int value = quint8(byte);
            if (value >= limit)
                continue;
            password.append(QLatin1Char(alphabet.at(value % count)));
            if (password.size() == length)
                break;
        }
    }
    // The drawn bytes determine the password, so they are wiped like a secret.
    wipe(draw);
    return password;
}

// VaultCrypto: the vault's client-side cryptography. A master password and a salt give the master
// key (PBKDF2-HMAC-SHA256) and its verifier; the master key seals the user's RSA-3072 private key;
// each item's content is sealed (AES-256-GCM) under an item key of its own, wrapped (RSA-OAEP
// SHA-256) for every person who may open it. Stateless, synchronous, safe on any thread: the slow
// operations (key creation, every derivation) are meant to run off the GUI thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <openssl/types.h>
#include <optional>

#include "service/JSON.h"

namespace VaultCrypto {

// The failures of these operations; the screens give them their own words.
struct Failure : std::exception {
    enum class Kind {
        wrongPassword,  // the master password did not open the sealed private key
        badKey,         // making, exporting, importing or using a key failed; a stored value is damaged
        cannotOpen,     // sealed data shorter than a tag, or item content that is not a JSON object
        random,         // the secure random source failed
    };
    Kind kind;

    explicit Failure(Kind kind) : kind(kind) { }
    const char *what() const noexcept override;
    friend bool operator==(const Failure &a, const Failure &b) { return a.kind == b.kind; }
};

// The cryptographic library refused an AES-GCM or RSA operation: a tag that does not authenticate,
// a key or nonce of the wrong size, a refused decryption.
struct CryptoError : std::exception {
    enum class Kind { authenticationFailure, incorrectKeySize, incorrectParameterSize, refused };
    Kind kind;

    explicit CryptoError(Kind kind) : kind(kind) { }
    const char *what() const noexcept override;
    friend bool operator==(const CryptoError &a, const CryptoError &b) { return a.kind == b.kind; }
};

// The message of every verifier's HMAC, the same in every client of the service.
inline constexpr char verifierText[] = "ivra-vault-verify1";
static_assert(sizeof verifierText - 1 == 18);

// The user's vault profile as the server keeps it; byte values are base64.
struct Profile {
    QString salt;                 // 16-byte PBKDF2 salt
    qint64 iterations = 0;        // PBKDF2 iteration count
    QString publicKey;            // DER SubjectPublicKeyInfo
    QString encryptedPrivateKey;  // AES-GCM ciphertext of the PKCS#8 private key, then the tag
    QString privateKeyIv;         // its 12-byte nonce

    static constexpr auto fields = JSON::fields(
        JSON::required("salt", &Profile::salt),
        JSON::required("iterations", &Profile::iterations),
        JSON::required("publicKey", &Profile::publicKey),
        JSON::required("encryptedPrivateKey", &Profile::encryptedPrivateKey),
        JSON::required("privateKeyIv", &Profile::privateKeyIv));
    friend bool operator==(const Profile &, const Profile &) = default;
};

// What set-up sends: the profile's fields and the verifier.
struct SetupKeys {
    QString salt;
    qint64 iterations = 0;
    QString publicKey;
    QString encryptedPrivateKey;
    QString privateKeyIv;
    QString verifier;  // base64 of the 32-byte verifier

    static constexpr auto fields = JSON::fields(
        JSON::required("salt", &SetupKeys::salt),
        JSON::required("iterations", &SetupKeys::iterations),
        JSON::required("publicKey", &SetupKeys::publicKey),
        JSON::required("encryptedPrivateKey", &SetupKeys::encryptedPrivateKey),
        JSON::required("privateKeyIv", &SetupKeys::privateKeyIv),
        JSON::required("verifier", &SetupKeys::verifier));
    friend bool operator==(const SetupKeys &, const SetupKeys &) = default;
};

// What a master-password change sends: the new seal, the new verifier and the replaced one's.
struct PasswordChange {
    QString salt;
    qint64 iterations = 0;
    QString encryptedPrivateKey;
    QString privateKeyIv;
    QString verifier;
    QString currentVerifier;

    static constexpr auto fields = JSON::fields(
        JSON::required("salt", &PasswordChange::salt),
        JSON::required("iterations", &PasswordChange::iterations),
        JSON::required("encryptedPrivateKey", &PasswordChange::encryptedPrivateKey),
        JSON::required("privateKeyIv", &PasswordChange::privateKeyIv),
        JSON::required("verifier", &PasswordChange::verifier),
        JSON::required("currentVerifier", &PasswordChange::currentVerifier));
    friend bool operator==(const PasswordChange &, const PasswordChange &) = default;
};

// One sealed item content: base64 of the ciphertext followed by the tag, and of the nonce.
struct Sealed {
    QString ciphertext;
    QString iv;
    friend bool operator==(const Sealed &, const Sealed &) = default;
};

// An opened RSA private key. Copies share the key; it is freed with the last copy.
class PrivateKey {
public:
    PrivateKey() = default;
    explicit PrivateKey(EVP_PKEY *adopted);

    bool isNull() const { return !m_key; }
    EVP_PKEY *handle() const { return m_key.get(); }
    // RSA-OAEP decryption with SHA-256 (and MGF1-SHA-256, empty label): a wrapped item key in,
    // the raw key out. Throws CryptoError(refused) when the key does not open the bytes.
    QByteArray decrypt(const QByteArray &wrapped) const;

private:
    std::shared_ptr<EVP_PKEY> m_key;
};

struct MasterKey {
    QByteArray key;    // 32 bytes; never stored or sent
    QString verifier;  // base64, 44 characters
};
struct SealedKey {
    SetupKeys keys;  // empty publicKey
    QString verifier;
};
struct NewKeys {
    SetupKeys keys;
    PrivateKey privateKey;
};
struct OpenedKey {
    QByteArray pkcs8;
    QString verifier;
};
struct Recipient {
    QString userId;
    QString publicKey;  // base64 SubjectPublicKeyInfo
};
struct WrappedKey {
    QString userId;
    QString wrappedKey;  // base64
    friend bool operator==(const WrappedKey &, const WrappedKey &) = default;
};
struct EncryptedItem {
    Sealed sealed;
    QList<WrappedKey> keys;  // in recipient order
    QByteArray rawKey;       // the new 32-byte item key
};

// Standard base64 with "=" padding and no line breaks.
QString base64(const QByteArray &bytes);
// Strict: nothing for a character outside the alphabet (white space included) or wrong padding.
std::optional<QByteArray> fromBase64(QStringView text);

// `count` bytes of the system's secure random source. Throws Failure(random).
QByteArray random(qsizetype count);

// PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes for 32 bytes, and the HMAC-SHA256 verifier
// under it. Throws Failure(badKey) for a count outside 1 to 4,294,967,295 or a failed derivation.
MasterKey masterKey(const QString &password, const QByteArray &salt, qint64 iterations);

// AES-GCM with the key's length (16, 24 or 32 bytes), a 12-byte nonce, a 16-byte tag, no associated
// data: the ciphertext with the tag appended. Throws CryptoError for a key or nonce of another size.
QByteArray aesSeal(const QByteArray &plain, const QByteArray &key, const QByteArray &iv);
// The inverse. Throws Failure(cannotOpen) below 16 bytes, CryptoError(authenticationFailure) when
// the tag does not match (no plaintext is given), CryptoError for a key or nonce of another size.
QByteArray aesOpen(const QByteArray &sealed, const QByteArray &key, const QByteArray &iv);

// Seals PKCS#8 private key bytes under a password with a fresh salt and nonce.
SealedKey seal(const QByteArray &pkcs8, const QString &password, qint64 iterations);
// A new RSA-3072 key pair, its private key sealed under the password: the complete set-up record and
// the open private key. Throws Failure(badKey), Failure(random), or as seal.
NewKeys createKeys(const QString &password, qint64 iterations);
// The profile's private key opened with the password: its PKCS#8 bytes and that password's
// verifier. Throws Failure(badKey) for undecodable stored values, Failure(wrongPassword) when the
// sealed key does not open.
OpenedKey openPrivateKeyBytes(const Profile &profile, const QString &password);
// The RSA private key inside PKCS#8 bytes. Throws Failure(badKey).
PrivateKey privateKey(const QByteArray &pkcs8);

// The raw item key wrapped for a base64 SubjectPublicKeyInfo of an RSA key of at least 2048 bits,
// as base64. Throws Failure(badKey), for a weaker key too.
QString wrap(const QByteArray &rawKey, const QString &publicKey);
// Seals the plaintext under a new item key and wraps the key for each recipient in order. The first
// failure ends it: Failure(random) or Failure(badKey).
EncryptedItem encryptItem(const QByteArray &plain, const QList<Recipient> &recipients);

// A password of `length` characters from the 57 unambiguous letters and digits, followed by 13
// symbols when `symbols` is set, without modulo bias. Empty for a length below 1. Never fails.
QString generatePassword(int length, bool symbols);

} // namespace VaultCrypto

/*
 * Turns vault operations into Endpoint values made of a method, a path, a query and a JSON body;
 * nothing is sent here and no state is kept between calls. Paths under one item start from
 * vaultItemPath, which encodes the id, and a fixed suffix then picks the sub-resource. Requests
 * that change an item's content carry the version the caller holds, so the server can refuse a
 * stale one.
 */
#include "service/VaultRequests.h"

#include "service/APIClient.h"

namespace {

// Constructed during static initialization, so the functions below must not be called from another
// file's static initializers, where this text may not exist yet.
const QString vaultItems = QStringLiteral("/vault/items");

// Encoding the id on its own keeps a slash inside it from splitting the path: "a/b" stays one
// segment after "/vault/items/". Suffixes are appended after this call, since their slashes must
// stay separators.
QString vaultItemPath(const QString &id)
{
    return vaultItems + QLatin1Char('/') + APIClient::segment(id);
}

} // namespace

Endpoint VaultRequests::profile()
{
    return {Endpoint::Method::get, QStringLiteral("/vault/me"), {}, {}};
}

// The texts are all QString, so two swapped arguments still compile; the order here has to match
// the header's.
Endpoint VaultRequests::setup(const QString &salt, qint64 iterations, const QString &publicKey,
                              const QString &encryptedPrivateKey, const QString &privateKeyIv, const QString &verifier)
{
    const JSONValue::Object body {{QStringLiteral("salt"), salt},
                                  {QStringLiteral("iterations"), iterations},
                                  {QStringLiteral("publicKey"), publicKey},
                                  {QStringLiteral("encryptedPrivateKey"), encryptedPrivateKey},
                                  {QStringLiteral("privateKeyIv"), privateKeyIv},
                                  {QStringLiteral("verifier"), verifier}};
    return {Endpoint::Method::post, QStringLiteral("/vault/me"), {}, body};
}

// Unlike setup, no publicKey is sent: the encrypted private key must therefore be the one
// belonging to the public key already stored, merely encrypted anew under the new password. The
// old password is proven by currentVerifier, the new one described by verifier.
Endpoint VaultRequests::changePassword(const QString &salt, qint64 iterations, const QString &encryptedPrivateKey,
                                       const QString &privateKeyIv, const QString &verifier,
                                       const QString &currentVerifier)
{
    const JSONValue::Object body {{QStringLiteral("salt"), salt},
                                  {QStringLiteral("iterations"), iterations},
                                  {QStringLiteral("encryptedPrivateKey"), encryptedPrivateKey},
                                  {QStringLiteral("privateKeyIv"), privateKeyIv},
                                  {QStringLiteral("verifier"), verifier},
                                  {QStringLiteral("currentVerifier"), currentVerifier}};
    return {Endpoint::Method::put, QStringLiteral("/vault/me/password"), {}, body};
}

Endpoint VaultRequests::items()
{
    return {Endpoint::Method::get, vaultItems, {}, {}};
}

Endpoint VaultRequests::pending()
{
    return {Endpoint::Method::get, QStringLiteral("/vault/pending"), {}, {}};
}

Endpoint VaultRequests::create(const QString &ciphertext, const QString &iv, const QString &wrappedKey)
{
    const JSONValue::Object body {{QStringLiteral("ciphertext"), ciphertext},
                                  {QStringLiteral("iv"), iv},
                                  {QStringLiteral("wrappedKey"), wrappedKey}};
    return {Endpoint::Method::post, vaultItems, {}, body};
}

// Sends no wrapped key, so the ciphertext has to be made with the item key its holders already
// have; a new item key goes through rekey instead.
Endpoint VaultRequests::save(const QString &id, const QString &ciphertext, const QString &iv, qint64 version)
{
    const JSONValue::Object body {{QStringLiteral("ciphertext"), ciphertext},
                                  {QStringLiteral("iv"), iv},
                                  {QStringLiteral("version"), version}};
    return {Endpoint::Method::put, vaultItemPath(id), {}, body};
}

Endpoint VaultRequests::remove(const QString &id)
{
    return {Endpoint::Method::del, vaultItemPath(id), {}, {}};
}

// The suffix alone separates this from remove: without it the same DELETE would address the item
// itself.
Endpoint VaultRequests::leave(const QString &id)
{
    return {Endpoint::Method::del, vaultItemPath(id) + QStringLiteral("/my-key"), {}, {}};
}

Endpoint VaultRequests::revealed(const QString &id, const QString &what)
{
    const JSONValue::Object body {{QStringLiteral("what"), what}};
    return {Endpoint::Method::post, vaultItemPath(id) + QStringLiteral("/revealed"), {}, body};
}

Endpoint VaultRequests::share(const QString &id, const QString &userId, const QString &wrappedKey,
                              const QString &permission, qint64 version)
{
    const JSONValue::Object body {{QStringLiteral("userId"), userId},
                                  {QStringLiteral("wrappedKey"), wrappedKey},
                                  {QStringLiteral("permission"), permission},
                                  {QStringLiteral("version"), version}};
    return {Endpoint::Method::post, vaultItemPath(id) + QStringLiteral("/shares"), {}, body};
}

// Content and wrapped keys travel in one body because the new keys open only the ciphertext made
// with them.
Endpoint VaultRequests::rekey(const QString &id, const QString &ciphertext, const QString &iv, qint64 version,
                              const QList<WrappedKey> &keys)
{
    // Entries keep the caller's order and are not checked for duplicates or a missing person; two
    // keys give two objects, and an empty list is sent as "keys": [].
    JSONValue::Array list;
    for (const WrappedKey &key : keys)
        list.append(JSONValue::Object {{QStringLiteral("userId"), key.userId},
                                       {QStringLiteral("wrappedKey"), key.wrappedKey}});
    const JSONValue::Object body {{QStringLiteral("ciphertext"), ciphertext},
                                  {QStringLiteral("iv"), iv},
                                  {QStringLiteral("version"), version},
                                  {QStringLiteral("keys"), list}};
    return {Endpoint::Method::post, vaultItemPath(id) + QStringLiteral("/rekey"), {}, body};
}

Endpoint VaultRequests::access(const QString &id)
{
    return {Endpoint::Method::get, vaultItemPath(id) + QStringLiteral("/access"), {}, {}};
}

Endpoint VaultRequests::keys()
{
    return {Endpoint::Method::get, QStringLiteral("/vault/keys"), {}, {}};
}

// To page back, pass the id of the oldest entry received: after a page ending in entry "e7",
// before = "e7" asks for what precedes it in time.
Endpoint VaultRequests::activity(const QString &id, const QString &before)
{
    // An empty "before" is dropped from the query: the newest page.
    return {Endpoint::Method::get, vaultItemPath(id) + QStringLiteral("/activity"), {{QStringLiteral("before"), before}},
            {}};
}

Endpoint VaultRequests::people()
{
    return {Endpoint::Method::get, QStringLiteral("/vault/people"), {}, {}};
}

Endpoint VaultRequests::itemPending(const QString &id)
{
    return {Endpoint::Method::get, vaultItemPath(id) + QStringLiteral("/pending"), {}, {}};
}

// Carries no wrapped key, in contrast to share: a person without a vault has no public key to wrap
// the item key for.
Endpoint VaultRequests::askToShare(const QString &id, const QString &userId, const QString &permission)
{
    const JSONValue::Object body {{QStringLiteral("userId"), userId}, {QStringLiteral("permission"), permission}};
    return {Endpoint::Method::post, vaultItemPath(id) + QStringLiteral("/pending"), {}, body};
}

// Takes the pending share's own id, not the item's, hence a path outside "/vault/items".
Endpoint VaultRequests::cancelPending(const QString &pendingId)
{
    return {Endpoint::Method::del, QStringLiteral("/vault/pending/") + APIClient::segment(pendingId), {}, {}};
}

// VaultRequests: the password vault's endpoints, each written once: the user's vault profile and
// master-password change, the items and their keys, reveal reports, sharing, re-keying, pending
// shares, colleagues' keys and the activity log. Byte values travel as base64 texts; the server
// never receives a password, a key or plain content.
#pragma once

#include <QList>
#include <QString>

#include "service/Endpoint.h"

namespace VaultRequests {

// One person's wrapped item key.
struct WrappedKey {
    QString userId;
    QString wrappedKey;
};

// GET /vault/me: the profile, or null while the user has no vault.
Endpoint profile();
// POST /vault/me {"salt", "iterations", "publicKey", "encryptedPrivateKey", "privateKeyIv",
// "verifier"}: replies with the profile.
Endpoint setup(const QString &salt, qint64 iterations, const QString &publicKey, const QString &encryptedPrivateKey,
               const QString &privateKeyIv, const QString &verifier);
// PUT /vault/me/password {"salt", "iterations", "encryptedPrivateKey", "privateKeyIv", "verifier",
// "currentVerifier"}: replies with the profile, or null.
Endpoint changePassword(const QString &salt, qint64 iterations, const QString &encryptedPrivateKey,
                        const QString &privateKeyIv, const QString &verifier, const QString &currentVerifier);

// GET /vault/items: the items the user holds a key of.
Endpoint items();
// GET /vault/pending: the pending shares of the user's items.
Endpoint pending();
// POST /vault/items {"ciphertext", "iv", "wrappedKey"}: replies with the item list.
Endpoint create(const QString &ciphertext, const QString &iv, const QString &wrappedKey);
// PUT /vault/items/<id> {"ciphertext", "iv", "version"}: replies with the item list; 409 when the
// version is not the item's.
Endpoint save(const QString &id, const QString &ciphertext, const QString &iv, qint64 version);
// DELETE /vault/items/<id>: replies with the item list.
Endpoint remove(const QString &id);
// DELETE /vault/items/<id>/my-key: the user's own key of a shared item; replies with the item list.
Endpoint leave(const QString &id);
// POST /vault/items/<id>/revealed {"what"}.
Endpoint revealed(const QString &id, const QString &what);

// POST /vault/items/<id>/shares {"userId", "wrappedKey", "permission", "version"}: replies with the
// item's access list.
Endpoint share(const QString &id, const QString &userId, const QString &wrappedKey, const QString &permission,
               qint64 version);
// POST /vault/items/<id>/rekey {"ciphertext", "iv", "version", "keys": [{"userId", "wrappedKey"}]}:
// replies with the item's access list.
Endpoint rekey(const QString &id, const QString &ciphertext, const QString &iv, qint64 version,
               const QList<WrappedKey> &keys);

// GET /vault/items/<id>/access.
Endpoint access(const QString &id);
// GET /vault/keys: the published keys of the organization's members.
Endpoint keys();
// GET /vault/items/<id>/activity, newest first; `before` (an entry's id) asks for the page after it.
Endpoint activity(const QString &id, const QString &before = {});
// GET /vault/people: the colleagues who may be offered an item.
Endpoint people();
// GET /vault/items/<id>/pending.
Endpoint itemPending(const QString &id);
// POST /vault/items/<id>/pending {"userId", "permission"}: asks to share with someone who has no
// vault yet; replies with the item's pending shares.
Endpoint askToShare(const QString &id, const QString &userId, const QString &permission);
// DELETE /vault/pending/<id>.
Endpoint cancelPending(const QString &pendingId);

} // namespace VaultRequests

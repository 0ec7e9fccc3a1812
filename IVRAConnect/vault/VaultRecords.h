// VaultRecords: the records in which the vault endpoints reply, read strictly (a missing or
// mistyped required key fails the whole reply), and the opened item the vault store keeps in
// memory while the vault is open.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "service/JSON.h"
#include "vault/VaultSecret.h"

// One vault item as the server returns it to the requesting user.
struct VaultItemDTO {
    struct Owner {
        QString id;
        QString name;

        static constexpr auto fields = JSON::fields(
            JSON::required("id", &Owner::id),
            JSON::required("name", &Owner::name));
        friend bool operator==(const Owner &, const Owner &) = default;
    };

    QString id;
    QString ciphertext;  // base64: AES-GCM ciphertext of the secret's JSON text, then the tag
    QString iv;          // base64 of the 12-byte nonce
    QString wrappedKey;  // the item key wrapped for the requesting user (base64, RSA-OAEP SHA-256)
    QString permission;  // "owner", "edit" or "view"
    Owner owner;
    qint64 sharedWith = 0;  // how many other people can open the item
    qint64 version = 0;     // sent back when saving
    QDateTime updatedAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &VaultItemDTO::id),
        JSON::required("ciphertext", &VaultItemDTO::ciphertext),
        JSON::required("iv", &VaultItemDTO::iv),
        JSON::required("wrappedKey", &VaultItemDTO::wrappedKey),
        JSON::required("permission", &VaultItemDTO::permission),
        JSON::required("owner", &VaultItemDTO::owner),
        JSON::required("sharedWith", &VaultItemDTO::sharedWith),
        JSON::required("version", &VaultItemDTO::version),
        JSON::required("updatedAt", &VaultItemDTO::updatedAt));
    friend bool operator==(const VaultItemDTO &, const VaultItemDTO &) = default;
};

// One person's access to an item.
struct VaultAccess {
    QString userId;
    QString name;
    QString permission;  // "owner" for the owner

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &VaultAccess::userId),
        JSON::required("name", &VaultAccess::name),
        JSON::required("permission", &VaultAccess::permission));
    friend bool operator==(const VaultAccess &, const VaultAccess &) = default;
};

// A member's published vault key.
struct VaultMemberKey {
    QString userId;
    QString name;
    QString publicKey;  // base64 SubjectPublicKeyInfo

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &VaultMemberKey::userId),
        JSON::required("name", &VaultMemberKey::name),
        JSON::required("publicKey", &VaultMemberKey::publicKey));
    friend bool operator==(const VaultMemberKey &, const VaultMemberKey &) = default;
};

// A colleague who may be offered an item; no public key while they have no vault.
struct VaultPersonDTO {
    QString userId;
    QString name;
    std::optional<QString> publicKey;

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &VaultPersonDTO::userId),
        JSON::required("name", &VaultPersonDTO::name),
        JSON::optional("publicKey", &VaultPersonDTO::publicKey));
    friend bool operator==(const VaultPersonDTO &, const VaultPersonDTO &) = default;
};

// A share that waits for its recipient to set up a vault.
struct VaultPending {
    struct Recipient {
        QString id;
        QString name;

        static constexpr auto fields = JSON::fields(
            JSON::required("id", &Recipient::id),
            JSON::required("name", &Recipient::name));
        friend bool operator==(const Recipient &, const Recipient &) = default;
    };

    QString id;
    QString itemId;
    Recipient recipient;
    QString permission;
    std::optional<QString> publicKey;  // the recipient's, once they have a vault
    QDateTime createdAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &VaultPending::id),
        JSON::required("itemId", &VaultPending::itemId),
        JSON::required("recipient", &VaultPending::recipient),
        JSON::required("permission", &VaultPending::permission),
        JSON::optional("publicKey", &VaultPending::publicKey),
        JSON::required("createdAt", &VaultPending::createdAt));
    friend bool operator==(const VaultPending &, const VaultPending &) = default;
};

// One entry of an item's activity log.
struct VaultActivity {
    QString id;
    QString action;
    QString user;
    QString detail;
    QDateTime at;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &VaultActivity::id),
        JSON::required("action", &VaultActivity::action),
        JSON::required("user", &VaultActivity::user),
        JSON::required("detail", &VaultActivity::detail),
        JSON::required("at", &VaultActivity::at));
    friend bool operator==(const VaultActivity &, const VaultActivity &) = default;
};

// An item the vault store has opened: never sent or stored.
struct OpenVaultItem {
    VaultItemDTO dto;
    VaultSecret secret;
    QByteArray rawKey;  // the 32-byte item key: re-encrypts on save, wraps for new recipients

    const QString &id() const { return dto.id; }
    friend bool operator==(const OpenVaultItem &, const OpenVaultItem &) = default;
};

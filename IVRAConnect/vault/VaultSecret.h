// VaultSecret: the decrypted content of one vault item and its fixed JSON text: the seven known
// fields in their order, always written, then every other stored field sorted by name.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "service/JSONValue.h"

struct VaultSecret {
    QString name;
    QString username;
    QString password;
    QString url;
    QString notes;
    QString folder;  // empty: no folder
    QString totp;    // the authenticator key or link as typed
    JSONValue::Object extra;  // every other top-level key of the stored JSON

    // The known keys in writing order.
    static const QStringList fields;

    // The field of one of the known keys; empty for any other key.
    QString value(QStringView key) const;
    // Sets the field of one of the known keys; any other key changes nothing.
    void setValue(QStringView key, const QString &text);

    // The compact UTF-8 JSON text.
    QByteArray json() const;
    // Reads a JSON text. Throws DecodeError for bytes that are not JSON and
    // VaultCrypto::Failure(cannotOpen) for a value that is not an object. A known key whose value is
    // not a text is dropped.
    static VaultSecret fromJson(const QByteArray &json);

    friend bool operator==(const VaultSecret &, const VaultSecret &) = default;
};

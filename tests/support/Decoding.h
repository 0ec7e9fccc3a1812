// Helpers for record tests: the failure text of a decode, and a fixture object with one key
// replaced or removed.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "service/JSON.h"

namespace TestSupport {

// The description of the DecodeError that decoding json as T throws; empty when it reads.
template <typename T>
QString decodeFailure(const QByteArray &json)
{
    try {
        JSON::decode<T>(json);
    } catch (const DecodeError &error) {
        return error.description();
    }
    return {};
}

// The object with `key` set to `value`; an undefined value removes the key. A dotted key
// ("control.grantedAt") edits a nested object.
inline QJsonObject edited(QJsonObject object, const QString &key, const QJsonValue &value)
{
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString head = key.left(dot);
        object.insert(head, edited(object.value(head).toObject(), key.mid(dot + 1), value));
    } else if (value.isUndefined()) {
        object.remove(key);
    } else {
        object.insert(key, value);
    }
    return object;
}

inline QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace TestSupport

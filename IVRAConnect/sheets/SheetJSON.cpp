/*
 * Adds the member name to decoding errors, builds integer arrays and checks values for numbers
 * JSON cannot hold.
 */
#include "sheets/SheetJSON.h"

#include <algorithm>
#include <cmath>

void SheetJSON::rethrowUnder(const DecodeError &error, const QString &key)
{
    // Corrupted input passes unchanged; other errors gain the key. Nested callers each append
    // theirs, so the innermost key comes first.
    if (error.kind() == DecodeError::Kind::corrupted)
        throw error;
    throw DecodeError(QStringLiteral("%1 (key \"%2\")").arg(error.description(), key));
}

JSONValue SheetJSON::integers(const QList<qint64> &values)
{
    JSONValue::Array array(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        array[i] = values[i];
    return array;
}

bool SheetJSON::writable(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        // NaN and the infinities fail here, and one of them fails every array or object around it.
        return std::isfinite(value.toDouble());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return writable(item); });
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue &item) { return writable(item); });
    }
    default:
        return true;
    }
}

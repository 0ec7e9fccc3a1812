#include "sheets/SheetJSON.h"

void SheetJSON::rethrowUnder(const DecodeError &error, const QString &key)
{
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

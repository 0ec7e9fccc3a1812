// JSONText: the compact JSON text of a dynamic value in a fixed form (object keys sorted), for the
// unknown fields of a vault secret.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "service/JSONValue.h"

namespace JSONText {

// The compact text: numbers that are not finite as null, whole numbers below 10^21 as integers,
// other numbers as the shortest text that reads back the same, object keys in keyOrder.
QByteArray value(const JSONValue &value);
// The JSON string literal of the text (WriterJSON's rules).
QByteArray string(QStringView text);

// The object keys in ascending order of their Unicode scalars after canonical composition.
QStringList sortedKeys(const JSONValue::Object &object);

} // namespace JSONText

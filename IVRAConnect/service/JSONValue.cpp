/*
 * Converts between JSONValue's variant and Qt's JSON types, one level per call, with nested arrays
 * and objects handled by recursion. Text input goes through JSON::parse and then fromJson; text
 * output goes through toJson and then JSON::serialize. An integer and a double stay separate
 * alternatives in the variant, so the reading side has to decide which one a number becomes.
 */
#include "service/JSONValue.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "service/JSON.h"

// A whole value stays a double here: fromDouble(2.0) does not equal JSONValue(2), although writing
// it out and reading it back gives the integer 2.
JSONValue JSONValue::fromDouble(double number)
{
    JSONValue value;
    value.m_value = number;
    return value;
}

JSONValue JSONValue::strings(const QStringList &texts)
{
    Array array;
    array.reserve(texts.size());
    for (const QString &text : texts)
        array.append(text);
    return array;
}

JSONValue JSONValue::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // Undefined becomes null as well, so the two cannot be told apart afterwards.
        return {};
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // Qt keeps whole numbers that fit in 64 bits as integers underneath; CBOR shows which.
        const QCborValue cbor = QCborValue::fromJsonValue(value);
        // Both 3 and 3.0 arrive as the integer 3, while 0.5 and 1e300 fall through to double.
        if (cbor.isInteger())
            return cbor.toInteger();
        return fromDouble(value.toDouble());
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        const QJsonArray source = value.toArray();
        Array array;
        array.reserve(source.size());
        for (const QJsonValue &element : source)
            array.append(fromJson(element));
        return array;
    }
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        Object object;
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(it.key(), fromJson(it.value()));
        return object;
    }
    }
    return {};
}

QJsonValue JSONValue::toJson() const
{
    struct Writer {
        QJsonValue operator()(const QString &text) const { return text; }
        QJsonValue operator()(qint64 number) const { return number; }
        QJsonValue operator()(double number) const
        {
            // The throw unwinds the whole recursion, so one NaN deep in a tree leaves no partial
            // result.
            if (!std::isfinite(number))
                throw EncodeError("a number that is not finite cannot be written as JSON");
            return number;
        }
        QJsonValue operator()(bool truth) const { return truth; }
        QJsonValue operator()(const Array &array) const
        {
            QJsonArray out;
            for (const JSONValue &element : array)
                out.append(element.toJson());
            return out;
        }
        QJsonValue operator()(const Object &object) const
        {
            QJsonObject out;
            for (auto it = object.begin(); it != object.end(); ++it)
                out.insert(it.key(), it.value().toJson());
            return out;
        }
        QJsonValue operator()(std::monostate) const { return QJsonValue::Null; }
    };
    return std::visit(Writer {}, m_value);
}

JSONValue JSONValue::parse(const QByteArray &json)
{
    return fromJson(JSON::parse(json));
}

QByteArray JSONValue::serialized() const
{
    return JSON::serialize(toJson());
}

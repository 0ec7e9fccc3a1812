// JSONValue: a JSON value whose shape is decided at run time (request bodies, realtime payloads,
// logic-script arguments, free-form replies). A plain value: copies copy the whole tree.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <concepts>
#include <stdexcept>
#include <variant>

class JSONValue {
public:
    using Array = QList<JSONValue>;
    using Object = QMap<QString, JSONValue>;
    // The cases, in order; `null` is std::monostate.
    using Variant = std::variant<QString, qint64, double, bool, Array, Object, std::monostate>;

    JSONValue() : m_value(std::monostate {}) { }
    JSONValue(std::nullptr_t) : m_value(std::monostate {}) { }
    JSONValue(const QString &text) : m_value(text) { }
    JSONValue(QString &&text) : m_value(std::move(text)) { }
    JSONValue(const char *utf8) : m_value(QString::fromUtf8(utf8)) { }
    JSONValue(QLatin1StringView text) : m_value(QString(text)) { }
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    JSONValue(I number) : m_value(qint64(number)) { }
    template <std::same_as<bool> B>
    JSONValue(B truth) : m_value(bool(truth)) { }
    JSONValue(Array array) : m_value(std::move(array)) { }
    JSONValue(Object object) : m_value(std::move(object)) { }

    // Floating-point values are always made explicitly, never from a literal.
    static JSONValue fromDouble(double number);
    // The array of the given texts, in order.
    static JSONValue strings(const QStringList &texts);

    const Variant &value() const { return m_value; }
    template <typename T>
    const T *get() const { return std::get_if<T>(&m_value); }
    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }

    // Reading never turns a number into a bool or a string into a number. Whole numbers that fit
    // in 64 bits read as int, every other number as double.
    static JSONValue fromJson(const QJsonValue &value);
    // Throws JSONValue::EncodeError for a double that is not finite, at any depth.
    QJsonValue toJson() const;

    // Parses JSON text through JSON::parse; throws DecodeError (service/JSON.h) when it is not JSON.
    static JSONValue parse(const QByteArray &json);
    // Compact JSON text; throws EncodeError as toJson does.
    QByteArray serialized() const;

    // An int and a double are never equal; NaN is unequal even to itself.
    friend bool operator==(const JSONValue &a, const JSONValue &b) { return a.m_value == b.m_value; }

    // Writing JSON that JSON cannot hold: a number that is not finite, an invalid date.
    struct EncodeError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

private:
    Variant m_value;
};

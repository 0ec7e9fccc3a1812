// JSON: the shared decoder and encoder of server data and the stored accounts, and the one strict
// reader that every record decodes with: a missing required key, a null in a required field, a
// wrong type, an unlisted enumeration text or a bad date fails the whole decode.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <concepts>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include "service/JSONValue.h"

// A breach of the record rules. what() is the description, e.g. "Invalid date 2024-05-01".
class DecodeError : public std::runtime_error {
public:
    // Corrupted data (a bad date, an unknown tag) keeps its own description at any depth; the
    // other breaches gain the key under which they were found.
    enum class Kind { shape, corrupted };

    explicit DecodeError(const QString &description, Kind kind = Kind::shape)
        : std::runtime_error(description.toStdString()), m_kind(kind)
    {
    }
    QString description() const { return QString::fromStdString(what()); }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Enumerations that travel as text specialise WireNames with their cases and wire texts:
//   template <> struct WireNames<ConversationKind> {
//       static constexpr std::array names {std::pair {ConversationKind::direct, "direct"}, ...};
//   };
template <typename E>
struct WireNames;

template <typename E>
concept WireEnum = std::is_enum_v<E> && requires { WireNames<E>::names; };

template <WireEnum E>
QString toWire(E value)
{
    for (const auto &[item, text] : WireNames<E>::names)
        if (item == value)
            return QString::fromLatin1(text);
    return {};
}

template <WireEnum E>
std::optional<E> fromWire(QStringView text)
{
    for (const auto &[item, name] : WireNames<E>::names)
        if (text == QLatin1StringView(name))
            return item;
    return std::nullopt;
}

class JsonObject;

// Records read themselves from a JsonObject and, where the program writes them, write a QJsonObject.
template <typename T>
concept ReadableRecord = requires(const JsonObject &object) {
    { T::fromJson(object) } -> std::same_as<T>;
};
template <typename T>
concept WritableRecord = requires(const T &record) {
    { record.toJson() } -> std::same_as<QJsonObject>;
};

namespace JSON {

// Dates: RFC 3339 with fractional seconds, else without. An invalid QDateTime when neither reads.
QDateTime parseDate(QStringView text);
// UTC, three fractional digits, "Z": 2024-05-01T08:30:05.250Z.
QString writeDate(const QDateTime &date);

// Parses JSON text into one value; throws DecodeError for text that is not JSON.
QJsonValue parse(const QByteArray &json);

template <typename T>
T read(const QJsonValue &value);

template <typename T>
T decode(const QByteArray &json)
{
    return read<T>(parse(json));
}

template <typename T>
QJsonValue write(const T &value);

// Compact JSON text of a record or value.
QByteArray serialize(const QJsonValue &value);
template <typename T>
QByteArray encode(const T &value)
{
    return serialize(write(value));
}

} // namespace JSON

namespace JSON::detail {

// Values are read in place, from a QJsonValue or straight from their container through a
// QJsonValueConstRef, so that large replies are not copied value by value.
template <typename V>
concept JsonValueSource = std::same_as<V, QJsonValue> || std::same_as<V, QJsonValueConstRef>;

template <typename T, JsonValueSource V>
T readValue(const V &value);

} // namespace JSON::detail

// The strict reader over one JSON object: one line per field in a record's fromJson.
class JsonObject {
public:
    explicit JsonObject(const QJsonValue &value);
    explicit JsonObject(const QJsonValueConstRef &value);
    explicit JsonObject(QJsonObject object) : m_object(std::move(object)) { }

    // The key must be present and not null, with a value of T's type.
    template <typename T>
    T required(const char *name) const
    {
        const QLatin1StringView key(name);
        const auto found = m_object.constFind(key);
        if (found == m_object.constEnd())
            throw DecodeError(QStringLiteral("Missing key \"%1\"").arg(key));
        const QJsonValueConstRef value = *found;
        if (value.isNull())
            throw DecodeError(QStringLiteral("Null value for key \"%1\"").arg(key));
        return readField<T>(key, value);
    }

    // Absent and null both read as no value; a present value must have T's type.
    template <typename T>
    std::optional<T> optional(const char *name) const
    {
        const QLatin1StringView key(name);
        const auto found = m_object.constFind(key);
        if (found == m_object.constEnd())
            return std::nullopt;
        const QJsonValueConstRef value = *found;
        if (value.isNull())
            return std::nullopt;
        return readField<T>(key, value);
    }

    // For fields whose record names a default for an absent or null key.
    template <typename T>
    T optional(const char *key, T fallback) const
    {
        std::optional<T> value = optional<T>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    // A tagged object: the text under tagKey names which of Cases the whole object is. Each case is
    // a record with `static constexpr const char *tag`; a text that names no case fails as
    // corrupted data with the description `unknown`.
    template <ReadableRecord... Cases>
    std::variant<Cases...> tagged(const char *tagKey, const char *unknown) const
    {
        const QString tag = required<QString>(tagKey);
        std::optional<std::variant<Cases...>> result;
        const auto readCase = [&]<typename Case>() {
            if (tag != QLatin1StringView(Case::tag))
                return false;
            result.emplace(std::in_place_type<Case>, Case::fromJson(*this));
            return true;
        };
        (readCase.template operator()<Cases>() || ...);
        if (!result)
            throw DecodeError(QString::fromLatin1(unknown), DecodeError::Kind::corrupted);
        return std::move(*result);
    }

    bool contains(const char *key) const { return m_object.contains(QLatin1StringView(key)); }
    const QJsonObject &raw() const { return m_object; }

private:
    template <typename T>
    static T readField(QLatin1StringView key, const QJsonValueConstRef &value)
    {
        try {
            return JSON::detail::readValue<T>(value);
        } catch (const DecodeError &error) {
            if (error.kind() == DecodeError::Kind::corrupted)
                throw;
            throw DecodeError(QStringLiteral("%1 (key \"%2\")").arg(error.description(), key));
        }
    }

    QJsonObject m_object;
};

// The writing side: leaves out optional fields without a value, never writes them as null.
class JsonWriter {
public:
    template <typename T>
    JsonWriter &set(const char *key, const T &value)
    {
        m_object.insert(QLatin1StringView(key), JSON::write(value));
        return *this;
    }
    template <typename T>
    JsonWriter &set(const char *key, const std::optional<T> &value)
    {
        if (value)
            m_object.insert(QLatin1StringView(key), JSON::write(*value));
        return *this;
    }
    // The tagged form that JsonObject::tagged reads: the case's tag under tagKey, then its members.
    template <WritableRecord... Cases>
    JsonWriter &setTagged(const char *tagKey, const std::variant<Cases...> &value)
    {
        std::visit(
            [this, tagKey](const auto &item) {
                m_object.insert(QLatin1StringView(tagKey), QLatin1StringView(item.tag));
                const QJsonObject members = item.toJson();
                for (auto it = members.begin(); it != members.end(); ++it)
                    m_object.insert(it.key(), it.value());
            },
            value);
        return *this;
    }
    QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
};

namespace JSON::detail {

[[noreturn]] void typeMismatch(const char *expected, QJsonValue::Type found);
// Throws "Invalid date <text>" when neither date form reads the text.
QDateTime readDate(const QString &text);

template <typename T>
struct IsList : std::false_type { };
template <typename T>
struct IsList<QList<T>> : std::true_type {
    using Element = T;
};
template <typename T>
struct IsOptional : std::false_type { };
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type { };

inline size_t hashCombine(size_t seed, size_t hash)
{
    return seed ^ (hash + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

// One field's hash: "no value" differs from every value, lists hash element by element in order.
template <typename T>
size_t hashField(const T &value)
{
    if constexpr (IsOptional<T>::value) {
        return value ? hashCombine(1, hashField(*value)) : 0;
    } else if constexpr (IsList<T>::value) {
        size_t hash = size_t(value.size());
        for (const auto &element : value)
            hash = hashCombine(hash, hashField(element));
        return hash;
    } else if constexpr (std::is_enum_v<T>) {
        return qHash(std::underlying_type_t<T>(value));
    } else if constexpr (std::same_as<T, bool>) {
        return qHash(int(value));
    } else {
        return qHash(value);
    }
}

} // namespace JSON::detail

template <typename T, JSON::detail::JsonValueSource V>
T JSON::detail::readValue(const V &value)
{
    if constexpr (std::same_as<T, QString>) {
        if (!value.isString())
            typeMismatch("a string", value.type());
        return value.toString();
    } else if constexpr (std::same_as<T, bool>) {
        if (!value.isBool())
            typeMismatch("a boolean", value.type());
        return value.toBool();
    } else if constexpr (std::same_as<T, double>) {
        if (!value.isDouble())
            typeMismatch("a number", value.type());
        return value.toDouble();
    } else if constexpr (std::integral<T>) {
        if (!value.isDouble())
            typeMismatch("a whole number", value.type());
        // toInteger() gives the default for a number without an exact 64-bit whole value.
        const qint64 number = value.toInteger(0);
        if (number == 0 && value.toDouble() != 0.0)
            typeMismatch("a whole number", value.type());
        if (number < qint64(std::numeric_limits<T>::min()) || number > qint64(std::numeric_limits<T>::max()))
            typeMismatch("a smaller whole number", value.type());
        return T(number);
    } else if constexpr (std::same_as<T, QDateTime>) {
        if (!value.isString())
            typeMismatch("a date string", value.type());
        return readDate(value.toString());
    } else if constexpr (std::same_as<T, JSONValue>) {
        return JSONValue::fromJson(value);
    } else if constexpr (std::same_as<T, QJsonValue>) {
        return value;
    } else if constexpr (WireEnum<T>) {
        if (!value.isString())
            typeMismatch("a string", value.type());
        const QString text = value.toString();
        if (const std::optional<T> item = fromWire<T>(text))
            return *item;
        throw DecodeError(QStringLiteral("Unknown value \"%1\"").arg(text));
    } else if constexpr (IsList<T>::value) {
        if (!value.isArray())
            typeMismatch("an array", value.type());
        const QJsonArray array = value.toArray();
        T list;
        list.reserve(array.size());
        for (auto element = array.begin(), end = array.end(); element != end; ++element)
            list.append(readValue<typename IsList<T>::Element>(*element));
        return list;
    } else if constexpr (ReadableRecord<T>) {
        return T::fromJson(JsonObject(value));
    } else {
        static_assert(sizeof(T) == 0, "JSON::read: no reader for this type");
    }
}

template <typename T>
T JSON::read(const QJsonValue &value)
{
    return detail::readValue<T>(value);
}

template <typename T>
QJsonValue JSON::write(const T &value)
{
    using namespace JSON::detail;
    if constexpr (std::same_as<T, QString> || std::same_as<T, bool> || std::same_as<T, double>) {
        return value;
    } else if constexpr (std::integral<T>) {
        return qint64(value);
    } else if constexpr (std::same_as<T, QDateTime>) {
        return writeDate(value);
    } else if constexpr (std::same_as<T, JSONValue>) {
        return value.toJson();
    } else if constexpr (std::same_as<T, QJsonValue> || std::same_as<T, QJsonObject>) {
        return value;
    } else if constexpr (WireEnum<T>) {
        return toWire(value);
    } else if constexpr (IsList<T>::value) {
        QJsonArray array;
        for (const auto &element : value)
            array.append(write(element));
        return array;
    } else if constexpr (WritableRecord<T>) {
        return value.toJson();
    } else {
        static_assert(sizeof(T) == 0, "JSON::write: no writer for this type");
    }
}

// The hash of a record: its fields combined in the record's order, so equal records hash equally.
//   friend size_t qHash(const Reaction &r, size_t seed = 0) { return qHashFields(seed, r.emoji, ...); }
template <typename... Fields>
size_t qHashFields(size_t seed, const Fields &...fields)
{
    ((seed = JSON::detail::hashCombine(seed, JSON::detail::hashField(fields))), ...);
    return seed;
}

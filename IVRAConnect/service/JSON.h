// JSON: the one parser of JSON text, the shared decoder and encoder of server data and the stored
// accounts, and the field tables that every record is read, written and hashed through.
//
// A record lists its fields once, in a static table named `fields`:
//
//   struct Reaction {
//       QString emoji;
//       qint64 count = 0;
//       std::optional<QString> note;
//
//       static constexpr auto fields = JSON::fields(
//           JSON::required("emoji", &Reaction::emoji),
//           JSON::required("count", &Reaction::count, JSON::nonNegative),
//           JSON::optional("note", &Reaction::note));
//       friend bool operator==(const Reaction &, const Reaction &) = default;
//   };
//
// and is then read with JSON::read / JSON::decode, written with JSON::write / JSON::encode, and
// hashed with qHash(record, seed) (seed not optional; the fields combined in table order, so equal
// records hash equally; records live in the global namespace, where that qHash is found). Equality
// stays `= default`, so it covers every member.
//
//   required(key, &R::m [, rule])  the key must be present and not null, with a value of m's type
//   optional(key, &R::m [, rule])  m is a std::optional: absent and null read as no value, and no
//                                  value is left out when written (never written as null)
//   defaulted(key, &R::m)          absent and null read as m's default ({}); always written
//   clientOnly(&R::m)              no key: never read or written, but hashed
//
// The key is the field's own name. Member types: QString, bool, double, integers (a whole number
// that fits the type; 1.5 or 1e300 fail), QDateTime (the date rules below), enums with WireNames,
// JSONValue, QJsonValue, QList of these, and other records. A rule (JSON::nonNegative) checks a value
// after it was read. Any breach (missing key, null in a required field, wrong type, unlisted
// enumeration text, bad date, broken rule) fails the whole decode with DecodeError; keys a record
// does not list are ignored.
//
// A record whose form is special (a tagged object, an envelope) writes `static T fromJson(const
// JsonObject &)` and `QJsonObject toJson() const` itself, with JsonObject and JsonWriter below; the
// cases of a tagged object are records with a table and `static constexpr const char *tag`.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <array>
#include <concepts>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <variant>

#include "service/JSONValue.h"

// The one failure of reading JSON: text that is not JSON, or a breach of the record rules.
// what() is the description, e.g. "Invalid date 2024-05-01".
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

// Records with hand-written coding read themselves from a JsonObject and write a QJsonObject.
template <typename T>
concept ReadableRecord = requires(const JsonObject &object) {
    { T::fromJson(object) } -> std::same_as<T>;
};
template <typename T>
concept WritableRecord = requires(const T &record) {
    { record.toJson() } -> std::same_as<QJsonObject>;
};

namespace JSON {

// Dates: RFC 3339 with fractional seconds, else without; an invalid QDateTime when neither reads.
// Years before 0000 or after 9999 take a sign and at least six digits ("+010000-01-01T00:00:00Z").
QDateTime parseDate(QStringView text);
// UTC, three fractional digits, "Z": 2024-05-01T08:30:05.250Z. Every valid QDateTime is written
// in a form parseDate reads back to the same instant; an invalid one throws JSONValue::EncodeError.
QString writeDate(const QDateTime &date);

// The program's one parser of JSON text: any JSON value, at the top too. Throws DecodeError for
// text that is not JSON.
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
// Appends the text as a JSON string in UTF-8, escaped as serialize escapes it (a lone surrogate
// as its \u escape), for writers that build large JSON texts piece by piece.
void appendString(QByteArray &out, QStringView text);
template <typename T>
QByteArray encode(const T &value)
{
    return serialize(write(value));
}

// ---- Field tables ----

enum class Presence { required, optional, defaulted, clientOnly };

// The rule of a field without one: every value of its type reads.
struct AnyValue { };

// Sequence numbers and read positions: a negative number means nothing and fails the decode.
struct NonNegative {
    static constexpr const char *expected = "a non-negative whole number";
    template <std::integral I>
    constexpr bool operator()(I value) const
    {
        return value >= 0;
    }
};
inline constexpr NonNegative nonNegative {};

template <typename Record, typename Member, Presence P, typename Rule = AnyValue>
struct Field {
    QLatin1StringView key;
    Member Record::*member;
    [[no_unique_address]] Rule rule;
};

template <typename... Fields>
struct FieldTable {
    std::tuple<Fields...> items;
};

template <typename... Fields>
constexpr FieldTable<Fields...> fields(Fields... items)
{
    return {{items...}};
}

template <typename T>
inline constexpr bool isStdOptional = false;
template <typename T>
inline constexpr bool isStdOptional<std::optional<T>> = true;

template <std::size_t N, typename R, typename M, typename Rule = AnyValue>
constexpr Field<R, M, Presence::required, Rule> required(const char (&key)[N], M R::*member, Rule rule = {})
{
    static_assert(!isStdOptional<M>, "a std::optional member is declared with JSON::optional");
    return {QLatin1StringView(key, N - 1), member, rule};
}

template <std::size_t N, typename R, typename M, typename Rule = AnyValue>
constexpr Field<R, std::optional<M>, Presence::optional, Rule> optional(const char (&key)[N],
                                                                       std::optional<M> R::*member, Rule rule = {})
{
    return {QLatin1StringView(key, N - 1), member, rule};
}

template <std::size_t N, typename R, typename M>
constexpr Field<R, M, Presence::defaulted> defaulted(const char (&key)[N], M R::*member)
{
    static_assert(!isStdOptional<M>, "a std::optional member is declared with JSON::optional");
    return {QLatin1StringView(key, N - 1), member, {}};
}

template <typename R, typename M>
constexpr Field<R, M, Presence::clientOnly> clientOnly(M R::*member)
{
    return {QLatin1StringView(), member, {}};
}

template <typename T>
struct IsFieldTable : std::false_type { };
template <typename... Fields>
struct IsFieldTable<FieldTable<Fields...>> : std::true_type { };

template <typename T>
concept TableRecord = requires { T::fields; } && IsFieldTable<std::remove_cv_t<decltype(T::fields)>>::value;

} // namespace JSON

namespace JSON::detail {

// Values are read in place, from a QJsonValue or straight from their container through a
// QJsonValueConstRef, so that large replies are not copied value by value.
template <typename V>
concept JsonValueSource = std::same_as<V, QJsonValue> || std::same_as<V, QJsonValueConstRef>;

template <typename T, JsonValueSource V>
T readValue(const V &value);

// A record from one JSON object, by its field table or by its own fromJson.
template <typename T>
T readObject(const QJsonObject &object);

template <TableRecord T>
QJsonObject writeFields(const T &record);

[[noreturn]] void typeMismatch(const char *expected, QJsonValue::Type found);
[[noreturn]] void missingKey(QLatin1StringView key);
[[noreturn]] void nullValue(QLatin1StringView key);
[[noreturn]] void outOfRange(const char *expected, const QString &found);
// A breach found under `key`: corrupted data passes on as it is, the others gain the key.
[[noreturn]] void rethrowUnder(const DecodeError &error, QLatin1StringView key);
// Throws "Invalid date <text>" when neither date form reads the text.
QDateTime readDate(const QString &text);

} // namespace JSON::detail

// The strict reader over one JSON object, for records with hand-written fromJson.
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
            JSON::detail::missingKey(key);
        const QJsonValueConstRef value = *found;
        if (value.isNull())
            JSON::detail::nullValue(key);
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

    // A tagged object: the text under tagKey names which of Cases the whole object is. Each case is
    // a record with `static constexpr const char *tag`; a text that names no case fails as
    // corrupted data with the description `unknown`.
    template <typename... Cases>
    std::variant<Cases...> tagged(const char *tagKey, const char *unknown) const
    {
        const QString tag = required<QString>(tagKey);
        std::optional<std::variant<Cases...>> result;
        const auto readCase = [&]<typename Case>() {
            if (tag != QLatin1StringView(Case::tag))
                return false;
            result.emplace(std::in_place_type<Case>, JSON::detail::readObject<Case>(m_object));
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
            JSON::detail::rethrowUnder(error, key);
        }
    }

    QJsonObject m_object;
};

// The writing side of hand-written records: leaves out optional fields without a value.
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
    template <typename... Cases>
    JsonWriter &setTagged(const char *tagKey, const std::variant<Cases...> &value)
    {
        std::visit(
            [this, tagKey](const auto &item) {
                m_object.insert(QLatin1StringView(tagKey), QLatin1StringView(item.tag));
                const QJsonObject members = JSON::write(item).toObject();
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

template <typename Rule, typename T>
void checkRule(const Rule &rule, const T &value)
{
    if constexpr (!std::same_as<Rule, AnyValue>) {
        if (!rule(value)) {
            if constexpr (std::is_arithmetic_v<T>)
                outOfRange(Rule::expected, QString::number(value));
            else
                outOfRange(Rule::expected, QString());
        }
    }
}

template <typename R, typename M, Presence P, typename Rule>
void readField(const QJsonObject &object, const Field<R, M, P, Rule> &field, R &record)
{
    if constexpr (P != Presence::clientOnly) {
        const auto found = object.constFind(field.key);
        if (found == object.constEnd()) {
            if constexpr (P == Presence::required)
                missingKey(field.key);
            return;
        }
        const QJsonValueConstRef value = *found;
        if (value.isNull()) {
            if constexpr (P == Presence::required)
                nullValue(field.key);
            return;
        }
        try {
            if constexpr (P == Presence::optional) {
                const auto &read = (record.*field.member).emplace(readValue<typename M::value_type>(value));
                checkRule(field.rule, read);
            } else {
                M &slot = record.*field.member;
                slot = readValue<M>(value);
                checkRule(field.rule, slot);
            }
        } catch (const DecodeError &error) {
            rethrowUnder(error, field.key);
        }
    }
}

template <typename R, typename M, Presence P, typename Rule>
void writeField(QJsonObject &object, const Field<R, M, P, Rule> &field, const R &record)
{
    const M &value = record.*field.member;
    if constexpr (P == Presence::optional) {
        if (value)
            object.insert(field.key, JSON::write(*value));
    } else if constexpr (P != Presence::clientOnly) {
        object.insert(field.key, JSON::write(value));
    }
}

template <typename T>
T readObject(const QJsonObject &object)
{
    if constexpr (TableRecord<T>) {
        T record {};
        std::apply([&](const auto &...field) { (readField<T>(object, field, record), ...); }, T::fields.items);
        return record;
    } else if constexpr (ReadableRecord<T>) {
        return T::fromJson(JsonObject(object));
    } else {
        static_assert(sizeof(T) == 0, "JSON::read: not a record");
    }
}

template <TableRecord T>
QJsonObject writeFields(const T &record)
{
    QJsonObject object;
    std::apply([&](const auto &...field) { (writeField<T>(object, field, record), ...); }, T::fields.items);
    return object;
}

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
        return qHash(std::underlying_type_t<T>(value), size_t(0));
    } else if constexpr (std::same_as<T, bool>) {
        return qHash(int(value), size_t(0));
    } else {
        return qHash(value, size_t(0));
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
    } else if constexpr (TableRecord<T> || ReadableRecord<T>) {
        if (!value.isObject())
            typeMismatch("an object", value.type());
        return readObject<T>(value.toObject());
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
    } else if constexpr (TableRecord<T>) {
        return writeFields(value);
    } else if constexpr (WritableRecord<T>) {
        return value.toJson();
    } else {
        static_assert(sizeof(T) == 0, "JSON::write: no writer for this type");
    }
}

// The hash of a record with a field table: its fields combined in table order.
template <JSON::TableRecord T>
size_t qHash(const T &record, size_t seed)
{
    std::apply(
        [&](const auto &...field) {
            ((seed = JSON::detail::hashCombine(seed, JSON::detail::hashField(record.*field.member))), ...);
        },
        T::fields.items);
    return seed;
}

// The hash of a record without a field table, from its fields in order:
//   friend size_t qHash(const Person &p, size_t seed = 0) { return hashFields(seed, p.id, p.name); }
template <typename... Fields>
size_t hashFields(size_t seed, const Fields &...fields)
{
    ((seed = JSON::detail::hashCombine(seed, JSON::detail::hashField(fields))), ...);
    return seed;
}

// SheetJSON: the spreadsheet's JSON pieces that the shared field tables lack (objects keyed by
// index or edge name, lists whose entries may be null) and the conversion of records to and from
// dynamic JSON values for engine arguments and replies.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "service/JSON.h"
#include "service/JSONValue.h"

namespace SheetJSON {

// An array of integers, in order.
JSONValue integers(const QList<qint64> &values);

// The breach `error` found under `key`, in the words of the shared reader.
[[noreturn]] void rethrowUnder(const DecodeError &error, const QString &key);

} // namespace SheetJSON

// A JSON object read as a map from member name to value (column widths keyed by index text,
// borders keyed by edge name). Every member must read as V; a null member fails like any other
// wrong type. It is a QMap, so equal maps compare and hash equally whatever their member order.
template <typename V>
class SheetMap : public QMap<QString, V> {
public:
    using QMap<QString, V>::QMap;
    SheetMap() = default;
    SheetMap(const QMap<QString, V> &map) : QMap<QString, V>(map) { }

    static SheetMap fromJson(const JsonObject &json)
    {
        SheetMap map;
        const QJsonObject &object = json.raw();
        for (auto it = object.begin(); it != object.end(); ++it) {
            try {
                map.insert(it.key(), JSON::read<V>(it.value()));
            } catch (const DecodeError &error) {
                SheetJSON::rethrowUnder(error, it.key());
            }
        }
        return map;
    }

    QJsonObject toJson() const
    {
        QJsonObject object;
        for (auto it = this->begin(); it != this->end(); ++it)
            object.insert(it.key(), JSON::write(it.value()));
        return object;
    }

    friend bool operator==(const SheetMap &a, const SheetMap &b)
    {
        return static_cast<const QMap<QString, V> &>(a) == static_cast<const QMap<QString, V> &>(b);
    }

    friend size_t qHash(const SheetMap &map, size_t seed = 0)
    {
        seed = JSON::detail::hashCombine(seed, size_t(map.size()));
        for (auto it = map.begin(); it != map.end(); ++it) {
            seed = JSON::detail::hashCombine(seed, qHash(it.key(), size_t(0)));
            seed = JSON::detail::hashCombine(seed, JSON::detail::hashField(it.value()));
        }
        return seed;
    }
};

namespace SheetJSON {

// Every number in the value is finite, at any depth: only then is it JSON.
bool writable(const QJsonValue &value);

// A record as a dynamic value, through its own JSON form; JSON null when it cannot be written
// (a number that is not finite included, which JSON cannot hold).
template <typename T>
JSONValue value(const T &record) noexcept
{
    try {
        const QJsonValue written = JSON::write(record);
        return writable(written) ? JSONValue::fromJson(written) : JSONValue();
    } catch (...) {
        return {};
    }
}

// A dynamic value read as a record by the record's strict rules; nothing when it does not read.
template <typename T>
std::optional<T> decode(const JSONValue &value) noexcept
{
    try {
        return JSON::read<T>(value.toJson());
    } catch (...) {
        return std::nullopt;
    }
}

// A required member holding an array whose entries are values of T or null (a null stays a
// missing entry at its index). Fails as the field tables do.
template <typename T>
QList<std::optional<T>> readNullableList(const JsonObject &json, const char *key)
{
    const QJsonValue array = json.required<QJsonValue>(key);
    try {
        if (!array.isArray())
            JSON::detail::typeMismatch("an array", array.type());
        QList<std::optional<T>> list;
        const QJsonArray items = array.toArray();
        list.reserve(items.size());
        for (const QJsonValue &item : items)
            list.append(item.isNull() ? std::nullopt : std::optional<T>(JSON::read<T>(item)));
        return list;
    } catch (const DecodeError &error) {
        rethrowUnder(error, QString::fromLatin1(key));
    }
}

template <typename T>
QJsonArray writeNullableList(const QList<std::optional<T>> &list)
{
    QJsonArray array;
    for (const std::optional<T> &item : list)
        array.append(item ? JSON::write(*item) : QJsonValue(QJsonValue::Null));
    return array;
}

} // namespace SheetJSON

// Envelope: the body of every successful reply, {"data", "meta"}; PageMeta: the paging facts of lists.
#pragma once

#include <concepts>
#include <optional>

#include "service/JSON.h"

struct PageMeta {
    std::optional<bool> hasMore;  // callers read "no value" as false
    std::optional<QString> nextCursor;
    std::optional<qint64> lastSeq;

    static constexpr auto fields = JSON::fields(
        JSON::optional("hasMore", &PageMeta::hasMore),
        JSON::optional("nextCursor", &PageMeta::nextCursor),
        JSON::optional("lastSeq", &PageMeta::lastSeq));
    friend bool operator==(const PageMeta &, const PageMeta &) = default;
};

template <typename T>
concept OptionalData = std::same_as<T, std::optional<typename T::value_type>>;

// "data" must be present. Null is data only for an optional type or a JSONValue, so the envelope
// reads itself.
template <typename T>
struct Envelope {
    T data;
    std::optional<PageMeta> meta;

    static Envelope fromJson(const JsonObject &json) { return {readData(json), json.optional<PageMeta>("meta")}; }

    static T readData(const JsonObject &json)
    {
        if constexpr (OptionalData<T> || std::same_as<T, JSONValue>) {
            if (!json.contains("data"))
                throw DecodeError(QStringLiteral("Missing key \"data\""));
            if constexpr (std::same_as<T, JSONValue>)
                return JSONValue::fromJson(json.raw().value(QLatin1StringView("data")));
            else
                return json.optional<typename T::value_type>("data");
        } else {
            return json.required<T>("data");
        }
    }
};

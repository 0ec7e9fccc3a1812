// The smallest spreadsheet values: a cell position, a rectangle of cells, one border edge and the
// format of a cell.
#pragma once

#include <QString>
#include <optional>

#include "service/JSON.h"
#include "service/JSONValue.h"
#include "sheets/SheetJSON.h"

// One cell; rows and columns count from 0.
struct SheetPos {
    qint64 r = 0;
    qint64 c = 0;

    friend bool operator==(const SheetPos &, const SheetPos &) = default;
    friend size_t qHash(const SheetPos &pos, size_t seed = 0) { return hashFields(seed, pos.r, pos.c); }
};

// A rectangle of cells, both corners included. Whoever builds one keeps r1 <= r2 and c1 <= c2;
// the record itself never reorders its corners.
struct SheetRange {
    qint64 r1 = 0;
    qint64 c1 = 0;
    qint64 r2 = 0;
    qint64 c2 = 0;

    static constexpr auto fields = JSON::fields(
        JSON::required("r1", &SheetRange::r1),
        JSON::required("c1", &SheetRange::c1),
        JSON::required("r2", &SheetRange::r2),
        JSON::required("c2", &SheetRange::c2));
    friend bool operator==(const SheetRange &, const SheetRange &) = default;

    // A1 notation with 1-based rows, corners as stored: "B3", "A1:C10".
    QString text() const;
};

// One drawn edge of a cell: a style word ("thin", "medium", "thick", "dashed", "dotted",
// "double") and a colour.
struct SheetBorderEdge {
    QString style;
    QString color;

    static constexpr auto fields = JSON::fields(
        JSON::required("style", &SheetBorderEdge::style),
        JSON::required("color", &SheetBorderEdge::color));
    friend bool operator==(const SheetBorderEdge &, const SheetBorderEdge &) = default;
};

// The format of one cell. Every field is optional and an unset field means "not set"; a Boolean
// set to false is set. Borders are keyed by edge name: "t", "r", "b", "l".
struct SheetFormat {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;
    std::optional<QString> font;  // a key of the grid's font table ("humanist", "code"), not a font name
    std::optional<qint64> size;
    std::optional<QString> color;
    std::optional<QString> align;   // "left", "center", "right"
    std::optional<QString> valign;  // "top", "middle", "bottom"
    std::optional<QString> wrap;    // "wrap", "clip"
    std::optional<qint64> indent;
    std::optional<QString> type;  // "number", "currency", "accounting", "percent", ..., "text"
    std::optional<qint64> decimals;
    std::optional<QString> currency;
    std::optional<bool> thousands;
    std::optional<QString> fill;
    std::optional<SheetMap<SheetBorderEdge>> borders;

    static constexpr auto fields = JSON::fields(
        JSON::optional("bold", &SheetFormat::bold),
        JSON::optional("italic", &SheetFormat::italic),
        JSON::optional("underline", &SheetFormat::underline),
        JSON::optional("strike", &SheetFormat::strike),
        JSON::optional("font", &SheetFormat::font),
        JSON::optional("size", &SheetFormat::size),
        JSON::optional("color", &SheetFormat::color),
        JSON::optional("align", &SheetFormat::align),
        JSON::optional("valign", &SheetFormat::valign),
        JSON::optional("wrap", &SheetFormat::wrap),
        JSON::optional("indent", &SheetFormat::indent),
        JSON::optional("type", &SheetFormat::type),
        JSON::optional("decimals", &SheetFormat::decimals),
        JSON::optional("currency", &SheetFormat::currency),
        JSON::optional("thousands", &SheetFormat::thousands),
        JSON::optional("fill", &SheetFormat::fill),
        JSON::optional("borders", &SheetFormat::borders));
    friend bool operator==(const SheetFormat &, const SheetFormat &) = default;

    // The set fields as one JSON object, the form the engine and the cell save take; whole
    // numbers stay integers. The empty format gives an empty object.
    JSONValue json() const;
};

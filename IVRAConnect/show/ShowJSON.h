// ShowJSON: the only writer of a whole presentation. It builds the save body as a tree of values
// whose objects keep their members in a fixed order, and writes the tree as compact JSON, byte
// for byte the same for the same deck: that text is how the server stores a presentation. The
// same element, slide and theme objects are the records' own JSON form for the logic script.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <variant>

#include "service/JSONValue.h"
#include "show/ShowRecords.h"

namespace ShowJSON {

// A JSON value without fractions: a text, a 64-bit integer, a Boolean, an array, an object whose
// members stay in the order they were put in (never sorted or merged), or null.
class V {
public:
    using Array = QList<V>;
    using Member = std::pair<QString, V>;
    using Object = QList<Member>;
    using Variant = std::variant<QString, qint64, bool, Array, Object, std::monostate>;

    static V s(QString text) { return V(Variant(std::in_place_type<QString>, std::move(text))); }
    static V i(qint64 number) { return V(Variant(std::in_place_type<qint64>, number)); }
    static V b(bool truth) { return V(Variant(std::in_place_type<bool>, truth)); }
    static V a(Array items) { return V(Variant(std::in_place_type<Array>, std::move(items))); }
    static V o(Object members) { return V(Variant(std::in_place_type<Object>, std::move(members))); }
    static V null() { return V(Variant(std::monostate())); }

    const Variant &value() const { return m_value; }
    friend bool operator==(const V &, const V &) = default;

private:
    explicit V(Variant value) : m_value(std::move(value)) { }
    Variant m_value;
};

// {"revision", "title", "theme", "slides"}.
V body(qint64 revision, const QString &title, const ShowTheme &theme, const QList<ShowSlide> &slides);
// {"id", "brandColor"}: the brand colour or null.
V theme(const ShowTheme &theme);
// {"id", "layout", "background", "elements", "notes"}.
V slide(const ShowSlide &slide);
// "id", "x", "y", "w", "h", "type", then only the members of the element's kind: those of a text
// box for "text", of an image for "image", of a shape for "shape", and of a table for any other type.
V element(const ShowElement &element);

// Appends the value's compact JSON text, in UTF-8, to `out`.
void write(const V &value, QByteArray &out);
// The value's compact JSON text in UTF-8.
QByteArray bytes(const V &value);
// Appends the text as a JSON string: quote, backslash, \b \t \n \f \r escaped, other controls as
// \u with four lower-case hex digits, everything else (solidus, U+007F, U+2028, emoji) as it is.
void string(QStringView text, QByteArray &out);

// The value as a dynamic JSON value, for the logic script's arguments.
JSONValue dynamic(const V &value);

} // namespace ShowJSON

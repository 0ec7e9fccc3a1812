#include "show/ShowRecords.h"

#include <array>
#include <span>

const QList<ShowParagraph> &showOneEmptyParagraph()
{
    static const QList<ShowParagraph> one {ShowParagraph()};
    return one;
}

const QList<QStringList> &showOneEmptyCell()
{
    static const QList<QStringList> one {QStringList {QString()}};
    return one;
}

std::optional<QString> ShowColors::operator[](QStringView role) const
{
    if (role == u"background")
        return background;
    if (role == u"surface")
        return surface;
    if (role == u"text")
        return text;
    if (role == u"muted")
        return muted;
    if (role == u"accent")
        return accent;
    if (role == u"secondary")
        return secondary;
    return std::nullopt;
}

namespace {

// The keys an element knows, in the order they are read.
enum class ElementKey {
    id, type, x, y, w, h, paragraphs, fontSize, color, align, valign, font, placeholder, imageId, alt, fit, shape,
    fill, stroke, strokeWidth, flip, rows, header, count
};

constexpr std::array<QLatin1StringView, std::size_t(ElementKey::count)> elementKeys {
    QLatin1StringView("id"),         QLatin1StringView("type"),     QLatin1StringView("x"),
    QLatin1StringView("y"),          QLatin1StringView("w"),        QLatin1StringView("h"),
    QLatin1StringView("paragraphs"), QLatin1StringView("fontSize"), QLatin1StringView("color"),
    QLatin1StringView("align"),      QLatin1StringView("valign"),   QLatin1StringView("font"),
    QLatin1StringView("placeholder"), QLatin1StringView("imageId"), QLatin1StringView("alt"),
    QLatin1StringView("fit"),        QLatin1StringView("shape"),    QLatin1StringView("fill"),
    QLatin1StringView("stroke"),     QLatin1StringView("strokeWidth"), QLatin1StringView("flip"),
    QLatin1StringView("rows"),       QLatin1StringView("header"),
};

// The keys of an element's own kind beside the six every element has; a type that names no other
// kind is a table.
std::span<const ElementKey> kindKeys(QStringView kind)
{
    using enum ElementKey;
    static constexpr ElementKey text[] {paragraphs, fontSize, color, align, valign, font, placeholder};
    static constexpr ElementKey image[] {imageId, alt, fit};
    static constexpr ElementKey shapes[] {shape, fill, stroke, strokeWidth, flip};
    static constexpr ElementKey table[] {rows, header, fontSize};
    if (kind == u"text")
        return text;
    if (kind == u"image")
        return image;
    if (kind == u"shape")
        return shapes;
    return table;
}

// The members of one element object, each read as JsonObject reads a key, with the same
// failures. The six keys every element has are looked up first, then those of its kind; when
// that is every key the object has, the others are known to be missing without looking (looking
// up two dozen keys one by one cost most of a deck's reading).
class ElementMembers {
public:
    explicit ElementMembers(const QJsonObject &object) : m_end(object.constEnd())
    {
        m_found.fill(m_end);
        std::array<bool, std::size_t(ElementKey::count)> looked {};
        qsizetype present = 0;
        const auto look = [&](ElementKey key) {
            const std::size_t at = std::size_t(key);
            if (looked[at])
                return;
            looked[at] = true;
            m_found[at] = object.constFind(elementKeys[at]);
            present += m_found[at] != m_end;
        };
        using enum ElementKey;
        for (const ElementKey key : {id, type, x, y, w, h})
            look(key);
        const QJsonObject::const_iterator kind = m_found[std::size_t(type)];
        if (kind != m_end && kind->isString()) {
            for (const ElementKey key : kindKeys(kind->toString()))
                look(key);
        }
        if (present == object.size())
            return;
        for (std::size_t at = 0; at < elementKeys.size(); ++at)
            look(ElementKey(at));
    }

    template <typename T>
    T required(ElementKey key) const
    {
        const QLatin1StringView name = elementKeys[std::size_t(key)];
        const QJsonObject::const_iterator found = m_found[std::size_t(key)];
        if (found == m_end)
            JSON::detail::missingKey(name);
        const QJsonValueConstRef value = *found;
        if (value.isNull())
            JSON::detail::nullValue(name);
        return read<T>(name, value);
    }

    // Absent and null both read as no value.
    template <typename T>
    std::optional<T> optional(ElementKey key) const
    {
        const QJsonObject::const_iterator found = m_found[std::size_t(key)];
        if (found == m_end)
            return std::nullopt;
        const QJsonValueConstRef value = *found;
        if (value.isNull())
            return std::nullopt;
        return read<T>(elementKeys[std::size_t(key)], value);
    }

    // Keeps the field's value when the key is missing or null.
    template <typename T>
    void take(ElementKey key, T &field) const
    {
        if (std::optional<T> value = optional<T>(key))
            field = std::move(*value);
    }

private:
    template <typename T>
    static T read(QLatin1StringView name, const QJsonValueConstRef &value)
    {
        try {
            return JSON::detail::readValue<T>(value);
        } catch (const DecodeError &error) {
            JSON::detail::rethrowUnder(error, name);
        }
    }

    QJsonObject::const_iterator m_end;
    std::array<QJsonObject::const_iterator, std::size_t(ElementKey::count)> m_found;
};

} // namespace

ShowElement ShowElement::fromJson(const JsonObject &json)
{
    using enum ElementKey;
    const ElementMembers members(json.raw());
    ShowElement element;
    element.id = members.required<QString>(id);
    element.type = members.required<QString>(type);
    element.x = members.required<qint64>(x);
    element.y = members.required<qint64>(y);
    element.w = members.required<qint64>(w);
    element.h = members.required<qint64>(h);
    // Each field keeps its initial value when the key is missing or null.
    members.take(paragraphs, element.paragraphs);
    element.fontSize = element.type == u"table" ? 28 : 36;
    members.take(fontSize, element.fontSize);
    members.take(color, element.color);
    members.take(align, element.align);
    members.take(valign, element.valign);
    members.take(font, element.font);
    members.take(placeholder, element.placeholder);
    element.imageId = members.optional<QString>(imageId);
    members.take(alt, element.alt);
    members.take(fit, element.fit);
    members.take(shape, element.shape);
    members.take(fill, element.fill);
    members.take(stroke, element.stroke);
    members.take(strokeWidth, element.strokeWidth);
    members.take(flip, element.flip);
    members.take(rows, element.rows);
    members.take(header, element.header);
    return element;
}

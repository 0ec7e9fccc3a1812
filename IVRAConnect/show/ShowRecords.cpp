#include "show/ShowRecords.h"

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

ShowElement ShowElement::fromJson(const JsonObject &json)
{
    ShowElement element;
    element.id = json.required<QString>("id");
    element.type = json.required<QString>("type");
    element.x = json.required<qint64>("x");
    element.y = json.required<qint64>("y");
    element.w = json.required<qint64>("w");
    element.h = json.required<qint64>("h");
    // Each field keeps its initial value when the key is missing or null.
    const auto take = [&json]<typename T>(const char *key, T &field) {
        if (std::optional<T> value = json.optional<T>(key))
            field = std::move(*value);
    };
    take("paragraphs", element.paragraphs);
    element.fontSize = element.type == u"table" ? 28 : 36;
    take("fontSize", element.fontSize);
    take("color", element.color);
    take("align", element.align);
    take("valign", element.valign);
    take("font", element.font);
    take("placeholder", element.placeholder);
    element.imageId = json.optional<QString>("imageId");
    take("alt", element.alt);
    take("fit", element.fit);
    take("shape", element.shape);
    take("fill", element.fill);
    take("stroke", element.stroke);
    take("strokeWidth", element.strokeWidth);
    take("flip", element.flip);
    take("rows", element.rows);
    take("header", element.header);
    return element;
}

#include "sheets/SheetFormat.h"

#include "sheets/SheetNames.h"

QString SheetRange::text() const
{
    QString text = SheetNames::column(c1) + QString::number(r1 + 1);
    if (r1 == r2 && c1 == c2)
        return text;
    return text + QLatin1Char(':') + SheetNames::column(c2) + QString::number(r2 + 1);
}

JSONValue SheetFormat::json() const
{
    JSONValue::Object object;
    const auto put = [&object](const char *key, const auto &field) {
        if (field)
            object.insert(QLatin1StringView(key), JSONValue(*field));
    };
    put("bold", bold);
    put("italic", italic);
    put("underline", underline);
    put("strike", strike);
    put("font", font);
    put("size", size);
    put("color", color);
    put("align", align);
    put("valign", valign);
    put("wrap", wrap);
    put("indent", indent);
    put("type", type);
    put("decimals", decimals);
    put("currency", currency);
    put("thousands", thousands);
    put("fill", fill);
    if (borders) {
        JSONValue::Object edges;
        for (auto it = borders->begin(); it != borders->end(); ++it)
            edges.insert(it.key(), JSONValue::Object {{QStringLiteral("style"), it->style},
                                                      {QStringLiteral("color"), it->color}});
        object.insert(QStringLiteral("borders"), edges);
    }
    return object;
}

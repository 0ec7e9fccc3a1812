/*
 * Turns presentation records into a tree of V values, and that tree into JSON text or a JSONValue.
 * body() builds the root and calls theme() and slide(), slide() calls element(), and element()
 * adds the members its type needs through appendKind(). write() and dynamic() then walk a finished
 * tree recursively and know nothing of presentations. No state is held between calls. Members come
 * out in the order the builders list them, so moving one of those lines changes the stored bytes.
 */
#include "show/ShowJSON.h"

#include "service/JSON.h"

namespace ShowJSON {
namespace {

V strings(const QStringList &texts)
{
    V::Array items;
    items.reserve(texts.size());
    for (const QString &text : texts)
        items.append(V::s(text));
    return V::a(std::move(items));
}

V paragraph(const ShowParagraph &paragraph)
{
    V::Array runs;
    runs.reserve(paragraph.runs.size());
    for (const ShowRun &run : paragraph.runs)
        runs.append(V::o({{QStringLiteral("text"), V::s(run.text)}, {QStringLiteral("marks"), strings(run.marks)}}));
    return V::o({{QStringLiteral("runs"), V::a(std::move(runs))}, {QStringLiteral("bullet"), V::b(paragraph.bullet)}});
}

// Expects the common members to be in the list already, so that the kind's own members follow
// "type". Appending never looks for an existing key: a key added twice would stand twice in the
// text.
void appendKind(const ShowElement &e, V::Object &members)
{
    // The keys are plain ASCII literals, so reading them as Latin-1 loses nothing.
    const auto add = [&members](const char *key, V value) { members.append({QString::fromLatin1(key), std::move(value)}); };
    if (e.type == u"text") {
        V::Array paragraphs;
        for (const ShowParagraph &item : e.paragraphs)
            paragraphs.append(paragraph(item));
        add("paragraphs", V::a(std::move(paragraphs)));
        add("fontSize", V::i(e.fontSize));
        add("color", V::s(e.color));
        add("align", V::s(e.align));
        add("valign", V::s(e.valign));
        add("font", V::s(e.font));
        add("placeholder", V::s(e.placeholder));
    } else if (e.type == u"image") {
        // An image without an id still gets the member, as null, so that each image element has
        // the same set of members.
        add("imageId", e.imageId ? V::s(*e.imageId) : V::null());
        add("alt", V::s(e.alt));
        add("fit", V::s(e.fit));
    } else if (e.type == u"shape") {
        add("shape", V::s(e.shape));
        add("fill", V::s(e.fill));
        add("stroke", V::s(e.stroke));
        add("strokeWidth", V::i(e.strokeWidth));
        add("flip", V::b(e.flip));
    } else {
        // An empty table still gets "rows", as an empty array.
        V::Array rows;
        for (const QStringList &row : e.rows)
            rows.append(strings(row));
        add("rows", V::a(std::move(rows)));
        add("header", V::b(e.header));
        add("fontSize", V::i(e.fontSize));
    }
}

} // namespace

V body(qint64 revision, const QString &title, const ShowTheme &deckTheme, const QList<ShowSlide> &slides)
{
    V::Array items;
    items.reserve(slides.size());
    for (const ShowSlide &item : slides)
        items.append(slide(item));
    return V::o({
        {QStringLiteral("revision"), V::i(revision)},
        {QStringLiteral("title"), V::s(title)},
        {QStringLiteral("theme"), theme(deckTheme)},
        {QStringLiteral("slides"), V::a(std::move(items))},
    });
}

V theme(const ShowTheme &theme)
{
    return V::o({
        {QStringLiteral("id"), V::s(theme.id)},
        {QStringLiteral("brandColor"), theme.brandColor ? V::s(*theme.brandColor) : V::null()},
    });
}

V slide(const ShowSlide &slide)
{
    V::Array elements;
    elements.reserve(slide.elements.size());
    for (const ShowElement &item : slide.elements)
        elements.append(element(item));
    return V::o({
        {QStringLiteral("id"), V::s(slide.id)},
        {QStringLiteral("layout"), V::s(slide.layout)},
        {QStringLiteral("background"), V::s(slide.background)},
        {QStringLiteral("elements"), V::a(std::move(elements))},
        {QStringLiteral("notes"), V::s(slide.notes)},
    });
}

V element(const ShowElement &element)
{
    // V::Object is a list and not a map, which is what keeps these members in the order written
    // here.
    V::Object members {
        {QStringLiteral("id"), V::s(element.id)},
        {QStringLiteral("x"), V::i(element.x)},
        {QStringLiteral("y"), V::i(element.y)},
        {QStringLiteral("w"), V::i(element.w)},
        {QStringLiteral("h"), V::i(element.h)},
        {QStringLiteral("type"), V::s(element.type)},
    };
    appendKind(element, members);
    return V::o(std::move(members));
}

void write(const V &value, QByteArray &out)
{
    // The branches compare the exact held type, so a Boolean cannot slip into the integer branch
    // and come out as 1 or 0.
    std::visit(
        [&out]<typename T>(const T &item) {
            if constexpr (std::same_as<T, QString>) {
                string(item, out);
            } else if constexpr (std::same_as<T, qint64>) {
                out += QByteArray::number(item);
            } else if constexpr (std::same_as<T, bool>) {
                out += item ? "true" : "false";
            } else if constexpr (std::same_as<T, V::Array>) {
                out += '[';
                for (qsizetype index = 0; index < item.size(); ++index) {
                    // The comma goes before each item but the first, so there is none at the end:
                    // the integers 1 and 2 give [1,2], and an empty array gives [].
                    if (index > 0)
                        out += ',';
                    write(item[index], out);
                }
                out += ']';
            } else if constexpr (std::same_as<T, V::Object>) {
                out += '{';
                for (qsizetype index = 0; index < item.size(); ++index) {
                    if (index > 0)
                        out += ',';
                    // Keys take the same path as texts, so a quote or control character in a key
                    // is escaped as well.
                    string(item[index].first, out);
                    out += ':';
                    write(item[index].second, out);
                }
                out += '}';
            } else {
                // The one type left here is std::monostate, the null value.
                out += "null";
            }
        },
        value.value());
}

QByteArray bytes(const V &value)
{
    QByteArray out;
    write(value, out);
    return out;
}

void string(QStringView text, QByteArray &out)
{
    // The shared string writer escapes exactly this set; a lone surrogate, which no Unicode
    // scalar is, goes out as its \u escape so that the text stays valid UTF-8.
    JSON::appendString(out, text);
}

// Copies the tree from the leaves up: the children of an array or object are converted before they
// are put into their parent, and the source tree stays unchanged.
JSONValue dynamic(const V &value)
{
    return std::visit(
        []<typename T>(const T &item) -> JSONValue {
            if constexpr (std::same_as<T, V::Array>) {
                JSONValue::Array items;
                for (const V &entry : item)
                    items.append(dynamic(entry));
                return items;
            } else if constexpr (std::same_as<T, V::Object>) {
                JSONValue::Object members;
                for (const auto &[key, entry] : item)
                    members.insert(key, dynamic(entry));
                return members;
            } else if constexpr (std::same_as<T, std::monostate>) {
                return JSONValue();
            } else {
                // Text, integer and Boolean end up here, each passed on with its own static type.
                return JSONValue(item);
            }
        },
        value.value());
}

} // namespace ShowJSON

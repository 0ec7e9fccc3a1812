/*
 * Maps keys to labels, builds the default elements and rewrites text boxes. Text edits share one
 * path: toggle() derives a new mark set from marks(), reads the content with text() and passes
 * both to setText(), which rebuilds the paragraphs. Elements come in by const reference and go out
 * as copies, so a caller must store the result. The only lasting state is the constant tables,
 * each built on the first call that needs it.
 */
#include "show/ShowRules.h"

#include <QHash>
#include <algorithm>

#include "service/Graphemes.h"

namespace {

using Labels = QHash<QString, QString>;

QString labelOf(const Labels &labels, const QString &key)
{
    return labels.value(key, key);
}

// The text of one paragraph: its runs' texts without separator.
QString paragraphText(const ShowParagraph &paragraph)
{
    QString text;
    for (const ShowRun &run : paragraph.runs)
        text += run.text;
    return text;
}

// A paragraph alone proves nothing: a new text box has one without runs, and a run may carry marks
// around an empty text. White space counts as text.
bool hasText(const ShowElement &element)
{
    for (const ShowParagraph &paragraph : element.paragraphs)
        for (const ShowRun &run : paragraph.runs)
            if (!run.text.isEmpty())
                return true;
    return false;
}

// For one-line labels, where the line feeds of text() would not fit. Empty paragraphs still add
// their separator: "Plan", "" and "Goals" give two spaces between the words.
QString spacedText(const ShowElement &element)
{
    QStringList texts;
    for (const ShowParagraph &paragraph : element.paragraphs)
        texts.append(paragraphText(paragraph));
    return texts.join(QLatin1Char(' '));
}

struct Geometry {
    qint64 x, y, w, h;
};

} // namespace

const QStringList &ShowRules::themeIds()
{
    static const QStringList list {"aurora", "midnight", "ember", "forest", "dusk"};
    return list;
}

const QStringList &ShowRules::layouts()
{
    static const QStringList list {"title", "title-content", "two-columns", "section", "image-caption", "blank"};
    return list;
}

const QStringList &ShowRules::backgrounds()
{
    static const QStringList list {"background", "surface", "accent", "secondary"};
    return list;
}

const QStringList &ShowRules::roles()
{
    static const QStringList list {"text", "muted", "accent", "secondary", "surface", "background"};
    return list;
}

// This order is also the one in which marks(element) reports the common marks.
const QStringList &ShowRules::marks()
{
    static const QStringList list {"bold", "italic", "underline", "strike"};
    return list;
}

QString ShowRules::markLabel(const QString &key)
{
    static const Labels labels {
        {"bold", "Bold"}, {"italic", "Italic"}, {"underline", "Underline"}, {"strike", "Strikethrough"}};
    return labelOf(labels, key);
}

QString ShowRules::roleLabel(const QString &key)
{
    static const Labels labels {{"text", "Text"},       {"muted", "Muted text"}, {"accent", "Accent"},
                                {"secondary", "Second accent"}, {"surface", "Panel"},    {"background", "Background"},
                                {"none", "None"}};
    return labelOf(labels, key);
}

QString ShowRules::layoutLabel(const QString &key)
{
    static const Labels labels {{"title", "Title"},
                                {"title-content", "Title and content"},
                                {"two-columns", "Two columns"},
                                {"section", "Section header"},
                                {"image-caption", "Image with caption"},
                                {"blank", "Blank"}};
    return labelOf(labels, key);
}

QString ShowRules::accessLabel(const QString &key)
{
    static const Labels labels {{"owner", "Owner"}, {"edit", "Can edit"}, {"view", "Can view"}};
    return labelOf(labels, key);
}

// Expects the bare extension: "JPG" gives image/jpeg, while ".jpg" with its dot finds nothing.
std::optional<QByteArray> ShowRules::imageType(const QString &extension)
{
    static const QHash<QString, QByteArray> types {
        {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"webp", "image/webp"}};
    const auto found = types.constFind(extension.toLower());
    if (found == types.constEnd())
        return std::nullopt;
    return *found;
}

QString ShowRules::cut(const QString &text, qsizetype limit)
{
    return Graphemes::prefix(text, limit);
}

QString ShowRules::emptyTitleMessage()
{
    return QStringLiteral("Add a title to save your changes.");
}

QString ShowRules::tooBigMessage()
{
    return QStringLiteral(
        "This presentation is too big to save. Remove some slides or text, or split it into two presentations.");
}

QString ShowRules::imageTypeMessage()
{
    return QStringLiteral("Choose a PNG, JPEG or WebP image.");
}

// The 10 is written out, not computed from imageBytes (10 * 1024 * 1024 = 10485760), so a new
// limit means changing both.
QString ShowRules::imageSizeMessage()
{
    return QStringLiteral("Choose an image smaller than 10 MB.");
}

QString ShowRules::slideFullMessage()
{
    return QStringLiteral("That slide now holds ") + QString::number(elementsPerSlide)
        + QStringLiteral(" elements, so the image was not added.");
}

ShowElement ShowRules::newElement(const QString &kind, const QString &id)
{
    ShowElement element;  // its initial values are the defaults every kind shares
    element.id = id;
    const bool text = kind == u"text";
    const bool shape = kind == u"rect" || kind == u"ellipse" || kind == u"line";
    element.type = text ? QStringLiteral("text") : shape ? QStringLiteral("shape") : QStringLiteral("table");
    // Starts as the table's box; the other branches replace it. The rectangle spans 600 to 1000 of
    // 1600 and 300 to 600 of 900, the middle of the slide.
    Geometry box {200, 220, 1200, 420};
    if (text) {
        box = {200, 200, 800, 160};
        element.placeholder = QStringLiteral("Type in the panel");
    } else if (kind == u"rect") {
        box = {600, 300, 400, 300};
    } else if (kind == u"ellipse") {
        box = {650, 300, 300, 300};
        element.fill = QStringLiteral("secondary");
    } else if (kind == u"line") {
        // A height of 0 keeps the line level, at half of the 900 units. It has no area to fill, so
        // the colour goes to the stroke, which by default is "none" with width 0.
        box = {400, 450, 800, 0};
        element.fill = QStringLiteral("none");
        element.stroke = QStringLiteral("text");
        element.strokeWidth = 6;
    } else {
        element.fontSize = 28;
        element.rows = {{"Column 1", "Column 2", "Column 3"}, {"", "", ""}, {"", "", ""}};
    }
    if (shape)
        element.shape = kind;
    element.x = box.x;
    element.y = box.y;
    element.w = box.w;
    element.h = box.h;
    return element;
}

QString ShowRules::text(const ShowElement &element)
{
    QStringList texts;
    for (const ShowParagraph &paragraph : element.paragraphs)
        texts.append(paragraphText(paragraph));
    return texts.join(QLatin1Char('\n'));
}

// Tests each known mark against all runs: {bold, italic} and {bold} give {bold}. Marks outside
// marks() are not reported, and a run with empty text still counts.
QStringList ShowRules::marks(const ShowElement &element)
{
    QList<const ShowRun *> runs;
    for (const ShowParagraph &paragraph : element.paragraphs)
        for (const ShowRun &run : paragraph.runs)
            runs.append(&run);
    // all_of() is true for an empty range, so without this return a box with no runs would report
    // all four marks.
    if (runs.isEmpty())
        return {};
    QStringList common;
    for (const QString &mark : marks())
        if (std::all_of(runs.cbegin(), runs.cend(), [&mark](const ShowRun *run) { return run->marks.contains(mark); }))
            common.append(mark);
    return common;
}

// Formatting that differs within the box does not survive: all lines get the same marks and the
// same bullet. Other fields are copied unchanged. An empty `marks` list means no marks; only an
// absent one falls back to the common marks.
ShowElement ShowRules::setText(const ShowElement &element, const QString &text, const std::optional<QStringList> &marks)
{
    const QStringList runMarks = marks ? *marks : ShowRules::marks(element);
    const bool bullet = !element.paragraphs.isEmpty() && element.paragraphs.first().bullet;
    QStringList lines = text.split(QLatin1Char('\n'));
    constexpr qsizetype most = 100;
    if (lines.size() > most) {
        const QString rest = lines.mid(most - 1).join(QLatin1Char(' '));
        lines = lines.first(most - 1);
        lines.append(rest);
    }
    ShowElement result = element;
    result.paragraphs.clear();
    for (const QString &line : lines) {
        ShowParagraph paragraph;
        paragraph.bullet = bullet;
        // An empty line becomes a paragraph without runs, which has nowhere to keep marks.
        // Splitting an empty text gives one empty line, so the result has at least one paragraph.
        if (!line.isEmpty())
            paragraph.runs.append(ShowRun {line, runMarks});
        result.paragraphs.append(paragraph);
    }
    return result;
}

// Changing one mark evens out the whole box. With runs {bold, italic} and {bold}, turning
// underline on gives each new run {underline, bold}; the partial italic is gone.
ShowElement ShowRules::toggle(const ShowElement &element, const QString &mark, bool on)
{
    QStringList common = marks(element);
    if (on)
        common.prepend(mark);
    else
        common.removeAll(mark);
    return setText(element, text(element), common);
}

QString ShowRules::slideLabel(const ShowSlide &slide, qsizetype index)
{
    QString label = QStringLiteral("Slide ") + QString::number(index + 1);
    // The search follows stacking order, so the label comes from the lowest box that has text,
    // wherever it sits on the slide.
    const auto found = std::find_if(slide.elements.cbegin(), slide.elements.cend(), [](const ShowElement &element) {
        return element.type == u"text" && hasText(element);
    });
    if (found == slide.elements.cend())
        return label;
    const QString text = spacedText(*found);
    // A text of up to 60 units is kept whole. In a longer one, units 59 and 60 lie on either side
    // of the cut; the size test must come first, as text[60] does not exist in a shorter text.
    constexpr qsizetype most = 60;
    // Cut by UTF-16 units, unless that would split a surrogate pair: then by characters.
    const bool splitsPair =
        text.size() > most && QChar::isHighSurrogate(text[most - 1].unicode()) && QChar::isLowSurrogate(text[most].unicode());
    return label + QStringLiteral(": ") + (splitsPair ? Graphemes::prefix(text, most) : text.left(most));
}

// Whatever is not text, image or shape is described as a table, so a new type needs its own branch
// before the end. The row count includes a header row.
QString ShowRules::describe(const ShowElement &element)
{
    if (element.type == u"text") {
        const QString prefix = QStringLiteral("Text box: ");
        if (hasText(element))
            return prefix + Graphemes::prefix(spacedText(element), 40);
        return prefix + (element.placeholder.isEmpty() ? QStringLiteral("empty") : element.placeholder);
    }
    if (element.type == u"image") {
        if (!element.imageId)
            return QStringLiteral("Empty image spot");
        return element.alt.isEmpty() ? QStringLiteral("Image") : QStringLiteral("Image: ") + element.alt;
    }
    if (element.type == u"shape") {
        if (element.shape == u"rect")
            return QStringLiteral("Rectangle");
        if (element.shape == u"ellipse")
            return QStringLiteral("Ellipse");
        if (element.shape == u"line")
            return QStringLiteral("Line");
        return QStringLiteral("Shape");
    }
    return QStringLiteral("Table, ") + QString::number(element.rows.size()) + QStringLiteral(" rows");
}

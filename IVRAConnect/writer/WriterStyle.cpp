// The word processor's text styles over QTextDocument: formats, style keys and the way back to runs.
#include "writer/WriterStyle.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include "viewkit/Theme.h"
#include "writer/Writer.h"

namespace WriterStyle {

namespace {

// Turns the word processor's runs into formatted text in a QTextDocument and reads them back.
// `append` stores a key with the marks and link of each run in the character format, under
// `styleProperty`; `runs` collects neighbouring text with the same key into stretches and decodes
// each key into a run. The key is needed because the look alone is ambiguous: a quote is italic
// and a link underlined without any such mark. `text` writes a display form with anchors and no
// key, so its marks and links can't be read back through `runs`.
bool hasLink(const std::optional<QString> &href)
{
    return href && !href->isEmpty();
}

// One stretch of text that shares a style key; a stretch without the property has none.
struct StyleStretch {
    QString text;
    std::optional<QString> key;
};

// Adds text to the last stretch if the keys match, so a run that the document split into several
// fragments comes back whole. A missing key and the key "|" count as different here, though both
// decode to plain text.
void addStretch(QList<StyleStretch> &stretches, QString text, std::optional<QString> key)
{
    // Embedded objects take up one placeholder character in the document. Dropping it means that
    // offsets in the resulting runs can fall behind document positions.
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    if (text.isEmpty())
        return;
    if (!stretches.isEmpty() && stretches.last().key == key)
        stretches.last().text += text;
    else
        stretches.append({std::move(text), std::move(key)});
}

std::optional<QString> stretchKey(const QTextCharFormat &format)
{
    const QVariant value = format.property(styleProperty);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// `from` and `to` are document positions, with `to` exclusive. Each fragment is cut to that range:
// one at position 10 with length 5, read from 12 to 20, gives start 12 and end 15, hence `mid(2,
// 3)`.
void addBlockStretches(QList<StyleStretch> &stretches, const QTextBlock &block, int from, int to)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const int start = qMax(fragment.position(), from);
        const int end = qMin(fragment.position() + fragment.length(), to);
        if (start >= end)
            continue;
        addStretch(stretches, fragment.text().mid(start - fragment.position(), end - start),
                   stretchKey(fragment.charFormat()));
    }
}

QList<WriterRun> runsOf(const QList<StyleStretch> &stretches)
{
    QList<WriterRun> result;
    result.reserve(stretches.size());
    for (const StyleStretch &stretch : stretches) {
        Decoded decoded = stretch.key ? decode(*stretch.key) : Decoded {};
        result.append(WriterRun {stretch.text, decoded.marks, decoded.href});
    }
    return result;
}

} // namespace

// Marks joined by commas, then a bar, then the link: bold and italic without a link give
// "bold,italic|". An empty link gives the same key as no link.
QString key(const QStringList &marks, const std::optional<QString> &href)
{
    return marks.join(u',') + u'|' + href.value_or(QString());
}

// Reads what `key` wrote. Marks come back in the order of `Writer::marks()`, without duplicates or
// unknown names, so "italic,bold|" and "bold,italic|" decode alike. A value that isn't a string,
// or has no bar, gives plain text.
Decoded decode(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    // The first bar ends the marks, so a link may contain further bars.
    const qsizetype bar = text.indexOf(u'|');
    if (bar < 0)
        return {};
    const QStringList pieces = text.left(bar).split(u',', Qt::SkipEmptyParts);
    Decoded decoded;
    for (const QString &mark : Writer::marks()) {
        if (pieces.contains(mark))
            decoded.marks.append(mark);
    }
    const QString link = text.mid(bar + 1);
    if (!link.isEmpty())
        decoded.href = link;
    return decoded;
}

QFont font(const QString &type, std::optional<int> level, const QStringList &marks)
{
    const bool bold = marks.contains(QStringLiteral("bold"));
    // Code returns early and stays upright even with an italic mark; the mark itself survives in
    // the style key.
    if (type == u"code") {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPixelSize(14);
        fixed.setWeight(bold ? QFont::Bold : QFont::Normal);
        fixed.setItalic(false);
        return fixed;
    }
    QFont result = Theme::font(Theme::TextStyle::body);
    if (type == u"heading") {
        static constexpr int sizes[] = {30, 24, 19};
        // Levels outside 1 to 3 are clamped: level 2 picks index 1 (24 px), level 5 picks index 2
        // (19 px), and no level counts as 1 (30 px).
        result.setPixelSize(sizes[qBound(0, level.value_or(1) - 1, 2)]);
        result.setWeight(bold ? QFont::Bold : QFont::DemiBold);
    } else {
        result.setPixelSize(17);
        result.setWeight(bold ? QFont::Bold : QFont::Normal);
    }
    result.setItalic(marks.contains(QStringLiteral("italic")) || type == u"quote");
    return result;
}

QTextCharFormat charFormat(const QString &type, std::optional<int> level, const QStringList &marks,
                           const std::optional<QString> &href, const QPalette &palette)
{
    QTextCharFormat format;
    // Has to come before the underline and strike-out calls below, since setting a whole font also
    // overwrites those two properties.
    format.setFont(font(type, level, marks));
    // A link's colour wins over the quote's. The colours are copied from the palette now, so text
    // already inserted doesn't follow a later palette change.
    if (hasLink(href))
        format.setForeground(palette.color(QPalette::Link));
    else if (type == u"quote")
        format.setForeground(Theme::secondaryText(palette));
    else
        format.setForeground(palette.color(QPalette::Text));
    format.setProperty(styleProperty, key(marks, href));
    format.setFontUnderline(hasLink(href) || marks.contains(QStringLiteral("underline")));
    format.setFontStrikeOut(marks.contains(QStringLiteral("strike")));
    return format;
}

QTextBlockFormat blockFormat(const QString &type)
{
    QTextBlockFormat format;
    const bool tight = type == u"heading" || type == u"code";
    // LineDistanceHeight adds this many pixels between lines rather than setting the line's full
    // height.
    format.setLineHeight(tight ? 2 : 5, QTextBlockFormat::LineDistanceHeight);
    return format;
}

void append(QTextCursor &cursor, const QList<WriterRun> &runs, const QString &type, std::optional<int> level,
            const QPalette &palette)
{
    const int start = cursor.position();
    for (const WriterRun &run : runs)
        cursor.insertText(run.text, charFormat(type, level, run.marks, run.href, palette));
    // Every block the runs filled (a "\n" in a run starts a new one) gets the type's spacing.
    QTextCursor span(cursor);
    // The selection is made on a copy, so the caller's cursor stays after the inserted text with
    // nothing selected. Merging changes only the line height and keeps the blocks' other
    // properties. With no runs, the cursor's current block still gets the spacing.
    span.setPosition(start);
    span.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    span.mergeBlockFormat(blockFormat(type));
}

QList<WriterRun> runs(const QTextBlock &block)
{
    QList<StyleStretch> stretches;
    if (block.isValid())
        addBlockStretches(stretches, block, block.position(), block.position() + block.length());
    return runsOf(stretches);
}

// A negative `to` means up to the end, and both bounds are clamped to the text. With blocks "ab"
// and "cd", the range 1 to 4 gives "b", a line break and "c", which form a single run if their
// keys match.
QList<WriterRun> runs(const QTextDocument &document, int from, int to)
{
    // The last position is the document's closing separator, never part of the text.
    const int end = document.characterCount() - 1;
    to = to < 0 ? end : qMin(to, end);
    from = qMax(from, 0);
    QList<StyleStretch> stretches;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        // A block's length counts its separator, so "ab" at position 0 has length 3 and its
        // separator at 2. An empty block adds no text of its own, only this break.
        const int separator = block.position() + block.length() - 1;
        addBlockStretches(stretches, block, from, to);
        // A block end inside the range is a line break; its format is the next block's char format.
        if (separator >= from && separator < to && block.next().isValid())
            addStretch(stretches, QStringLiteral("\n"), stretchKey(block.next().charFormat()));
    }
    return runsOf(stretches);
}

// Accepts http and https with a host, and mailto with a path. A relative address has no scheme and
// is refused, as is every other scheme.
bool isOpenableLink(const QString &href)
{
    const QUrl url(href, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return false;
}

void text(QTextCursor &cursor, const QList<WriterRun> &runs, const QString &type, std::optional<int> level,
          const QPalette &palette)
{
    for (const WriterRun &run : runs) {
        QTextCharFormat format;
        format.setFont(font(type, level, run.marks));
        format.setFontUnderline(hasLink(run.href) || run.marks.contains(QStringLiteral("underline")));
        format.setFontStrikeOut(run.marks.contains(QStringLiteral("strike")));
        // A link that can't be opened keeps its underline but gets neither an anchor nor the link
        // colour. Text that is neither an openable link nor a quote has no foreground set, which
        // leaves its colour to the view's default.
        if (hasLink(run.href) && isOpenableLink(*run.href)) {
            format.setAnchor(true);
            format.setAnchorHref(*run.href);
            format.setForeground(palette.color(QPalette::Link));
        } else if (type == u"quote") {
            format.setForeground(Theme::secondaryText(palette));
        }
        cursor.insertText(run.text, format);
    }
}

int topPadding(const WriterBlock &block)
{
    if (block.type != u"heading")
        return 0;
    // Higher headings get more space above: 12 for level 1, 8 for level 2 and 4 for level 3. A
    // missing level counts as 1, and others are clamped, so level 7 gives 4.
    static constexpr int paddings[] = {12, 8, 4};
    return paddings[qBound(1, block.level.value_or(1), 3) - 1];
}

QString label(const WriterBlock &block, std::optional<int> number)
{
    if (block.type == u"bullet")
        return QStringLiteral("Bulleted list item");
    if (block.type == u"numbered")
        return QStringLiteral("Numbered list item %1").arg(number.value_or(1));
    // List items have returned by now. A block without a known text type is labelled as a
    // paragraph.
    switch (WriterTextTypes::of(block).value_or(WriterTextType::paragraph)) {
    case WriterTextType::h1: return QStringLiteral("Heading 1");
    case WriterTextType::h2: return QStringLiteral("Heading 2");
    case WriterTextType::h3: return QStringLiteral("Heading 3");
    case WriterTextType::quote: return QStringLiteral("Quote");
    case WriterTextType::code: return QStringLiteral("Code");
    default: return QStringLiteral("Paragraph");
    }
}

} // namespace WriterStyle

// MessageText: rich text of message bodies and the small texts of a message row.
#include "chat/MessageText.h"

#include "chat/ChatText.h"
#include "viewkit/Format.h"

namespace {

// `alpha` scales the colour's own opacity: opaque red with 0.14 gives "rgba(255,0,0,0.140)".
QString textCssColor(const QColor &color, qreal alpha = 1.0)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF() * alpha, 'f', 3));
}

// Escaped text whose line breaks survive in rich text.
QString textEscaped(QStringView text)
{
    // Escaping comes first; the other way round the inserted <br> tags would be escaped and shown
    // as text.
    QString html = text.toString().toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

} // namespace

namespace MessageText {

// Walks the found links with `cursor` at the end of what is already written. For a link at 4 of
// length 10, characters 0 to 3 are escaped, the anchor follows, and the rest continues from 14.
// This relies on the links coming in text order without overlap. The anchor shows link.url, not
// the slice of the text.
QString linked(const QString &text)
{
    QString html;
    qsizetype cursor = 0;
    for (const Links::Found &link : Links::find(text)) {
        if (link.location > cursor)
            html += textEscaped(QStringView(text).mid(cursor, link.location - cursor));
        const QString url = link.url.toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\" style=\"text-decoration: underline\">%1</a>").arg(url);
        cursor = link.location + link.length;
    }
    if (cursor < text.size())
        html += textEscaped(QStringView(text).mid(cursor));
    return html;
}

QString rich(const Message &message, const QHash<QString, QString> &names, const QString &me, const Style &style)
{
    QString html;
    const QList<MentionSegment> segments = Mentions::segments(
        message.body, message.mentions.value_or(QStringList()), message.mentionsEveryone.value_or(false), names, me);
    for (const MentionSegment &segment : segments) {
        if (const auto *text = std::get_if<MentionSegment::Text>(&segment.value)) {
            html += linked(text->text);
            continue;
        }
        const auto &mention = std::get<MentionSegment::Mention>(segment.value);
        const QColor &color = mention.strong ? style.strong : style.accent;
        // One arg() call with three values replaces them in a single pass, so a name that contains
        // "%1" is left as it is.
        html += QStringLiteral("<span style=\"color:%1; background-color:%2; font-weight:500\">@%3</span>")
                    .arg(textCssColor(color), textCssColor(color, 0.14), mention.name.toHtmlEscaped());
    }
    if (message.editedAt)
        html += QStringLiteral("<span style=\"color:%1; font-size:%2pt; font-weight:400\">&nbsp; (edited)</span>")
                    .arg(textCssColor(style.secondary), QString::number(style.editedPoints, 'f', 2));
    return html;
}

// Deletion is tested first, so a deleted message never shows a body it may still carry. Files are
// counted only when the body is empty; without files either, the result is "0 files".
QString summary(const Message &parent)
{
    if (parent.deleted)
        return QStringLiteral("a deleted message");
    if (!parent.body.isEmpty())
        return parent.body;
    const qsizetype count = parent.attachments.size();
    return QString::number(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString time(const Message &message)
{
    return Format::skeleton(message.createdAt, "jmm");
}

std::optional<QUrl> callLink(const Message &message)
{
    return Links::meetingLink(message.body);
}

} // namespace MessageText

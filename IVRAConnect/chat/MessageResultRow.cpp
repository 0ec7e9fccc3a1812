// MessageResultRow: texts, layout and drawing of a message hit.
#include "chat/MessageResultRow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "chat/ChatRowView.h"
#include "viewkit/Format.h"
#include "viewkit/Theme.h"

namespace {

// The text broken into at most `limit` lines of `width`; the last one ends in "…" when more
// would follow. Line breaks in the text are kept.
QStringList wrapped(QString text, const QFont &font, qreal width, int limit)
{
    // QTextLayout breaks lines at the separator character, not at a newline. One character
    // replaces one, so the positions the layout reports still fit this string.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 2 the first line is taken as broken and the second gets everything from
        // its start on. If that fits the width, elidedText returns it without "…".
        if (lines.size() == limit - 1) {
            // The last line takes the rest, elided.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // A line that ends at a kept break counts the separator among its characters; it must not
        // be drawn.
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    // At least one line comes back even for empty text, so geometry never counts zero lines.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace

MessageResultRow::Fonts MessageResultRow::fonts()
{
    QFont name = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead: 17
    // pixels become 16, and never less than 1.
    if (name.pointSizeF() > 0)
        name.setPointSizeF(name.pointSizeF() * 12.5 / 13);
    else
        name.setPixelSize(std::max(1, qRound(name.pixelSize() * 12.5 / 13)));
    return {name, Theme::font(Theme::TextStyle::caption), Theme::font(Theme::TextStyle::callout)};
}

QString MessageResultRow::conversationName(const Message &message,
                                           const std::optional<QList<Conversation>> &conversations)
{
    if (conversations)
        for (const Conversation &conversation : *conversations)
            if (conversation.id == message.conversationId)
                return conversation.title();
    return QStringLiteral("Conversation");
}

QString MessageResultRow::dateText(const Message &message)
{
    return Format::skeleton(message.createdAt, "yMMMd");
}

QString MessageResultRow::bodyText(const Message &message)
{
    return message.sender.name + QStringLiteral(": ") + message.body;
}

QString MessageResultRow::accessibility(const Message &message, const QString &conversationName)
{
    return conversationName + QStringLiteral(", ") + bodyText(message) + QStringLiteral(", ") + dateText(message);
}

MessageResultRow::Geometry MessageResultRow::geometry(const Message &message, const QRectF &content,
                                                      const Fonts &fonts)
{
    Geometry shape;
    const QFontMetricsF nameMetrics(fonts.name), dateMetrics(fonts.date), bodyMetrics(fonts.body);
    const qreal top = content.top() + verticalPadding;
    // Name and date share one baseline: the larger ascent places it and the larger descent closes
    // the line. With ascents of 12 and 10 both texts stand 12 below the top.
    const qreal ascent = std::max(nameMetrics.ascent(), dateMetrics.ascent());
    const qreal firstHeight = ascent + std::max(nameMetrics.descent(), dateMetrics.descent());
    const qreal dateWidth = std::ceil(dateMetrics.horizontalAdvance(dateText(message)));
    shape.date = QRectF(content.right() - dateWidth, top, dateWidth, firstHeight);
    // The date keeps its full width and the name gives way. In a content 300 wide, a date of 70
    // leaves the name 226 after the gap of 4; a very narrow row leaves it 0.
    shape.name = QRectF(content.left(), top, std::max<qreal>(0, shape.date.left() - 4 - content.left()), firstHeight);
    shape.firstBaseline = top + ascent;

    // paint wraps again with the same text, font, width and limit. They must stay equal, or the
    // lines drawn would not match the height given here.
    const qsizetype count = wrapped(bodyText(message), fonts.body, content.width(), bodyLines).size();
    // Spacing stands only between lines, so the leading after the last one is taken off.
    shape.body = QRectF(content.left(), top + firstHeight + lineGap, content.width(),
                        count * bodyMetrics.lineSpacing() - bodyMetrics.leading());
    // The height of `content` is not used. With a first line of 15 and two text lines of 15
    // without leading, the row is 2 + 15 + 2 + 30 + 2 = 51 high.
    shape.height = std::ceil(shape.body.bottom() + verticalPadding - content.top());
    return shape;
}

void MessageResultRow::paint(QPainter &painter, const QRectF &content, const Message &message, const QString &name,
                             const Fonts &fonts, const QPalette &palette, bool onAccent)
{
    // The layout is worked out anew from the same inputs, so a caller needs geometry only to learn
    // the row's height.
    const Geometry shape = geometry(message, content, fonts);
    const auto [primary, secondary] = ChatRowView::ink(palette, onAccent);

    painter.save();
    painter.setFont(fonts.name);
    painter.setPen(primary);
    painter.drawText(QPointF(shape.name.left(), shape.firstBaseline),
                     QFontMetricsF(fonts.name).elidedText(name, Qt::ElideRight, shape.name.width()));
    painter.setFont(fonts.date);
    painter.setPen(secondary);
    painter.drawText(QPointF(shape.date.left(), shape.firstBaseline), dateText(message));

    painter.setFont(fonts.body);
    const QFontMetricsF metrics(fonts.body);
    // drawText at a point takes the baseline, not the top, hence the ascent.
    qreal baseline = shape.body.top() + metrics.ascent();
    for (const QString &line : wrapped(bodyText(message), fonts.body, shape.body.width(), bodyLines)) {
        painter.drawText(QPointF(shape.body.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
    painter.restore();
}

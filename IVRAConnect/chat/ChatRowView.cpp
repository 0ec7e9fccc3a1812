// ChatRowView: layout, texts and drawing of a conversation row.
#include "chat/ChatRowView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "viewkit/Avatar.h"
#include "viewkit/CountBadge.h"
#include "viewkit/Theme.h"

namespace {

struct Lines {
    qreal firstAscent, firstHeight, secondAscent, secondHeight;
};

Lines lines(const ChatRowView::Fonts &fonts)
{
    const QFontMetricsF title(fonts.unreadTitle), date(fonts.date), preview(fonts.preview);
    const qreal firstAscent = std::max(title.ascent(), date.ascent());
    const qreal firstHeight = firstAscent + std::max(title.descent(), date.descent());
    // The badge is centred on the second line and may be taller than its text.
    const qreal badge = CountBadge::badgeSize(QStringLiteral("0"), CountBadge::badgeFont()).height();
    const qreal text = preview.ascent() + preview.descent();
    const qreal secondHeight = std::max(text, badge);
    const qreal secondAscent = (secondHeight - text) / 2 + preview.ascent();
    return {firstAscent, firstHeight, secondAscent, secondHeight};
}

ConversationAvatar::Kind avatarKind(const Conversation &conversation)
{
    if (conversation.kind != ConversationKind::channel)
        return ConversationAvatar::Kind::person;
    return conversation.isPrivateChannel() ? ConversationAvatar::Kind::privateChannel
                                           : ConversationAvatar::Kind::channel;
}

} // namespace

ChatRowView::Fonts ChatRowView::fonts()
{
    return {Theme::font(Theme::TextStyle::body), Theme::font(Theme::TextStyle::body, QFont::DemiBold),
            Theme::font(Theme::TextStyle::caption), Theme::font(Theme::TextStyle::callout)};
}

qreal ChatRowView::height(const Fonts &fonts)
{
    const Lines l = lines(fonts);
    const qreal block = l.firstHeight + lineGap + l.secondHeight;
    return std::max(minimumHeight, std::ceil(std::max(avatarSize, block) + 2 * verticalPadding));
}

ChatRowView::Geometry ChatRowView::geometry(const Conversation &conversation, const QString &date,
                                            const QRectF &content, const Fonts &fonts)
{
    Geometry shape;
    const qreal middle = content.center().y();
    shape.avatar = QRectF(content.left(), middle - avatarSize / 2, avatarSize, avatarSize);

    const Lines l = lines(fonts);
    const qreal left = shape.avatar.right() + spacing;
    const qreal right = std::max(left, content.right());
    const qreal top = middle - (l.firstHeight + lineGap + l.secondHeight) / 2;

    qreal titleRight = right;
    if (!date.isEmpty()) {
        const qreal width = std::ceil(QFontMetricsF(fonts.date).horizontalAdvance(date));
        shape.date = QRectF(right - width, top, width, l.firstHeight);
        titleRight = shape.date.left() - minimumGap;
    }
    shape.title = QRectF(left, top, std::max<qreal>(0, titleRight - left), l.firstHeight);
    shape.firstBaseline = top + l.firstAscent;

    const qreal second = top + l.firstHeight + lineGap;
    qreal previewRight = right;
    if (conversation.unreadCount > 0) {
        const QSizeF badge = CountBadge::badgeSize(CountBadge::text(conversation.unreadCount), CountBadge::badgeFont());
        shape.badge = QRectF(QPointF(right - badge.width(), second + (l.secondHeight - badge.height()) / 2), badge);
        previewRight = shape.badge.left() - minimumGap;
    }
    shape.preview = QRectF(left, second, std::max<qreal>(0, previewRight - left), l.secondHeight);
    shape.secondBaseline = second + l.secondAscent;
    return shape;
}

QString ChatRowView::previewText(const Conversation &conversation)
{
    if (conversation.lastMessagePreview)
        return *conversation.lastMessagePreview;
    if (conversation.kind == ConversationKind::group)
        return QString::number(conversation.memberCount) + QStringLiteral(" members");
    return QStringLiteral("No messages yet");
}

QString ChatRowView::accessibility(const Conversation &conversation, std::optional<PresenceState> status)
{
    QStringList parts {conversation.title()};
    if (status)
        parts << label(*status).toLower();
    if (conversation.unreadCount > 0)
        parts << QString::number(conversation.unreadCount) + QStringLiteral(" unread");
    if (conversation.lastMessagePreview)
        parts << *conversation.lastMessagePreview;
    return parts.join(QStringLiteral(", "));
}

ChatRowView::Ink ChatRowView::ink(const QPalette &palette, bool onAccent)
{
    if (!onAccent)
        return {palette.color(QPalette::WindowText), Theme::secondaryText(palette)};
    const QColor text = palette.color(QPalette::HighlightedText);
    QColor faded = text;
    faded.setAlphaF(0.8);
    return {text, faded};
}

void ChatRowView::paint(QPainter &painter, const QRectF &content, const Row &row, const Fonts &fonts,
                        const QPalette &palette, bool onAccent)
{
    const Conversation &conversation = *row.conversation;
    const Geometry shape = geometry(conversation, row.date, content, fonts);
    const bool unread = conversation.unreadCount > 0;

    // Group and channel pictures never show presence.
    const std::optional<PresenceState> status =
        conversation.kind == ConversationKind::direct ? row.status : std::nullopt;
    QPalette picture = palette;
    // A channel's symbol and square turn light on the accent, as the texts do.
    if (onAccent)
        picture.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    ConversationAvatar::paint(painter, shape.avatar.topLeft(), conversation.name, row.photo, avatarKind(conversation),
                              avatarSize, status, picture);

    const auto [primary, secondary] = ink(palette, onAccent);

    painter.save();
    const QFont &titleFont = unread ? fonts.unreadTitle : fonts.title;
    painter.setFont(titleFont);
    painter.setPen(primary);
    const QString title =
        QFontMetricsF(titleFont).elidedText(conversation.title(), Qt::ElideRight, shape.title.width());
    painter.drawText(QPointF(shape.title.left(), shape.firstBaseline), title);

    if (!row.date.isEmpty()) {
        painter.setFont(fonts.date);
        painter.setPen(secondary);
        painter.drawText(QPointF(shape.date.left(), shape.firstBaseline), row.date);
    }

    painter.setFont(fonts.preview);
    painter.setPen(unread ? primary : secondary);
    // One line: a preview with line breaks shows them as spaces.
    QString preview = previewText(conversation);
    preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
    preview = QFontMetricsF(fonts.preview).elidedText(preview, Qt::ElideRight, shape.preview.width());
    painter.drawText(QPointF(shape.preview.left(), shape.secondBaseline), preview);
    painter.restore();

    if (unread) {
        QPalette badge = palette;
        // On the accent the badge turns into a light capsule so that it stays apart from it.
        if (onAccent)
            badge.setColor(QPalette::Highlight, QColor(255, 255, 255, 64));
        CountBadge::paint(painter, conversation.unreadCount, shape.badge, badge);
    }
}

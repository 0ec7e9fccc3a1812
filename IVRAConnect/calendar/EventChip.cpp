#include "calendar/EventChip.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "calendar/CalendarColors.h"
#include "calendar/CalendarText.h"
#include "calendar/Stripes.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

using CalendarPaint::faded;

namespace {

constexpr qreal chipRadius = 5;
constexpr qreal padX = 5;
constexpr qreal padY = 2;
constexpr qreal chipSpacing = 3;
constexpr qreal markSize = 9;

// A font of the application's family at a size relative to a 13-point body text.
QFont scaled(qreal points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    const qreal scale = points / 13.0;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * scale)));
    font.setWeight(weight);
    return font;
}

// The call mark in one colour, rendered once at twice its size for sharp high-density screens.
QPixmap callMark(const QColor &color)
{
    static QHash<QRgb, QPixmap> marks;
    const QRgb key = color.rgba();
    auto found = marks.constFind(key);
    if (found != marks.cend())
        return *found;
    const QPixmap pixmap = Icons::icon(QStringLiteral("video.fill"), color).pixmap(QSize(int(markSize), int(markSize)), 2.0);
    return marks.insert(key, pixmap).value();
}

const QString &joinText()
{
    static const QString text = QStringLiteral("Join");
    return text;
}

} // namespace

namespace CalendarPaint {

QColor faded(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

QColor primary(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Text);
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor gridLine(const QPalette &palette)
{
    return faded(primary(palette), 0.1);
}

} // namespace CalendarPaint

EventChip::Style EventChip::style(const QString &response, const QColor &color, const QPalette &palette)
{
    const QColor primary = palette.color(QPalette::Active, QPalette::Text);
    const QColor background = palette.color(QPalette::Active, QPalette::Base);
    Style style;
    if (response == QLatin1String("accepted")) {
        style.fill = color;
        style.text = Qt::white;
    } else if (response == QLatin1String("tentative")) {
        style.fill = background;
        style.stripes = faded(color, 0.3);
        style.border = color;
        style.text = primary;
    } else if (response == QLatin1String("declined")) {
        style.border = faded(Theme::secondaryText(palette), 0.4);
        style.text = Theme::secondaryText(palette);
        style.struck = true;
    } else {
        style.fill = background;
        style.border = color;
        style.dashed = true;
        style.text = primary;
    }
    return style;
}

QFont EventChip::textFont(bool struck)
{
    QFont font = scaled(11, QFont::Medium);
    font.setStrikeOut(struck);
    return font;
}

QFont EventChip::smallFont(bool bold)
{
    return scaled(9, bold ? QFont::Bold : QFont::Normal);
}

EventChip::EventChip(CalendarItem shown, const QDateTime &now, bool tallChip, const QPalette &palette, const CalendarMath &math)
    : item(std::move(shown)), tall(tallChip)
{
    const CalendarEvent &event = item.event;
    color = CalendarColors::color(event.color, palette);
    look = style(event.myResponse, color, palette);
    call = event.callConversationId.has_value() || CalendarText::joinURL(event).has_value();
    join = CalendarText::joinable(item, now);
    text = event.allDay ? event.title
                        : math.locale().toString(item.start.toTimeZone(math.zone()).time(), QLocale::ShortFormat)
            + QLatin1Char(' ') + event.title;
    m_accent = palette.color(QPalette::Active, QPalette::Highlight);
    if (call)
        m_mark = callMark(look.text);
}

void EventChip::place(const QRectF &frame)
{
    rect = frame;
    const QRectF content = frame.adjusted(padX, padY, -padX, -padY);
    qreal left = content.left();
    if (call)
        left += markSize + chipSpacing;
    qreal right = content.right();
    if (join) {
        m_badgeFont = smallFont(true);
        const QFontMetricsF metrics(m_badgeFont);
        const QSizeF size(metrics.horizontalAdvance(joinText()) + 8, metrics.height() + 2);
        m_badge = QRectF(QPointF(content.right() - size.width(), content.top()), size);
        right = m_badge.left() - chipSpacing;
    } else {
        m_badge = QRectF();
    }
    const qreal width = qMax<qreal>(0, right - left);
    m_font = textFont(look.struck);
    const QFont &font = m_font;
    m_text = QStaticText();
    m_text.setTextFormat(Qt::PlainText);
    m_text.setPerformanceHint(QStaticText::AggressiveCaching);
    if (tall) {
        m_text.setText(text);
        m_text.setTextWidth(width);
    } else {
        m_text.setText(QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
    }
    m_text.prepare(QTransform(), font);
    m_textAt = QPointF(left, content.top());
    m_textClip = QRectF(left, content.top(), width, qMax<qreal>(0, frame.bottom() - content.top()));
}

void EventChip::paint(QPainter &painter, bool hovered) const
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, chipRadius, chipRadius);
    if (look.fill.isValid())
        painter.fillPath(shape, look.fill);
    if (look.stripes.isValid()) {
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        Stripes::paint(painter, rect, look.stripes);
        painter.restore();
    }
    if (look.border.isValid()) {
        QPen pen(look.border, 1);
        if (look.dashed)
            pen.setDashPattern({3, 2});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), chipRadius - 0.5, chipRadius - 0.5);
    }
    if (hovered)
        painter.fillPath(shape, faded(look.text, 0.14));

    const QRectF content = rect.adjusted(padX, padY, -padX, -padY);
    if (call)
        painter.drawPixmap(QRectF(content.left(), content.top() + 2, markSize, markSize), m_mark, QRectF(m_mark.rect()));

    painter.setClipRect(m_textClip, Qt::IntersectClip);
    painter.setPen(look.text);
    painter.setFont(m_font);
    painter.drawStaticText(m_textAt, m_text);
    painter.restore();

    if (join && m_badge.isValid()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_accent);
        painter.drawRoundedRect(m_badge, m_badge.height() / 2, m_badge.height() / 2);
        painter.setPen(Qt::white);
        painter.setFont(m_badgeFont);
        painter.drawText(m_badge, Qt::AlignCenter, joinText());
        painter.restore();
    }
}

QString EventChip::accessibleText(const CalendarMath &math) const
{
    QString text = item.event.title + QStringLiteral(", ") + CalendarText::when(item, math) + QStringLiteral(", ")
        + CalendarText::response(item.event.myResponse);
    if (call)
        text += QStringLiteral(", video call");
    return text;
}

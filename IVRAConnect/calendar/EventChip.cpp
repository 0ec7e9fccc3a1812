/*
 * Prepares and paints one occurrence for the calendar grids in separate steps. The constructor
 * settles what depends on the event, the clock and the palette; place() turns a frame into text
 * lines and the positions of mark and badge; paint() only draws what those two stored. A new
 * palette, answer or time of day therefore needs a new chip, while a new frame needs only another
 * place(). Until place() has run the rect is empty and paint() returns at once.
 */
#include "calendar/EventChip.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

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
    // A font carries either a point size or a pixel size, and the unused one reads as -1, so the
    // unit in use is the one scaled. With a 26-pixel application font, scaled(11, …) gives 26 × 11
    // / 13 = 22 pixels.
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
    // One entry per distinct colour, alpha included, kept for the life of the process. The hash
    // has no lock, so it belongs to the GUI thread, as QPixmap does.
    static QHash<QRgb, QPixmap> marks;
    const QRgb key = color.rgba();
    auto found = marks.constFind(key);
    if (found != marks.cend())
        return *found;
    const QPixmap pixmap = Icons::icon(QStringLiteral("video.fill"), color).pixmap(QSize(int(markSize), int(markSize)), 2.0);
    return marks.insert(key, pixmap).value();
}

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
qreal luminance(const QColor &color)
{
    // The channels are gamma-encoded and must be made linear before they are weighted. Pure green
    // then gives 0.7152 and gets dark text in style(), pure blue gives 0.0722 and gets white.
    const auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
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
    // Multiplies the alpha instead of replacing it, so a colour that is already translucent gets
    // fainter still: 0.5 faded by 0.4 ends at 0.2.
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

QColor primary(const QPalette &palette)
{
    // The Active group is asked for by name, so the colours stay the same when the window loses
    // focus.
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

// Each branch sets only the parts its look has. A colour left unset stays invalid, and paint()
// skips that part.
EventChip::Style EventChip::style(const QString &response, const QColor &color, const QPalette &palette)
{
    const QColor primary = palette.color(QPalette::Active, QPalette::Text);
    const QColor background = palette.color(QPalette::Active, QPalette::Base);
    Style style;
    if (response == QLatin1String("accepted")) {
        style.fill = color;
        // White, except on the pale shades of the dark appearance where it could not be read.
        style.text = luminance(color) > 0.4 ? QColor(0x11, 0x18, 0x27) : QColor(Qt::white);
    } else if (response == QLatin1String("tentative")) {
        style.fill = background;
        style.stripes = faded(color, 0.3);
        style.border = color;
        style.text = primary;
    } else if (response == QLatin1String("declined")) {
        // No fill here, so whatever the grid painted behind a declined chip shows through.
        style.border = faded(Theme::secondaryText(palette), 0.4);
        style.text = Theme::secondaryText(palette);
        style.struck = true;
    } else {
        // Takes "needs_action" and also any value not known here, so an unknown answer looks like
        // no reply.
        style.fill = background;
        style.border = color;
        style.dashed = true;
        style.text = primary;
    }
    return style;
}

QFont EventChip::textFont()
{
    return scaled(11, QFont::Medium);
}

QFont EventChip::smallFont(bool bold)
{
    return scaled(9, bold ? QFont::Bold : QFont::Normal);
}

// The argument is moved into the member first; everything below must read the event from there.
EventChip::EventChip(CalendarItem shown, const QDateTime &now, bool tallChip, const QPalette &palette, const CalendarMath &math)
    : item(std::move(shown)), tall(tallChip)
{
    const CalendarEvent &event = item.event;
    color = CalendarColors::color(event.color, palette);
    look = style(event.myResponse, color, palette);
    call = event.callConversationId.has_value() || CalendarText::joinURL(event).has_value();
    // Decided once for the given moment. The badge does not appear or vanish by itself as time
    // passes.
    join = CalendarText::joinable(item, now);
    // Exactly one blank separates time and title; shownText() counts on it to cut the time out
    // again.
    text = event.allDay ? event.title
                        : CalendarText::date(item.start, QStringLiteral("jmm"), math)
            + QLatin1Char(' ') + event.title;
    m_accent = palette.color(QPalette::Active, QPalette::Highlight);
    // Taken from the text colour, so the hover veil contrasts with the fill in the same way the
    // text does.
    m_hover = faded(look.text, 0.14);
    m_border = QPen(look.border, 1);
    if (look.dashed)
        m_border.setDashPattern({3, 2});
    if (call)
        m_mark = callMark(look.text);
}

// A narrow chip drops the start time when it would leave no room for the title's first letters,
// beside it or on a line of its own.
QString EventChip::shownText(const QFontMetricsF &metrics, qreal width, int fit) const
{
    const QString &title = item.event.title;
    if (item.event.allDay || title.isEmpty())
        return text;
    // The time is what remains without the title and the blank: "09:00 Standup" has 13 characters,
    // less 7 and 1 leaves the 5 of "09:00".
    const QString time = text.first(text.size() - title.size() - 1);
    const QString elided = metrics.elidedText(text, Qt::ElideRight, width);
    // The ellipsis does not count as a visible letter. "09:00 St…" shows 8 characters, more than
    // the 6 of time and blank, so the time stays; "09:00 …" shows just 6 and, on a single line,
    // gives way to the title.
    const qsizetype visible = elided == text ? text.size() : elided.size() - 1;
    const bool titleBeside = visible > time.size() + 1;
    const bool timeAbove = fit >= 2 && metrics.horizontalAdvance(time) <= width;
    return titleBeside || timeAbove ? text : title;
}

// Empty before place(). The first entry can be an empty string when the text starts under the
// badge.
QStringList EventChip::lines() const
{
    QStringList texts;
    for (const QStaticText &line : m_lines)
        texts.append(line.text());
    return texts;
}

void EventChip::place(const QRectF &frame)
{
    rect = frame;
    // Start from an empty path: place() may run again, and the outline of the old frame would
    // otherwise stay in the clip.
    m_shape = QPainterPath();
    if (look.stripes.isValid())
        m_shape.addRoundedRect(frame, chipRadius, chipRadius);
    const QRectF content = frame.adjusted(padX, padY, -padX, -padY);
    m_markRect = QRectF(content.left(), content.top() + 2, markSize, markSize);
    qreal left = content.left();
    if (call)
        left += markSize + chipSpacing;
    qreal right = content.right();
    // The badge sits at the right edge with 4 units of padding on each side of its word, and the
    // text ends one spacing before it.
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
    m_font = textFont();
    const QFontMetricsF metrics(m_font);
    // The distance from line to line, here and in paint(). The fit below adds one leading to the
    // height because the last line needs none under it: a height of 38 with a leading of 1 and a
    // spacing of 13 gives 39 / 13 = 3 lines, not 2.
    m_lineSpacing = metrics.lineSpacing();
    // strikeOutPos() is measured up from the baseline and paint() works from the line's top, so an
    // ascent of 11 and a position of 4 give 7.
    m_strike = metrics.ascent() - metrics.strikeOutPos();
    // A tall chip shows the lines that fit its frame, the last one elided; the others keep to one.
    const int fit = tall ? qMax(1, int((content.height() + metrics.leading()) / m_lineSpacing)) : 1;
    const QString shown = shownText(metrics, width, fit);
    QList<QString> lines;
    if (fit == 1) {
        lines.append(metrics.elidedText(shown, Qt::ElideRight, width));
    } else {
        // The layout only finds the line breaks; what gets drawn are the strings cut out at those
        // places.
        QTextLayout wrapped(shown, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        wrapped.setTextOption(option);
        wrapped.beginLayout();
        // The badge narrows the first line only; the lines under it take the whole width. When
        // not even the first word fits beside the badge, the text starts under it.
        const qreal fullWidth = qMax<qreal>(0, content.right() - left);
        const qsizetype space = shown.indexOf(QLatin1Char(' '));
        // The empty entry stands for the line beside the badge. It counts towards the fit, and the
        // lines after it get the full width.
        if (join && metrics.horizontalAdvance(space < 0 ? shown : shown.left(space)) > width)
            lines.append(QString());
        for (QTextLine line = wrapped.createLine(); line.isValid(); line = wrapped.createLine()) {
            const qreal lineWidth = lines.isEmpty() ? width : fullWidth;
            if (lines.size() >= fit)
                break;
            line.setLineWidth(lineWidth);
            if (lines.size() + 1 == fit) {
                // The last line that fits takes the rest of the text, elided.
                lines.append(metrics.elidedText(shown.mid(line.textStart()).trimmed(), Qt::ElideRight, lineWidth));
                break;
            }
            // Trimmed because the range still holds the blank at which the line broke.
            lines.append(shown.mid(line.textStart(), line.textLength()).trimmed());
        }
        wrapped.endLayout();
    }
    m_lines.clear();
    for (const QString &line : lines) {
        // Plain text shows a title with tags as typed. Font and transform match those set in
        // paint(); another font there would force a new layout while painting.
        QStaticText prepared(line);
        prepared.setTextFormat(Qt::PlainText);
        prepared.setPerformanceHint(QStaticText::AggressiveCaching);
        prepared.prepare(QTransform(), m_font);
        m_lines.append(prepared);
    }
    m_textAt = QPointF(left, content.top());
    // The clip reaches the frame's bottom, not the content's, so a last line may use the lower
    // padding.
    m_textClip = QRectF(left, content.top(), qMax<qreal>(0, content.right() - left), qMax<qreal>(0, frame.bottom() - content.top()));
}

void EventChip::paint(QPainter &painter, bool hovered) const
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (look.fill.isValid()) {
        painter.setBrush(look.fill);
        painter.drawRoundedRect(rect, chipRadius, chipRadius);
    }
    if (look.stripes.isValid()) {
        // The rounded clip is combined with the one the caller set, and the inner restore drops it
        // before the border is drawn.
        painter.save();
        painter.setClipPath(m_shape, Qt::IntersectClip);
        Stripes::paint(painter, rect, look.stripes);
        painter.restore();
    }
    if (look.border.isValid()) {
        painter.setPen(m_border);
        painter.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its path, so half a unit of inset keeps the whole outline
        // inside the rect.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), chipRadius - 0.5, chipRadius - 0.5);
    }
    // The veil comes before mark, badge and text, which therefore keep their full colour.
    if (hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_hover);
        painter.drawRoundedRect(rect, chipRadius, chipRadius);
    }
    if (call)
        painter.drawPixmap(m_markRect, m_mark, QRectF(m_mark.rect()));
    if (join && m_badge.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_accent);
        painter.drawRoundedRect(m_badge, m_badge.height() / 2, m_badge.height() / 2);
        painter.setPen(Qt::white);
        painter.setFont(m_badgeFont);
        painter.drawText(m_badge, Qt::AlignCenter, joinText());
    }
    // A tall chip shorter than one line cuts its text at its bottom edge.
    if (tall)
        painter.setClipRect(m_textClip, Qt::IntersectClip);
    painter.setPen(look.text);
    painter.setFont(m_font);
    // Static text draws a font's strike-out line out of place, so the line is drawn here.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QPointF at = m_textAt + QPointF(0, i * m_lineSpacing);
        painter.drawStaticText(at, m_lines.at(i));
        if (look.struck && !m_lines.at(i).text().isEmpty())
            painter.fillRect(QRectF(at.x(), at.y() + m_strike, m_lines.at(i).size().width(), 1), look.text);
    }
    painter.restore();
}

QString EventChip::accessibleText(const CalendarMath &math) const
{
    QString text = item.event.title + QStringLiteral(", ") + CalendarText::when(item, math) + QStringLiteral(", ")
        + CalendarText::response(item.event.myResponse);
    if (call)
        text += QStringLiteral(", video call");
    return text;
}

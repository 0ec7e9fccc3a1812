/*
 * Lays out and paints a one-line key: a styled swatch and a label for the four answers, then the
 * call symbol with its own label. entries() is the one source of geometry: sizeHint() measures
 * where its last label ends and paintEvent() draws into the rectangles it returns, both with the
 * widget's own font. sample() is static and is handed its painter, rectangle and palette, so a
 * swatch can be drawn without a Legend. A font change affects size and pixels, a palette change
 * only pixels.
 */
#include "calendar/Legend.h"

#include <QEvent>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "calendar/CalendarColors.h"
#include "calendar/CalendarText.h"
#include "calendar/Stripes.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

const QStringList responses {QStringLiteral("accepted"), QStringLiteral("tentative"), QStringLiteral("needs_action"),
                             QStringLiteral("declined")};
constexpr qreal entryGap = 10;
constexpr qreal labelGap = 4;
constexpr QSizeF swatch(14, 9);
const QString callSymbol = QStringLiteral("video.fill");

QString labelOf(const QString &response)
{
    // An answer without a display text is shown under its raw name rather than as a blank label.
    const QString label = CalendarText::response(response);
    return label.isEmpty() ? response : label;
}

} // namespace

Legend::Legend(QWidget *parent) : QWidget(parent)
{
    setFont(Theme::font(Theme::TextStyle::caption));
    // With a fixed policy, layouts take sizeHint() as the exact size and do not squeeze the
    // labels.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setProperty("symbol", callSymbol);
    setAccessibleName(QStringLiteral("Styles show your response: going is solid, maybe is striped, no reply is "
                                     "outlined, declined is struck through"));
}

void Legend::sample(QPainter &painter, const QRectF &rect, const QString &response, const QPalette &palette)
{
    const QColor color = CalendarColors::color(std::nullopt, palette);
    constexpr qreal radius = 2;
    // A 1 px border drawn inside the edge.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (response == QLatin1StringView("accepted")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(rect, radius, radius);
    } else if (response == QLatin1StringView("tentative")) {
        QPainterPath shape;
        shape.addRoundedRect(rect, radius, radius);
        // The clip keeps the stripes inside the rounded corners. The inner restore() lifts it
        // again before the border is drawn.
        painter.save();
        painter.setClipPath(shape);
        QColor stripes = color;
        stripes.setAlphaF(0.4f);
        Stripes::paint(painter, rect, stripes);
        painter.restore();
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, radius, radius);
    } else if (response == QLatin1StringView("declined")) {
        QColor border = Theme::secondaryText(palette);
        // Scaling the alpha, rather than setting it, keeps the border fainter than the text even
        // where the text colour is already translucent.
        border.setAlphaF(border.alphaF() * 0.5f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, radius, radius);
    } else {
        // This branch takes "needs_action" and any answer not named above. Dash lengths count in
        // pen widths, so at 1 px they are 2 px on and 1.5 px off.
        QPen dashed(color, 1);
        dashed.setDashPattern({2, 1.5});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, radius, radius);
    }
    painter.restore();
}

QList<Legend::Entry> Legend::entries(qreal height) const
{
    const QFontMetricsF metrics(font());
    const qreal textHeight = metrics.height();
    const qreal middle = height / 2;
    // Marks on whole pixels, so that their 1 px borders stay sharp.
    QList<Entry> laid;
    qreal x = 0;
    for (const QString &response : responses) {
        const QString text = labelOf(response);
        // Rounding up keeps x whole, so the next mark starts on a pixel too. A label 40 px wide
        // puts the next entry 14 + 4 + 40 + 10 = 68 px further on.
        const qreal width = std::ceil(metrics.horizontalAdvance(text));
        // In a row 16 px high the swatch top is 8 - 4.5 = 3.5, floored to 3.
        laid.append({response, QRectF(QPointF(x, std::floor(middle - swatch.height() / 2)), swatch),
                     QRectF(x + swatch.width() + labelGap, middle - textHeight / 2, width, textHeight), text});
        x += swatch.width() + labelGap + width + entryGap;
    }
    // The call mark: the symbol in a square as tall as the line (the camera fills its middle).
    const qreal side = std::round(textHeight);
    const QString call = QStringLiteral("Video call");
    // The empty response is what tells paintEvent() to draw the symbol. This entry has to stay
    // last, since sizeHint() takes the width from the last label.
    laid.append({QString(), QRectF(x, std::floor(middle - side / 2), side, side),
                 QRectF(x + side + labelGap, middle - textHeight / 2, std::ceil(metrics.horizontalAdvance(call)),
                        textHeight),
                 call});
    return laid;
}

QSize Legend::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Only the right edge is used from this layout, and that does not depend on the height passed
    // in.
    const QList<Entry> laid = entries(metrics.height());
    return {int(std::ceil(laid.last().label.right())), int(std::ceil(std::max(metrics.height(), swatch.height())))};
}

void Legend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor ink = Theme::secondaryText(palette());
    painter.setFont(font());
    for (const Entry &entry : entries(height())) {
        if (!entry.response.isEmpty()) {
            sample(painter, entry.mark, entry.response, palette());
        } else {
            const QRect mark = entry.mark.toAlignedRect();
            Icons::icon(callSymbol, ink).paint(&painter, mark);
        }
        painter.setPen(ink);
        painter.drawText(entry.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry.text);
    }
}

void Legend::changeEvent(QEvent *event)
{
    // A new font changes the label widths, so the parent layout has to ask for sizeHint() again; a
    // repaint alone would keep the old size.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

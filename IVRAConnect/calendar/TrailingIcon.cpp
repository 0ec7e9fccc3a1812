/*
 * Measures and paints a push button whose symbol follows its title. The size hint and the paint
 * code both call the same layout function, so the room the button asks for fits what it draws. The
 * style paints only the bevel; title and symbol are then drawn by hand, centred as one block.
 */
#include "calendar/TrailingIcon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QtMath>

#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace TrailingIcon {

QFont iconFont()
{
    QFont font = Theme::font(Theme::TextStyle::body, QFont::Bold);
    // A font carries either a point size or a pixel size, and pointSizeF() is negative when it was
    // set in pixels. A 13-point body gives 8 points; a 20-pixel one gives 12.3, rounded to 12.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 8.0 / 13.0);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * 8.0 / 13.0)));
    return font;
}

qreal iconSide()
{
    // The drawn symbol takes about half of its square.
    return qCeil(QFontMetricsF(iconFont()).height());
}

Geometry layout(const QString &title, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal side = iconSide();
    const QSizeF text(metrics.horizontalAdvance(title), metrics.height());
    // The taller part sets the height and the other is centred on it: text 17 high beside a side
    // of 13 puts the symbol at y 2.
    const qreal height = qMax(text.height(), side);
    Geometry geometry;
    geometry.title = QRectF(QPointF(0, (height - text.height()) / 2), text);
    geometry.icon = QRectF(text.width() + spacing, (height - side) / 2, side, side);
    geometry.size = QSizeF(geometry.icon.right(), height);
    return geometry;
}

} // namespace TrailingIcon

TrailingIconButton::TrailingIconButton(const QString &title, const QString &symbol, QWidget *parent)
    : QPushButton(title, parent)
{
    Icons::apply(this, symbol);
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TrailingIconButton::sizeHint() const
{
    const QSizeF label = TrailingIcon::layout(text(), font()).size;
    // Rounding up keeps a fractional width from being cut: 60.3 becomes 61, plus 16 of insets is
    // 77.
    return QSize(qCeil(label.width()) + 2 * insetX, qCeil(label.height()) + 2 * insetY);
}

void TrailingIconButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Emptied so that the style gets no label of its own to draw under the one painted below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const TrailingIcon::Geometry parts = TrailingIcon::layout(text(), font());
    const QPointF origin((width() - parts.size.width()) / 2, (height() - parts.size.height()) / 2);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::ButtonText));
    painter.drawText(parts.title.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, text());
    icon().paint(&painter, parts.icon.translated(origin).toAlignedRect(), Qt::AlignCenter,
                 isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

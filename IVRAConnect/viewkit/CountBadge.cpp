// CountBadge: text, size and drawing of the unread badge.
#include "viewkit/CountBadge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewkit/Theme.h"

CountBadge::CountBadge(qint64 count, QWidget *parent) : QWidget(parent), m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCount(count);
}

void CountBadge::setCount(qint64 count)
{
    m_count = count;
    // Read out in full, without the cap.
    setAccessibleName(QStringLiteral("%1 unread").arg(count));
    updateGeometry();
    update();
}

QString CountBadge::text(qint64 count)
{
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QFont CountBadge::badgeFont()
{
    QFont font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    font.setPixelSize(11);
    return font;
}

QSize CountBadge::badgeSize(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text) + 12;
    return {std::max(18, int(std::ceil(width))), std::max(18, int(std::ceil(metrics.height())))};
}

QSize CountBadge::sizeHint() const
{
    return badgeSize(text(m_count), badgeFont());
}

void CountBadge::paint(QPainter &painter, qint64 count, const QRectF &capsule, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    // The accent colour, whether or not the window is active.
    painter.setBrush(palette.color(QPalette::Active, QPalette::Highlight));
    painter.drawRoundedRect(capsule, radius, radius);
    // The font follows the capsule, so a scaled badge keeps its proportions.
    QFont font = badgeFont();
    font.setPixelSize(std::max(1, qRound(11 * capsule.height() / badgeSize(text(count), badgeFont()).height())));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, text(count));
    painter.restore();
}

void CountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSize size = sizeHint();
    const QRectF capsule(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    paint(painter, m_count, capsule, palette());
}

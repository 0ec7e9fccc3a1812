/*
 * Measures and paints the text character by character through the same advance(), so the size
 * asked for fits what is drawn and a changing digit moves nothing after it.
 */
#include "calls/DigitsLabel.h"

#include <QPainter>
#include <algorithm>

QSize DigitsLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QChar c : text())
        width += advance(metrics, c);
    return {width, metrics.height()};
}

QString DigitsLabel::elapsed(const QDateTime &liveAt, const QDateTime &now)
{
    // A start that lies ahead of now counts as 0. For 3725000 ms this gives 3725 seconds, shown as
    // "62:05".
    const qint64 seconds = std::max<qint64>(liveAt.msecsTo(now) / 1000, 0);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void DigitsLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    int x = 0;
    for (const QChar c : text()) {
        const int width = advance(metrics, c);
        // Centring puts a narrow digit in the middle of the widest digit's cell.
        painter.drawText(QRect(x, 0, width, height()), Qt::AlignCenter, QString(c));
        x += width;
    }
}

int DigitsLabel::advance(const QFontMetrics &metrics, QChar c)
{
    if (!c.isDigit())
        return metrics.horizontalAdvance(c);
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

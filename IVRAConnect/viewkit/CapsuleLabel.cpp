#include "viewkit/CapsuleLabel.h"

#include <QPainter>

#include "viewkit/Theme.h"

CapsuleLabel::CapsuleLabel(const QString &text, QPalette::ColorRole fill, qreal opacity, const QMargins &margins,
                           QWidget *parent)
    : QLabel(text, parent), m_fill(fill), m_opacity(opacity)
{
    setFont(Theme::font(Theme::TextStyle::caption));
    setContentsMargins(margins);
}

void CapsuleLabel::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(m_fill);
        fill.setAlphaF(m_opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF capsule(rect());
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    QLabel::paintEvent(event);
}

/*
 * Paints the text itself on one line, elided to the current width at each paint while text() keeps
 * the whole string; it is placed left and vertically centred whatever alignment the label is
 * given.
 */
#include "viewkit/OneLineLabel.h"

#include <QPainter>

OneLineLabel::OneLineLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

void OneLineLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void OneLineLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), m_elideMode, contentsRect().width()));
}

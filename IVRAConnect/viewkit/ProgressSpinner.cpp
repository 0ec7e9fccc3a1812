/*
 * Draws a ring of fading spokes and turns it with a timer. Showing the widget starts the timer and
 * hiding it stops it, so a hidden spinner asks for no repaints. Each tick advances one step
 * counter, from which painting derives the opacity of every spoke.
 */
#include "viewkit/ProgressSpinner.h"

#include <QPainter>

namespace {
constexpr int spinnerSpokes = 12;
}

ProgressSpinner::ProgressSpinner(Size size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Loading"));
    // Twelve steps of 80 ms bring the head round once in 0.96 s.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spinnerSpokes;
        update();
    });
}

void ProgressSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize ProgressSpinner::sizeHint() const
{
    return {int(m_size), int(m_size)};
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.45;
    QPen pen(m_color.value_or(palette().color(QPalette::WindowText)));
    pen.setWidthF(qMax(1.5, side / 11.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < spinnerSpokes; ++spoke) {
        // The spoke under the turning head is the darkest; the ones behind it fade out.
        const int age = (m_step - spoke + spinnerSpokes) % spinnerSpokes;
        QColor color = pen.color();
        // At step 2, spoke 2 has age 0 and alpha 0.97, while spoke 3 has age (2 - 3 + 12) % 12 =
        // 11 and alpha of about 0.19.
        color.setAlphaF(0.85 * (1.0 - age / qreal(spinnerSpokes)) + 0.12);
        QPen spokePen = pen;
        spokePen.setColor(color);
        painter.setPen(spokePen);
        painter.save();
        painter.rotate(spoke * 360.0 / spinnerSpokes);
        // The round cap reaches half a pen width beyond the line, so the outer end is pulled in by
        // that much to stay inside the widget.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + pen.widthF() / 2));
        painter.restore();
    }
}

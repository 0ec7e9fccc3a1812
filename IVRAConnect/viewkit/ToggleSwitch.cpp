// ToggleSwitch: geometry and drawing.
#include "viewkit/ToggleSwitch.h"

#include <QPainter>
#include <cmath>

#include "viewkit/Theme.h"

ToggleSwitch::ToggleSwitch(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Keeps layouts from stretching the switch, so its width stays the one sizeHint() adds up.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ToggleSwitch::Geometry ToggleSwitch::geometry(const QSize &size, qreal labelWidth, bool on)
{
    Geometry geometry;
    const qreal middle = size.height() / 2.0;
    geometry.label = QRectF(0, 0, labelWidth, size.height());
    // Without a label the track starts after the margin instead of a gap. sizeHint() adds up the
    // same parts, so the two must change together.
    const qreal left = labelWidth > 0 ? labelWidth + gap : margin;
    geometry.track = QRectF(left, middle - trackHeight / 2, trackWidth, trackHeight);
    const qreal inset = 2;
    const qreal knob = trackHeight - 2 * inset;
    // The knob keeps 2 px from the track's edge at either end, and its diameter is 4 px less than
    // the track's height.
    const qreal x = on ? geometry.track.right() - inset - knob : geometry.track.left() + inset;
    geometry.knob = QRectF(x, geometry.track.top() + inset, knob, knob);
    return geometry;
}

qreal ToggleSwitch::labelWidth() const
{
    // Rounded up to a whole pixel so that the text is not cut off.
    return text().isEmpty() ? 0 : std::ceil(QFontMetricsF(font()).horizontalAdvance(text()));
}

QSize ToggleSwitch::sizeHint() const
{
    const qreal width = (text().isEmpty() ? margin : labelWidth() + gap) + trackWidth + margin;
    const int height = std::max(int(trackHeight + 2 * margin), QFontMetrics(font()).height() + 4);
    return {int(std::ceil(width)), height};
}

// Deliberately empty: QAbstractButton would flip the checked state here on a click. A click still
// emits clicked(), but the switch moves only when setChecked() is called.
void ToggleSwitch::nextCheckState()
{
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    // The label belongs to the target too, not just the track.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const Geometry shape = geometry(size(), labelWidth(), isChecked());
    const QPalette colors = palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(colors.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(shape.label, Qt::AlignLeft | Qt::AlignVCenter, text());

    // The Active group is used even when disabled, so the highlight keeps its hue and only the
    // alpha below shows the state.
    QColor track = colors.color(QPalette::Active, QPalette::Highlight);
    if (!isChecked()) {
        track = colors.color(QPalette::Active, QPalette::WindowText);
        track.setAlphaF(Theme::isDark(colors) ? 0.3 : 0.22);
    }
    // Halves whatever alpha the track has: 1 becomes 0.5 when on, and 0.22 becomes 0.11 when off
    // in a light palette.
    if (!isEnabled())
        track.setAlphaF(track.alphaF() * 0.5);
    const qreal radius = shape.track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(shape.track, radius, radius);

    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(236, 236, 236));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(shape.knob);

    if (hasFocus()) {
        QColor ring = colors.color(QPalette::Active, QPalette::Highlight);
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2 px pen centred 1 px outside the track covers from the track's edge to 2 px beyond
        // it, so the ring surrounds the track without overlapping it.
        const QRectF around = shape.track.adjusted(-1, -1, 1, 1);
        painter.drawRoundedRect(around, around.height() / 2, around.height() / 2);
    }
}

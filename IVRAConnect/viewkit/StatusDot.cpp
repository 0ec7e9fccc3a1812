// StatusDot: drawing of the presence dot.
#include "viewkit/StatusDot.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "viewkit/Theme.h"

namespace {

// An unlabelled dot is decoration: assistive technology skips it.
class StatusDotAccessible final : public QAccessibleWidget {
public:
    explicit StatusDotAccessible(StatusDot *dot) : QAccessibleWidget(dot, QAccessible::Graphic) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *dot = static_cast<const StatusDot *>(widget());
        // Read from the dot at each query, so a later change of state is picked up without a new
        // interface object.
        if (!dot->labelled() || !dot->state())
            state.invisible = true;
        return state;
    }
};

// Qt offers factories the object's class name and then those of its base classes, so a subclass of
// StatusDot is matched as well. Null for other objects lets Qt go on looking.
QAccessibleInterface *statusDotAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("StatusDot") && object && object->isWidgetType())
        return new StatusDotAccessible(static_cast<StatusDot *>(object));
    return nullptr;
}

} // namespace

StatusDot::StatusDot(std::optional<PresenceState> state, qreal size, bool labelled, QWidget *parent)
    : QWidget(parent), m_state(state), m_size(size), m_labelled(labelled)
{
    // A function-local static is initialised once per process, so the first dot installs the
    // factory and later dots do not add it again.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(statusDotAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setAttribute(Qt::WA_TranslucentBackground);
    refresh();
}

void StatusDot::setState(std::optional<PresenceState> state)
{
    if (m_state == state)
        return;
    m_state = state;
    refresh();
}

void StatusDot::refresh()
{
    const int side = m_state ? int(std::ceil(m_size)) : 0;
    setFixedSize(side, side);
    const QString text = m_state && m_labelled ? label(*m_state) : QString();
    setToolTip(text);
    setAccessibleName(text);
    update();
}

// Size 10 gives 2.2; size 6 would give 1.32 and is raised to 1.5 to keep the ring visible.
qreal StatusDot::ringWidth(qreal size)
{
    return std::max(size * 0.22, 1.5);
}

// The disc is the largest centred circle: a 12 x 8 frame gives a diameter of 8, starting 2 from
// the left. A ring width of 0 tells paint() to draw no ring, and only the offline state has one.
StatusDot::Geometry StatusDot::geometry(PresenceState state, const QRectF &frame)
{
    const qreal side = std::min(frame.width(), frame.height());
    const QRectF disc(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    return {disc, state == PresenceState::offline ? ringWidth(side) : 0};
}

QColor StatusDot::fill(PresenceState state, const QPalette &palette)
{
    switch (state) {
    case PresenceState::online: return Theme::color(Theme::SystemColor::green, palette);
    case PresenceState::away: return Theme::color(Theme::SystemColor::orange, palette);
    case PresenceState::onLeave: return Theme::color(Theme::SystemColor::purple, palette);
    // Filled with the window colour, an offline dot looks hollow on a window background and still
    // covers what lies beneath it.
    case PresenceState::offline: return palette.color(QPalette::Window);
    }
    return {};
}

void StatusDot::paint(QPainter &painter, PresenceState state, const QRectF &frame, const QPalette &palette)
{
    const Geometry shape = geometry(state, frame);
    // Pen, brush and render hint are changed below; the pair of save and restore gives the
    // caller's painter back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill(state, palette));
    painter.drawEllipse(shape.disc);
    if (shape.ringWidth > 0) {
        // Stroked inside the edge, so the ring keeps the dot's diameter.
        const qreal half = shape.ringWidth / 2;
        painter.setPen(QPen(Theme::color(Theme::SystemColor::gray, palette), shape.ringWidth));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path: with a disc of 10 and a ring of 2.2, the path is 7.8
        // across and the outer edge comes back to 10.
        painter.drawEllipse(shape.disc.adjusted(half, half, -half, -half));
    }
    painter.restore();
}

QSize StatusDot::sizeHint() const
{
    // Has to match the side that refresh() fixes the widget to.
    const int side = m_state ? int(std::ceil(m_size)) : 0;
    return {side, side};
}

void StatusDot::paintEvent(QPaintEvent *)
{
    if (!m_state)
        return;
    QPainter painter(this);
    // The exact size is centred in the rounded-up widget: 8.5 in 9 pixels leaves 0.25 on each
    // side.
    const QRectF frame((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paint(painter, *m_state, frame, palette());
}

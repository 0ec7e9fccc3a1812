// StatusPill: the wait before showing and the capsule's drawing.
#include "chat/StatusPill.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "chat/ChatStore.h"
#include "viewkit/Theme.h"

namespace {

const qreal horizontalPadding = 10;
const qreal verticalPadding = 4;
const qreal dotGap = 6;

QFont pillFont()
{
    return Theme::font(Theme::TextStyle::caption);
}

} // namespace

StatusPill::StatusPill(ChatStore *chat, QWidget *parent) : QWidget(parent), m_chat(chat)
{
    setObjectName(QStringLiteral("statusPill"));
    setToolTip(QStringLiteral("New messages are still saved. Reconnecting automatically."));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hidden before anything else, so that without a store the pill simply never shows.
    hide();
    if (!chat)
        return;
    m_timers = chat->timers();
    connect(chat, &ChatStore::connectionStatusChanged, this, &StatusPill::follow);
    // The signal reports only later changes, so the present status is taken up here.
    follow();
}

StatusPill::~StatusPill()
{
    // The waiting callback holds a bare this and must not run after the pill is gone. The shared
    // timers can still be reached if the store went first.
    cancelWait();
}

QString StatusPill::text() const
{
    return m_chat && m_chat->everConnected() ? QStringLiteral("Reconnecting…") : QStringLiteral("Connecting…");
}

void StatusPill::follow()
{
    if (!m_chat)
        return;
    const bool connected = m_chat->status() == ChatStore::Status::connected;
    // m_connected is empty on the first call and equals neither value, so that call always goes on
    // to hide the pill or start the wait.
    if (m_connected == connected) {
        // Only the wording may have changed.
        setAccessibleName(text());
        update();
        return;
    }
    m_connected = connected;
    // A wait from the previous state must not show the pill after a reconnect; the next
    // interruption starts its full 2.5 s anew.
    cancelWait();
    if (connected) {
        setShown(false);
        return;
    }
    m_waiting = m_timers->after(wait, [this] {
        // The id is spent once the timer fires; 0 stands for no wait, so cancelWait leaves it
        // alone.
        m_waiting = 0;
        setShown(true);
    });
}

void StatusPill::cancelWait()
{
    if (m_waiting && m_timers)
        m_timers->cancel(m_waiting);
    m_waiting = 0;
}

void StatusPill::setShown(bool shown)
{
    m_shown = shown;
    // The name is set before the event below, which tells assistive tools to read it.
    setAccessibleName(text());
    setVisible(shown);
    if (shown) {
        // Read out as it changes.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QRectF StatusPill::capsule() const
{
    const QFontMetricsF metrics(pillFont());
    // Dot, gap, text and both paddings: a text 70 wide gives 6 + 6 + 70 + 20 = 102. With a font
    // height of 13 the capsule is 13 + 8 = 21 high, and in a widget 200 wide it starts at 49.
    const qreal width = std::ceil(dotSize + dotGap + metrics.horizontalAdvance(text()) + 2 * horizontalPadding);
    const qreal height = std::ceil(std::max(metrics.height(), dotSize) + 2 * verticalPadding);
    return {(this->width() - width) / 2, 0, width, height};
}

QSize StatusPill::sizeHint() const
{
    const QRectF shape = capsule();
    // The space below the capsule is part of the widget: a height of 21 asks for 27.
    return {int(shape.width()), int(shape.height() + bottomSpace)};
}

bool StatusPill::event(QEvent *event)
{
    // The help text belongs to the capsule, not to the space beside it.
    if (event->type() == QEvent::ToolTip && !capsule().contains(static_cast<QHelpEvent *>(event)->pos())) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsule();
    const qreal radius = shape.height() / 2;
    QColor material = palette().color(QPalette::Base);
    material.setAlphaF(0.85);
    painter.setPen(Qt::NoPen);
    painter.setBrush(material);
    painter.drawRoundedRect(shape, radius, radius);
    // The border inside the edge.
    painter.setPen(QPen(Theme::separator(palette()), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen of width 1 straddles its path, so the path lies half a unit inside and the stroke
    // stays within the capsule.
    const QRectF edge = shape.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);

    const QRectF dot(shape.left() + horizontalPadding, shape.center().y() - dotSize / 2, dotSize, dotSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(Theme::SystemColor::orange, palette()));
    painter.drawEllipse(dot);

    painter.setFont(pillFont());
    painter.setPen(Theme::secondaryText(palette()));
    // The room left is what capsule() reserved for the text: 102 - 10 - 6 - 6 - 10 = 70.
    const QRectF label(dot.right() + dotGap, shape.top(), shape.right() - horizontalPadding - dot.right() - dotGap,
                       shape.height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text());
}

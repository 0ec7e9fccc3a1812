// ResizeHandle: the line, its strip and the drag.
#include "chat/ResizeHandle.h"

#include <QEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "viewkit/Theme.h"

ResizeHandle::ResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double lower,
                           double upper, QWidget *parent)
    : QWidget(parent), m_width(std::move(width)), m_setWidth(std::move(setWidth)), m_lower(lower), m_upper(upper)
{
    // The strip is made as a child of the parent, not of the handle, since a child would be
    // clipped to the handle's width of 1. Its mouse events come back through the event filter.
    setObjectName(QStringLiteral("resizeHandle"));
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_hit = new QWidget(parent);
    m_hit->setObjectName(QStringLiteral("resizeHitArea"));
    // Transparent, and all of it takes the pointer.
    m_hit->setAttribute(Qt::WA_NoSystemBackground);
    m_hit->setCursor(Qt::SplitHCursor);
    m_hit->installEventFilter(this);
    m_hit->hide();
}

ResizeHandle::~ResizeHandle()
{
    // The parent owns the strip, so it would outlive the handle; if the parent has deleted it
    // already, the pointer is null and this does nothing.
    delete m_hit;
}

void ResizeHandle::dragPressed(const QPointF &global)
{
    m_pressed = global;
    m_dragging = false;
    m_start.reset();
}

void ResizeHandle::dragMoved(const QPointF &global)
{
    // A move without a left press before it has no origin to measure from.
    if (!m_pressed)
        return;
    if (!m_dragging) {
        // The distance counts in any direction. Once passed, the threshold is off until the next
        // press, so the pointer may return to its origin.
        if (QLineF(*m_pressed, global).length() < 1)
            return;
        m_dragging = true;
    }
    // The width is read once, when the drag really begins. Adding the whole translation to a width
    // that already follows the pointer would count the movement twice.
    if (!m_start)
        m_start = m_width();
    const double translation = global.x() - m_pressed->x();
    // With a range of 200 to 400 and a start of 240, a move by 30 gives 270 and a move by -60
    // gives 200 instead of 180.
    m_setWidth(std::clamp(*m_start + translation, m_lower, m_upper));
}

void ResizeHandle::dragReleased()
{
    m_pressed.reset();
    m_dragging = false;
    m_start.reset();
}

void ResizeHandle::placeHitArea()
{
    // Empty before the constructor has made the strip and after the parent has deleted it.
    if (!m_hit)
        return;
    // Handle and strip share the parent's coordinates. For a line at x 100, 100 + 0 - 4 puts the
    // strip at 96 to 104.
    m_hit->setGeometry(x() + width() / 2 - hitWidth / 2, y(), hitWidth, height());
    m_hit->setVisible(isVisible());
    m_hit->raise();
}

bool ResizeHandle::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // A sibling does not follow the handle by itself, so each of these changes is passed on.
        placeHitArea();
        break;
    default: break;
    }
    return QWidget::event(event);
}

bool ResizeHandle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_hit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons start no drag and stay unhandled; releasing one during a drag does not end
        // it either.
        if (mouse->button() != Qt::LeftButton)
            return false;
        dragPressed(mouse->globalPosition());
        return true;
    }
    case QEvent::MouseMove:
        dragMoved(static_cast<QMouseEvent *>(event)->globalPosition());
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            dragReleased();
        return true;
    default: return false;
    }
}

void ResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::separator(palette()));
}

/*
 * Paints one chart and turns mouse and key input into changes sent through the store. Painting
 * asks drawing() whether the kept image is stale, makes a new one if so, and adds the border and
 * handle on top. A drag changes only the local frame until the button is released, then sends a
 * single move or resize; the arrow keys send one for each press. The layer supplies the store,
 * places the widget from its frame and translates points into anchors.
 */
#include "sheets/SheetChartView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QtMath>
#include <algorithm>

#include "sheets/SheetChartLayer.h"
#include "sheets/SheetChartStore.h"
#include "sheets/SheetChartText.h"
#include "viewkit/Theme.h"

namespace {

// Both ways of resizing, by the corner and by Shift with an arrow key, clamp to these bounds.
constexpr int chartMinWidth = 160;
constexpr int chartMaxWidth = 2000;
constexpr int chartMinHeight = 120;
constexpr int chartMaxHeight = 1500;
// The square at the bottom-right corner that resizes a selected chart; a little larger than
// the handle painted there.
constexpr int chartCornerGrip = 14;
constexpr int chartHandle = 10;

bool chartViewKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

SheetChartView::SheetChartView(const SheetChart &chart, SheetChartLayer &layer) : QWidget(&layer), m_layer(layer)
{
    setObjectName(QStringLiteral("chart-") + chart.id);
    setFocusPolicy(Qt::ClickFocus);
    // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
    // area itself, with the image or with a plain fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setChart(chart);
}

void SheetChartView::setChart(const SheetChart &chart)
{
    // Nothing is repainted from here. The next paint notices the new record by comparing it with
    // the one last drawn.
    m_chart = chart;
    setAccessibleName(label(chart));
}

void SheetChartView::setFrame(const QRect &frame)
{
    // Only records the rectangle; the widget itself moves when the layer arranges its views.
    m_frame = frame;
}

QString SheetChartView::label(const SheetChart &chart)
{
    QString text = SheetChartText::type(chart.type) + QStringLiteral(" chart");
    if (!chart.title.isEmpty())
        text += QStringLiteral(": ") + chart.title;
    return text;
}

bool SheetChartView::event(QEvent *event)
{
    // The chart's own keys win over shortcuts elsewhere in the window.
    if (event->type() == QEvent::ShortcutOverride && chartViewKey(static_cast<QKeyEvent *>(event)->key())
        && m_layer.store()) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

SheetChartView::Drawn SheetChartView::current() const
{
    return {m_chart, m_data, size(), devicePixelRatioF(), SheetChartColors::of(palette())};
}

bool SheetChartView::canDraw() const
{
    return m_layer.model() && m_layer.store();
}

std::optional<SheetChartView::Drawing> SheetChartView::drawing() const
{
    if (!canDraw() || (m_drawn && *m_drawn == current() && !m_image.isNull()))
        return std::nullopt;
    // The drawing can outlive the store, so the callback holds a QPointer and falls back to a 0 to
    // 1 scale.
    const QPointer<SheetChartStore> store = m_layer.store();
    const auto ticks = [store](double low, double high, qint64 count) {
        return store ? store->ticks(low, high, count) : SheetLogic::Ticks {0, 1, {0, 1}};
    };
    const SheetChartColors colors = SheetChartColors::of(palette());
    return Drawing {SheetChartRenderer(m_chart, m_data, QSizeF(size()), Theme::isDark(palette()), ticks, colors),
                    size(), devicePixelRatioF(), colors.background, font()};
}

QImage SheetChartView::Drawing::paint() const
{
    // Rounding up keeps the last partial pixel: a width of 161 at ratio 1.25 is 201.25, so 202
    // pixels. With the ratio set on the image, the renderer works in logical units. The fill is
    // needed because a new QImage starts with undefined contents.
    QImage image(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    renderer.draw(painter);
    return image;
}

void SheetChartView::setDrawn(const QImage &image)
{
    m_image = image;
    // The state is taken now, not when the image was begun, so an image of an earlier state would
    // pass as current and stay on screen.
    m_drawn = current();
}

void SheetChartView::paintEvent(QPaintEvent *)
{
    if (const std::optional<Drawing> redraw = drawing())
        setDrawn(redraw->paint());
    QPainter painter(this);
    const SheetChartColors colors = SheetChartColors::of(palette());
    if (canDraw())
        painter.drawImage(QPointF(0, 0), m_image);
    else
        painter.fillRect(rect(), colors.background);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so the inset is half its width: 1 for the 2 wide
    // selection border, 0.5 for the thin one. Otherwise the widget's edge would cut the stroke.
    const double inset = m_selected ? 1 : 0.5;
    painter.setPen(m_selected ? QPen(colors.accent, 2) : QPen(colors.separator, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
    if (m_selected && m_canEdit)
        painter.fillRect(QRectF(width() - chartHandle, height() - chartHandle, chartHandle, chartHandle), colors.accent);
}

void SheetChartView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons do nothing here, and never reach the cells underneath.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The corner resizes only a chart that was selected before this click.
    const bool wasSelected = m_selected;
    // setSelectedId emits before it returns, and a slot may delete this view or change m_selected.
    // That is why the old selection is read beforehand and the pointer is tested afterwards.
    const QPointer<SheetChartView> self(this);
    if (SheetChartStore *store = m_layer.store())
        store->setSelectedId(m_chart.id);
    if (!self)
        return;
    setFocus(Qt::MouseFocusReason);
    if (!m_canEdit)
        return;
    const QPoint at = event->position().toPoint();
    const bool corner = wasSelected && at.x() > width() - chartCornerGrip && at.y() > height() - chartCornerGrip;
    // The pointer is kept in screen coordinates because the widget moves under it during a drag,
    // which would shift local ones.
    m_start = Start {event->globalPosition().toPoint(), m_frame, corner};
    m_dragging = true;
}

void SheetChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event instead of a press, so a drag
    // begun with it would otherwise be missed.
    mousePressEvent(event);
}

void SheetChartView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_start)
        return;
    // Movement is measured from the start of the drag, not from the last event, so clamping loses
    // nothing. From a width of 200, pulling 100 to the left stops at 160, and coming back to 20
    // left of the start gives 180.
    const QPoint moved = event->globalPosition().toPoint() - m_start->pointer;
    QRect next = m_start->frame;
    if (m_start->corner) {
        next.setSize({std::clamp(next.width() + moved.x(), chartMinWidth, chartMaxWidth),
                      std::clamp(next.height() + moved.y(), chartMinHeight, chartMaxHeight)});
    } else {
        next.moveTopLeft({std::max(0, next.x() + moved.x()), std::max(0, next.y() + moved.y())});
    }
    setFrame(next);
    m_layer.arrange();
    update();
}

void SheetChartView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_dragging = false;
    if (!m_start)
        return;
    const Start start = *m_start;
    // The drag is over before anything is sent, because update emits listChanged during the call
    // and its listeners should no longer see this view as dragging.
    m_start.reset();
    // A click without movement only selects.
    if (m_frame == start.frame || !m_layer.store())
        return;
    if (start.corner)
        sendResize(m_frame.width(), m_frame.height());
    else
        sendMove(m_frame.topLeft());
}

void SheetChartView::keyPressEvent(QKeyEvent *event)
{
    SheetChartStore *store = m_layer.store();
    const int key = event->key();
    if (!store || !chartViewKey(key)) {
        // Keys of no meaning to a chart go on to the grid; with the store gone every key is dropped.
        event->setAccepted(!store);
        return;
    }
    event->accept();
    // Escape comes before the m_canEdit test, so a read-only chart can be deselected too.
    if (key == Qt::Key_Escape) {
        store->setSelectedId(std::nullopt);
        if (QWidget *home = m_layer.home())
            home->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!m_canEdit)
        return;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Started and left running: the store reports a failure through its error.
        QCoro::Task<> removing = store->remove(m_chart.id);
        // Letting the task object go does not cancel the coroutine, which has its own copy of the
        // id.
        Q_UNUSED(removing);
        if (QWidget *home = m_layer.home())
            home->setFocus(Qt::OtherFocusReason);
        return;
    }
    arrow(event);
}

void SheetChartView::arrow(QKeyEvent *event)
{
    // A press moves or resizes by 10, or by 1 with Alt for fine placement.
    const int step = event->modifiers() & Qt::AltModifier ? 1 : 10;
    QPoint by;
    switch (event->key()) {
    case Qt::Key_Left:
        by = {-step, 0};
        break;
    case Qt::Key_Right:
        by = {step, 0};
        break;
    case Qt::Key_Down:
        by = {0, step};
        break;
    // Only Up is left here: keyPressEvent lets no other keys through and has already dealt with
    // Escape and the delete keys.
    default:
        by = {0, -step};
        break;
    }
    // The frame follows the store's record at the next reload.
    if (event->modifiers() & Qt::ShiftModifier)
        sendResize(std::clamp(m_frame.width() + by.x(), chartMinWidth, chartMaxWidth),
                   std::clamp(m_frame.height() + by.y(), chartMinHeight, chartMaxHeight));
    else
        sendMove(m_frame.topLeft() + by);
}

void SheetChartView::sendMove(QPointF to)
{
    SheetChartStore *store = m_layer.store();
    if (!store)
        return;
    const JSONValue patch = m_layer.anchor(to);
    // The same patch goes to the server and into the local change, so both describe one anchor. It
    // is captured by value because the store keeps the function and may run it again after this
    // method has returned.
    QCoro::Task<> moving = store->update(m_chart.id, patch,
                                         [patch](SheetChart &chart) { SheetChartLayer::applyAnchor(patch, chart); });
    Q_UNUSED(moving);
}

void SheetChartView::sendResize(qint64 width, qint64 height)
{
    SheetChartStore *store = m_layer.store();
    if (!store)
        return;
    const JSONValue patch = JSONValue::Object {{QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
    // The sizes are absolute, so a replay over another base record gives the same result.
    QCoro::Task<> resizing = store->update(m_chart.id, patch, [width, height](SheetChart &chart) {
        chart.width = width;
        chart.height = height;
    });
    Q_UNUSED(resizing);
}

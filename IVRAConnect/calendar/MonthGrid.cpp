/*
 * Shows a month as six weeks of seven day cells, with event chips and a link to the events that do
 * not fit. The static layout() turns model, size, palette and font metrics into plain rectangles,
 * and painting, hit testing and keyboard movement all work from that result. Changes only mark it
 * dirty through invalidate(); currentLayout() rebuilds it at the next use, so code that reads
 * m_layout directly has to call currentLayout() first. Mouse and keyboard both address places as a
 * Target of part, cell and chip index, and both end in activate(), which passes the action to the
 * model.
 */
#include "calendar/MonthGrid.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "calendar/CalendarModel.h"
#include "calendar/CalendarText.h"
#include "viewkit/Theme.h"

using namespace CalendarPaint;

namespace {

constexpr qreal cellPad = 4;
constexpr qreal dayNumberSize = 22;
constexpr qreal cellSpacing = 2;
constexpr qreal monthRadius = 10;

QFont monthHeadingFont()
{
    return Theme::font(Theme::TextStyle::caption, QFont::DemiBold);
}

QFont monthNumberFont(bool today)
{
    return Theme::font(Theme::TextStyle::caption, today ? QFont::Bold : QFont::Normal);
}

} // namespace

MonthGrid::MonthGrid(CalendarModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    // Without tracking, move events arrive only while a button is held, and nothing would react to
    // hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_model->title());
    // The list deduces one type for its elements, so a signal added here needs the same signature
    // as the others.
    for (auto signal : {&CalendarModel::itemsChanged, &CalendarModel::cursorChanged, &CalendarModel::nowChanged,
                        &CalendarModel::viewChanged})
        connect(m_model, signal, this, &MonthGrid::invalidate);
}

MonthGrid::Metrics MonthGrid::Metrics::fromFonts()
{
    const qreal caption = QFontMetricsF(monthHeadingFont()).height();
    // The heading is the caption height with 5 px above and below; layout() takes the same 10 px
    // off again for the text rectangles. The second value is the height of the "more" link.
    return {5 + caption + 5, caption};
}

QString MonthGrid::newEventText(const QDateTime &day, const CalendarMath &math)
{
    // Shared by the tooltip and the accessible description, so both say the same.
    return QStringLiteral("New event on ") + CalendarText::date(day, QStringLiteral("yMMMMEEEEd"), math);
}

MonthGrid::Layout MonthGrid::layout(const CalendarModel &model, const QSizeF &size, const QPalette &palette,
                                    const Metrics &metrics)
{
    const CalendarMath &math = model.math();
    Layout layout;
    // The grid starts at the week that holds the first of the month, so up to six days of the
    // month before can lead it. Even then 6 + 31 = 37 days fit in the 42 cells.
    const QDateTime from = math.startOfWeek(math.firstOfMonth(model.cursor()));
    // Day and month are read in the calendar's own zone. In another zone an instant near midnight
    // could fall on a neighbouring date.
    const int month = model.cursor().toTimeZone(math.zone()).date().month();
    const QDate today = math.startOfDay(model.now()).toTimeZone(math.zone()).date();

    const qreal width = size.width() / 7;
    for (int c = 0; c < 7; ++c) {
        layout.headings.append(CalendarText::date(from.addDays(c), QStringLiteral("EEE"), math));
        layout.headingRects.append(QRectF(c * width + 6, 5, width - 12, metrics.heading - 10));
    }

    // The extra pixel is the separator that paintGrid() draws at weeksTop - 1.
    layout.weeksTop = metrics.heading + 1;
    layout.rowHeight = qMax<qreal>(0, size.height() - layout.weeksTop) / 6;
    // A row of 90 px gives (90 - 30) / 19, cut to 3. A row of 40 px gives 0, and a lower one would
    // go negative without the qMax.
    layout.room = qMax(0, int((layout.rowHeight - 30) / 19));
    // At least one chip is laid out even where there is no room, and never more than three. The
    // "more" link below counts on that minimum, as it is placed relative to the last chip.
    layout.limit = qBound(1, layout.room, 3);

    const QFontMetricsF linkMetrics(monthHeadingFont());
    const QList<CalendarItem> &items = model.items();
    layout.cells.reserve(42);
    for (int i = 0; i < 42; ++i) {
        Cell cell;
        // Taking the start of the day again brings the cell back to the calendar's day boundary
        // after the date arithmetic.
        cell.day = math.startOfDay(from.addDays(i));
        const QDate date = cell.day.toTimeZone(math.zone()).date();
        cell.outside = date.month() != month;
        cell.today = date == today;
        cell.number = QString::number(date.day());
        cell.rect = QRectF((i % 7) * width, layout.weeksTop + (i / 7) * layout.rowHeight, width, layout.rowHeight);
        cell.circle = QRectF(cell.rect.left() + cellPad, cell.rect.top() + cellPad, dayNumberSize, dayNumberSize);

        const QList<CalendarItem> on = math.on(items, cell.day);
        // With 5 events and a limit of 3, three chips are shown and the link reads "2 more".
        const int shown = std::min<int>(layout.limit, on.size());
        qreal y = cell.circle.bottom() + cellSpacing;
        const qreal chipWidth = qMax<qreal>(0, cell.rect.width() - 2 * cellPad);
        for (int k = 0; k < shown; ++k) {
            EventChip chip(on.at(k), model.now(), false, palette, math);
            chip.place(QRectF(cell.rect.left() + cellPad, y, chipWidth, EventChip::lineHeight));
            cell.chips.append(std::move(chip));
            y += EventChip::lineHeight + cellSpacing;
        }
        cell.hidden = int(on.size()) - shown;
        if (cell.hidden > 0) {
            cell.moreText = QString::number(cell.hidden) + QStringLiteral(" more");
            // The link is only as wide as its text, so the rest of that line does not react to the
            // pointer; a narrow cell caps it at the chip width.
            const qreal textWidth = std::min(chipWidth, linkMetrics.horizontalAdvance(cell.moreText) + 2);
            // Right under the last chip, so that it still fits a 60 px row.
            cell.more = QRectF(cell.rect.left() + cellPad, y - cellSpacing + 1, textWidth, metrics.link);
            // Where the row is too short for it under the chips, it goes beside the day number
            // rather than being cut off.
            if (cell.more.bottom() > cell.rect.bottom())
                cell.more.moveTopRight(QPointF(cell.rect.right() - cellPad,
                                               cell.circle.center().y() - metrics.link / 2));
        }
        layout.cells.append(std::move(cell));
    }
    return layout;
}

// Finds what lies under a point, trying number, chips and link in that order. An empty Target,
// with part none, means blank cell space, the heading or a point outside the grid.
MonthGrid::Target MonthGrid::hit(const Layout &layout, const QPointF &point)
{
    for (int i = 0; i < layout.cells.size(); ++i) {
        const Cell &cell = layout.cells.at(i);
        if (!cell.rect.contains(point))
            continue;
        // The number reacts over its circle.
        const QPointF centre = cell.circle.center();
        const qreal dx = point.x() - centre.x(), dy = point.y() - centre.y();
        // Squared distances save the root. With a radius of 11, a point 7 px off both ways counts
        // (98 against 121), one 8 px off does not (128).
        if (dx * dx + dy * dy <= (dayNumberSize / 2) * (dayNumberSize / 2))
            return {Part::number, i, -1};
        for (int k = 0; k < cell.chips.size(); ++k)
            if (cell.chips.at(k).rect.intersected(cell.rect).contains(point))
                return {Part::chip, i, k};
        if (!cell.more.isEmpty() && cell.more.intersected(cell.rect).contains(point))
            return {Part::more, i, -1};
        return {};
    }
    return {};
}

// Rebuilds the layout if it is dirty, then repairs the targets that index into it. The rebuild
// replaces the cells, so a reference to a cell must not be kept across a later call that may
// rebuild.
const MonthGrid::Layout &MonthGrid::currentLayout()
{
    if (m_dirty) {
        m_layout = layout(*m_model, size(), palette(), Metrics::fromFonts());
        // Cleared only after the rebuild, and targets() below then reads the new m_layout.
        m_dirty = false;
        // Keep the keyboard on the same place when it still exists.
        if (m_focus.part != Part::none) {
            const Target kept = m_focus;
            const QList<Target> all = targets();
            // When a focused chip or link is gone, the focus falls back to the day number of the
            // same cell, which is present for all 42 cells.
            if (!all.contains(kept))
                m_focus = {Part::number, kept.cell, -1};
        }
        // A hover on a chip that no longer exists is dropped, not moved, as the next mouse move
        // sets it anew.
        if (!targets().contains(m_hover))
            m_hover = {};
    }
    return m_layout;
}

QRectF MonthGrid::rectOf(const Target &target)
{
    // Goes through currentLayout(), so a target from before a change may be out of range by now;
    // that gives an empty rectangle.
    const Layout &layout = currentLayout();
    if (target.cell < 0 || target.cell >= layout.cells.size())
        return {};
    const Cell &cell = layout.cells.at(target.cell);
    switch (target.part) {
    case Part::number:
        return cell.circle;
    case Part::chip:
        return target.chip >= 0 && target.chip < cell.chips.size() ? cell.chips.at(target.chip).rect : QRectF();
    case Part::more:
        return cell.more;
    case Part::none:
        break;
    }
    return {};
}

void MonthGrid::invalidate()
{
    // Cheap enough to call for several signals in a row: the layout is built once, when something
    // next needs it.
    m_dirty = true;
    setAccessibleName(m_model->title());
    update();
}

void MonthGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    invalidate();
}

void MonthGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The chips are built with the palette and the link with font metrics, so a repaint without a
    // new layout would show the old look.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange)
        invalidate();
}

// The colours and fonts of the day cells, taken once per paint: a day's number, and the link to
// the events that do not fit.
struct MonthGrid::CellStyle {
    explicit CellStyle(const QPalette &pal)
        : text(primary(pal)), secondary(Theme::secondaryText(pal)), accent(CalendarPaint::accent(pal))
    {
        linkHovered.setUnderline(true);
    }

    QColor text;
    QColor secondary;
    QColor accent;
    QFont regular = monthNumberFont(false);
    QFont bold = monthNumberFont(true);
    QFont link = monthHeadingFont();
    // Members are initialised in the order they are declared, so link has to stay above this line,
    // and the constructor can then underline the copy alone.
    QFont linkHovered = link;
};

void MonthGrid::paintEvent(QPaintEvent *)
{
    const Layout &layout = currentLayout();
    const QPalette &pal = palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    QPainterPath outline;
    outline.addRoundedRect(frame, monthRadius, monthRadius);
    // The clip rounds the corners of all that follows: base colour, headings, cell tints and
    // lines. The border comes last with the clip off, or its outer edge would be trimmed.
    painter.setClipPath(outline);
    // The active colour group is named so that the background stays the same when the window loses
    // focus.
    painter.fillRect(frame, pal.color(QPalette::Active, QPalette::Base));

    paintGrid(painter, layout, frame);
    const CellStyle style(pal);
    for (int i = 0; i < layout.cells.size(); ++i)
        paintCell(painter, layout.cells.at(i), i, style);
    paintFocusRing(painter);

    painter.setClipping(false);
    painter.setPen(QPen(gridLine(pal), 1));
    painter.setBrush(Qt::NoBrush);
    // The path is half a pixel in, so its radius is half a pixel smaller too and the curve stays
    // parallel to the clip.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), monthRadius - 0.5, monthRadius - 0.5);
}

void MonthGrid::paintGrid(QPainter &painter, const Layout &layout, const QRectF &frame) const
{
    const QPalette &pal = palette();
    const QColor text = primary(pal);
    const QColor line = gridLine(pal);

    // Weekday headings.
    painter.fillRect(QRectF(0, 0, frame.width(), layout.weeksTop - 1), faded(text, 0.04));
    painter.setFont(monthHeadingFont());
    painter.setPen(Theme::secondaryText(pal));
    for (int c = 0; c < layout.headings.size(); ++c)
        painter.drawText(layout.headingRects.at(c), Qt::AlignLeft | Qt::AlignVCenter, layout.headings.at(c));
    painter.fillRect(QRectF(0, layout.weeksTop - 1, frame.width(), 1), Theme::separator(pal));

    // Cell backgrounds, then the lines between them.
    for (const Cell &cell : layout.cells) {
        // Today's tint goes first, so a today that lies outside the shown month is still marked as
        // today.
        if (cell.today)
            painter.fillRect(cell.rect, faded(accent(pal), 0.07));
        else if (cell.outside)
            painter.fillRect(cell.rect, faded(text, 0.025));
    }
    // Positions are rounded so that the 1 px lines stay sharp. At 700 px width the first one fills
    // the pixel from 99 to 100, the last of its column. The height may overshoot, as the clip cuts
    // it at the frame.
    for (int c = 1; c < 7; ++c)
        painter.fillRect(QRectF(std::round(c * frame.width() / 7) - 1, layout.weeksTop, 1, frame.height()), line);
    for (int r = 1; r < 6; ++r)
        painter.fillRect(QRectF(0, std::round(layout.weeksTop + r * layout.rowHeight) - 1, frame.width(), 1), line);
}

void MonthGrid::paintCell(QPainter &painter, const Cell &cell, int index, const CellStyle &style) const
{
    painter.save();
    // Intersecting keeps the rounded outline set by paintEvent(). Replacing it would let the
    // corner cells paint over the corners.
    painter.setClipRect(cell.rect, Qt::IntersectClip);
    const bool numberHovered = m_hover == Target {Part::number, index, -1};
    if (cell.today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.accent);
        painter.drawEllipse(cell.circle);
    } else if (numberHovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(style.text, 0.1));
        painter.drawEllipse(cell.circle);
    }
    painter.setFont(cell.today ? style.bold : style.regular);
    painter.setPen(cell.today ? QColor(Qt::white) : cell.outside ? style.secondary : style.text);
    painter.drawText(cell.circle, Qt::AlignCenter, cell.number);

    for (int k = 0; k < cell.chips.size(); ++k)
        cell.chips.at(k).paint(painter, m_hover == Target {Part::chip, index, k});
    if (cell.hidden > 0) {
        painter.setFont(m_hover == Target {Part::more, index, -1} ? style.linkHovered : style.link);
        painter.setPen(style.accent);
        painter.drawText(cell.more, Qt::AlignLeft | Qt::AlignVCenter, cell.moreText);
    }
    painter.restore();
}

void MonthGrid::paintFocusRing(QPainter &painter)
{
    // m_focus is kept while the ring is hidden, so the arrow keys go on from the same place after
    // a click.
    if (!hasFocus() || !m_keyboard || m_focus.part == Part::none)
        return;
    // The 2 px pen runs 1.5 px outside the target, so its inner edge clears the target by half a
    // pixel.
    const QRectF ring = rectOf(m_focus).adjusted(-1.5, -1.5, 1.5, 1.5);
    painter.setPen(QPen(accent(palette()), 2));
    painter.setBrush(Qt::NoBrush);
    if (m_focus.part == Part::number)
        painter.drawEllipse(ring);
    else
        painter.drawRoundedRect(ring, 6, 6);
}

bool MonthGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Target target = hit(currentLayout(), help->pos());
        QString tip;
        if (target.part == Part::chip)
            tip = m_layout.cells.at(target.cell).chips.at(target.chip).tooltip();
        else if (target.part == Part::number)
            tip = newEventText(m_layout.cells.at(target.cell).day, m_model->math());
        // The "more" link and blank space have no tip. Hiding the tip here removes one left over
        // from a neighbouring target.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Given the target's rectangle, Qt hides the tip once the pointer leaves it.
            QToolTip::showText(help->globalPos(), tip, this, rectOf(target).toAlignedRect());
        }
        return true;
    }
    return QWidget::event(event);
}

void MonthGrid::setHover(const Target &target)
{
    // Mouse moves arrive in large numbers; only a change of target is worth a repaint.
    if (target == m_hover)
        return;
    m_hover = target;
    if (target.part == Part::none)
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    update();
}

void MonthGrid::mouseMoveEvent(QMouseEvent *event)
{
    setHover(hit(currentLayout(), event->position()));
}

void MonthGrid::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHover({});
}

void MonthGrid::mousePressEvent(QMouseEvent *event)
{
    m_keyboard = false;
    // Other buttons store an empty target, so their release activates nothing.
    m_pressed = event->button() == Qt::LeftButton ? hit(currentLayout(), event->position()) : Target {};
    event->accept();
}

void MonthGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The stored press is cleared whichever button was released, so it cannot pair up with a later
    // release.
    const Target pressed = std::exchange(m_pressed, {});
    if (event->button() != Qt::LeftButton || pressed.part == Part::none)
        return;
    // Press and release must meet on the same target. Pressing a chip and letting go on the one
    // below does nothing, which lets the user back out of a click.
    if (hit(currentLayout(), event->position()) == pressed)
        activate(pressed);
}

// Shared by mouse and keyboard: a number creates an event on that day, a chip opens its event, and
// the link moves to the day view.
void MonthGrid::activate(const Target &target)
{
    const Layout &layout = currentLayout();
    if (target.cell < 0 || target.cell >= layout.cells.size())
        return;
    const Cell &cell = layout.cells.at(target.cell);
    switch (target.part) {
    case Part::number:
        m_model->create(cell.day);
        break;
    case Part::chip:
        if (target.chip >= 0 && target.chip < cell.chips.size())
            m_model->setOpen(cell.chips.at(target.chip).item);
        break;
    case Part::more:
        m_model->go(CalendarViewKind::day, cell.day);
        break;
    case Part::none:
        break;
    }
}

// Lists the places in Tab order: day by day, the number, then its chips, then the link if there is
// one. It reads m_layout as it stands and does not rebuild it. A day with 5 events and a limit of
// 3 adds five targets.
QList<MonthGrid::Target> MonthGrid::targets()
{
    QList<Target> all;
    for (int i = 0; i < m_layout.cells.size(); ++i) {
        const Cell &cell = m_layout.cells.at(i);
        all.append({Part::number, i, -1});
        for (int k = 0; k < cell.chips.size(); ++k)
            all.append({Part::chip, i, k});
        if (cell.hidden > 0)
            all.append({Part::more, i, -1});
    }
    return all;
}

QString MonthGrid::describe(const Target &target)
{
    const Layout &layout = currentLayout();
    if (target.cell < 0 || target.cell >= layout.cells.size())
        return {};
    const Cell &cell = layout.cells.at(target.cell);
    switch (target.part) {
    case Part::number:
        return newEventText(cell.day, m_model->math()) + (cell.today ? QStringLiteral(", today") : QString());
    case Part::chip:
        // The chip index is not checked here as it is in rectOf(), so a chip target has to come
        // from the current layout.
        return cell.chips.at(target.chip).accessibleText(m_model->math());
    case Part::more:
        return cell.moreText;
    case Part::none:
        break;
    }
    return {};
}

void MonthGrid::setFocusTarget(const Target &target)
{
    m_focus = target;
    // The whole grid is one widget, so the focused place is put into words through the widget's
    // description.
    setAccessibleDescription(describe(target));
    update();
}

void MonthGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // targets() and the loops below read m_layout directly, so it has to be up to date before
    // them.
    currentLayout();
    // The ring shows only for the keyboard, not after a click or when the window opens.
    m_keyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    const QList<Target> all = targets();
    if (all.isEmpty())
        return;
    // Tab enters at the first target and Shift+Tab at the last, so stepping goes on in the
    // direction the user came from. Other reasons keep an earlier place.
    if (event->reason() == Qt::TabFocusReason)
        setFocusTarget(all.first());
    else if (event->reason() == Qt::BacktabFocusReason)
        setFocusTarget(all.last());
    else if (m_focus.part == Part::none) {
        // Start on today when it is shown, else on the first of the month.
        int start = -1;
        for (int i = 0; i < m_layout.cells.size() && start < 0; ++i)
            if (m_layout.cells.at(i).today)
                start = i;
        for (int i = 0; i < m_layout.cells.size() && start < 0; ++i)
            if (!m_layout.cells.at(i).outside)
                start = i;
        setFocusTarget({Part::number, start, -1});
    }
    // Needed when the earlier place is kept: setFocusTarget() is not called then, but the ring may
    // have to appear or go.
    update();
}

void MonthGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool MonthGrid::focusNextPrevChild(bool next)
{
    if (hasFocus()) {
        currentLayout();
        const QList<Target> all = targets();
        const qsizetype at = all.indexOf(m_focus);
        const qsizetype to = at + (next ? 1 : -1);
        // Stepping past either end, or having no focused place (index -1), falls through to
        // QWidget, which moves on to another widget. Without that exit Tab would be caught in the
        // grid.
        if (at >= 0 && to >= 0 && to < all.size()) {
            m_keyboard = true;
            setFocusTarget(all.at(to));
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void MonthGrid::keyPressEvent(QKeyEvent *event)
{
    currentLayout();
    m_keyboard = true;
    // With no place focused yet, the arrows count from the first cell.
    const int cell = m_focus.cell < 0 ? 0 : m_focus.cell;
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a focused place the key is left to QWidget at the end.
        if (m_focus.part != Part::none) {
            activate(m_focus);
            return;
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (step != 0) {
        const int to = cell + step;
        // Steps run through the cells in order, so Right from the end of a week goes to the start
        // of the next. Up from cell 3 gives -4 and is swallowed without moving or changing the
        // month. The target is the day number, even when a chip had the focus.
        if (to >= 0 && to < m_layout.cells.size())
            setFocusTarget({Part::number, to, -1});
        return;
    }
    QWidget::keyPressEvent(event);
}

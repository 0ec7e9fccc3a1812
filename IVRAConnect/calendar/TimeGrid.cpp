/*
 * Builds a calendar grid of days by hours from stacked rows: day headings, all-day chips and a
 * scrolling hour area, under a click-through frame. The rows share one Layout, which
 * TimeGrid::layout() computes from the model, the days and the viewport width. invalidate() marks
 * it stale and has currentLayout() rebuild it, after which reset() fits each row's hover and focus
 * to the new targets. The rows look their targets up by number in that Layout, so input handlers
 * call currentLayout() before a lookup. Clicks and keys end in the model's create() or setOpen().
 */
#include "calendar/TimeGrid.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "calendar/CalendarModel.h"
#include "calendar/CalendarText.h"
#include "calendar/MonthGrid.h"
#include "viewkit/Theme.h"

using namespace CalendarPaint;

namespace {

constexpr qreal gridRadius = 10;
constexpr qreal allDaySpacing = 2;
constexpr qreal allDayPad = 3;
// The diameter of the day number's circle, which also enters the header's fixed height.
constexpr qreal headerNumberSize = 26;

QFont captionFont(QFont::Weight weight = QFont::Normal)
{
    return Theme::font(Theme::TextStyle::caption, weight);
}

} // namespace

namespace TimeGridParts {

// A painted row of the grid whose clickable things are a flat list of rects: hover with a
// pointing cursor, tooltips, a click or Enter/Space to act, Tab and the arrows to move a focus
// ring through them.
class Part : public QWidget {
public:
    // Mouse tracking delivers moves with no button held, which hover needs. Strong focus lets both
    // Tab and a click bring the focus here.
    explicit Part(TimeGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Runs after m_layout has been replaced, when old target numbers may be out of range. A hover
    // past the end is dropped, while the focus falls back to the last target: focus 6 with 4
    // targets left becomes 3, and with none left -1. Both are kept by number, so they may now mean
    // another event.
    void reset()
    {
        if (m_hover >= count())
            m_hover = -1;
        if (m_focus >= count())
            m_focus = count() - 1;
        update();
    }

protected:
    // Targets run from 0 to count() - 1. The overrides read m_grid->m_layout directly, so the
    // layout has to be current and the number in range when they are called.
    virtual int count() = 0;
    virtual QRectF rectOf(int target) = 0;
    virtual void activate(int target) = 0;
    virtual QString tip(int target) = 0;
    virtual QString describe(int target) { return tip(target); }
    virtual void paintPart(QPainter &painter) = 0;
    // A click where nothing is.
    virtual void clickEmpty(const QPointF &) { }
    virtual bool round(int) { return false; }
    virtual void focusMoved(int) { }

    int hitTarget(const QPointF &point)
    {
        // Later chips lie on top.
        for (int i = count() - 1; i >= 0; --i)
            if (rectOf(i).contains(point))
                return i;
        return -1;
    }

    void paintEvent(QPaintEvent *) override
    {
        // A stale layout is rebuilt first, because paintPart() and the ring both take their rects
        // from it.
        m_grid->currentLayout();
        QPainter painter(this);
        paintPart(painter);
        // Drawn after paintPart() so that the chips cannot cover the ring.
        if (hasFocus() && m_keyboard && m_focus >= 0 && m_focus < count()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(accent(palette()), 2));
            painter.setBrush(Qt::NoBrush);
            const QRectF ring = rectOf(m_focus).adjusted(-1.5, -1.5, 1.5, 1.5);
            if (round(m_focus))
                painter.drawEllipse(ring);
            else
                painter.drawRoundedRect(ring, 6, 6);
        }
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            m_grid->currentLayout();
            auto *help = static_cast<QHelpEvent *>(event);
            const int target = hitTarget(help->pos());
            const QString text = target >= 0 ? tip(target) : QString();
            // Without text an open tip is hidden and the event ignored. With text the target's
            // rect goes along, so the tip closes once the pointer leaves that rect.
            if (text.isEmpty()) {
                QToolTip::hideText();
                event->ignore();
            } else {
                QToolTip::showText(help->globalPos(), text, this, rectOf(target).toAlignedRect());
            }
            return true;
        }
        return QWidget::event(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        m_grid->currentLayout();
        setHover(hitTarget(event->position()));
    }
    void leaveEvent(QEvent *event) override
    {
        QWidget::leaveEvent(event);
        setHover(-1);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_keyboard = false;
        m_grid->currentLayout();
        // Holds a target number, -1 for a left press on an empty spot, or -2 for no left press.
        // The last two must differ, because an empty spot can be clicked too.
        m_pressed = event->button() == Qt::LeftButton ? hitTarget(event->position()) : -2;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Cleared before acting, so one press gives at most one click. The release must hit the
        // same target as the press, so dragging off a chip cancels the click. A press and a
        // release on empty spots match as -1, and the release point is the one passed on.
        const int pressed = std::exchange(m_pressed, -2);
        if (event->button() != Qt::LeftButton || pressed == -2)
            return;
        m_grid->currentLayout();
        if (hitTarget(event->position()) != pressed)
            return;
        if (pressed >= 0)
            activate(pressed);
        else
            clickEmpty(event->position());
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        m_grid->currentLayout();
        // The ring shows only for the keyboard, not after a click or when the window opens.
        m_keyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
            || event->reason() == Qt::ShortcutFocusReason;
        // Tab enters at the first target and Shift+Tab at the last, so the walk continues in its
        // direction. Other reasons, such as a click, keep the earlier target and take the first if
        // there was none.
        if (count() > 0) {
            if (event->reason() == Qt::BacktabFocusReason)
                setFocusTarget(count() - 1);
            else if (event->reason() == Qt::TabFocusReason || m_focus < 0)
                setFocusTarget(0);
        }
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
    bool focusNextPrevChild(bool next) override
    {
        if (hasFocus()) {
            m_grid->currentLayout();
            // Tab stays inside the row until the step would pass either end, then QWidget moves
            // the focus on. With five targets, Tab on number 4 gives 5, which is out of range, so
            // the focus leaves the row.
            const int to = m_focus + (next ? 1 : -1);
            if (m_focus >= 0 && to >= 0 && to < count()) {
                m_keyboard = true;
                setFocusTarget(to);
                return true;
            }
        }
        return QWidget::focusNextPrevChild(next);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        m_grid->currentLayout();
        m_keyboard = true;
        update();
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            if (m_focus > 0)
                setFocusTarget(m_focus - 1);
            // Returning even at the first target consumes the key, so it does not travel up to a
            // parent such as the scroll area.
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (m_focus + 1 < count())
                setFocusTarget(m_focus + 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // With no target in focus the key falls through to QWidget, which leaves it to the
            // parent.
            if (m_focus >= 0 && m_focus < count()) {
                activate(m_focus);
                return;
            }
            break;
        default:
            break;
        }
        QWidget::keyPressEvent(event);
    }

    void setHover(int target)
    {
        // Moves within the same target end here, which saves a repaint and a cursor change.
        if (target == m_hover)
            return;
        m_hover = target;
        if (target < 0)
            unsetCursor();
        else
            setCursor(Qt::PointingHandCursor);
        update();
    }
    // Callers pass a number below count(), since describe() looks the target up. The hour area's
    // focusMoved() then scrolls the target into view.
    void setFocusTarget(int target)
    {
        m_focus = target;
            setAccessibleDescription(describe(target));
        focusMoved(target);
        update();
    }

    TimeGrid *const m_grid;
    int m_hover = -1;
    int m_pressed = -2;
    int m_focus = -1;
    // Set by keys and by focus that arrives through Tab or a shortcut, cleared by a mouse press;
    // paintEvent() shows the ring while it is true.
    bool m_keyboard = false;
};

// The days across the top; a click starts a new event on that day.
class DayHeader final : public Part {
public:
    explicit DayHeader(TimeGrid *grid) : Part(grid)
    {
        setObjectName(QStringLiteral("dayHeader"));
        setAccessibleName(QStringLiteral("Days"));
        const QFontMetricsF metrics(captionFont(QFont::DemiBold));
        setFixedHeight(int(std::ceil(5 + metrics.height() + 1 + headerNumberSize + 5)) + 1);
    }

protected:
    int count() override { return int(m_grid->m_layout.columns.size()); }
    QRectF rectOf(int target) override
    {
        const TimeGrid::Layout &layout = m_grid->m_layout;
        // The last pixel row is left out because the divider is painted there.
        return QRectF(layout.columns.at(target).left, 0, layout.columnWidth, height() - 1);
    }
    // Passes a day without an hour, unlike a click on an empty spot in the hour area.
    void activate(int target) override { m_grid->m_model->create(m_grid->m_layout.columns.at(target).day); }
    QString tip(int target) override
    {
        return MonthGrid::newEventText(m_grid->m_layout.columns.at(target).day, m_grid->m_model->math());
    }
    QString describe(int target) override
    {
        return tip(target) + (m_grid->m_layout.columns.at(target).today ? QStringLiteral(", today") : QString());
    }
    void paintPart(QPainter &painter) override
    {
        const TimeGrid::Layout &layout = m_grid->m_layout;
        const QPalette &pal = palette();
        const QColor text = primary(pal);
        const CalendarMath &math = m_grid->m_model->math();
        painter.fillRect(rect(), faded(text, 0.04));
        const QFont weekday = captionFont(QFont::DemiBold);
        const QFont regular = Theme::font(Theme::TextStyle::callout);
        const QFont bold = Theme::font(Theme::TextStyle::callout, QFont::Bold);
        const qreal weekdayHeight = QFontMetricsF(weekday).height();
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < layout.columns.size(); ++i) {
            const TimeGrid::Column &column = layout.columns.at(i);
            const QRectF cell = rectOf(i);
            if (i == m_hover)
                painter.fillRect(cell, faded(text, 0.05));
            // The date is read in the calendar's zone, because the same instant can fall on
            // another date elsewhere: 23:00 UTC on the 4th is already the 5th at UTC+1.
            const QDate date = column.day.toTimeZone(math.zone()).date();
            painter.setFont(weekday);
            painter.setPen(Theme::secondaryText(pal));
            painter.drawText(QRectF(cell.left(), 5, cell.width(), weekdayHeight), Qt::AlignCenter,
                             column.weekday);
            const QRectF circle(cell.center().x() - headerNumberSize / 2, 5 + weekdayHeight + 1, headerNumberSize, headerNumberSize);
            if (column.today) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(accent(pal));
                painter.drawEllipse(circle);
            }
            painter.setFont(column.today ? bold : regular);
            painter.setPen(column.today ? QColor(Qt::white) : text);
            painter.drawText(circle, Qt::AlignCenter, QString::number(date.day()));
            painter.fillRect(QRectF(column.left, 0, 1, height() - 1), gridLine(pal));
        }
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Theme::separator(pal));
    }
};

// The all-day events of each day, one line each.
class AllDayRow final : public Part {
public:
    explicit AllDayRow(TimeGrid *grid) : Part(grid)
    {
        setObjectName(QStringLiteral("allDayRow"));
        setAccessibleName(QStringLiteral("All day"));
    }

    // Turns a flat target number into a column and an index in it by subtracting the sizes of the
    // columns passed. With 2, 0 and 3 chips, target 3 becomes 1 after the first column, stays 1
    // after the empty one and gives {2, 1}. A number past the end gives {-1, -1}.
    std::pair<int, int> locate(int target)
    {
        const auto &columns = m_grid->m_layout.columns;
        for (int c = 0; c < columns.size(); ++c) {
            if (target < columns.at(c).allDay.size())
                return {c, target};
            target -= int(columns.at(c).allDay.size());
        }
        return {-1, -1};
    }
    // Needs a target below count(). The reference points into m_layout, so it must not be kept
    // across a rebuild.
    const EventChip &chip(int target)
    {
        const auto [c, k] = locate(target);
        return m_grid->m_layout.columns.at(c).allDay.at(k);
    }

protected:
    int count() override
    {
        int total = 0;
        for (const TimeGrid::Column &column : m_grid->m_layout.columns)
            total += int(column.allDay.size());
        return total;
    }
    QRectF rectOf(int target) override { return chip(target).rect; }
    void activate(int target) override { m_grid->m_model->setOpen(chip(target).item); }
    QString tip(int target) override { return chip(target).tooltip(); }
    QString describe(int target) override { return chip(target).accessibleText(m_grid->m_model->math()); }
    void paintPart(QPainter &painter) override
    {
        const TimeGrid::Layout &layout = m_grid->m_layout;
        const QPalette &pal = palette();
        painter.setFont(captionFont());
        painter.setPen(Theme::secondaryText(pal));
        // Shares its top and height with the first chip line and ends 6 px before the first
        // column.
        painter.drawText(QRectF(0, allDayPad, layout.gutter - 6, EventChip::lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("All day"));
        // Counts in the same order as locate(), so m_hover picks the same chip here as in the hit
        // test.
        int target = 0;
        for (const TimeGrid::Column &column : layout.columns) {
            painter.fillRect(QRectF(column.left, 0, 1, height() - 1), gridLine(pal));
            for (const EventChip &chip : column.allDay)
                chip.paint(painter, target++ == m_hover);
        }
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Theme::separator(pal));
    }
};

// The 24 hour rows with the hour labels in the gutter and the timed chips of every day.
class DayColumns final : public Part {
public:
    explicit DayColumns(TimeGrid *grid) : Part(grid)
    {
        setObjectName(QStringLiteral("hourArea"));
        setAccessibleName(QStringLiteral("Hours"));
        // The height follows from the hour height, 24 × 48 = 1152 px at 48 px an hour, while the
        // scroll area stretches the width to its viewport.
        setFixedHeight(int(std::round(24 * grid->m_hour)));
    }

    // Uses the all-day row's flat numbering, here over the timed chips. A target of count() or
    // more would run into Q_UNREACHABLE(), so callers must stay in range.
    const EventChip &chip(int target)
    {
        const auto &columns = m_grid->m_layout.columns;
        for (const TimeGrid::Column &column : columns) {
            if (target < column.timed.size())
                return column.timed.at(target);
            target -= int(column.timed.size());
        }
        Q_UNREACHABLE();
    }

protected:
    int count() override
    {
        int total = 0;
        for (const TimeGrid::Column &column : m_grid->m_layout.columns)
            total += int(column.timed.size());
        return total;
    }
    QRectF rectOf(int target) override { return chip(target).rect; }
    void activate(int target) override { m_grid->m_model->setOpen(chip(target).item); }
    QString tip(int target) override { return chip(target).tooltip(); }
    QString describe(int target) override { return chip(target).accessibleText(m_grid->m_model->math()); }
    void focusMoved(int target) override
    {
        if (target >= 0 && target < count()) {
            // Aims at the top 60 px of a long chip, since a whole one may not fit the viewport,
            // and adds 8 px around it. A chip 200 px high at 300 gives the point 330 with a margin
            // of 38, so 292 to 368 comes into view.
            const QRect shown = rectOf(target).toAlignedRect();
            m_grid->m_scroll->ensureVisible(shown.center().x(), shown.top() + std::min(shown.height(), 60) / 2, 0,
                                            std::min(shown.height(), 60) / 2 + 8);
        }
    }
    void clickEmpty(const QPointF &point) override
    {
        const TimeGrid::Layout &layout = m_grid->m_layout;
        // A point on the edge between two columns belongs to the right-hand one. A point in the
        // gutter matches no column and creates nothing.
        for (const TimeGrid::Column &column : layout.columns)
            if (point.x() >= column.left && point.x() < column.left + layout.columnWidth) {
                m_grid->m_model->create(column.day, TimeGrid::hourAt(point.y(), m_grid->m_hour));
                return;
            }
    }
    void resizeEvent(QResizeEvent *event) override
    {
        Part::resizeEvent(event);
        // The viewport can change width without the grid being resized, as when the scroll bar
        // appears, and the columns have to follow.
        m_grid->invalidate();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Goes first, because setHover() clears the cursor when the pointer moves off a chip; the
        // cursor for empty rows is then set over that.
        Part::mouseMoveEvent(event);
        // Empty hour rows are clickable too; the gutter is not.
        if (m_hover < 0) {
            if (event->position().x() >= m_grid->m_layout.gutter)
                setCursor(Qt::PointingHandCursor);
            else
                unsetCursor();
        }
    }
    void paintPart(QPainter &painter) override
    {
        const TimeGrid::Layout &layout = m_grid->m_layout;
        const QPalette &pal = palette();
        const qreal hour = m_grid->m_hour;
        const QColor separator = Theme::separator(pal);
        // Limits painting to the part scrolled into view, as the widget is usually much taller
        // than the viewport.
        const QRectF shown = QRectF(visibleRegion().boundingRect());

        // Hour rows: a divider along the top of each.
        for (int h = 0; h < 24; ++h) {
            // Rounding puts the 1 px dividers on whole pixels when the hour height is fractional.
            const qreal y = std::round(h * hour);
            if (y + 1 >= shown.top() && y <= shown.bottom())
                painter.fillRect(QRectF(layout.gutter, y, width() - layout.gutter, 1), separator);
        }
        painter.setFont(captionFont());
        painter.setPen(Theme::secondaryText(pal));
        const qreal labelHeight = QFontMetricsF(painter.font()).height();
        for (const TimeGrid::HourLabel &label : layout.hours)
            painter.drawText(QRectF(0, label.top, layout.gutter - 6, labelHeight), Qt::AlignRight | Qt::AlignTop, label.text);

        int target = 0;
        for (const TimeGrid::Column &column : layout.columns) {
            painter.fillRect(QRectF(column.left, 0, 1, height()), gridLine(pal));
            painter.save();
            // Keeps a chip's painting inside its own day. The restore below lifts the clip again,
            // or the next column's line and the focus ring would be cut off.
            painter.setClipRect(QRectF(column.left, 0, layout.columnWidth, height()));
            for (const EventChip &chip : column.timed) {
                if (chip.rect.intersects(shown))
                    chip.paint(painter, target == m_hover);
                // Skipped chips are counted too, or m_hover would light up the wrong one after
                // scrolling.
                ++target;
            }
            painter.restore();
        }
    }
};

// The rounded outline of the whole grid, laid over its rows: it masks the corners and draws the
// border, and lets every click through.
class Frame final : public QWidget {
public:
    explicit Frame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        QPainterPath outside;
        outside.addRect(frame);
        QPainterPath inside;
        inside.addRoundedRect(frame, gridRadius, gridRadius);
        // Subtracting the rounded rect leaves just the four corners, which are filled with the
        // grid's background colour over whatever the rows painted there.
        painter.fillPath(outside.subtracted(inside), palette().color(QPalette::Active, QPalette::Base));
        painter.setPen(QPen(gridLine(palette()), 1));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half a pixel so that the 1 px pen covers whole pixels and stays inside the
        // widget.
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), gridRadius - 0.5, gridRadius - 0.5);
    }
};

} // namespace TimeGridParts

using namespace TimeGridParts;

// The hour height is set before the body runs, because DayColumns reads it in its constructor. The
// closing invalidate() computes the first layout once the rows exist.
TimeGrid::TimeGrid(CalendarModel *model, QList<QDateTime> days, qreal hour, qreal gutter, QWidget *parent)
    : QWidget(parent), m_model(model), m_days(std::move(days)), m_hour(hour), m_gutter(gutter)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_header = new DayHeader(this);
    m_allDay = new AllDayRow(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the hour area take the viewport's width, while its fixed height makes it scroll.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setBackgroundRole(QPalette::Base);
    m_columns = new DayColumns(this);
    m_scroll->setWidget(m_columns);
    stack->addWidget(m_header);
    stack->addWidget(m_allDay);
    stack->addWidget(m_scroll, 1);
    // Not added to the stack, since it overlaps the rows; resizeEvent() gives it its size.
    m_frame = new Frame(this);
    m_frame->raise();

    connect(m_model, &CalendarModel::itemsChanged, this, &TimeGrid::invalidate);
    // The current time decides which column is today and goes into the chips, so a new time needs
    // a new layout too.
    connect(m_model, &CalendarModel::nowChanged, this, &TimeGrid::invalidate);
    invalidate();
}

QWidget *TimeGrid::header() const
{
    return m_header;
}

QWidget *TimeGrid::allDayRow() const
{
    return m_allDay;
}

QWidget *TimeGrid::hourArea() const
{
    return m_columns;
}

void TimeGrid::setDays(QList<QDateTime> days)
{
    m_days = std::move(days);
    invalidate();
}

// Clamps to 0 to 23, so a point on the bottom edge still gives the last hour. At 48 px an hour, y
// = 500 gives 10 and y = 1152 gives 23 instead of 24. An hour height of zero or less gives 0.
int TimeGrid::hourAt(qreal y, qreal hour)
{
    return hour > 0 ? qBound(0, int(y / hour), 23) : 0;
}

// Takes its input from the arguments alone and touches no widget, so the same arguments can be
// laid out for another width or hour height.
TimeGrid::Layout TimeGrid::layout(const CalendarModel &model, const QList<QDateTime> &days, qreal width, qreal hour,
                                  qreal gutter, const QPalette &palette)
{
    const CalendarMath &math = model.math();
    Layout layout;
    layout.gutter = gutter;
    // No days means no division, and a width smaller than the gutter gives columns of width 0
    // instead of negative ones.
    layout.columnWidth = days.isEmpty() ? 0 : qMax<qreal>(0, width - gutter) / days.size();
    const QDateTime today = math.startOfDay(model.now());
    int mostAllDay = 0;
    for (int i = 0; i < days.size(); ++i) {
        Column column;
        column.day = days.at(i);
        column.weekday = CalendarText::date(column.day, QStringLiteral("EEE"), math);
        column.today = math.startOfDay(column.day) == today;
        // A gutter of 56 and columns of 100 put the third day at 56 + 2 × 100 = 256.
        column.left = gutter + i * layout.columnWidth;
        const qreal w = layout.columnWidth;

        qreal y = allDayPad;
        for (const CalendarItem &item : math.on(model.items(), column.day)) {
            if (!item.event.allDay)
                continue;
            EventChip chip(item, model.now(), false, palette, math);
            chip.place(QRectF(column.left + allDayPad, y, qMax<qreal>(0, w - 2 * allDayPad), EventChip::lineHeight));
            column.allDay.append(std::move(chip));
            y += EventChip::lineHeight + allDaySpacing;
        }
        mostAllDay = std::max(mostAllDay, int(column.allDay.size()));

        for (const CalendarMath::Slot &slot : math.timed(model.items(), column.day)) {
            // Overlapping events share the day's width by lanes, and minutes become pixels. In a
            // 150 px column with 3 lanes, lane 1 starts 50 px in; at 48 px an hour, a start at
            // minute 570 lies at 570 / 60 × 48 = 456.
            const qreal laneWidth = w / slot.lanes;
            const QRectF box(column.left + slot.lane * laneWidth, slot.start / 60.0 * hour, laneWidth,
                             (slot.end - slot.start) / 60.0 * hour);
            EventChip chip(slot.item, model.now(), true, palette, math);
            // One pixel off each side leaves 2 px between neighbours and keeps the chip off the
            // column's line.
            chip.place(box.adjusted(1, 1, -1, -1));
            column.timed.append(std::move(chip));
        }
        layout.columns.append(std::move(column));
    }
    // The fullest day sets the height for the whole row: three chips need three lines and two gaps
    // of 2 px. The minimum of 22 keeps room for the row's label on days without chips, which makes
    // 3 + 22 + 3 = 28.
    const qreal stack = mostAllDay == 0 ? 0 : mostAllDay * EventChip::lineHeight + (mostAllDay - 1) * allDaySpacing;
    layout.allDayHeight = allDayPad + std::max<qreal>(22, stack) + allDayPad;

    if (!days.isEmpty()) {
        const QDateTime first = days.first();
        // Starts at 1 because labels sit 7 px above their line, and one for midnight would begin
        // above the widget. The first day's hours label the gutter for the other days too.
        for (int h = 1; h < 24; ++h) {
            const QDateTime at = math.at(first, h, 0);
            // A day the zone cannot form the hour on gets no label for it.
            if (!at.isValid())
                continue;
            layout.hours.append({h * hour - 7, CalendarText::date(at, QStringLiteral("jmm"), math)});
        }
    }
    return layout;
}

const TimeGrid::Layout &TimeGrid::currentLayout()
{
    if (m_dirty) {
        // Cleared before the work, so an invalidate() that arrives during the rebuild marks the
        // layout stale again instead of being lost.
        m_dirty = false;
        // The viewport's width leaves out the scroll bar. The header and the all-day row use the
        // same columns, so their days line up with the hour area below.
        m_layout = layout(*m_model, m_days, m_scroll->viewport()->width(), m_hour, m_gutter, palette());
        // The extra pixel holds the divider along the bottom.
        m_allDay->setFixedHeight(int(std::ceil(m_layout.allDayHeight)) + 1);
        m_header->reset();
        m_allDay->reset();
        m_columns->reset();
    }
    return m_layout;
}

void TimeGrid::invalidate()
{
    m_dirty = true;
    // The hour area is the last row to be created, so once it is set, the other rows and the
    // scroll area that currentLayout() uses exist as well.
    if (!m_columns)
        return;  // still being built
    setAccessibleName(m_model->title());
    // The all-day row's height depends on the chips, so the layout cannot wait for a paint.
    currentLayout();
    m_header->update();
    m_allDay->update();
    m_columns->update();
}

void TimeGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Applies to the first show alone; showing the grid again keeps the scroll position. With this
    // as the timer's context, the call is dropped if the grid is destroyed before it fires.
    if (!m_shown) {
        m_shown = true;
        // Once the rows have their sizes, open the hours at 07:30.
        QTimer::singleShot(150, this, &TimeGrid::scrollToMorning);
    }
}

void TimeGrid::scrollToMorning()
{
    // 15 / 2 is 7.5 hours, so 48 px an hour scrolls to 360. The scroll bar limits the value to its
    // own range.
    m_scroll->verticalScrollBar()->setValue(qRound(15 * m_hour / 2));
}

void TimeGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame is outside the stack layout, so it is sized by hand and raised to stay above the
    // rows.
    m_frame->setGeometry(rect());
    m_frame->raise();
    invalidate();
}

void TimeGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Chips are built with the palette, so repainting alone would keep their old colours; the
    // layout has to be computed again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange)
        invalidate();
}

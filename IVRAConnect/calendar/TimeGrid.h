// TimeGrid: the week and day views: a header of days, the all-day row and a scrolling area of 24
// painted hour rows in which each timed event is a chip placed by its minutes and lane.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "calendar/EventChip.h"

class CalendarModel;
class QScrollArea;

namespace TimeGridParts {
class DayHeader;
class AllDayRow;
class DayColumns;
class Frame;
}

class TimeGrid : public QWidget {
    Q_OBJECT

public:
    // `days`: the local midnights shown, left to right (one or seven); `hour` the height of an
    // hour row and `gutter` the width of the hour labels, in pixels.
    TimeGrid(CalendarModel *model, QList<QDateTime> days, qreal hour, qreal gutter, QWidget *parent = nullptr);

    const QList<QDateTime> &days() const { return m_days; }
    // A new week or day keeps the grid and its scroll position.
    void setDays(QList<QDateTime> days);

    struct Column {
        QDateTime day;
        QString weekday;  // the day's abbreviated name
        bool today = false;
        qreal left = 0;  // x of the column's leading edge, the same in every row
        QList<EventChip> allDay;  // in all-day row coordinates
        QList<EventChip> timed;   // in hour area coordinates, 24 × hour tall
    };
    struct HourLabel {
        qreal top = 0;
        QString text;
    };
    struct Layout {
        qreal gutter = 0;
        qreal columnWidth = 0;
        qreal allDayHeight = 28;  // the all-day row without its divider
        QList<Column> columns;
        QList<HourLabel> hours;  // 1 to 23, in the first day's short time
    };
    // The grid for a width of the day area (the gutter included), computed without painting.
    static Layout layout(const CalendarModel &model, const QList<QDateTime> &days, qreal width, qreal hour,
                         qreal gutter, const QPalette &palette);
    // The hour a click at `y` in the hour area starts a new event at.
    static int hourAt(qreal y, qreal hour);

    const Layout &currentLayout();
    qreal hour() const { return m_hour; }
    qreal gutter() const { return m_gutter; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The painted parts, for the view's own tests.
    QWidget *header() const;
    QWidget *allDayRow() const;
    QWidget *hourArea() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TimeGridParts::DayHeader;
    friend class TimeGridParts::AllDayRow;
    friend class TimeGridParts::DayColumns;

    void invalidate();
    // Scrolls so that 07:30 is at the top of the hour area.
    void scrollToMorning();

    CalendarModel *const m_model;
    QList<QDateTime> m_days;
    const qreal m_hour;
    const qreal m_gutter;
    Layout m_layout;
    bool m_dirty = true;
    bool m_shown = false;
    TimeGridParts::DayHeader *m_header = nullptr;
    TimeGridParts::AllDayRow *m_allDay = nullptr;
    QScrollArea *m_scroll = nullptr;
    TimeGridParts::DayColumns *m_columns = nullptr;
    TimeGridParts::Frame *m_frame = nullptr;
};

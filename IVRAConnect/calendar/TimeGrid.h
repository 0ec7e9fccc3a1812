// TimeGrid: the week and day views: a header of days, the all-day row and a scrolling area of 24
// painted hour rows in which each timed event is a chip placed by its minutes and lane.
#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

class CalendarModel;

class TimeGrid : public QWidget {
    Q_OBJECT

public:
    // `days`: the local midnights shown, left to right (one or seven); `hour` the height of an
    // hour row and `gutter` the width of the hour labels, in pixels.
    TimeGrid(CalendarModel *model, QList<QDateTime> days, qreal hour, qreal gutter, QWidget *parent = nullptr);

    const QList<QDateTime> &days() const { return m_days; }
    // A new week or day keeps the grid and its scroll position.
    void setDays(QList<QDateTime> days);

private:
    CalendarModel *const m_model;
    QList<QDateTime> m_days;
    const qreal m_hour;
    const qreal m_gutter;
};

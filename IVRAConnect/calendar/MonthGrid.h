// MonthGrid: the month view: six painted weeks of day cells under the weekday headings, each day
// with its number, as many event chips as fit, a link to the day when more are on it, and a click
// on the number that starts a new event.
#pragma once

#include <QWidget>

class CalendarModel;

class MonthGrid : public QWidget {
    Q_OBJECT

public:
    explicit MonthGrid(CalendarModel *model, QWidget *parent = nullptr);

private:
    CalendarModel *const m_model;
};

#include "calendar/TimeGrid.h"

#include "calendar/CalendarModel.h"

TimeGrid::TimeGrid(CalendarModel *model, QList<QDateTime> days, qreal hour, qreal gutter, QWidget *parent)
    : QWidget(parent), m_model(model), m_days(std::move(days)), m_hour(hour), m_gutter(gutter)
{
}

void TimeGrid::setDays(QList<QDateTime> days)
{
    m_days = std::move(days);
    update();
}

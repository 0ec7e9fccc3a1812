#include "calendar/MonthGrid.h"

#include "calendar/CalendarModel.h"

MonthGrid::MonthGrid(CalendarModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
}

#include "calendar/EventDetails.h"

#include "calendar/CalendarModel.h"

EventDetails::EventDetails(CalendarModel *model, CalendarItem item, Hooks hooks, QWidget *parent)
    : QDialog(parent), m_model(model), m_item(std::move(item)), m_hooks(std::move(hooks))
{
    setWindowTitle(m_item.event.title);
}

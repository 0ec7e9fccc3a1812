// EventEditor: the sheet that creates or edits an event or a whole series: title, times, all day,
// repetition, reminders, colour, people, guests, call, location and description.
#pragma once

#include <QDialog>

#include "calendar/CalendarModel.h"

class EventEditor : public QDialog {
    Q_OBJECT

public:
    EventEditor(CalendarModel *model, const CalendarModel::Editing &editing, QWidget *parent = nullptr);

private:
    CalendarModel *const m_model;
    const CalendarModel::Editing m_editing;
};

#include "calendar/EventEditor.h"

EventEditor::EventEditor(CalendarModel *model, const CalendarModel::Editing &editing, QWidget *parent)
    : QDialog(parent), m_model(model), m_editing(editing)
{
    setWindowTitle(editing.label);
}

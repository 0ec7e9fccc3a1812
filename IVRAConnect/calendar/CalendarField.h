// CalendarField: the sections of the event editor, each with the field paths under which the server
// reports its errors, and the one error a section shows.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "service/APIError.h"

enum class CalendarField { title, time, repeats, call, link, location, reminders, description, people };

namespace CalendarFields {

// Every section, in the order the editor shows them.
const QList<CalendarField> &all();
// The error keys of a section, the preferred first.
const QStringList &paths(CalendarField field);
// The text of the first of the section's paths that `problem` has an error for.
std::optional<QString> error(CalendarField field, const std::optional<APIError> &problem);
// The section's name in object names ("title", "time", "repeats", …).
QString name(CalendarField field);

} // namespace CalendarFields

// CalendarColors: event colour names and the light and dark shade each is drawn in.
#pragma once

#include <QColor>
#include <QMap>
#include <QPalette>
#include <QString>
#include <optional>

namespace CalendarColors {

// Colour name and display name: "blue" "Blue", … "slate" "Slate".
const QMap<QString, QString> &names();
// The shade of a name for the palette's lightness, matched exactly; none or any other text gives
// the default event colour.
QColor color(const std::optional<QString> &name, const QPalette &palette);
QColor color(const std::optional<QString> &name, bool dark);

} // namespace CalendarColors

// NoteColors: the note colour names and the colour each is drawn in.
#pragma once

#include <QColor>
#include <QPalette>
#include <QStringList>

namespace NoteColors {

// The nine colour names that notes and notebooks may carry, in the order they are offered.
const QStringList &names();

// The colour drawn for a name, matched exactly (case included); any other text draws gray.
QColor color(const QString &name, const QPalette &palette);

// The name as a person reads it: its first letter in upper case ("yellow" -> "Yellow").
QString displayName(const QString &name);

} // namespace NoteColors

// SheetGridColors: the colours the grid paints with, taken from the palette (light or dark) so
// that cell fills stay as stored while the chrome follows the theme.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <optional>

struct SheetGridColors {
    QColor base;            // the sheet's background under cells without a fill
    QColor line;            // grid lines and header edges
    QColor accent;          // selection, active cell, fill handle, selected headers, marks
    QColor underPage;       // header cells and the corner
    QColor label;           // text without a colour
    QColor secondaryLabel;  // header labels, button symbols
    QColor tertiaryLabel;   // freeze lines
    QColor red;             // error values, the invalid mark
    QColor orange;          // the note mark
    QColor control;         // the filter and list buttons
    QColor separator;       // the buttons' outline

    static SheetGridColors of(const QPalette &palette);
};

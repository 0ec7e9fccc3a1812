// SheetToolbarMenus: the toolbar's pickers and menus that offer fixed or computed choices: the
// font families, the borders with their line style and colour, merging, frozen panes, and the
// row and column commands of the cell menu.
#pragma once

#include <QList>
#include <QString>

class QComboBox;
class QMenu;
class QWidget;
class SheetWorkbook;

namespace SheetToolbarMenus {

// A choice of a picker or menu: the key it stores or passes, the label it shows.
struct Choice {
    QString key;
    QString label;
};

// "Default" (the empty key) first, then the families.
const QList<Choice> &fonts();
const QList<Choice> &borderModes();
const QList<Choice> &lineStyles();
// Label, then "#rrggbb".
const QList<Choice> &borderColors();

// One freeze choice: the count, its label (with " ✓" for the current one).
struct Freeze {
    qint64 count = 0;
    QString label;
};
// The row choices for the active cell and the sheet's frozen rows, and the column choices.
QList<Freeze> frozenRows(SheetWorkbook &model);
QList<Freeze> frozenCols(SheetWorkbook &model);

// The font picker, 130 wide, writing `font` (the first entry unsets it).
QComboBox *fontPicker(SheetWorkbook &model, QWidget *parent);
// The border modes, then the line style and colour the next border command uses.
QMenu *bordersMenu(SheetWorkbook &model, QWidget *parent);
QMenu *mergeMenu(SheetWorkbook &model, QWidget *parent);
// Built afresh each time it opens.
QMenu *freezeMenu(SheetWorkbook &model, QWidget *parent);
// The insert, delete, hide and show entries of the cell menu, built each time it opens.
QMenu *rowsAndColumnsMenu(SheetWorkbook &model, QWidget *parent);

} // namespace SheetToolbarMenus

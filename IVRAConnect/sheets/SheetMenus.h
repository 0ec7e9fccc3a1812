// SheetMenus: what the grid's context menu offers for the current selection, as plain entries
// whose actions work on the workbook store. It draws nothing; the grid turns it into a menu.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "sheets/SheetFloating.h"

class SheetWorkbook;

namespace SheetMenus {

struct Item {
    QString label;
    bool disabled = false;
    std::function<void()> run;
};

// An absent entry stands for a separator.
using Menu = QList<std::optional<Item>>;

// Where the menu was opened: a row header, a column header or a cell.
enum class Kind { row, col, cell };

// Shows a pop-up or opens a panel for the entries that ask for one.
using Floating = std::function<void(const SheetFloating &)>;

// The menu for the selection as it is now. The structure, hide, show, size and fit entries keep
// the selection's bounds of this moment; the others read the store when they run. Every action
// does nothing once the store is gone.
Menu items(SheetWorkbook &book, Kind kind, Floating floating);

} // namespace SheetMenus

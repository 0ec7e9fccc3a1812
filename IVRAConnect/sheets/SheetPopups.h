// SheetPopups: the contents of the grid's pop-ups for a cell's note, a cell's allowed values and
// the size of rows or columns, wired to the workbook store.
#pragma once

#include <QString>
#include <functional>

#include "sheets/SheetFloating.h"
#include "sheets/SheetWorkbook.h"

class QWidget;

namespace SheetPopups {

// The pop-up for a note, list or size request, made as a child of `parent`; `close` closes the
// pop-up that shows it. None for the other requests, and for a list request on a cell that no
// validation covers. The actions do nothing once the store is gone.
QWidget *content(SheetWorkbook &book, const SheetFloating &floating, std::function<void()> close,
                 QWidget *parent = nullptr);

} // namespace SheetPopups

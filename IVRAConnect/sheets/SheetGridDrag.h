// SheetGridDrag: the mouse drag in progress on the grid, which the layout (a live size) and the
// painter (the fill target) show before anything reaches the store.
#pragma once

#include <optional>
#include <variant>

#include "sheets/SheetFormat.h"
#include "sheets/SheetWorkbook.h"

struct SheetGridDrag {
    // Dragging the fill handle; the range the fill would cover, none until the pointer is over a cell.
    struct Fill {
        std::optional<SheetRange> target;
    };
    // Dragging a header edge: the line, the pointer coordinate where the drag began, the size then
    // and the live size.
    struct Resize {
        SheetWorkbook::Axis axis = SheetWorkbook::Axis::col;
        qint64 index = 0;
        double start = 0;
        qint64 size = 0;
        qint64 now = 0;
    };
    // Dragging out a selection.
    struct Select { };

    std::variant<Fill, Resize, Select> kind;
};

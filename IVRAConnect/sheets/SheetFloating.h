// SheetFloating: a pop-up the grid asks for next to a cell or a header; the editor decides what it
// shows. `anchor` is where the grid places the pop-up, in the grid viewport's coordinates.
#pragma once

#include <QRect>
#include <QString>
#include <variant>

#include "sheets/SheetFormat.h"

struct SheetFloating {
    // The filter menu of a column of the sheet's filter.
    struct Filter {
        qint64 col = 0;
        QRect anchor;
    };
    // The note of one cell.
    struct Note {
        SheetPos pos;
        QRect anchor;
    };
    // The allowed values of one cell.
    struct List {
        SheetPos pos;
        QRect anchor;
    };
    // The height of rows, or the width of columns, `from` to `to` (from <= to). `axis` is "row"
    // or "col".
    struct Size {
        QString axis;
        qint64 from = 0;
        qint64 to = 0;
        QRect anchor;
    };
    // Open the panel with this raw name (see SheetPanel).
    struct Panel {
        QString name;
    };

    std::variant<Filter, Note, List, Size, Panel> request;
};

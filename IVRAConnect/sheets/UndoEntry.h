// UndoEntry: one step of a workbook's undo history: a cell write, a sheet metadata change, a row
// or column change, or several of them taken back together.
#pragma once

#include <QList>
#include <QString>
#include <variant>
#include <vector>

#include "sheets/SheetCell.h"
#include "sheets/SheetPatch.h"

struct UndoEntry {
    // Undo writes `before` back, redo `after`; the same cells in the same order.
    struct Cells {
        QList<CellState> before;
        QList<CellState> after;
    };
    // `before` puts back exactly the fields `after` set, with their old values.
    struct Meta {
        QString sheetId;
        MetaPatch before;
        MetaPatch after;
    };
    // Undo runs the inverse of `op`, then writes `restore` and applies `meta`; redo runs `op`.
    struct Structure {
        QString sheetId;
        StructureOp op;
        QList<CellState> restore;
        MetaPatch meta;
    };
    // Members in recording order.
    struct Group {
        std::vector<UndoEntry> entries;
    };

    std::variant<Cells, Meta, Structure, Group> step;
};

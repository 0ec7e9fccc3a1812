// The records of one cell: its key in the workbook, its stored content, a snapshot for undo, a
// write handed to the bulk write, an unsaved change and the cell as the server sends it.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "service/JSON.h"
#include "service/JSONValue.h"
#include "sheets/SheetFormat.h"

// One cell of the workbook.
struct CellKey {
    QString sheet;
    qint64 row = 0;
    qint64 col = 0;

    // Reads the server's text form "sheet:row:col"; empty pieces ("::") are dropped. Nothing
    // unless exactly three pieces remain and the last two are decimal integers.
    static std::optional<CellKey> fromPath(QStringView path);

    friend bool operator==(const CellKey &, const CellKey &) = default;
    friend size_t qHash(const CellKey &key, size_t seed = 0) { return hashFields(seed, key.sheet, key.row, key.col); }
};

// The content of one stored cell.
struct SheetCell {
    QString input;  // as typed: a value or a formula; empty when the cell holds none
    std::optional<SheetFormat> format;
    std::optional<QString> note;

    // No input, no format and no (or an empty) note. A format with nothing set is content.
    bool isEmpty() const;

    friend bool operator==(const SheetCell &, const SheetCell &) = default;
    friend size_t qHash(const SheetCell &cell, size_t seed = 0)
    {
        return hashFields(seed, cell.input, cell.format, cell.note);
    }
};

// A complete snapshot of one cell, sheet included; an empty input without format or note is an
// empty cell, and writing it back empties the cell.
struct CellState {
    QString sheetId;
    qint64 row = 0;
    qint64 col = 0;
    QString input;
    std::optional<SheetFormat> format;
    std::optional<QString> note;

    friend bool operator==(const CellState &, const CellState &) = default;
    friend size_t qHash(const CellState &state, size_t seed = 0)
    {
        return hashFields(seed, state.sheetId, state.row, state.col, state.input, state.format, state.note);
    }
};

// One cell write of a command; the sheet is given once for the whole batch.
struct SheetEdit {
    qint64 row = 0;
    qint64 col = 0;
    QString input;                      // the empty text empties the cell
    std::optional<SheetFormat> format;  // unset: the cell ends with no format
    std::optional<QString> note;        // unset: keep the note; empty: remove it
};

// One unsaved change: the complete new content of a cell.
struct SheetCellChange {
    QString sheetId;
    qint64 row = 0;
    qint64 col = 0;
    QString input;
    std::optional<SheetFormat> format;
    QString note;  // empty: no note
    // Set when the change is taken into a batch for a cell someone else changed meanwhile: the
    // older revision this edit was made against.
    std::optional<qint64> base;

    static constexpr auto fields = JSON::fields(
        JSON::required("sheetId", &SheetCellChange::sheetId),
        JSON::required("row", &SheetCellChange::row),
        JSON::required("col", &SheetCellChange::col),
        JSON::required("input", &SheetCellChange::input),
        JSON::optional("format", &SheetCellChange::format),
        JSON::required("note", &SheetCellChange::note),
        JSON::optional("base", &SheetCellChange::base));
    friend bool operator==(const SheetCellChange &, const SheetCellChange &) = default;

    // The element of the cell save's "changes": "format" is null without a format, "base" only
    // present when set.
    JSONValue json() const;
};

// One cell as the server sends it.
struct SheetCellDTO {
    QString sheetId;
    qint64 row = 0;
    qint64 col = 0;
    QString input;
    std::optional<SheetFormat> format;
    std::optional<QString> note;
    std::optional<qint64> rev;  // the server's revision of the cell; kept, never acted on

    static constexpr auto fields = JSON::fields(
        JSON::required("sheetId", &SheetCellDTO::sheetId),
        JSON::required("row", &SheetCellDTO::row),
        JSON::required("col", &SheetCellDTO::col),
        JSON::required("input", &SheetCellDTO::input),
        JSON::optional("format", &SheetCellDTO::format),
        JSON::optional("note", &SheetCellDTO::note),
        JSON::optional("rev", &SheetCellDTO::rev));
    friend bool operator==(const SheetCellDTO &, const SheetCellDTO &) = default;
};

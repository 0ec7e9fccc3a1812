// Changes of one sheet: a partial change of its metadata, applied locally and sent as the body
// of the sheet's PATCH, and the insertion or deletion of rows or columns.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "service/JSONValue.h"
#include "sheets/SheetFormat.h"
#include "sheets/SheetJSON.h"
#include "sheets/SheetMeta.h"
#include "sheets/SheetRules.h"

// Every field is optional; an unset field leaves that part of the sheet alone. The size maps are
// partial and merge into the sheet's; the lists replace the sheet's.
struct MetaPatch {
    std::optional<SheetMap<qint64>> colWidths;
    std::optional<SheetMap<qint64>> rowHeights;
    std::optional<QList<qint64>> hiddenRows;
    std::optional<QList<qint64>> hiddenCols;
    std::optional<qint64> frozenRows;
    std::optional<qint64> frozenCols;
    std::optional<QList<SheetRange>> merges;
    // Three states: unset keeps the sheet's filter, a set empty value removes it, a set filter
    // replaces it. The filter is the only field a patch can remove.
    std::optional<std::optional<SheetFilter>> filter;
    std::optional<QList<SheetValidation>> validations;
    std::optional<QList<SheetConditionalFormat>> conditionalFormats;
    std::optional<QString> name;

    friend bool operator==(const MetaPatch &, const MetaPatch &) = default;

    // The PATCH body: one member per set field; a removed filter is sent as null.
    JSONValue body() const;
    // The sheet with this patch applied; its id never changes.
    SheetMeta applied(const SheetMeta &sheet) const;
};

// Insertion or deletion of rows or columns of one sheet.
struct StructureOp {
    QString op;  // "insertRows", "deleteRows", "insertCols" or "deleteCols"
    qint64 at = 0;
    qint64 count = 0;

    friend bool operator==(const StructureOp &, const StructureOp &) = default;

    bool onRows() const { return op.endsWith(QLatin1StringView("Rows")); }
    bool inserts() const { return op.startsWith(QLatin1StringView("insert")); }

    // {"op", "at", "count"}: the body of the structure request.
    JSONValue body() const;
    // The operation that undoes this one: same place and count, the other direction.
    StructureOp inverse() const;
    // {"sheet", "axis", "at", "count"} for the engine's formula rewriting; a deletion's count is
    // negative.
    JSONValue shift(const QString &sheet) const;
};

/*
 * Turns local edits of a sheet into request bodies and into their local effect. A metadata patch
 * treats an unset field as unchanged, both when it is written as JSON and when it is laid over a
 * sheet, so the two must cover the same fields. A structure operation can also produce its
 * opposite and a signed shift.
 */
#include "sheets/SheetPatch.h"

JSONValue MetaPatch::body() const
{
    JSONValue::Object object;
    if (name)
        object.insert(QStringLiteral("name"), *name);
    if (colWidths)
        object.insert(QStringLiteral("colWidths"), SheetJSON::value(*colWidths));
    if (rowHeights)
        object.insert(QStringLiteral("rowHeights"), SheetJSON::value(*rowHeights));
    if (hiddenRows)
        object.insert(QStringLiteral("hiddenRows"), SheetJSON::integers(*hiddenRows));
    if (hiddenCols)
        object.insert(QStringLiteral("hiddenCols"), SheetJSON::integers(*hiddenCols));
    if (frozenRows)
        object.insert(QStringLiteral("frozenRows"), *frozenRows);
    if (frozenCols)
        object.insert(QStringLiteral("frozenCols"), *frozenCols);
    if (merges)
        object.insert(QStringLiteral("merges"), SheetJSON::value(*merges));
    // The filter has two layers: an unset outer value leaves the key out, while a set outer value
    // with nothing inside writes null, which stands for no filter.
    if (filter)
        object.insert(QStringLiteral("filter"), *filter ? SheetJSON::value(**filter) : JSONValue());
    if (validations)
        object.insert(QStringLiteral("validations"), SheetJSON::value(*validations));
    if (conditionalFormats)
        object.insert(QStringLiteral("conditionalFormats"), SheetJSON::value(*conditionalFormats));
    return object;
}

SheetMeta MetaPatch::applied(const SheetMeta &sheet) const
{
    SheetMeta result = sheet;
    // Sizes are merged key by key, so columns the patch does not name keep their widths; the lists
    // below are replaced whole.
    if (colWidths)
        result.colWidths.insert(*colWidths);
    if (rowHeights)
        result.rowHeights.insert(*rowHeights);
    if (hiddenRows)
        result.hiddenRows = *hiddenRows;
    if (hiddenCols)
        result.hiddenCols = *hiddenCols;
    if (frozenRows)
        result.frozenRows = *frozenRows;
    if (frozenCols)
        result.frozenCols = *frozenCols;
    if (merges)
        result.merges = *merges;
    if (filter)
        result.filter = *filter;
    if (validations)
        result.validations = *validations;
    if (conditionalFormats)
        result.conditionalFormats = *conditionalFormats;
    if (name)
        result.name = *name;
    return result;
}

JSONValue StructureOp::body() const
{
    return JSONValue::Object {{QStringLiteral("op"), op}, {QStringLiteral("at"), at}, {QStringLiteral("count"), count}};
}

// The position and count stay the same: inserting 2 rows at 3 is undone by deleting 2 rows at 3.
// The operation carries no cell contents, so inverting a deletion only brings back the room.
StructureOp StructureOp::inverse() const
{
    const QString direction = inserts() ? QStringLiteral("delete") : QStringLiteral("insert");
    return {direction + (onRows() ? QStringLiteral("Rows") : QStringLiteral("Cols")), at, count};
}

// The sign of the count carries the direction: deleting 2 columns gives axis "col" and count -2.
JSONValue StructureOp::shift(const QString &sheet) const
{
    return JSONValue::Object {
        {QStringLiteral("sheet"), sheet},
        {QStringLiteral("axis"), onRows() ? QStringLiteral("row") : QStringLiteral("col")},
        {QStringLiteral("at"), at},
        {QStringLiteral("count"), inserts() ? count : -count},
    };
}

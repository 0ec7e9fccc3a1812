// The server's records of a workbook: each sheet's name and layout, the workbook with its sheets
// and shares, a whole workbook with its cells, the sync reply, saved versions and a CSV export.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "service/JSON.h"
#include "sheets/SheetCell.h"
#include "sheets/SheetFormat.h"
#include "sheets/SheetJSON.h"
#include "sheets/SheetRules.h"

// One sheet's name and layout. Sizes are keyed by the decimal text of the 0-based index; a
// column without a width is 100 points wide, a row without a height 28.
struct SheetMeta {
    QString id;
    QString name;
    SheetMap<qint64> colWidths;
    SheetMap<qint64> rowHeights;
    QList<qint64> hiddenRows;
    QList<qint64> hiddenCols;
    qint64 frozenRows = 0;
    qint64 frozenCols = 0;
    QList<SheetRange> merges;
    std::optional<SheetFilter> filter;
    QList<SheetValidation> validations;
    QList<SheetConditionalFormat> conditionalFormats;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &SheetMeta::id),
        JSON::required("name", &SheetMeta::name),
        JSON::required("colWidths", &SheetMeta::colWidths),
        JSON::required("rowHeights", &SheetMeta::rowHeights),
        JSON::required("hiddenRows", &SheetMeta::hiddenRows),
        JSON::required("hiddenCols", &SheetMeta::hiddenCols),
        JSON::required("frozenRows", &SheetMeta::frozenRows),
        JSON::required("frozenCols", &SheetMeta::frozenCols),
        JSON::required("merges", &SheetMeta::merges),
        JSON::optional("filter", &SheetMeta::filter),
        JSON::required("validations", &SheetMeta::validations),
        JSON::required("conditionalFormats", &SheetMeta::conditionalFormats));
    friend bool operator==(const SheetMeta &, const SheetMeta &) = default;
};

struct SheetPersonRef {
    QString id;
    QString name;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &SheetPersonRef::id),
        JSON::required("name", &SheetPersonRef::name));
    friend bool operator==(const SheetPersonRef &, const SheetPersonRef &) = default;
};

// One row of the workbook list. `access` is "owner", "edit" or "view"; `updatedAt` is kept as
// the server wrote it.
struct WorkbookSummary {
    QString id;
    QString name;
    SheetPersonRef owner;
    QString access;
    qint64 sheetCount = 0;
    QString updatedAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WorkbookSummary::id),
        JSON::required("name", &WorkbookSummary::name),
        JSON::required("owner", &WorkbookSummary::owner),
        JSON::required("access", &WorkbookSummary::access),
        JSON::required("sheetCount", &WorkbookSummary::sheetCount),
        JSON::required("updatedAt", &WorkbookSummary::updatedAt));
    friend bool operator==(const WorkbookSummary &, const WorkbookSummary &) = default;
};

struct WorkbookShare {
    QString userId;
    QString name;
    QString role;

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &WorkbookShare::userId),
        JSON::required("name", &WorkbookShare::name),
        JSON::required("role", &WorkbookShare::role));
    friend bool operator==(const WorkbookShare &, const WorkbookShare &) = default;
};

// The workbook: its summary, revision counter, sheets in tab order, shares and public link.
struct WorkbookMeta {
    QString id;
    QString name;
    SheetPersonRef owner;
    QString access;
    qint64 sheetCount = 0;
    QString updatedAt;
    qint64 revision = 0;
    QList<SheetMeta> sheets;
    QList<WorkbookShare> shares;
    std::optional<QString> publicPath;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WorkbookMeta::id),
        JSON::required("name", &WorkbookMeta::name),
        JSON::required("owner", &WorkbookMeta::owner),
        JSON::required("access", &WorkbookMeta::access),
        JSON::required("sheetCount", &WorkbookMeta::sheetCount),
        JSON::required("updatedAt", &WorkbookMeta::updatedAt),
        JSON::required("revision", &WorkbookMeta::revision),
        JSON::required("sheets", &WorkbookMeta::sheets),
        JSON::required("shares", &WorkbookMeta::shares),
        JSON::optional("publicPath", &WorkbookMeta::publicPath));
    friend bool operator==(const WorkbookMeta &, const WorkbookMeta &) = default;
};

// A whole workbook: its metadata and every stored cell.
struct WorkbookDTO {
    WorkbookMeta workbook;
    QList<SheetCellDTO> cells;

    static constexpr auto fields = JSON::fields(
        JSON::required("workbook", &WorkbookDTO::workbook),
        JSON::required("cells", &WorkbookDTO::cells));
};

// The reply to a cell save and to a change poll.
struct SheetSyncDTO {
    qint64 revision = 0;
    QString name;
    QList<SheetMeta> sheets;
    QList<SheetCellDTO> remote;  // cells changed on the server since the request's "since"
    bool reload = false;         // the whole workbook must be loaded again

    static constexpr auto fields = JSON::fields(
        JSON::required("revision", &SheetSyncDTO::revision),
        JSON::required("name", &SheetSyncDTO::name),
        JSON::required("sheets", &SheetSyncDTO::sheets),
        JSON::required("remote", &SheetSyncDTO::remote),
        JSON::required("reload", &SheetSyncDTO::reload));
};

// One saved version of the workbook.
struct SheetVersionDTO {
    QString id;
    QString label;  // possibly empty
    bool autoSaved = false;  // "auto": made by the server itself
    qint64 revision = 0;
    qint64 cells = 0;
    QString createdBy;
    QDateTime createdAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &SheetVersionDTO::id),
        JSON::required("label", &SheetVersionDTO::label),
        JSON::required("auto", &SheetVersionDTO::autoSaved),
        JSON::required("revision", &SheetVersionDTO::revision),
        JSON::required("cells", &SheetVersionDTO::cells),
        JSON::required("createdBy", &SheetVersionDTO::createdBy),
        JSON::required("createdAt", &SheetVersionDTO::createdAt));
    friend bool operator==(const SheetVersionDTO &, const SheetVersionDTO &) = default;
};

// The reply to a CSV export of one sheet.
struct SheetCsvDTO {
    QString filename;
    QString csv;

    static constexpr auto fields = JSON::fields(
        JSON::required("filename", &SheetCsvDTO::filename),
        JSON::required("csv", &SheetCsvDTO::csv));
};

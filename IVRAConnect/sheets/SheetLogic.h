// SheetLogic: the spreadsheet's typed face of the workbook engine in the logic script. Every
// engine call goes through it; a failed call is written to standard output as
// "sheet logic <operation>: <error>" and the method answers its fixed fallback, so nothing here
// fails towards its callers except readXlsx. Main thread only: the engine holds one workbook in
// the shared script context (readXlsx alone runs elsewhere, in a context of its own).
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "service/JSON.h"
#include "service/JSONValue.h"
#include "sheets/SheetCell.h"
#include "sheets/SheetChart.h"
#include "sheets/SheetFormat.h"
#include "sheets/SheetMeta.h"
#include "sheets/SheetRules.h"

class Logic;

// What the engine computed for one cell of the grid.
struct SheetCellView {
    QString text;
    // The engine's kind code; the grid knows "s" (text), "n" (number), "b" (boolean), "e" (error).
    QString kind;
    std::optional<SheetConditionalStyle> rule;
    bool list = false;     // offers a drop-down list
    bool invalid = false;  // breaks its data validation
};

class SheetLogic {
public:
    // A closed range of rows or columns, both ends included.
    struct Lines {
        qint64 first = 0;
        qint64 last = 0;
    };
    struct Extent {
        qint64 rows = 0;
        qint64 cols = 0;
        friend bool operator==(const Extent &, const Extent &) = default;
    };
    // A computed value in its JSON form, and the text the cell shows.
    struct ReadValue {
        JSONValue value;
        QString text;
    };
    struct SortKey {
        qint64 col = 0;
        bool desc = false;
    };
    // A formula moved by (rows, cols).
    struct FormulaShift {
        QString input;
        qint64 rows = 0;
        qint64 cols = 0;
    };
    // A formula and whether its cell lies on the sheet whose rows or columns change.
    struct StructureInput {
        QString input;
        bool onChangedSheet = false;
    };
    struct Function {
        QString name;
        QString sig;
        QString desc;
        friend bool operator==(const Function &, const Function &) = default;
    };
    struct Ticks {
        double min = 0;
        double max = 0;
        QList<double> ticks;

        static constexpr auto fields = JSON::fields(
            JSON::required("min", &Ticks::min),
            JSON::required("max", &Ticks::max),
            JSON::required("ticks", &Ticks::ticks));
        friend bool operator==(const Ticks &, const Ticks &) = default;
    };
    // One sheet of a read XLSX file; a row is a list of texts, numbers, booleans and nulls.
    struct XlsxSheet {
        QString name;
        QList<QList<JSONValue>> rows;

        static constexpr auto fields = JSON::fields(
            JSON::required("name", &XlsxSheet::name),
            JSON::required("rows", &XlsxSheet::rows));
        friend bool operator==(const XlsxSheet &, const XlsxSheet &) = default;
    };
    // The reply of merging cells: a problem to show, or the sheet's merges afterwards; neither
    // when the engine gave no usable answer.
    struct MergeResult {
        std::optional<QString> problem;
        std::optional<QList<SheetRange>> merges;
    };
    struct FillOptions {
        bool vertical = true;  // the fill runs down or up (axis "row"), else right or left ("col")
        bool back = false;     // the fill runs up or left
        QList<bool> dates;     // per source input: it displays as a date
    };

    explicit SheetLogic(Logic &logic) : m_logic(logic) { }

    Logic &logic() const { return m_logic; }

    // ---- Loading and reading the engine's workbook ----

    // Hands the engine a whole workbook, replacing what it held: the sheet list, every cell as one
    // JSON text, and `fixed` unchanged. Notes and revisions stay here.
    void load(const QList<SheetMeta> &sheets, const QList<SheetCellDTO> &cells, const JSONValue &fixed);
    // [{"id", "name"}] in tab order.
    static JSONValue sheetsJSON(const QList<SheetMeta> &sheets);
    // The engine's used extent of a sheet; (0, 0) when it does not answer one.
    Extent extent(const QString &sheetId);
    // Values and shown texts of the cells, one per reply element; empty on failure.
    QList<ReadValue> read(const QString &sheetId, const QList<SheetPos> &positions);
    // The views of the cells the engine reports in the rectangle; empty on failure.
    QHash<SheetPos, SheetCellView> view(const QString &sheetId, Lines rows, Lines cols,
                                        const QList<SheetConditionalFormat> &rules,
                                        const QList<SheetValidation> &validations);

    // ---- Keeping the engine in step ----

    // The changed cells (content without notes); no call for an empty list.
    void setCells(const QList<CellState> &cells);
    void setSheets(const QList<SheetMeta> &sheets);
    // The currency code shown for money cells that carry none.
    void setCurrency(const QString &code);

    // ---- Queries on the loaded workbook ----

    // Drop-down options per validation, in the validations' order.
    QList<QStringList> lists(const QString &sheetId, const QList<SheetValidation> &validations);
    QList<qint64> filterHidden(const QString &sheetId, const SheetFilter &filter);
    QStringList filterValues(const QString &sheetId, const SheetFilter &filter, qint64 col);
    // The rows in sorted order; the rows unchanged when the engine gives no permutation of them.
    QList<qint64> sortOrder(const QString &sheetId, const QList<qint64> &rows, const QList<SortKey> &keys);
    std::optional<QString> totals(const QString &sheetId, const SheetRange &range, const QSet<qint64> &hiddenRows);
    // Hits of a search over the sheets, in the engine's order.
    QList<CellKey> find(const QStringList &sheetIds, const QString &text, bool matchCase, bool wholeCell,
                        bool formulas);
    // The input after replacing; nothing leaves the cell alone.
    std::optional<QString> replaced(const QString &input, const QString &text, const QString &replacement,
                                    bool matchCase, bool wholeCell, bool formulas);
    SheetChartData chartData(const QString &sheetId, const SheetChart &chart);
    // The create request of a chart inserted over `selection`, from the engine's guess.
    JSONValue chartGuess(const QString &sheetId, const SheetRange &selection);
    // The workbook as an XLSX file; nothing on failure.
    std::optional<QByteArray> xlsx(const QList<SheetMeta> &sheets);

    // ---- Reading an XLSX file ----

    // The sheets of the file, read on a worker thread by a host of its own (this engine's script
    // in a new context, released afterwards): a large or hostile file holds up neither the
    // calling thread nor the shared context, whose memory it leaves alone. The result crosses
    // back as data. Throws APIError (code "CLIENT") when the file cannot be read.
    QCoro::Task<QList<XlsxSheet>> readXlsx(QByteArray file) const;

    // ---- Formula and text helpers ----

    QList<std::optional<SheetFormat>> normalize(const QList<std::optional<SheetFormat>> &formats);
    QStringList shiftFormulas(const QList<FormulaShift> &inputs);
    // `change` as StructureOp::shift gives it.
    QStringList shiftStructure(const QList<StructureInput> &inputs, const JSONValue &change);
    // How the input displays under the format ("date", ...).
    std::optional<QString> displayType(const QString &input, const std::optional<SheetFormat> &format);
    QList<QStringList> parseDelimited(const QString &text, const QString &delimiter);
    QString stringifyDelimited(const QList<QStringList> &rows, const QString &delimiter);
    QList<Function> functions();
    // The literal value the input stands for; nothing when the call fails.
    std::optional<JSONValue> literal(const QString &input);
    // Whether the value passes the rule; nothing when the call fails.
    std::optional<bool> validationPasses(const SheetValidationRule &rule, const JSONValue &literal,
                                         const QStringList &options);
    // The inputs of `count` produced cells, in fill order; empty on failure.
    QStringList fillSeries(const QStringList &sources, qint64 count, const FillOptions &options);
    // The merges after merging `ranges`, or the problem; neither on failure.
    MergeResult applyMerges(const QList<SheetRange> &merges, const QList<SheetRange> &ranges, qint64 frozenRows,
                            qint64 frozenCols);
    // Why these frozen panes conflict with the merges; nothing when they do not (or on failure).
    std::optional<QString> mergeProblem(const QList<SheetRange> &merges, qint64 frozenRows, qint64 frozenCols);

    // ---- Charts ----

    // The value axis for the data range; 0 … 1 with ticks 0 and 1 on failure.
    Ticks chartTicks(double min, double max, qint64 count);

    // The cell object the engine keeps in step with: format as SheetFormat::json, or null.
    static JSONValue cellJSON(const QString &sheetId, qint64 row, qint64 col, const QString &input,
                              const std::optional<SheetFormat> &format);

private:
    // The reply's JSON text; nothing (after the printed line) when the call throws.
    std::optional<QByteArray> raw(const QString &operation, const QList<JSONValue> &arguments);
    // As raw, with `write` giving the arguments as the JSON text of an array.
    std::optional<QByteArray> rawText(const QString &operation, const std::function<QByteArray()> &write);
    std::optional<QByteArray> guarded(const QString &operation, const std::function<QByteArray()> &call);
    // The reply read strictly as T; nothing when the call fails or the reply has another shape.
    template <typename T>
    std::optional<T> call(const QString &operation, const QList<JSONValue> &arguments)
    {
        const std::optional<QByteArray> reply = raw(operation, arguments);
        if (!reply)
            return std::nullopt;
        try {
            return JSON::decode<T>(*reply);
        } catch (const DecodeError &) {
            return std::nullopt;
        }
    }
    // A list reply matched by position: at least `count` entries (the rest ignored), else nothing.
    template <typename T>
    std::optional<QList<T>> callList(const QString &operation, const QList<JSONValue> &arguments, qsizetype count)
    {
        std::optional<QList<T>> reply = call<QList<T>>(operation, arguments);
        if (!reply || reply->size() < count)
            return std::nullopt;
        reply->resize(count);
        return reply;
    }

    Logic &m_logic;
};

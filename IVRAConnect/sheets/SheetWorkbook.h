// SheetWorkbook: the client state of one open workbook and the only writer of its cells. It keeps
// its cell map, the workbook engine and the server in step: edits apply here at once, go to the
// engine, and are saved by its save pipeline; other people's changes come in through its poll.
// The parts it owns: the unsaved changes (SheetPending), the save pipeline (SheetSaver), the poll
// and sheet-operation frame (SheetPoll), the operation chain (SheetChain) and the undo history
// (SheetHistory). Main thread only.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "service/JSONValue.h"
#include "service/SuitePerson.h"
#include "service/Timers.h"
#include "sheets/SheetCell.h"
#include "sheets/SheetChain.h"
#include "sheets/SheetCurrencies.h"
#include "sheets/SheetFormat.h"
#include "sheets/SheetHistory.h"
#include "sheets/SheetLogic.h"
#include "sheets/SheetMeta.h"
#include "sheets/SheetMetaSends.h"
#include "sheets/SheetPatch.h"
#include "sheets/SheetPending.h"

class APIClient;
class Logic;
class SheetPoll;
class SheetSaver;

class SheetWorkbook : public QObject {
    Q_OBJECT

public:
    enum class Status { saved, pending, saving, offline };
    Q_ENUM(Status)

    struct Editing {
        SheetPos pos;
        QString text;
        QString place;  // "cell" over the grid cell, "bar" in the formula bar
        friend bool operator==(const Editing &, const Editing &) = default;
    };
    // The store's own last copy: the copied text, its top-left cell and the copied cells by row.
    struct Clip {
        QString text;
        qint64 r1 = 0;
        qint64 c1 = 0;
        QList<QList<SheetCell>> cells;
    };
    // A merge waiting for the user to accept the loss of `lost` values.
    struct MergeAsk {
        QList<SheetRange> ranges;
        qint64 lost = 0;
        friend bool operator==(const MergeAsk &, const MergeAsk &) = default;
    };
    using Measure = std::function<double(const QString &text, const std::optional<SheetFormat> &format)>;

    static constexpr qsizetype inputLimit = 5000;
    static constexpr qsizetype sheetCellLimit = 50000;
    static constexpr qsizetype workbookCellLimit = 100000;

    // Loads the workbook into the engine through `logic` with `fixed` handed on. Without `timers`
    // the save delay and the poll run on real time. `api` and `logic` outlive the store.
    SheetWorkbook(APIClient &api, const WorkbookDTO &workbook, Logic &logic, const JSONValue &fixed = {},
                  Timers *timers = nullptr, QObject *parent = nullptr);
    ~SheetWorkbook() override;

    // ---- Published state ----
    const WorkbookMeta &meta() const { return m_meta; }
    const QString &activeId() const { return m_activeId; }
    SheetPos anchor() const { return m_anchor; }
    void setAnchor(SheetPos anchor);
    SheetPos rawActive() const { return m_rawActive; }
    void setRawActive(SheetPos rawActive);
    const std::optional<Editing> &editing() const { return m_editing; }
    void setEditing(const std::optional<Editing> &editing);
    Status status() const { return m_status; }
    const std::optional<QString> &error() const { return m_error; }
    void setError(const std::optional<QString> &error);
    const std::optional<QString> &notice() const { return m_notice; }
    void setNotice(const std::optional<QString> &notice);
    const std::optional<MergeAsk> &mergeAsk() const { return m_mergeAsk; }
    void setMergeAsk(const std::optional<MergeAsk> &ask);
    const std::optional<SheetFormat> &painter() const { return m_painter; }
    void setPainter(const std::optional<SheetFormat> &painter);
    const std::optional<QString> &sheetError() const { return m_sheetError; }
    void setSheetError(const std::optional<QString> &sheetError);
    qint64 version() const { return m_version; }

    // ---- Settings from the screens ----
    const QString &id() const { return m_id; }
    SheetLogic &logic() { return m_logic; }
    APIClient &api() const { return m_api; }
    Timers &timers() const { return *m_timers; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    const Measure &measure() const { return m_measure; }
    void setMeasure(Measure measure) { m_measure = std::move(measure); }
    const QString &orgCurrency() const { return m_orgCurrency; }
    // Also the code the engine shows for money cells without one.
    void setOrgCurrency(const QString &currency);
    std::chrono::milliseconds saveDelay() const { return m_saveDelay; }
    void setSaveDelay(std::chrono::milliseconds delay) { m_saveDelay = delay; }
    std::chrono::milliseconds pollInterval() const { return m_pollInterval; }
    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }

    // ---- Reading ----
    bool isViewer() const { return m_meta.access == QLatin1StringView("view"); }
    // The active sheet; the first when the active id names none, an empty one without sheets.
    SheetMeta sheet() const;
    // The raw active cell moved to the top-left cell of the merge that holds it.
    SheetPos active() const;
    std::optional<SheetCell> cell(const QString &sheetId, qint64 row, qint64 col) const;
    const QHash<CellKey, SheetCell> &cells() const { return m_cells; }
    const SheetPending &pending() const { return m_pending; }
    qint64 revision() const { return m_revision; }
    const QList<UndoEntry> &undoStack() const { return m_history.undoStack(); }
    const QList<UndoEntry> &redoStack() const { return m_history.redoStack(); }
    SheetHistory &history() { return m_history; }
    const std::optional<Clip> &clip() const { return m_clip; }
    void setClip(const std::optional<Clip> &clip) { m_clip = clip; }
    // The engine's catalogue of functions, asked for once.
    const QList<SheetLogic::Function> &functions();
    // Rows and columns up to the last stored cell of the sheet; (0, 0) without any.
    SheetLogic::Extent usedExtent(const QString &sheetId);
    // Memo of values derived from the cells: kept under kind|key while `version` holds; a new key
    // of a kind drops that kind's older entries.
    template <typename T>
    T derive(const QString &kind, const QString &key, const std::function<T()> &compute);
    // A number as the logic script prints it: whole numbers below 1e21 without a decimal point.
    static QString jsNumber(double number);

    // ---- Editing lookups (active sheet) ----
    // The validation covering the cell; a later validation wins over an earlier one.
    std::optional<SheetValidation> validation(qint64 row, qint64 col) const;
    QStringList optionsOf(const SheetValidation &validation);
    // The rows the sheet's filter hides.
    QSet<qint64> filtered();

    // ---- Selection and editing ----
    void switchSheet(const QString &sheetId);
    void beginEditing(const std::optional<QString> &text, const QString &place);
    void commit(const QString &text, qint64 rowStep, qint64 colStep);
    void clear();
    // The bulk write: every change of cell content ends here. No sheet id: the active sheet.
    // Gives how many of the edits it took; the refused ones are named in `error`.
    qsizetype write(const QList<SheetEdit> &edits, const std::optional<QString> &sheetId, bool record);

    // ---- Server state ----
    // Adopts a whole workbook: engine, cells, revision, sheets; drops the pending changes.
    void replace(const WorkbookDTO &workbook, const JSONValue &fixed = {});
    // Merges a change set: `force` cells take the server's value, `own` cells were just saved.
    void apply(const SheetSyncDTO &changes, const QSet<CellKey> &force, const QSet<CellKey> &own);
    // Loads the workbook again and shows `notice`. The pending changes go only once it has
    // loaded; a failed reload keeps them, shows its error and is tried again by the poll.
    // True when it loaded.
    QCoro::Task<bool> reload(QString notice);
    // Adopts the workbook a restore returned.
    void restored(const WorkbookDTO &workbook);

    // ---- Saving and the poll ----
    // Sends every pending change through the operation chain; true when nothing is left unsaved.
    QCoro::Task<bool> flush();
    void startPolling();
    // Ends the poll and saves what is pending. True when every edit reached the server; otherwise
    // `error` says how many are lost when the workbook closes. Keep the store until it ends.
    QCoro::Task<bool> stop();
    // Pulls and applies the changes since `revision`, in the operation chain. Throws on failure.
    QCoro::Task<> sync();
    // The frame of a sheet operation: saves first, runs it in the chain, keeps its failure in
    // `sheetError`, and pulls afterwards when it gave metadata. None when it did not run or failed.
    using SheetOperation = std::function<QCoro::Task<std::optional<WorkbookMeta>>()>;
    QCoro::Task<std::optional<WorkbookMeta>> runSheet(SheetOperation operation);
    // Runs `operation` after every conversation queued before it.
    template <typename T>
    QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> operation);

    // ---- Sheets, structure and undo (SheetWorkbookSheets.cpp, SheetWorkbookStructure.cpp,
    // SheetWorkbookUndo.cpp) ----
    // Applies the patch to the sheet at once, records it when asked and sends it in the chain.
    // A patch the server does not get is undone here, with the reason in `sheetError`.
    void setSheetMeta(const QString &sheetId, const MetaPatch &patch, bool record);
    // True when the server added the sheet; the new sheet becomes the active one.
    QCoro::Task<bool> addSheet(QString name);
    // True when the server renamed the active sheet.
    QCoro::Task<bool> renameSheet(QString name);
    QCoro::Task<> deleteSheet();
    QCoro::Task<> renameWorkbook(QString name);
    // Inserts or deletes rows or columns on the server and adopts the workbook it answers. No
    // sheet id: the active sheet. True when the server applied it.
    QCoro::Task<bool> restructure(StructureOp op, bool record, std::optional<QString> sheetId = std::nullopt);
    // A structure change is under way: cell and layout edits are refused until its answer.
    bool restructuring() const { return m_restructuring; }
    // Undo (back) or redo of the newest step.
    QCoro::Task<> history(bool back);
    // Cell snapshots written back through the bulk write, sheet by sheet.
    void writeStates(const QList<CellState> &states, bool record);
    // The refusal of an edit while a structure change runs.
    static const QString &restructuringText();

    // ---- Merges, frozen panes and notes (SheetWorkbookMerge.cpp); the active sheet ----
    // Mode "all": one merge over the selection; "rows": one per row; else one per column.
    void merge(const QString &mode);
    // Asks through `mergeAsk` before values would be lost, unless confirmed.
    void mergeRanges(const QList<SheetRange> &ranges, bool confirmed);
    // Removes every merge that overlaps the selection.
    void unmerge();
    // No count: that side stays as it is.
    void freeze(std::optional<qint64> rows, std::optional<qint64> cols);
    // The empty text removes the note.
    void setNote(SheetPos pos, const QString &note);
    static const QString &mergeFailedText();

    // ---- Saved versions (SheetWorkbookVersions.cpp) ----
    // Whether a save or restore went ahead, or stopped because edits are still unsaved.
    enum class VersionStep { unsaved, done };
    // The saved versions, as the server lists them; none for a null answer. Throws APIError.
    QCoro::Task<std::optional<QList<SheetVersionDTO>>> versions();
    // Saves every pending edit, then the workbook as a new version; the list afterwards. Throws
    // APIError when the version request fails.
    QCoro::Task<std::pair<VersionStep, std::optional<QList<SheetVersionDTO>>>> saveVersion(QString label);
    // Saves every pending edit, then restores the version and adopts the workbook it answers.
    // Throws APIError when the restore request fails.
    QCoro::Task<VersionStep> restoreVersion(QString versionId);

    // ---- Sharing and the public link (SheetWorkbookSharing.cpp) ----
    // None of these waits for the pending edits. Each save adopts the `shares` and `publicPath`
    // of the metadata the server answers; a failed one throws APIError and changes nothing.
    // The staff the workbook can be shared with.
    QCoro::Task<QList<SuitePerson>> people();
    // Gives the workbook to exactly these (user id, role) pairs, in this order.
    QCoro::Task<> saveSharing(QList<std::pair<QString, QString>> shares);
    QCoro::Task<> savePublicLink(bool enabled, bool regenerate);
    // The absolute address of a path on the server, such as the public link's.
    QUrl webURL(const QString &path) const;

    // ---- CSV and XLSX files (SheetWorkbookFiles.cpp) ----
    // Whether a file operation went ahead, or stopped because edits are still unsaved.
    enum class FileStep { unsaved, done };
    // Saves every pending edit, then asks for the sheet's CSV in the system's time zone. Throws
    // APIError when the request fails.
    QCoro::Task<std::pair<FileStep, SheetCsvDTO>> exportCsv(QString sheetId);
    // Saves every pending edit, then replaces the sheet's cells with the CSV file at `filePath`;
    // how many cells the server wrote. Throws APIError when the file cannot be read or the
    // request fails.
    QCoro::Task<std::pair<FileStep, qint64>> importCsv(QString sheetId, QString filePath);
    // Saves every pending edit, then writes the workbook as an XLSX file; no bytes when the
    // engine gives none.
    QCoro::Task<std::pair<FileStep, std::optional<QByteArray>>> xlsxFile();
    // Why an operation that saves the pending edits first stopped: "<stopped>: your latest
    // changes could not be saved first. …".
    static QString unsavedFirstText(const QString &stopped);

    // ---- XLSX import (SheetWorkbookImport.cpp) ----
    static constexpr qint64 importLimit = 20971520;
    // Adds the file's sheets with their values; the summary to show. Throws APIError.
    QCoro::Task<QString> importXlsx(QByteArray file);

    // The text shown when the workbook closes with `count` edits the server does not hold.
    static QString unsavedText(qsizetype count);
    // The notice of a reload the server asked for.
    static const QString &reloadedText();

    // ---- Commands on the selection: formatting, copy and paste, sort and filter, fill ----
    // The most cells one command on the selection touches.
    static constexpr qint64 selectionLimit = 20000;
    enum class Axis { row, col };
    enum class TextStyle { bold, italic, underline, strike };
    // Where a visited cell lies on the sides of the worked range; a merge counts as its extent.
    struct Edges {
        bool top = false;
        bool bottom = false;
        bool left = false;
        bool right = false;
    };
    using FormatChange = std::function<void(SheetFormat &format, const Edges &edges)>;

    // The selection between `anchor` and `active`, grown over the active sheet's merges.
    SheetRange selection() const;
    // Changes the format of every cell of the worked selection, in one write.
    void formatSelection(const FormatChange &change);
    void setFormat(const std::function<void(SheetFormat &format)> &change);
    // Sets the style on every cell to the opposite of the active cell's.
    void toggle(TextStyle style);
    void setNumberType(const std::optional<QString> &type);
    void toggleThousands();
    void stepDecimals(qint64 step);
    void indent(qint64 step);
    // Modes "all", "outer", "inner", "top", "bottom", "left", "right", "horizontal", "vertical",
    // "none".
    void applyBorders(const QString &mode, const QString &style, const QString &color);
    void setSize(qint64 size);
    // The changes the toolbar and the grid hand in: the empty format, and the painter's format.
    static FormatChange clearing();
    static FormatChange painting(const SheetFormat &format);
    // The painter button: picks up the active cell's format, or puts the painter down.
    void togglePainter();
    // Paints the selection with the picked-up format and puts the painter down.
    void paint();

    // The selection as tab-separated text, kept as `clip`; a cut then clears the inputs. None
    // when the selection is too large.
    std::optional<QString> copy(bool cut);
    // Pastes at the selection's top-left cell: the own clip with its formulas moved, else the
    // text read as tab-separated rows.
    void paste(const QString &text);

    // A range, or the selection, with whole columns cut to the used rows and whole rows to the
    // used columns.
    SheetRange usedSel(const std::optional<SheetRange> &range = std::nullopt);
    // The block of filled cells around the cell, corners included.
    SheetRange currentRegion(SheetPos pos) const;
    bool looksLikeHeader(const SheetRange &range);
    void sortRange(const SheetRange &range, const QList<SheetLogic::SortKey> &keys, bool header);
    // No column: the active cell's.
    void quickSort(bool desc, std::optional<qint64> col = std::nullopt);
    void toggleFilter();
    // No criterion: the column's is removed.
    void setCriterion(qint64 col, const std::optional<SheetCriterion> &criterion);
    // True, with the message in `error`, when the used part of the range (or the selection) holds
    // more than `selectionLimit` cells.
    bool tooMany(const std::optional<SheetRange> &range = std::nullopt);

    // Extends the source (no source: the selection) into the target with the engine's series.
    void fill(const SheetRange &target, const std::optional<SheetRange> &source = std::nullopt);
    void resize(Axis axis, qint64 index, qint64 size);
    // Sets the size of the lines `from` to `to` of the active sheet as one recorded change, the
    // first 501 of them at most.
    void resizeLines(Axis axis, qint64 from, qint64 to, qint64 size);
    // A line's stored size on the active sheet, else the default (28 for a row, 100 for a column).
    qint64 lineSize(Axis axis, qint64 index) const;
    void autoFit(Axis axis, qint64 index);
    void setHidden(Axis axis, qint64 first, qint64 last, bool hide);
    // ---- end of the commands on the selection ----

Q_SIGNALS:
    void metaChanged();
    void activeIdChanged();
    void anchorChanged();
    void rawActiveChanged();
    void editingChanged();
    void statusChanged();
    void errorChanged();
    void noticeChanged();
    void mergeAskChanged();
    void painterChanged();
    void sheetErrorChanged();
    void versionChanged();
    void restructuringChanged();
    // The undo or redo stack changed.
    void historyChanged();

private:
    friend class SheetSaver;
    friend class SheetPoll;

    template <typename V>
    void assign(V &field, const V &value, void (SheetWorkbook::*changed)())
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT (this->*changed)();
    }
    // The sheet-list fingerprint: ids and names in order.
    static QString keyOf(const QList<SheetMeta> &sheets);
    const SheetMeta *findSheet(const QString &sheetId) const;
    void setStatus(Status status);
    void setMeta(const WorkbookMeta &meta);
    void setActiveId(const QString &activeId);
    void stepVersion();
    void setPending(const SheetCellChange &change);
    // The cell where a commit's move lands.
    SheetPos moveTarget(SheetPos from, qint64 rowStep, qint64 colStep);
    // The filled-cell limits; false (with the message) when the write would pass one.
    bool withinLimits(const QList<SheetEdit> &edits, const QString &sheetId);
    // One server value into the cell map; adds its engine object.
    void takeRemote(const SheetCellDTO &cell, const CellKey &key, QList<CellState> &engine);
    // The reload's request and adoption; throws what the request throws.
    QCoro::Task<> fetchAndReplace();
    // The sharing fields of a save's answer, each its own change of `meta`.
    void adoptSharing(const WorkbookMeta &answer);

    // ---- Helpers of the commands on the selection ----
    // "<verb> at most 20,000 cells at a time." in the user's digit grouping.
    static QString atMostText(const QString &verb);
    // The two ranges share a cell.
    static bool meets(const SheetRange &a, const SheetRange &b);
    // The edits of one fill line (a column of a vertical fill, else a row), in reply order.
    QList<SheetEdit> fillLine(const SheetRange &source, qint64 line, qint64 count, SheetLogic::FillOptions options);
    // The widths of the texts of a column, and the heights of the cells of a row, that fit them.
    qint64 fittedWidth(const SheetMeta &sheet, qint64 col);
    qint64 fittedHeight(const SheetMeta &sheet, qint64 row);
    // More characters, as the user sees them, than a cell holds.
    static bool overInputLimit(const QString &input);
    // The edits of pasting the own clip, or foreign text, at `origin`, row by row; `far` becomes
    // the pasted block's bottom-right cell. None when there is nothing to paste.
    std::optional<QList<SheetEdit>> ownPaste(SheetPos origin, SheetPos &far);
    std::optional<QList<SheetEdit>> foreignPaste(const QString &text, SheetPos origin, SheetPos &far);
    // ---- end of the helpers ----

    // ---- Sheets, structure and undo ----
    void setRestructuring(bool restructuring);
    // Sends a patch already applied; undoes it when it does not reach the server.
    QCoro::Task<> sendMeta(QString sheetId, MetaPatch patch, quint64 ticket);
    // POST of a new sheet as a sheet operation; the workbook's metadata it answers.
    QCoro::Task<std::optional<WorkbookMeta>> postSheet(QString name);
    // Inside the chain: the structure request and the adoption of its answer.
    QCoro::Task<bool> sendStructure(QString sheetId, StructureOp op);
    // The cells undo of a structure change writes back: a deleted band's cells and the formulas
    // the change rewrites.
    QList<CellState> structureCapture(const SheetMeta &sheet, const StructureOp &op);
    QCoro::Task<bool> applyEntry(UndoEntry entry, bool back);
    // The cells a merge of `ranges` empties, with their formats kept.
    QList<SheetEdit> mergeLosses(const QString &sheetId, const QList<SheetRange> &ranges) const;

    APIClient &m_api;
    const QString m_id;
    SheetLogic m_logic;
    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    std::chrono::milliseconds m_saveDelay {600};
    std::chrono::milliseconds m_pollInterval {5000};
    bool m_visible = true;
    Measure m_measure;
    QString m_orgCurrency = SheetCurrencies::fallback();
    std::optional<QList<SheetLogic::Function>> m_functions;

    WorkbookMeta m_meta;
    QString m_activeId;
    SheetPos m_anchor;
    SheetPos m_rawActive;
    std::optional<Editing> m_editing;
    Status m_status = Status::saved;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    std::optional<MergeAsk> m_mergeAsk;
    std::optional<SheetFormat> m_painter;
    std::optional<QString> m_sheetError;
    qint64 m_version = 0;

    QHash<CellKey, SheetCell> m_cells;
    SheetPending m_pending;
    qint64 m_revision = 0;
    QString m_sheetsKey;
    std::optional<QString> m_owedReload;  // the notice of a reload that failed and is owed
    SheetHistory m_history;
    std::optional<Clip> m_clip;
    QHash<QString, std::pair<qint64, std::any>> m_memo;

    SheetMetaSends m_metaSends;
    bool m_restructuring = false;
    quint64 m_renames = 0;      // workbook renames sent
    quint64 m_renameShown = 0;  // the newest rename whose answer was applied
    int m_restructures = 0;  // structure changes under way

    std::shared_ptr<SheetChain> m_chain;
    std::unique_ptr<SheetSaver> m_saver;
    std::unique_ptr<SheetPoll> m_poll;
};

template <typename T>
T SheetWorkbook::derive(const QString &kind, const QString &key, const std::function<T()> &compute)
{
    const QString memoKey = kind + u'|' + key;
    const auto found = m_memo.constFind(memoKey);
    if (found != m_memo.cend() && found->first == m_version) {
        if (const T *value = std::any_cast<T>(&found->second))
            return *value;
    }
    T value = compute();
    const QString prefix = kind + u'|';
    m_memo.removeIf([&prefix](const auto &entry) { return entry.key().startsWith(prefix); });
    m_memo.insert(memoKey, {m_version, value});
    return value;
}

template <typename T>
QCoro::Task<T> SheetWorkbook::enqueue(std::function<QCoro::Task<T>()> operation)
{
    return SheetChain::enqueue<T>(m_chain, std::move(operation));
}

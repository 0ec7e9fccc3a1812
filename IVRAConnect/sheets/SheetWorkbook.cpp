/*
 * Fills the client state from a workbook the server gave and answers reads from it. `replace`
 * loads the engine, rebuilds the cell map and ends by stepping the version, which makes every
 * value memoised by `derive` stale. The setters share `assign`, so a signal means a real change.
 * Derived reads such as the used extent, option lists and filtered rows go through that memo,
 * while saving, polling and sheet operations are passed to the saver and the poll.
 */
#include "sheets/SheetWorkbook.h"

#include <QLocale>
#include <cmath>

#include "sheets/SheetGeometry.h"
#include "sheets/SheetPoll.h"
#include "sheets/SheetSaver.h"

// Members are built in their declared order: `m_ownTimers` comes before `m_timers`, which may
// point into it, and the saver and poll come last because they take the store itself. Destruction
// runs the other way, so both go while the timers still exist. The default measure counts 7 per
// UTF-16 unit, so "Total" is 35 wide, until `setMeasure` supplies another.
SheetWorkbook::SheetWorkbook(APIClient &api, const WorkbookDTO &workbook, Logic &logic, const JSONValue &fixed,
                             Timers *timers, QObject *parent)
    : QObject(parent),
      m_api(api),
      m_id(workbook.workbook.id),
      m_logic(logic),
      m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>()),
      m_timers(timers ? timers : m_ownTimers.get()),
      m_measure([](const QString &text, const std::optional<SheetFormat> &) { return text.size() * 7.0; }),
      m_meta(workbook.workbook),
      m_activeId(workbook.workbook.sheets.isEmpty() ? QString() : workbook.workbook.sheets.first().id),
      m_chain(std::make_shared<SheetChain>()),
      m_saver(std::make_unique<SheetSaver>(*this)),
      m_poll(std::make_unique<SheetPoll>(*this))
{
    m_history.setChanged([this] { Q_EMIT historyChanged(); });
    replace(workbook, fixed);
}

// The parts cancel their timers; queued conversations find the store gone and end.
SheetWorkbook::~SheetWorkbook() = default;

void SheetWorkbook::setAnchor(SheetPos anchor)
{
    // `assign` stores the value before it signals, so a slot already reads the new one, and an
    // equal value is dropped, so a slot that writes the same value back cannot loop.
    assign(m_anchor, anchor, &SheetWorkbook::anchorChanged);
}

void SheetWorkbook::setRawActive(SheetPos rawActive)
{
    assign(m_rawActive, rawActive, &SheetWorkbook::rawActiveChanged);
}

void SheetWorkbook::setEditing(const std::optional<Editing> &editing)
{
    assign(m_editing, editing, &SheetWorkbook::editingChanged);
}

void SheetWorkbook::setError(const std::optional<QString> &error)
{
    assign(m_error, error, &SheetWorkbook::errorChanged);
}

void SheetWorkbook::setNotice(const std::optional<QString> &notice)
{
    assign(m_notice, notice, &SheetWorkbook::noticeChanged);
}

void SheetWorkbook::setMergeAsk(const std::optional<MergeAsk> &ask)
{
    assign(m_mergeAsk, ask, &SheetWorkbook::mergeAskChanged);
}

void SheetWorkbook::setPainter(const std::optional<SheetFormat> &painter)
{
    assign(m_painter, painter, &SheetWorkbook::painterChanged);
}

void SheetWorkbook::setSheetError(const std::optional<QString> &sheetError)
{
    assign(m_sheetError, sheetError, &SheetWorkbook::sheetErrorChanged);
}

void SheetWorkbook::setStatus(Status status)
{
    assign(m_status, status, &SheetWorkbook::statusChanged);
}

void SheetWorkbook::setMeta(const WorkbookMeta &meta)
{
    assign(m_meta, meta, &SheetWorkbook::metaChanged);
}

void SheetWorkbook::setActiveId(const QString &activeId)
{
    assign(m_activeId, activeId, &SheetWorkbook::activeIdChanged);
}

void SheetWorkbook::setOrgCurrency(const QString &currency)
{
    // An unchanged code must not step the version, which would throw away every memoised value.
    if (currency == m_orgCurrency)
        return;
    m_orgCurrency = currency;
    // Cells without a code of their own show this one.
    m_logic.setCurrency(currency);
    stepVersion();
}

void SheetWorkbook::stepVersion()
{
    // Raised before the signal, so that a slot calling `derive` computes afresh instead of getting
    // the old value.
    ++m_version;
    Q_EMIT versionChanged();
}

QString SheetWorkbook::keyOf(const QList<SheetMeta> &sheets)
{
    QStringList pieces;
    pieces.reserve(sheets.size());
    // Sheets (a, Jan) and (b, Feb) give a, U+0001, Jan, U+0002, b, U+0001, Feb. Adding, removing,
    // renaming or reordering a sheet changes the text; a new merge or filter does not.
    for (const SheetMeta &sheet : sheets)
        pieces.append(sheet.id + QChar(0x0001) + sheet.name);
    return pieces.join(QChar(0x0002));
}

void SheetWorkbook::replace(const WorkbookDTO &workbook, const JSONValue &fixed)
{
    m_logic.load(workbook.workbook.sheets, workbook.cells, fixed);
    m_logic.setCurrency(m_orgCurrency);
    m_cells.clear();
    m_cells.reserve(workbook.cells.size());
    for (const SheetCellDTO &dto : workbook.cells) {
        // An empty note counts as none. A cell with only a format or a note is still stored; one
        // with none of the three is left out, so a missing key means an empty cell.
        const bool noNote = !dto.note || dto.note->isEmpty();
        if (dto.input.isEmpty() && !dto.format && noNote)
            continue;
        m_cells.insert({dto.sheetId, dto.row, dto.col},
                       SheetCell {dto.input, dto.format, noNote ? std::nullopt : dto.note});
    }
    m_revision = workbook.workbook.revision;
    m_sheetsKey = keyOf(workbook.workbook.sheets);
    setMeta(workbook.workbook);
    // The user stays on the same sheet when the new workbook still has its id.
    if (!findSheet(m_activeId))
        setActiveId(m_meta.sheets.isEmpty() ? QString() : m_meta.sheets.first().id);
    m_pending.clear();
    stepVersion();
}

// The pointer leads into `m_meta.sheets`, so it must not be kept past a `setMeta`.
const SheetMeta *SheetWorkbook::findSheet(const QString &sheetId) const
{
    for (const SheetMeta &sheet : m_meta.sheets) {
        if (sheet.id == sheetId)
            return &sheet;
    }
    return nullptr;
}

SheetMeta SheetWorkbook::sheet() const
{
    if (const SheetMeta *found = findSheet(m_activeId))
        return *found;
    return m_meta.sheets.isEmpty() ? SheetMeta() : m_meta.sheets.first();
}

SheetPos SheetWorkbook::active() const
{
    // With a merge over rows 2 to 4 and columns 1 to 3, a raw cell of (3, 2) gives (2, 1).
    if (const auto merge = SheetGeometry::mergeAt(sheet().merges, m_rawActive.r, m_rawActive.c))
        return {merge->r1, merge->c1};
    return m_rawActive;
}

std::optional<SheetCell> SheetWorkbook::cell(const QString &sheetId, qint64 row, qint64 col) const
{
    const auto found = m_cells.constFind({sheetId, row, col});
    return found == m_cells.cend() ? std::nullopt : std::optional<SheetCell>(*found);
}

const QList<SheetLogic::Function> &SheetWorkbook::functions()
{
    // Tests whether the engine was asked, not whether it gave anything, so an empty catalogue is
    // not asked for again.
    if (!m_functions)
        m_functions = m_logic.functions();
    return *m_functions;
}

SheetLogic::Extent SheetWorkbook::usedExtent(const QString &sheetId)
{
    return derive<SheetLogic::Extent>(QStringLiteral("used"), sheetId, [this, &sheetId] {
        SheetLogic::Extent extent;
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
            if (it.key().sheet != sheetId)
                continue;
            // Positions count from zero, so a last cell at row 9 and column 3 gives 10 rows and 4
            // columns. Cells holding only a format or a note count too.
            extent.rows = std::max(extent.rows, it.key().row + 1);
            extent.cols = std::max(extent.cols, it.key().col + 1);
        }
        return extent;
    });
}

QString SheetWorkbook::jsNumber(double number)
{
    // 1e21 is where JavaScript turns to exponents. Below it 12.0 gives "12"; a fraction such as
    // 0.1 takes the shortest digits that read back as the same double.
    if (std::isfinite(number) && std::round(number) == number && std::fabs(number) < 1e21)
        return QString::asprintf("%.0f", number);
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

std::optional<SheetValidation> SheetWorkbook::validation(qint64 row, qint64 col) const
{
    // Held in a local because `sheet()` returns a temporary, which the iterators would outlive.
    const QList<SheetValidation> validations = sheet().validations;
    for (auto it = validations.crbegin(); it != validations.crend(); ++it) {
        const SheetRange &range = it->range;
        if (row >= range.r1 && row <= range.r2 && col >= range.c1 && col <= range.c2)
            return *it;
    }
    return std::nullopt;
}

QStringList SheetWorkbook::optionsOf(const SheetValidation &validation)
{
    if (validation.rule.kind == QLatin1StringView("list"))
        return validation.rule.values.value_or(QStringList());
    const SheetMeta active = sheet();
    // The engine is given all the rules and its lists are read by the same position. A rule no
    // longer on the active sheet has no position and gets no options.
    const qsizetype index = active.validations.indexOf(validation);
    if (index < 0)
        return {};
    // The whole rules as text: a hash alone could let another list answer for these.
    const QString key = active.id + u'|' + QString::fromUtf8(JSON::encode(active.validations));
    const QList<QStringList> lists = derive<QList<QStringList>>(QStringLiteral("lists"), key, [this, &active] {
        return m_logic.lists(active.id, active.validations);
    });
    return index < lists.size() ? lists.at(index) : QStringList();
}

QSet<qint64> SheetWorkbook::filtered()
{
    const SheetMeta active = sheet();
    if (!active.filter)
        return {};
    // The filter is part of the key because `setMeta` does not step the version: a changed filter
    // has to miss the memo by its text.
    const QString key = active.id + u'|' + QString::fromUtf8(JSON::encode(*active.filter));
    return derive<QSet<qint64>>(QStringLiteral("filtered"), key, [this, &active] {
        const QList<qint64> rows = m_logic.filterHidden(active.id, *active.filter);
        return QSet<qint64>(rows.begin(), rows.end());
    });
}

void SheetWorkbook::switchSheet(const QString &sheetId)
{
    // Must run before the active id changes, as the open edit belongs to the sheet being left.
    // Steps of 0 ask for no move.
    if (m_editing)
        commit(m_editing->text, 0, 0);
    setActiveId(sheetId);
    setAnchor({0, 0});
    setRawActive({0, 0});
}

QCoro::Task<bool> SheetWorkbook::flush()
{
    return m_saver->flush();
}

void SheetWorkbook::setPending(const SheetCellChange &change)
{
    m_pending.set(change);
}

void SheetWorkbook::startPolling()
{
    m_poll->start();
}

QCoro::Task<bool> SheetWorkbook::stop()
{
    return m_poll->stop();
}

QCoro::Task<> SheetWorkbook::sync()
{
    return m_poll->sync();
}

QCoro::Task<std::optional<WorkbookMeta>> SheetWorkbook::runSheet(SheetOperation operation)
{
    return m_poll->runSheet(std::move(operation));
}

const QString &SheetWorkbook::reloadedText()
{
    static const QString text = QStringLiteral(
        "Someone restored a version, imported a file or inserted or deleted rows or columns, so the workbook was "
        "reloaded.");
    return text;
}

QString SheetWorkbook::unsavedText(qsizetype count)
{
    // The count follows the user's digit grouping, so 1234 reads "1,234" in a US English locale.
    const QString number = QLocale().toString(qint64(count));
    return count == 1 ? QStringLiteral("1 changed cell could not be saved and is lost when the workbook closes.")
                      : QStringLiteral("%1 changed cells could not be saved and are lost when the workbook closes.").arg(number);
}

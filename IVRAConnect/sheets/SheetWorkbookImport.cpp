// SheetWorkbook: importing the values of an .xlsx file as new sheets of the open workbook.
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

#include "service/APIError.h"
#include "service/Graphemes.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Turns each sheet of an .xlsx file into a new sheet of the open workbook, one after another.
// importXlsx has the file parsed, then for each sheet picks a free name, builds the edits, checks
// them against the cell limits, creates the sheet through postSheet and writes the edits into it.
// One flush at the end saves what was written. The workbook can be destroyed during a co_await, so
// self is checked before a member is used again.
constexpr qsizetype nameLength = 26;

// The file's sheet name without the characters a sheet name cannot hold, at most 26 long.
QString cleanName(const QString &name)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    static const QRegularExpression quotes(QStringLiteral("^'+|'+$"));
    QString clean = name;
    // A space takes the place of each forbidden character so that words stay apart: "Q1/Q2"
    // becomes "Q1 Q2".
    clean.replace(forbidden, QStringLiteral(" "));
    // Only apostrophes at the two ends go; one inside, as in "Bob's", stays.
    clean.remove(quotes);
    // Trimmed before the cut, so that leading spaces do not use up the length.
    clean = clean.trimmed().left(nameLength);
    return clean.isEmpty() ? QStringLiteral("Imported") : clean;
}

// Gives `clean` itself or the first free numbered form, and reserves it in `taken`, which must
// hold lower-case names. With "data" taken, "Data" becomes "Data (2)" and the next one "Data (3)".
// The number is added after cleanName's cut, so the result can be longer than 26.
QString uniqueName(const QString &clean, QSet<QString> &taken)
{
    QString name = clean;
    for (qint64 number = 2; taken.contains(name.toLower()); ++number)
        name = clean + QStringLiteral(" (%1)").arg(number);
    taken.insert(name.toLower());
    return name;
}

// The input a value of the file becomes; nothing for an empty text, null, a list or an object.
std::optional<QString> inputOf(const JSONValue &value)
{
    QString input;
    if (const QString *text = value.get<QString>()) {
        if (text->isEmpty())
            return std::nullopt;
        // Stays text: never taken for a formula.
        input = text->startsWith(u'=') || text->startsWith(u'\'') ? u'\'' + *text : *text;
    } else if (const qint64 *whole = value.get<qint64>()) {
        input = QString::number(*whole);
    } else if (const double *number = value.get<double>()) {
        input = SheetWorkbook::jsNumber(*number);
    } else if (const bool *truth = value.get<bool>()) {
        input = *truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else {
        return std::nullopt;
    }
    // The cut comes last, so an apostrophe added above counts towards the limit.
    return Graphemes::prefix(input, SheetWorkbook::inputLimit);
}

QList<SheetEdit> editsOf(const SheetLogic::XlsxSheet &sheet)
{
    QList<SheetEdit> edits;
    // Rows and columns past the sheet's bounds are dropped. The column bound is taken per row
    // because the rows can differ in length.
    for (qint64 row = 0; row < qMin<qint64>(sheet.rows.size(), SheetNames::rowCount); ++row) {
        const QList<JSONValue> &values = sheet.rows[row];
        for (qint64 col = 0; col < qMin<qint64>(values.size(), SheetNames::columnCount); ++col) {
            // A skipped value leaves a gap: the others keep the row and column they have in the
            // file.
            if (const std::optional<QString> input = inputOf(values[col]))
                edits.append({row, col, *input, std::nullopt, std::nullopt});
        }
    }
    return edits;
}

qsizetype filledOn(const QHash<CellKey, SheetCell> &cells, const QString &sheetId)
{
    // Goes through the keys of all sheets, so the cost grows with the whole workbook.
    return std::count_if(cells.keyBegin(), cells.keyEnd(), [&sheetId](const CellKey &key) { return key.sheet == sheetId; });
}

QString summary(qsizetype sheets, qsizetype cells, const QStringList &refused)
{
    const QString count = QLocale().toString(qint64(cells));
    QString text = sheets == 1 ? QStringLiteral("Added 1 sheet with %1 filled cells.").arg(count)
                               : QStringLiteral("Added %1 sheets with %2 filled cells.").arg(sheets).arg(count);
    if (!refused.isEmpty()) {
        text += QStringLiteral(" Not added, past the limit of %1 filled cells per sheet and %2 per workbook: %3.")
                    .arg(QLocale().toString(qint64(SheetWorkbook::sheetCellLimit)),
                         QLocale().toString(qint64(SheetWorkbook::workbookCellLimit)), refused.join(QStringLiteral(", ")));
    }
    return text;
}

} // namespace

QCoro::Task<QString> SheetWorkbook::importXlsx(QByteArray file)
{
    // Refused by size before any parsing starts.
    if (file.size() > importLimit)
        throw APIError::client(QStringLiteral("Files can be at most 20 MB"));
    const QPointer<SheetWorkbook> self(this);
    const QList<SheetLogic::XlsxSheet> sheets = co_await m_logic.readXlsx(std::move(file));
    if (!self)
        co_return QString();
    // Lower case, because uniqueName compares that way.
    QSet<QString> taken;
    for (const SheetMeta &sheet : m_meta.sheets)
        taken.insert(sheet.name.toLower());

    qsizetype addedSheets = 0;
    qsizetype filled = 0;
    QStringList refused;
    for (const SheetLogic::XlsxSheet &source : sheets) {
        // The name is reserved even if the sheet is refused below, so a later sheet of the same
        // name still gets a number.
        const QString name = uniqueName(cleanName(source.name), taken);
        // Built before the sheet exists, because the limit check needs their count. The workbook
        // total also includes what earlier rounds of this loop wrote.
        const QList<SheetEdit> edits = editsOf(source);
        // A sheet the limits would refuse is not made at all.
        if (edits.size() > sheetCellLimit || m_cells.size() + edits.size() > workbookCellLimit) {
            refused.append(name);
            continue;
        }
        const std::optional<WorkbookMeta> answer = co_await postSheet(name);
        if (!self)
            co_return QString();
        if (!answer || answer->sheets.isEmpty())
            throw APIError::client(QStringLiteral("Could not add the sheet %1.").arg(name));
        // The new sheet is taken to be the last one in the answer, as in addSheet.
        const QString sheetId = answer->sheets.last().id;
        // What the bulk write took, not what was handed to it.
        const qsizetype before = filledOn(m_cells, sheetId);
        write(edits, sheetId, false);
        filled += filledOn(m_cells, sheetId) - before;
        ++addedSheets;
    }
    // Runs once for all sheets. No member is used after it, so self needs no further check.
    const bool saved = co_await flush();
    if (!saved)
        throw APIError::client(QStringLiteral("The imported cells could not all be saved."));
    co_return summary(addedSheets, filled, refused);
}

// The engine operations beyond loading and reading: keeping the engine in step, queries on the
// loaded workbook, XLSX, and the stateless formula and text helpers.
#include <QCoroFuture>
#include <QJsonArray>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "service/APIError.h"
#include "service/Logic.h"
#include "sheets/SheetLogic.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetXlsxRead.h"

namespace {

// An absent format travels as JSON null, so a list of formats keeps one entry for each position
// and the reply can be matched by index.
JSONValue formatOrNull(const std::optional<SheetFormat> &format)
{
    return format ? format->json() : JSONValue();
}

// The texts of the chart data on bytes; the values come apart.
struct ChartDataTexts {
    // Their sizes give the shape of the byte part: one column of values for each name, each as
    // long as the categories.
    QStringList categories;
    QStringList names;

    static constexpr auto fields = JSON::fields(
        JSON::required("categories", &ChartDataTexts::categories),
        JSON::required("names", &ChartDataTexts::names));
};

// The chart data from the engine's two parts: every series' values one after the other as
// doubles (NaN for a gap), and the JSON text of the categories and the names. Nothing for a reply
// of another shape.
std::optional<SheetChartData> chartDataOf(const QList<Logic::Part> &parts)
{
    // The size is tested before an index is used, so a reply with fewer parts is never read past
    // its end. Order matters as well: bytes first, then text; the other way round both pointers
    // are null and the reply is refused.
    const QByteArray *values = parts.size() == 2 ? std::get_if<QByteArray>(&parts[0]) : nullptr;
    const QString *texts = parts.size() == 2 ? std::get_if<QString>(&parts[1]) : nullptr;
    if (!values || !texts)
        return std::nullopt;
    // Decoded inside the try, because text of another shape raises DecodeError; it is turned into
    // an empty result here, so callers of chartDataOf need no handler for it.
    ChartDataTexts read;
    try {
        read = JSON::decode<ChartDataTexts>(texts->toUtf8());
    } catch (const DecodeError &) {
        return std::nullopt;
    }
    const qsizetype n = read.categories.size();
    // The copy loop below relies on this exact size, since memcpy checks no bounds. With 3
    // categories and 2 names the bytes must number 8 * 3 * 2 = 48; one more or one less and the
    // whole reply is refused.
    if (values->size() != qsizetype(sizeof(double)) * n * read.names.size())
        return std::nullopt;
    SheetChartData data;
    data.categories = read.categories;
    data.series.reserve(read.names.size());
    for (qsizetype j = 0; j < read.names.size(); ++j) {
        SheetChartData::Series series {read.names[j], {}};
        series.values.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            double value = 0;
            // Series j starts at value j * n: with n = 3, the second value of the second series is
            // number 1 * 3 + 1 = 4, at byte 32. The bytes are copied rather than read through a
            // cast pointer, as a byte array promises no alignment for doubles.
            std::memcpy(&value, values->constData() + (j * n + i) * qsizetype(sizeof(double)), sizeof(double));
            series.values.append(std::isnan(value) ? std::nullopt : std::optional<double>(value));
        }
        data.series.append(std::move(series));
    }
    return data;
}

} // namespace

void SheetLogic::setSheets(const QList<SheetMeta> &sheets)
{
    // The reply is dropped, so the caller learns nothing from here about whether the engine took
    // the new sheets.
    raw(QStringLiteral("book.setSheets"), {sheetsJSON(sheets)});
}

void SheetLogic::setCurrency(const QString &code)
{
    raw(QStringLiteral("book.currency"), {code});
}

QList<QStringList> SheetLogic::lists(const QString &sheetId, const QList<SheetValidation> &validations)
{
    // No answer and an answer without lists look the same to the caller: both are an empty list,
    // so a caller that indexes by validation must check the size first.
    return call<QList<QStringList>>(QStringLiteral("book.lists"), {sheetId, SheetJSON::value(validations)}).value_or(QList<QStringList>());
}

QList<qint64> SheetLogic::filterHidden(const QString &sheetId, const SheetFilter &filter)
{
    // Without an answer no row is reported as hidden by the filter.
    return call<QList<qint64>>(QStringLiteral("book.filterHidden"), {sheetId, SheetJSON::value(filter)})
        .value_or(QList<qint64>());
}

QStringList SheetLogic::filterValues(const QString &sheetId, const SheetFilter &filter, qint64 col)
{
    return call<QStringList>(QStringLiteral("book.filterValues"), {sheetId, SheetJSON::value(filter), col})
        .value_or(QStringList());
}

// Returns the given rows in their sorted order, or just as given when the engine has no usable
// answer, so the caller can always apply the result. The keys go over in the order of the list.
QList<qint64> SheetLogic::sortOrder(const QString &sheetId, const QList<qint64> &rows, const QList<SortKey> &keys)
{
    JSONValue::Array sortKeys(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        sortKeys[i] = JSONValue::Object {{QStringLiteral("col"), keys[i].col}, {QStringLiteral("desc"), keys[i].desc}};
    const std::optional<QList<qint64>> order =
        callList<qint64>(QStringLiteral("book.sortOrder"), {sheetId, SheetJSON::integers(rows), sortKeys}, rows.size());
    if (!order)
        return rows;
    // The rows are moved into this order, so anything but a permutation of them (a row twice, a
    // row not given) would lose a row's content: that counts as no answer.
    QList<qint64> given = rows;
    QList<qint64> sorted = *order;
    std::sort(given.begin(), given.end());
    std::sort(sorted.begin(), sorted.end());
    // Comparing sorted copies tests for a permutation, duplicates included. For rows 4, 5, 6 the
    // reply 6, 4, 5 sorts to the same list and is taken; 6, 6, 5 sorts to 5, 6, 6, differs, and
    // the rows stay as they were.
    return given == sorted ? *order : rows;
}

std::optional<QString> SheetLogic::totals(const QString &sheetId, const SheetRange &range, const QSet<qint64> &hiddenRows)
{
    // A QSet has no fixed order of iteration; sorting makes the same hidden rows give the same
    // request each time.
    QList<qint64> hidden(hiddenRows.begin(), hiddenRows.end());
    std::sort(hidden.begin(), hidden.end());
    return call<QString>(QStringLiteral("book.totals"),
                         {sheetId, range.r1, range.c1, range.r2, range.c2, SheetJSON::integers(hidden)});
}

QList<CellKey> SheetLogic::find(const QStringList &sheetIds, const QString &text, bool matchCase, bool wholeCell,
                                bool formulas)
{
    // Asked for as a plain JSON value and not as a typed list, so that one odd hit cannot make the
    // decoding of the whole reply fail.
    const std::optional<JSONValue> reply = call<JSONValue>(
        QStringLiteral("book.find"), {JSONValue::strings(sheetIds), text, matchCase, wholeCell, formulas});
    const JSONValue::Array *hits = reply ? reply->get<JSONValue::Array>() : nullptr;
    if (!hits)
        return {};
    // Malformed hits are skipped one by one; the others still count.
    QList<CellKey> keys;
    for (const JSONValue &hit : *hits) {
        const JSONValue::Array *parts = hit.get<JSONValue::Array>();
        // The size test must come before the three at() calls, which need the index to exist.
        if (!parts || parts->size() != 3)
            continue;
        const QString *sheet = parts->at(0).get<QString>();
        const qint64 *row = parts->at(1).get<qint64>();
        const qint64 *col = parts->at(2).get<qint64>();
        if (sheet && row && col)
            keys.append(CellKey {*sheet, *row, *col});
    }
    return keys;
}

std::optional<QString> SheetLogic::replaced(const QString &input, const QString &text, const QString &replacement,
                                            bool matchCase, bool wholeCell, bool formulas)
{
    // The optional keeps an empty text, a proper result when everything is replaced by nothing,
    // apart from a call that gave no answer.
    return call<QString>(QStringLiteral("book.replaced"), {input, text, replacement, matchCase, wholeCell, formulas});
}

SheetChartData SheetLogic::chartData(const QString &sheetId, const SheetChart &chart)
{
    // Only the members that decide which numbers and labels are read go to the engine; the chart's
    // place and look stay out of the request.
    const JSONValue::Object source {
        {QStringLiteral("range"), chart.range},
        {QStringLiteral("seriesIn"), chart.seriesIn},
        {QStringLiteral("seriesNames"), chart.seriesNames},
        {QStringLiteral("categoryLabels"), chart.categoryLabels},
    };
    // The numbers come as doubles: as JSON text, writing and reading them would take most of the
    // call on a long range.
    const QString operation = QStringLiteral("book.chartData");
    QList<Logic::Part> parts;
    // The parts leave the lambda through the captured list, since the value it returns is a byte
    // array. The empty array stands for nothing but "the call went through", which has_value
    // reads.
    const bool answered = guarded(operation, [&] {
        parts = m_logic.binary(operation, JSONValue(JSONValue::Array {sheetId, source}).serialized());
        return QByteArray();
    }).has_value();
    // A failed call and a reply chartDataOf refuses both end as empty chart data, so the caller
    // has one case to handle and no error to catch.
    return answered ? chartDataOf(parts).value_or(SheetChartData()) : SheetChartData();
}

// Builds a complete new chart from the engine's proposal, member by member, with a default for
// each one it lacks. With no reply at all the guess is an empty object, and the result is a column
// chart over the selection.
JSONValue SheetLogic::chartGuess(const QString &sheetId, const SheetRange &selection)
{
    const std::optional<JSONValue> reply =
        call<JSONValue>(QStringLiteral("book.chartGuess"), {sheetId, SheetJSON::value(selection)});
    const JSONValue::Object *found = reply ? reply->get<JSONValue::Object>() : nullptr;
    const JSONValue::Object guess = found ? *found : JSONValue::Object();

    SheetRange range = selection;
    // A proposed range outside the grid or with its corners swapped would name cells that do not
    // exist and put the chart off the sheet; the selection stays then.
    const auto sound = [](const SheetRange &r) {
        // The grid has 10000 rows and 200 columns, counted from 0. Testing the lower bound on the
        // first corner and the upper one on the second is enough, as the corners are also tested
        // to be in order.
        return r.r1 >= 0 && r.c1 >= 0 && r.r1 <= r.r2 && r.c1 <= r.c2 && r.r2 < 10000 && r.c2 < 200;
    };
    // A proposal that does not decode is passed over just like one that is out of bounds.
    if (const auto sel = guess.find(QStringLiteral("sel")); sel != guess.end()) {
        const std::optional<SheetRange> proposed = SheetJSON::decode<SheetRange>(*sel);
        if (proposed && sound(*proposed))
            range = *proposed;
    }
    // A null member counts as absent: the server would take it for a missing range.
    const auto member = [&guess](const QString &key, const JSONValue &otherwise) {
        const auto it = guess.find(key);
        return it != guess.end() && !it->isNull() ? *it : otherwise;
    };
    // Indexes count from 0 and A1 names from 1, hence the + 1 on rows: rows 0 to 4 and columns 0
    // to 2 give A1:C5.
    const QString a1 = SheetNames::column(range.c1) + QString::number(range.r1 + 1) + QLatin1Char(':')
        + SheetNames::column(range.c2) + QString::number(range.r2 + 1);
    // The engine's own text for the range goes before the one built above. The anchor leaves one
    // column free to the right of the range: a last column of 2 puts the chart at column 4. At the
    // right edge it is held at 199, the last column, where 198 + 2 would fall outside the grid.
    return JSONValue::Object {
        {QStringLiteral("sheetId"), sheetId},
        {QStringLiteral("range"), member(QStringLiteral("range"), a1)},
        {QStringLiteral("type"), member(QStringLiteral("type"), "column")},
        {QStringLiteral("seriesNames"), member(QStringLiteral("seriesNames"), true)},
        {QStringLiteral("categoryLabels"), member(QStringLiteral("categoryLabels"), true)},
        {QStringLiteral("anchor"), JSONValue::Object {{QStringLiteral("row"), range.r1},
                                                      {QStringLiteral("col"), std::min(range.c2 + 2, qint64(199))}}},
        {QStringLiteral("offsetX"), 0},
        {QStringLiteral("offsetY"), 0},
    };
}

std::optional<QByteArray> SheetLogic::xlsx(const QList<SheetMeta> &sheets)
{
    // Sized up front and filled by index, so the sheets reach the engine in the order of the given
    // list.
    JSONValue::Array list(sheets.size());
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const SheetMeta &sheet = sheets[i];
        list[i] = JSONValue::Object {
            {QStringLiteral("id"), sheet.id},
            {QStringLiteral("name"), sheet.name},
            {QStringLiteral("merges"), SheetJSON::value(sheet.merges)},
            {QStringLiteral("colWidths"), SheetJSON::value(sheet.colWidths)},
            {QStringLiteral("frozenRows"), sheet.frozenRows},
            {QStringLiteral("frozenCols"), sheet.frozenCols},
        };
    }
    // Wrapped in a JSONValue so that the whole list is the operation's single argument and not the
    // argument list itself.
    const std::optional<QString> base64 = call<QString>(QStringLiteral("book.xlsx"), {JSONValue(list)});
    if (!base64)
        return std::nullopt;
    // Standard alphabet only; any other character means the reply is not a file.
    if (std::any_of(base64->begin(), base64->end(), [](QChar c) { return c.unicode() > 127; }))
        return std::nullopt;
    // Without the abort option Qt skips characters outside the alphabet and would return a damaged
    // file as if it were whole. The check above has to run before toLatin1, which replaces
    // characters it cannot hold.
    const auto bytes = QByteArray::fromBase64Encoding(base64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    return *bytes;
}

// Takes the file by value, as a coroutine can outlive the argument of its caller. A file that
// cannot be read is reported by throwing, which the caller meets when it awaits the task.
QCoro::Task<QList<SheetLogic::XlsxSheet>> SheetLogic::readXlsx(QByteArray file) const
{
    // The reading runs on a thread of the pool while the caller's thread goes on. The script is
    // fetched from m_logic before the task starts, so the worker is handed it as an argument and
    // does not reach into this object.
    const SheetXlsxRead::Outcome outcome =
        co_await QtConcurrent::run(SheetXlsxRead::readInOwnHost, m_logic.script(), std::move(file));
    if (!outcome.sheets)
        throw APIError::client(outcome.error);
    co_return *outcome.sheets;
}

// The result is as long as the input and in the same order, so callers may pair the two by index.
// Each way of failing returns the given formats unchanged.
QList<std::optional<SheetFormat>> SheetLogic::normalize(const QList<std::optional<SheetFormat>> &formats)
{
    JSONValue::Array list;
    list.reserve(formats.size());
    for (const std::optional<SheetFormat> &format : formats)
        list.append(formatOrNull(format));
    // Uses raw and decodes by hand, because an entry may be null, and null has to become an absent
    // format and not an error.
    const std::optional<QByteArray> reply = raw(QStringLiteral("sheetNormalizeFormats"), {JSONValue(list)});
    if (!reply)
        return formats;
    // The whole reply reads or none of it does; entries past the given formats are ignored.
    QList<std::optional<SheetFormat>> normalized;
    try {
        const QJsonValue parsed = JSON::parse(*reply);
        if (!parsed.isArray())
            return formats;
        for (const QJsonValue &entry : parsed.toArray())
            normalized.append(entry.isNull() ? std::nullopt : std::optional(JSON::read<SheetFormat>(entry)));
    } catch (const DecodeError &) {
        return formats;
    }
    // A shorter reply cannot be paired with the input. For 3 formats, 2 entries give back the
    // input as it was, and 4 entries are cut to the first 3.
    if (normalized.size() < formats.size())
        return formats;
    normalized.resize(formats.size());
    return normalized;
}

// Returns one formula for each input, in the same order. If the engine gives no usable list, each
// formula comes back as it was, so a caller may write the result without a check.
QStringList SheetLogic::shiftFormulas(const QList<FormulaShift> &inputs)
{
    if (inputs.isEmpty())
        return {};
    JSONValue::Array list;
    QStringList unchanged;
    for (const FormulaShift &shift : inputs) {
        // The inner wrap appends the three values as one nested entry, which keeps one entry in
        // the list for each formula.
        list.append(JSONValue(JSONValue::Array {shift.input, shift.rows, shift.cols}));
        unchanged.append(shift.input);
    }
    return callList<QString>(QStringLiteral("sheetShiftFormulaMany"), {JSONValue(list)}, inputs.size()).value_or(unchanged);
}

// Works as shiftFormulas does, with one change shared by all the formulas. Each formula carries a
// flag for whether it stands on the changed sheet, so formulas of several sheets can go in one
// call.
QStringList SheetLogic::shiftStructure(const QList<StructureInput> &inputs, const JSONValue &change)
{
    if (inputs.isEmpty())
        return {};
    JSONValue::Array list;
    QStringList unchanged;
    for (const StructureInput &formula : inputs) {
        list.append(JSONValue(JSONValue::Array {formula.input, formula.onChangedSheet}));
        unchanged.append(formula.input);
    }
    return callList<QString>(QStringLiteral("sheetShiftStructureMany"), {list, change}, inputs.size())
        .value_or(unchanged);
}

std::optional<QString> SheetLogic::displayType(const QString &input, const std::optional<SheetFormat> &format)
{
    const std::optional<JSONValue> reply = call<JSONValue>(QStringLiteral("sheetDisplayFormat"), {input, formatOrNull(format)});
    const JSONValue::Object *object = reply ? reply->get<JSONValue::Object>() : nullptr;
    // Kept in a local because get returns a pointer into the value it is called on. A missing
    // object leaves a null value, which holds no string and so gives no type.
    const JSONValue type = object ? object->value(QStringLiteral("type")) : JSONValue();
    return type.get<QString>() ? std::optional<QString>(*type.get<QString>()) : std::nullopt;
}

QList<QStringList> SheetLogic::parseDelimited(const QString &text, const QString &delimiter)
{
    // An empty result can also mean that the call failed; a caller that replaces cells with it
    // should test for that first.
    return call<QList<QStringList>>(QStringLiteral("sheetParseDelimited"), {text, delimiter}).value_or(QList<QStringList>());
}

QString SheetLogic::stringifyDelimited(const QList<QStringList> &rows, const QString &delimiter)
{
    JSONValue::Array list;
    list.reserve(rows.size());
    for (const QStringList &row : rows)
        list.append(JSONValue::strings(row));
    // As with parseDelimited, failure shows only as an empty result.
    return call<QString>(QStringLiteral("sheetStringifyDelimited"), {list, delimiter}).value_or(QString());
}

QList<SheetLogic::Function> SheetLogic::functions()
{
    QList<Function> functions;
    // An entry without exactly three texts is left out and the rest are kept, so the indexes 0 to
    // 2 exist for each one used. value_or returns the list by value, and the loop keeps that
    // temporary alive until it ends.
    for (const QStringList &entry : call<QList<QStringList>>(QStringLiteral("sheetFunctions"), {}).value_or(QList<QStringList>()))
        if (entry.size() == 3)
            functions.append({entry[0], entry[1], entry[2]});
    return functions;
}

std::optional<JSONValue> SheetLogic::literal(const QString &input)
{
    // The result stays a JSON value, the same form validationPasses takes for its literal.
    return call<JSONValue>(QStringLiteral("sheetLiteral"), {input});
}

// Three outcomes: true, false, and nothing when the engine did not answer. Treating nothing as
// false would reject an input that was never judged.
std::optional<bool> SheetLogic::validationPasses(const SheetValidationRule &rule, const JSONValue &literal,
                                                 const QStringList &options)
{
    return call<bool>(QStringLiteral("sheetValidationPassesValue"),
                      {SheetJSON::value(rule), literal, JSONValue::strings(options)});
}

QStringList SheetLogic::fillSeries(const QStringList &sources, qint64 count, const FillOptions &options)
{
    JSONValue::Array dates;
    for (const bool date : options.dates)
        dates.emplaceBack(date);
    // The axis names the direction in which the index grows: a vertical fill runs along the rows
    // and is sent as "row", a horizontal one as "col".
    const JSONValue::Object settings {
        {QStringLiteral("axis"), options.vertical ? QStringLiteral("row") : QStringLiteral("col")},
        {QStringLiteral("back"), options.back},
        {QStringLiteral("dates"), dates},
    };
    return call<QStringList>(QStringLiteral("sheetFillSeries"), {JSONValue::strings(sources), count, settings})
        .value_or(QStringList());
}

// The first member of the result holds a refusal, the second the new merges. Both are empty when
// there is no reply or when its ranges do not decode, so the absence of a problem does not prove
// that there are merges to use.
SheetLogic::MergeResult SheetLogic::applyMerges(const QList<SheetRange> &merges, const QList<SheetRange> &ranges,
                                                qint64 frozenRows, qint64 frozenCols)
{
    const std::optional<JSONValue> reply =
        call<JSONValue>(QStringLiteral("sheetApplyMerges"),
                        {SheetJSON::value(merges), JSONValue::Object {{QStringLiteral("merge"), SheetJSON::value(ranges)}},
                         frozenRows, frozenCols});
    if (!reply)
        return {};
    // The type of the reply tells the cases apart: a text is the reason for refusal, anything else
    // is read as the list of ranges.
    if (const QString *problem = reply->get<QString>())
        return {*problem, std::nullopt};
    return {std::nullopt, SheetJSON::decode<QList<SheetRange>>(*reply)};
}

// Checks merges that already exist against the frozen rows and columns, without changing them.
// Nothing is returned both for a reply that is not a text and for no reply.
std::optional<QString> SheetLogic::mergeProblem(const QList<SheetRange> &merges, qint64 frozenRows, qint64 frozenCols)
{
    const std::optional<JSONValue> reply =
        call<JSONValue>(QStringLiteral("sheetMergeProblem"), {SheetJSON::value(merges), frozenRows, frozenCols});
    const QString *problem = reply ? reply->get<QString>() : nullptr;
    return problem ? std::optional<QString>(*problem) : std::nullopt;
}

SheetLogic::Ticks SheetLogic::chartTicks(double min, double max, qint64 count)
{
    // The fallback is fixed, with ticks at 0 and 1, and does not depend on min and max; it lets an
    // axis be drawn without an answer.
    return call<Ticks>(QStringLiteral("sheetChartTicks"), {JSONValue::fromDouble(min), JSONValue::fromDouble(max), count})
        .value_or(Ticks {0, 1, {0, 1}});
}

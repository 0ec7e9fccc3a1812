/*
 * Carries workbook data to the script engine as JSON and turns its replies into typed values.
 * Calls pass through guarded, which turns the known failures into a printed line and an empty
 * result, so that the reading methods can fall back to empty values. The large transfers, load and
 * setCells, write their JSON text directly, while the smaller queries build JSON values first.
 * What extent, read and view answer depends on the cells handed over before by load and setCells.
 */
#include "sheets/SheetLogic.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <cmath>
#include <cstdio>

#include "service/Logic.h"

namespace {

bool onMainThread()
{
    // Without an application object there is no main thread to compare with, so any thread passes.
    const QCoreApplication *application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

// A JSON number with a whole value that fits in 64 bits.
std::optional<qint64> integral(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 3.0 passes and 2.5 does not; NaN fails too, as it never equals itself. The bound lies just
    // under 2^63, about 9.22e18, which keeps the cast below within range.
    if (std::trunc(number) != number || std::fabs(number) > 9.0e18)
        return std::nullopt;
    // An integer stored as such is returned with all its digits, even beyond 2^53 where the double
    // has lost some; the cast double is the fallback.
    return value.toInteger(qint64(number));
}

// The computed style of one cell: each member of the wrong type is left unset on its own.
SheetConditionalStyle viewStyle(const QJsonObject &object)
{
    SheetConditionalStyle style;
    const auto text = [&object](const char *key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    const auto truth = [&object](const char *key) -> std::optional<bool> {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
    };
    style.color = text("color");
    style.fill = text("fill");
    style.bold = truth("bold");
    style.italic = truth("italic");
    style.underline = truth("underline");
    style.strike = truth("strike");
    const QJsonValue bar = object.value(QLatin1StringView("bar"));
    if (bar.isObject()) {
        const QJsonValue pct = bar.toObject().value(QLatin1StringView("pct"));
        const QJsonValue color = bar.toObject().value(QLatin1StringView("color"));
        // A bar needs both its percentage and its colour; with either missing or of the wrong type
        // there is no bar at all.
        if (pct.isDouble() && color.isString())
            style.bar = SheetConditionalStyle::Bar {pct.toDouble(), color.toString()};
    }
    return style;
}

// The cell objects the engine keeps in step with, as JSON text: what cellJSON gives, written
// without building the values first.
template <typename Cells>
QByteArray cellsText(const Cells &cells)
{
    QByteArray out;
    // 72 bytes per cell is an estimate that spares most reallocations; longer inputs or formats
    // simply make the array grow.
    out.reserve(cells.size() * 72 + 2);
    out.append('[');
    for (const auto &cell : cells) {
        // More than the opening bracket means a cell has been written, so a comma is due.
        if (out.size() > 1)
            out.append(',');
        // The member names are fixed and need no escaping, but the sheet id and input are free
        // text and go through appendString. The members must stay the same as in cellJSON.
        out.append(R"({"sheetId":)");
        JSON::appendString(out, cell.sheetId);
        out.append(R"(,"row":)").append(QByteArray::number(cell.row));
        out.append(R"(,"col":)").append(QByteArray::number(cell.col));
        out.append(R"(,"input":)");
        JSON::appendString(out, cell.input);
        out.append(R"(,"format":)").append(cell.format ? cell.format->json().serialized() : QByteArrayLiteral("null"));
        out.append('}');
    }
    out.append(']');
    return out;
}

// A JSON text (UTF-8) as one JSON string.
void appendAsString(QByteArray &out, const QByteArray &json)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.reserve(out.size() + json.size() + json.size() / 4 + 2);
    out.append('"');
    // Start of the run not copied yet. Ordinary bytes are only passed over and then appended as
    // one block when an escape or the end is reached.
    qsizetype plain = 0;
    for (qsizetype at = 0; at < json.size(); ++at) {
        // Unsigned, because a plain char may be negative for UTF-8 bytes from 0x80 up, which would
        // then pass for control characters. As it is they are copied unchanged.
        const uchar byte = uchar(json[at]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(json.constData() + plain, at - plain);
        plain = at + 1;
        if (byte < 0x20)
            out.append("\\u00").append(hex[byte >> 4]).append(hex[byte & 0xf]);
        else
            out.append('\\').append(char(byte));
    }
    // Copies what follows the last escape, or the whole text if nothing needed one.
    out.append(json.constData() + plain, json.size() - plain);
    out.append('"');
}

QString describe(const Logic::Failure &failure)
{
    if (failure.kind == Logic::Failure::Kind::missing)
        return QStringLiteral("the logic script has no entry point");
    return failure.text;
}

} // namespace

std::optional<QByteArray> SheetLogic::raw(const QString &operation, const QList<JSONValue> &arguments)
{
    return guarded(operation, [this, &operation, &arguments] { return m_logic.raw(operation, arguments); });
}

std::optional<QByteArray> SheetLogic::rawText(const QString &operation, const std::function<QByteArray()> &write)
{
    // The writer runs inside the guarded call, so an encoding error while building the arguments
    // is caught and printed like a failure of the engine.
    return guarded(operation, [this, &operation, &write] { return m_logic.rawText(operation, write()); });
}

// Only these two exception types become an empty result; any other passes on to the caller.
std::optional<QByteArray> SheetLogic::guarded(const QString &operation, const std::function<QByteArray()> &call)
{
    Q_ASSERT(onMainThread());
    QString error;
    try {
        return call();
    } catch (const Logic::Failure &failure) {
        error = describe(failure);
    } catch (const JSONValue::EncodeError &failure) {
        error = QString::fromUtf8(failure.what());
    }
    std::fprintf(stdout, "sheet logic %s: %s\n", qUtf8Printable(operation), qUtf8Printable(error));
    // Output sent to a file or pipe is buffered, so the line is flushed to appear at once.
    std::fflush(stdout);
    return std::nullopt;
}

JSONValue SheetLogic::cellJSON(const QString &sheetId, qint64 row, qint64 col, const QString &input,
                               const std::optional<SheetFormat> &format)
{
    return JSONValue::Object {
        {QStringLiteral("sheetId"), sheetId},
        {QStringLiteral("row"), row},
        {QStringLiteral("col"), col},
        {QStringLiteral("input"), input},
        {QStringLiteral("format"), format ? format->json() : JSONValue()},
    };
}

JSONValue SheetLogic::sheetsJSON(const QList<SheetMeta> &sheets)
{
    JSONValue::Array list;
    list.reserve(sheets.size());
    for (const SheetMeta &sheet : sheets)
        list.emplaceBack(JSONValue::Object {{QStringLiteral("id"), sheet.id}, {QStringLiteral("name"), sheet.name}});
    return list;
}

void SheetLogic::load(const QList<SheetMeta> &sheets, const QList<SheetCellDTO> &cells, const JSONValue &fixed)
{
    // However large the workbook, its cells cross as one JSON text in one string argument. Both
    // texts are written straight out: a tree of JSON values for 100,000 cells costs more than the
    // engine's whole load.
    rawText(QStringLiteral("book.load"), [&sheets, &cells, &fixed] {
        // The text is an array of three arguments: the sheet list, the cells as one quoted string,
        // and the fixed value. It looks like
        // [[{"id":"a","name":"Tab"}],"[{\"sheetId\":\"a\",…}]",fixed].
        QByteArray arguments = '[' + sheetsJSON(sheets).serialized() + ',';
        appendAsString(arguments, cellsText(cells));
        return arguments + ',' + fixed.serialized() + ']';
    });
}

void SheetLogic::setCells(const QList<CellState> &cells)
{
    if (cells.isEmpty())
        return;
    // Here the cells are a plain JSON array in the single argument, not a quoted string as in
    // load.
    rawText(QStringLiteral("book.set"), [&cells] { return '[' + cellsText(cells) + ']'; });
}

SheetLogic::Extent SheetLogic::extent(const QString &sheetId)
{
    const std::optional<JSONValue> reply = call<JSONValue>(QStringLiteral("book.extent"), {sheetId});
    const JSONValue::Object *object = reply ? reply->get<JSONValue::Object>() : nullptr;
    if (!object)
        return {};
    const JSONValue rows = object->value(QStringLiteral("rows"));
    const JSONValue cols = object->value(QStringLiteral("cols"));
    // Both counts must be integers; one bad member discards the other too, so a half-read extent
    // is never returned.
    if (!rows.get<qint64>() || !cols.get<qint64>())
        return {};
    return {*rows.get<qint64>(), *cols.get<qint64>()};
}

QList<SheetLogic::ReadValue> SheetLogic::read(const QString &sheetId, const QList<SheetPos> &positions)
{
    JSONValue::Array pairs;
    pairs.reserve(positions.size());
    for (const SheetPos &pos : positions)
        pairs.append(JSONValue(JSONValue::Array {pos.r, pos.c}));
    const std::optional<JSONValue> reply = call<JSONValue>(QStringLiteral("book.read"), {sheetId, pairs});
    const JSONValue::Array *elements = reply ? reply->get<JSONValue::Array>() : nullptr;
    if (!elements)
        return {};
    QList<ReadValue> values;
    values.reserve(elements->size());
    for (const JSONValue &element : *elements) {
        const JSONValue::Array *pair = element.get<JSONValue::Array>();
        const QString *text = pair && pair->size() == 2 ? pair->at(1).get<QString>() : nullptr;
        // A malformed element still adds an empty entry, so that later results keep their
        // positions and can be matched to the requested cells.
        values.append(text ? ReadValue {pair->at(0), *text} : ReadValue {});
    }
    return values;
}

QHash<SheetPos, SheetCellView> SheetLogic::view(const QString &sheetId, Lines rows, Lines cols,
                                                const QList<SheetConditionalFormat> &rules,
                                                const QList<SheetValidation> &validations)
{
    const std::optional<QByteArray> reply =
        raw(QStringLiteral("book.view"),
            {sheetId, rows.first, rows.last, cols.first, cols.last, SheetJSON::value(rules), SheetJSON::value(validations)});
    if (!reply)
        return {};
    QJsonValue parsed;
    try {
        parsed = JSON::parse(*reply);
    } catch (const DecodeError &) {
        return {};
    }
    if (!parsed.isArray())
        return {};
    const QJsonArray elements = parsed.toArray();
    // One element that is not an array makes the whole reply unusable.
    for (const QJsonValue &element : elements)
        if (!element.isArray())
            return {};

    QHash<SheetPos, SheetCellView> views;
    views.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        const QJsonArray cell = element.toArray();
        // An element holds row, column, text, kind, style and flags, in that order. A wrong one is
        // skipped alone, unlike a non-array above.
        if (cell.size() != 6)
            continue;
        const std::optional<qint64> row = integral(cell[0]);
        const std::optional<qint64> col = integral(cell[1]);
        const std::optional<qint64> flags = integral(cell[5]);
        if (!row || !col || !flags || !cell[2].isString() || !cell[3].isString())
            continue;
        SheetCellView view;
        view.text = cell[2].toString();
        view.kind = cell[3].toString();
        // Anything but an object, such as null, leaves the cell without a rule style.
        if (cell[4].isObject())
            view.rule = viewStyle(cell[4].toObject());
        // The flags are bits: 1 marks a drop-down list and 2 a broken validation, so
        // [4,2,"x","s",null,3] sets both for row 4, column 2.
        view.list = (*flags & 1) != 0;
        view.invalid = (*flags & 2) != 0;
        // If a position comes twice, the later element replaces the earlier one.
        views.insert(SheetPos {*row, *col}, view);
    }
    return views;
}

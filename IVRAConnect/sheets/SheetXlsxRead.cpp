#include "sheets/SheetXlsxRead.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <variant>

#include "service/Logic.h"

namespace {

using Part = Logic::Part;

// The kinds of cell in the packed reply (logic/src/sheet/xlsx-reply.js).
enum class Kind : quint8 { empty, number, text, falseValue, trueValue };

// One packed array read front to back; every read checks that the value is there.
template <typename T>
class Column {
public:
    explicit Column(const QByteArray &bytes) : m_bytes(bytes) { }

    bool whole() const { return m_bytes.size() % qsizetype(sizeof(T)) == 0; }
    qsizetype left() const { return m_bytes.size() / qsizetype(sizeof(T)) - m_next; }
    bool done() const { return left() == 0; }
    bool take(T &value)
    {
        if (left() <= 0)
            return false;
        // The bytes of a QByteArray need not be aligned for T.
        std::memcpy(&value, m_bytes.constData() + m_next * qsizetype(sizeof(T)), sizeof(T));
        ++m_next;
        return true;
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_next = 0;
};

// A number as a JSON reply would read: whole numbers within 64 bits are integers.
JSONValue number(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value >= -0x1p63 && value < 0x1p63 && std::trunc(value) == value)
        return qint64(value);
    return JSONValue::fromDouble(value);
}

// Reads the packed sheets; nothing when the parts do not fit together.
class Unpacker {
public:
    Unpacker(const QByteArray &layout, const QByteArray &kinds, const QByteArray &numbers, const QByteArray &texts)
        : m_layout(layout), m_kinds(kinds), m_numbers(numbers), m_texts(texts)
    {
    }

    std::optional<QList<SheetLogic::XlsxSheet>> sheets(const QByteArray &ends, const QString &table)
    {
        if (!m_layout.whole() || !m_numbers.whole() || !m_texts.whole() || !readTable(ends, table))
            return std::nullopt;
        qint32 count = 0;
        if (!m_layout.take(count) || count < 0 || count > m_layout.left())
            return std::nullopt;
        QList<SheetLogic::XlsxSheet> sheets(count);
        for (SheetLogic::XlsxSheet &sheet : sheets)
            if (!readSheet(sheet))
                return std::nullopt;
        // Anything left over means the reply was not made the way it is read.
        if (!m_layout.done() || !m_kinds.done() || !m_numbers.done() || !m_texts.done())
            return std::nullopt;
        return sheets;
    }

private:
    bool readTable(const QByteArray &ends, const QString &table)
    {
        Column<qint32> column(ends);
        if (!column.whole())
            return false;
        m_table.reserve(column.left());
        qint32 start = 0;
        for (qint32 end = 0; column.take(end); start = end) {
            if (end < start || end > table.size())
                return false;
            m_table.append(table.mid(start, end - start));
        }
        return true;
    }

    bool text(QString &value)
    {
        qint32 index = -1;
        if (!m_texts.take(index) || index < 0 || index >= m_table.size())
            return false;
        value = m_table[index];
        return true;
    }

    bool readSheet(SheetLogic::XlsxSheet &sheet)
    {
        qint32 name = -1;
        qint32 rows = 0;
        if (!m_layout.take(name) || name < 0 || name >= m_table.size() || !m_layout.take(rows) || rows < 0
            || rows > m_layout.left())
            return false;
        sheet.name = m_table[name];
        sheet.rows.resize(rows);
        for (QList<JSONValue> &row : sheet.rows)
            if (!readRow(row))
                return false;
        return true;
    }

    bool readRow(QList<JSONValue> &row)
    {
        qint32 length = 0;
        if (!m_layout.take(length) || length < 0 || length > m_kinds.left())
            return false;
        // Cells start empty (null); the others are filled in place.
        row.resize(length);
        JSONValue *cell = row.data();
        for (qint32 c = 0; c < length; ++c, ++cell) {
            quint8 kind = 0;
            m_kinds.take(kind);
            switch (Kind(kind)) {
            case Kind::empty:
                break;
            case Kind::number: {
                double value = 0;
                if (!m_numbers.take(value))
                    return false;
                *cell = number(value);
                break;
            }
            case Kind::text: {
                QString value;
                if (!text(value))
                    return false;
                *cell = std::move(value);
                break;
            }
            case Kind::falseValue:
            case Kind::trueValue:
                *cell = Kind(kind) == Kind::trueValue;
                break;
            default:
                return false;
            }
        }
        return true;
    }

    Column<qint32> m_layout;
    Column<quint8> m_kinds;
    Column<double> m_numbers;
    Column<qint32> m_texts;
    // Each text once; cells share it.
    QList<QString> m_table;
};

// [layout, kinds, numbers, texts, ends, table] as the sheets, [reason] as the reason; nothing
// for anything else.
std::optional<SheetXlsxRead::Outcome> unpack(const QList<Part> &parts)
{
    if (parts.size() == 1 && std::holds_alternative<QString>(parts[0]))
        return SheetXlsxRead::Outcome {std::nullopt, std::get<QString>(parts[0])};
    if (parts.size() != 6 || !std::holds_alternative<QString>(parts[5]))
        return std::nullopt;
    for (qsizetype i = 0; i < 5; ++i)
        if (!std::holds_alternative<QByteArray>(parts[i]))
            return std::nullopt;
    const auto bytes = [&parts](qsizetype i) -> const QByteArray & { return std::get<QByteArray>(parts[i]); };
    Unpacker unpacker(bytes(0), bytes(1), bytes(2), bytes(3));
    auto sheets = unpacker.sheets(bytes(4), std::get<QString>(parts[5]));
    if (!sheets)
        return std::nullopt;
    return SheetXlsxRead::Outcome {std::move(sheets), {}};
}

} // namespace

namespace SheetXlsxRead {

Outcome readInOwnHost(const QString &script, const QByteArray &file)
{
    static const QString unreadable = QStringLiteral("This file could not be read as an .xlsx spreadsheet");
    static const QString operation = QStringLiteral("xlsx.read");
    QList<Part> parts;
    std::optional<QString> problem;
    try {
        Logic host(script);
        parts = host.binary(operation, file);
    } catch (const Logic::Failure &failure) {
        problem = failure.kind == Logic::Failure::Kind::missing ? QStringLiteral("the logic script has no entry point")
                                                                : failure.text;
    }
    // The host is gone by now, and with it the engine's copy of the sheets.
    if (problem) {
        std::fprintf(stdout, "sheet logic %s: %s\n", qUtf8Printable(operation), qUtf8Printable(*problem));
        std::fflush(stdout);
        return {std::nullopt, unreadable};
    }
    std::optional<Outcome> outcome = unpack(parts);
    // A reply of another shape is no file, as for every other operation; nothing to print. The
    // engine's own reason when it gives one; an empty text would leave the user a blank message.
    if (!outcome || (!outcome->sheets && outcome->error.isEmpty()))
        return {std::nullopt, unreadable};
    return std::move(*outcome);
}

} // namespace SheetXlsxRead

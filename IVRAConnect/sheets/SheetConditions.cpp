/*
 * Keeps the table of condition operators with lookups on it, and converts between day serials and
 * ISO date texts. An unknown operator key is not an error: its label is the key itself and it
 * counts as taking one operand. Both date functions count from the same epoch, so a date that
 * serial accepts comes back unchanged from iso.
 */
#include "sheets/SheetConditions.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace {

// Day 0 is 1899-12-30, so 1900-01-01 is serial 2.
const QDate serialEpoch(1899, 12, 30);

} // namespace

namespace SheetConditions {

const QList<std::pair<QString, QString>> &labels()
{
    static const QList<std::pair<QString, QString>> table {
        {QStringLiteral("empty"), QStringLiteral("Is empty")},
        {QStringLiteral("notEmpty"), QStringLiteral("Is not empty")},
        {QStringLiteral("contains"), QStringLiteral("Text contains")},
        {QStringLiteral("notContains"), QStringLiteral("Text does not contain")},
        {QStringLiteral("startsWith"), QStringLiteral("Text starts with")},
        {QStringLiteral("endsWith"), QStringLiteral("Text ends with")},
        {QStringLiteral("eq"), QStringLiteral("Is equal to")},
        {QStringLiteral("neq"), QStringLiteral("Is not equal to")},
        {QStringLiteral("gt"), QStringLiteral("Greater than")},
        {QStringLiteral("gte"), QStringLiteral("Greater than or equal to")},
        {QStringLiteral("lt"), QStringLiteral("Less than")},
        {QStringLiteral("lte"), QStringLiteral("Less than or equal to")},
        {QStringLiteral("between"), QStringLiteral("Between")},
        {QStringLiteral("notBetween"), QStringLiteral("Not between")},
        {QStringLiteral("duplicate"), QStringLiteral("Duplicate values")},
        {QStringLiteral("unique"), QStringLiteral("Unique values")},
        {QStringLiteral("top"), QStringLiteral("Top N values")},
        {QStringLiteral("bottom"), QStringLiteral("Bottom N values")},
        {QStringLiteral("aboveAverage"), QStringLiteral("Above average")},
        {QStringLiteral("belowAverage"), QStringLiteral("Below average")},
    };
    return table;
}

QString label(const QString &key)
{
    for (const auto &[known, text] : labels())
        if (known == key)
            return text;
    return key;
}

const QSet<QString> &noOperand()
{
    static const QSet<QString> keys {QStringLiteral("empty"),     QStringLiteral("notEmpty"),
                                     QStringLiteral("duplicate"), QStringLiteral("unique"),
                                     QStringLiteral("aboveAverage"), QStringLiteral("belowAverage")};
    return keys;
}

const QSet<QString> &twoOperands()
{
    static const QSet<QString> keys {QStringLiteral("between"), QStringLiteral("notBetween")};
    return keys;
}

// One operand is the answer for whatever neither set holds. A new operator that takes none or two
// must therefore be entered in its set as well as in labels.
Operands operands(const QString &key)
{
    if (noOperand().contains(key))
        return Operands::none;
    return twoOperands().contains(key) ? Operands::two : Operands::one;
}

} // namespace SheetConditions

namespace SerialDate {

QString iso(double serial)
{
    // Rounding down rather than towards zero keeps times before the epoch on their own day: 1.75
    // falls on day 1, and -0.5 on day -1, which is 1899-12-29.
    const double days = std::floor(serial);
    // Far beyond any calendar a sheet can show.
    if (!std::isfinite(days) || std::abs(days) > 1e9)
        return QString();
    // The range check has to come before this conversion, because casting NaN or an infinity to an
    // integer is undefined.
    return serialEpoch.addDays(qint64(days)).toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<double> serial(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The pattern checks digits and dashes only; a text such as "2023-02-30" passes it and is
    // turned down here.
    if (!date.isValid())
        return std::nullopt;
    return double(serialEpoch.daysTo(date));
}

} // namespace SerialDate

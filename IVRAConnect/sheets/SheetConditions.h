// SheetConditions: the condition operators of validation rules, conditional formats and filter
// conditions (their keys, labels and operand counts), and the serial day numbers that date
// limits are written in.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace SheetConditions {

// Every operator as (key, label), in the order the panels offer them.
const QList<std::pair<QString, QString>> &labels();
// The label of an operator key; the key itself when it names none.
QString label(const QString &key);
// Operators that take no operand, and those that take a lower and an upper one.
const QSet<QString> &noOperand();
const QSet<QString> &twoOperands();

// ---- Operand counts ----
// How many operands an operator takes: none, a lower and an upper one, or else one.
enum class Operands { none, one, two };
Operands operands(const QString &key);
// ---- end of the operand counts ----

} // namespace SheetConditions

// Days since 1899-12-30 (day 0) in UTC; a fraction is a time of day.
namespace SerialDate {

// "yyyy-MM-dd" of the day the serial falls on; the empty text for a serial outside the calendar.
QString iso(double serial);
// The serial of a "yyyy-MM-dd" text that is a calendar date; none for anything else.
std::optional<double> serial(const QString &text);

} // namespace SerialDate

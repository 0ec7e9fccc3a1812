// SheetValidationRules: the data validation form of a sheet as plain values: its rule kinds and
// operators, the form filled from an existing rule, the rule a filled form gives (or the problem
// with it), and the one-line text of a rule.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "sheets/SheetRules.h"

// "One of: Open, Closed", "Number between 1 and 10", "Date greater than 2024-01-01".
QString describeRule(const SheetValidation &validation);

namespace SheetValidationRules {

inline constexpr qsizetype itemLimit = 500;

struct Kind {
    QString key;  // the wire value of the rule's kind
    QString label;
};
// "list", "listRange", "number", "date", "length", in the order offered.
const QList<Kind> &kinds();
// The label of a kind; the key itself for a kind not offered.
QString kindLabel(const QString &key);
// The comparison operators of the number, date and length kinds, in the order offered.
const QStringList &numberOps();

// What the form holds, as typed.
struct Form {
    QString kind = QStringLiteral("list");
    QString items;
    QString source;
    QString op = QStringLiteral("between");
    QString a;
    QString b;
    bool reject = true;
    QString message;
    friend bool operator==(const Form &, const Form &) = default;
};

// A limit as the form shows it: a date for the date kind, else the number; empty when absent.
QString limitText(const QString &kind, std::optional<double> limit);
// The ranges share a cell.
bool overlaps(const SheetRange &a, const SheetRange &b);
// The form for the last rule overlapping `range`; the empty form when none does.
Form formFor(const QList<SheetValidation> &validations, const SheetRange &range);

// A form's rule, or the problem that keeps it from being one.
struct Checked {
    std::optional<SheetValidationRule> rule;
    QString problem;
};
Checked check(const Form &form);
// The list items typed: split at commas, trimmed, without empty or repeated ones, at most 500.
QStringList items(const QString &typed);
// The sheet's rules after saving `added`: those overlapping its range go, it comes last.
QList<SheetValidation> replaced(const QList<SheetValidation> &validations, const SheetValidation &added);
// Blanks off both ends (tabs and space separators), line breaks kept.
QString trimmed(const QString &text);

} // namespace SheetValidationRules

// SheetConditionalRules: the conditional formats of a sheet as plain values: the rule kinds, the
// form of a new rule and the rule it gives, the one-line text and swatch colour of a rule, and the
// sheet's list after adding, moving or removing one.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "sheets/SheetRules.h"

namespace SheetConditionalRules {

// A sheet takes no more rules once it holds this many.
inline constexpr qsizetype ruleLimit = 100;

struct Kind {
    QString key;  // the wire value of the rule's kind
    QString label;
};
// "cell", "scale", "bar", in the order offered.
const QList<Kind> &kinds();

// What the form holds; the colours are opaque.
struct Form {
    QString kind = QStringLiteral("cell");
    QString op = QStringLiteral("gt");
    QString a;
    QString b;
    QColor fill;
    bool useFill = true;
    QColor color;
    bool useColor = true;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    QColor minC;
    QColor midC;
    bool useMid = true;
    QColor maxC;
    QColor bar;

    // The form as a panel opens with it.
    static Form initial();
    friend bool operator==(const Form &, const Form &) = default;
};

// The rule the form gives for its kind; the fields of the other kinds stay absent.
SheetConditionalRule rule(const Form &form);
// "Greater than 5", "Between 1 and 10", "Is empty", "Colour scale (3 colours)", "Data bars".
QString describe(const SheetConditionalRule &rule);
// The caption of the first operand field.
QString operandCaption(const QString &op);
// The colour a row's swatch shows: the fill of a cell rule, the colour of data bars, else the
// lowest colour of a scale; none (a clear swatch) when absent or unreadable.
std::optional<QColor> swatch(const SheetConditionalRule &rule);

// The list with a rule for `range` from the form appended: it comes last in priority.
QList<SheetConditionalFormat> added(QList<SheetConditionalFormat> formats, const SheetRange &range, const Form &form);
// The list with the entries at `index` and `index + step` exchanged; none when either is outside it.
std::optional<QList<SheetConditionalFormat>> moved(QList<SheetConditionalFormat> formats, qsizetype index, int step);
// The list without the entry at `index`; none when there is no such entry.
std::optional<QList<SheetConditionalFormat>> removed(QList<SheetConditionalFormat> formats, qsizetype index);

} // namespace SheetConditionalRules

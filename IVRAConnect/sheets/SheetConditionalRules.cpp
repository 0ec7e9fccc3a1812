/*
 * Turns the values of the new-rule form into a conditional format rule, turns rules back into a
 * line of text and a swatch colour, and edits lists of formats. Nothing here reaches a store: the
 * list functions take their list by value, change that copy and hand it back, so the caller's list
 * stands until the caller replaces it. Operand counts and operator labels come from
 * SheetConditions, so building a rule and describing it agree on which operands matter.
 */
#include "sheets/SheetConditionalRules.h"

#include "sheets/SheetConditions.h"
#include "sheets/SheetHex.h"

namespace {

// The form's starting colours are constants that always read.
QColor constant(const char *hex)
{
    return SheetHex::color(QString::fromLatin1(hex)).value_or(QColor());
}

SheetConditionalStyle styleOf(const SheetConditionalRules::Form &form)
{
    SheetConditionalStyle style;
    if (form.useColor)
        style.color = SheetHex::text(form.color);
    if (form.useFill)
        style.fill = SheetHex::text(form.fill);
    // A switch that is off leaves its field out rather than writing false.
    if (form.bold)
        style.bold = true;
    if (form.italic)
        style.italic = true;
    if (form.strike)
        style.strike = true;
    return style;
}

} // namespace

namespace SheetConditionalRules {

const QList<Kind> &kinds()
{
    static const QList<Kind> table {
        {QStringLiteral("cell"), QStringLiteral("Cells that meet a condition")},
        {QStringLiteral("scale"), QStringLiteral("Colour scale")},
        {QStringLiteral("bar"), QStringLiteral("Data bars")},
    };
    return table;
}

// Sets the colours alone; the kind, the operator and the switches keep the defaults of the struct,
// so the form opens as a "gt" cell rule with fill and text colour on.
Form Form::initial()
{
    Form form;
    form.fill = constant("#ffe3e3");
    form.color = constant("#9c0006");
    form.minC = constant("#f8696b");
    form.midC = constant("#ffeb84");
    form.maxC = constant("#63be7b");
    form.bar = constant("#638ec6");
    return form;
}

SheetConditionalRule rule(const Form &form)
{
    SheetConditionalRule made;
    made.kind = form.kind;
    if (form.kind == QLatin1StringView("scale")) {
        // Leaving mid absent is what makes a two-colour scale: describe counts 3 colours when it
        // is there and 2 when not.
        made.min = SheetHex::text(form.minC);
        if (form.useMid)
            made.mid = SheetHex::text(form.midC);
        made.max = SheetHex::text(form.maxC);
    } else if (form.kind == QLatin1StringView("bar")) {
        made.color = SheetHex::text(form.bar);
    } else {
        using SheetConditions::Operands;
        // A kind that is neither "scale" nor "bar" lands here too. Text left over in a hidden
        // field is dropped by the operand count: with "empty" neither a nor b is copied, with "gt"
        // just a.
        const Operands operands = SheetConditions::operands(form.op);
        made.op = form.op;
        // Operands go as typed: the engine reads numbers, dates and texts from them.
        if (operands != Operands::none)
            made.a = form.a;
        if (operands == Operands::two)
            made.b = form.b;
        made.style = styleOf(form);
    }
    return made;
}

QString describe(const SheetConditionalRule &rule)
{
    if (rule.kind == QLatin1StringView("scale"))
        return QStringLiteral("Colour scale (%1 colours)").arg(rule.mid ? 3 : 2);
    if (rule.kind == QLatin1StringView("bar"))
        return QStringLiteral("Data bars");
    using SheetConditions::Operands;
    // A rule without an operator gives an empty key, which has an empty label and counts as taking
    // one operand.
    const QString op = rule.op.value_or(QString());
    const Operands operands = SheetConditions::operands(op);
    QString text = SheetConditions::label(op);
    if (operands != Operands::none)
        text += u' ' + rule.a.value_or(QString());
    if (operands == Operands::two)
        text += QStringLiteral(" and ") + rule.b.value_or(QString());
    return text;
}

QString operandCaption(const QString &op)
{
    return op == QLatin1StringView("top") || op == QLatin1StringView("bottom") ? QStringLiteral("How many")
                                                                                : QStringLiteral("Value");
}

std::optional<QColor> swatch(const SheetConditionalRule &rule)
{
    if (rule.kind == QLatin1StringView("cell"))
        return SheetHex::color(rule.style ? rule.style->fill : std::nullopt);
    if (rule.kind == QLatin1StringView("bar"))
        return SheetHex::color(rule.color);
    return SheetHex::color(rule.min);
}

QList<SheetConditionalFormat> added(QList<SheetConditionalFormat> formats, const SheetRange &range, const Form &form)
{
    formats.append({range, rule(form)});
    return formats;
}

std::optional<QList<SheetConditionalFormat>> moved(QList<SheetConditionalFormat> formats, qsizetype index, int step)
{
    const qsizetype other = index + step;
    // In a list of 3, index 2 with step 1 gives 3 and index 0 with step -1 gives -1; both are
    // refused, as is a step of 0. swapItemsAt needs both positions to exist.
    if (index < 0 || index >= formats.size() || other < 0 || other >= formats.size() || other == index)
        return std::nullopt;
    formats.swapItemsAt(index, other);
    return formats;
}

std::optional<QList<SheetConditionalFormat>> removed(QList<SheetConditionalFormat> formats, qsizetype index)
{
    if (index < 0 || index >= formats.size())
        return std::nullopt;
    formats.removeAt(index);
    return formats;
}

} // namespace SheetConditionalRules

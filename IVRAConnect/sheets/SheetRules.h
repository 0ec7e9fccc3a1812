// The rules a sheet carries besides its cells: its filter, its data validations and its
// conditional formats. Only the engine interprets them; the program stores and passes them on.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/JSON.h"
#include "sheets/SheetFormat.h"
#include "sheets/SheetJSON.h"

// A condition on the values of one column: a condition word ("contains", "between", ...) and
// its operands as typed.
struct SheetConditionSpec {
    QString op;
    std::optional<QString> a;
    std::optional<QString> b;

    static constexpr auto fields = JSON::fields(
        JSON::required("op", &SheetConditionSpec::op),
        JSON::optional("a", &SheetConditionSpec::a),
        JSON::optional("b", &SheetConditionSpec::b));
    friend bool operator==(const SheetConditionSpec &, const SheetConditionSpec &) = default;
};

// The filter of one column: values filtered out ("" stands for blank cells) and/or a condition.
struct SheetCriterion {
    std::optional<QStringList> hidden;
    std::optional<SheetConditionSpec> condition;

    static constexpr auto fields = JSON::fields(
        JSON::optional("hidden", &SheetCriterion::hidden),
        JSON::optional("condition", &SheetCriterion::condition));
    friend bool operator==(const SheetCriterion &, const SheetCriterion &) = default;
};

// The filter of a sheet; criteria are keyed by the decimal text of the 0-based sheet column.
struct SheetFilter {
    SheetRange range;
    SheetMap<SheetCriterion> criteria;

    static constexpr auto fields = JSON::fields(
        JSON::required("range", &SheetFilter::range),
        JSON::required("criteria", &SheetFilter::criteria));
    friend bool operator==(const SheetFilter &, const SheetFilter &) = default;
};

// What a cell may hold: kind "list" (values), "listRange" (source), "number", "date" (serial
// days) or "length" (op with limits a and b).
struct SheetValidationRule {
    QString kind;
    std::optional<QStringList> values;
    std::optional<QString> source;
    std::optional<QString> op;
    std::optional<double> a;
    std::optional<double> b;

    static constexpr auto fields = JSON::fields(
        JSON::required("kind", &SheetValidationRule::kind),
        JSON::optional("values", &SheetValidationRule::values),
        JSON::optional("source", &SheetValidationRule::source),
        JSON::optional("op", &SheetValidationRule::op),
        JSON::optional("a", &SheetValidationRule::a),
        JSON::optional("b", &SheetValidationRule::b));
    friend bool operator==(const SheetValidationRule &, const SheetValidationRule &) = default;
};

// A validation rule applied to a range; `reject` refuses a breaking value, else it warns.
struct SheetValidation {
    SheetRange range;
    SheetValidationRule rule;
    bool reject = false;
    std::optional<QString> message;

    static constexpr auto fields = JSON::fields(
        JSON::required("range", &SheetValidation::range),
        JSON::required("rule", &SheetValidation::rule),
        JSON::required("reject", &SheetValidation::reject),
        JSON::optional("message", &SheetValidation::message));
    friend bool operator==(const SheetValidation &, const SheetValidation &) = default;
};

// The style a conditional rule gives a cell; as a computed style it may carry a data bar.
struct SheetConditionalStyle {
    // A data bar of `pct` (0 … 1) of the cell's width.
    struct Bar {
        double pct = 0;
        QString color;

        static constexpr auto fields = JSON::fields(
            JSON::required("pct", &Bar::pct),
            JSON::required("color", &Bar::color));
        friend bool operator==(const Bar &, const Bar &) = default;
    };

    std::optional<QString> color;
    std::optional<QString> fill;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;
    std::optional<Bar> bar;

    static constexpr auto fields = JSON::fields(
        JSON::optional("color", &SheetConditionalStyle::color),
        JSON::optional("fill", &SheetConditionalStyle::fill),
        JSON::optional("bold", &SheetConditionalStyle::bold),
        JSON::optional("italic", &SheetConditionalStyle::italic),
        JSON::optional("underline", &SheetConditionalStyle::underline),
        JSON::optional("strike", &SheetConditionalStyle::strike),
        JSON::optional("bar", &SheetConditionalStyle::bar));
    friend bool operator==(const SheetConditionalStyle &, const SheetConditionalStyle &) = default;
};

// One conditional rule: kind "cell" (op, a, b, style), "scale" (min, mid, max) or "bar" (color).
struct SheetConditionalRule {
    QString kind;
    std::optional<QString> op;
    std::optional<QString> a;
    std::optional<QString> b;
    std::optional<SheetConditionalStyle> style;
    std::optional<QString> min;
    std::optional<QString> mid;
    std::optional<QString> max;
    std::optional<QString> color;

    static constexpr auto fields = JSON::fields(
        JSON::required("kind", &SheetConditionalRule::kind),
        JSON::optional("op", &SheetConditionalRule::op),
        JSON::optional("a", &SheetConditionalRule::a),
        JSON::optional("b", &SheetConditionalRule::b),
        JSON::optional("style", &SheetConditionalRule::style),
        JSON::optional("min", &SheetConditionalRule::min),
        JSON::optional("mid", &SheetConditionalRule::mid),
        JSON::optional("max", &SheetConditionalRule::max),
        JSON::optional("color", &SheetConditionalRule::color));
    friend bool operator==(const SheetConditionalRule &, const SheetConditionalRule &) = default;
};

// A conditional rule applied to a range; a sheet's list is in priority order.
struct SheetConditionalFormat {
    SheetRange range;
    SheetConditionalRule rule;

    static constexpr auto fields = JSON::fields(
        JSON::required("range", &SheetConditionalFormat::range),
        JSON::required("rule", &SheetConditionalFormat::rule));
    friend bool operator==(const SheetConditionalFormat &, const SheetConditionalFormat &) = default;
};

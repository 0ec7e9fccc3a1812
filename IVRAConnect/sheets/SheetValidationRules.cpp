/*
 * Turns what is typed in the validation form into a rule, and a stored rule back into form text or
 * a one-line description. formFor fills a form from the sheet's rules, check reads a form into a
 * rule or a problem text, and replaced builds the list that holds the new rule. Limits go through
 * the same pair of forms both ways, SerialDate for dates and plain numbers otherwise. The
 * functions keep no state apart from constant tables.
 */
#include "sheets/SheetValidationRules.h"

#include <QSet>
#include <charconv>
#include <cmath>

#include "sheets/SheetConditions.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Tab needs its own test because Unicode files it under control characters, not space separators.
// Line feed and carriage return are control characters too, so they fail both tests and stay in
// the text.
bool isTrimmedBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The whole text as a number in the locale-independent form: sign, digits, point, exponent.
std::optional<double> limitNumber(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // std::from_chars takes a leading minus but no plus, so one plus is dropped here: "+5" reads
    // as 5, while "++5" still starts with a plus and is refused below.
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    if (bytes.isEmpty() || bytes.startsWith('+'))
        return std::nullopt;
    double value = 0;
    const char *end = bytes.constData() + bytes.size();
    const std::from_chars_result read = std::from_chars(bytes.constData(), end, value, std::chars_format::general);
    // "12abc" leaves ptr short of the end and is refused; "1e999" is refused through ec as out of
    // range.
    if (read.ec != std::errc() || read.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> readLimit(const QString &kind, const QString &typed)
{
    // A date is taken exactly as typed; a stray blank makes it no date.
    if (kind == QLatin1StringView("date"))
        return SerialDate::serial(typed);
    return limitNumber(SheetValidationRules::trimmed(typed));
}

// from_chars also reads "inf" and "nan" as doubles, so having a value is not enough for a limit.
bool finiteLimit(const std::optional<double> &value)
{
    return value && std::isfinite(*value);
}

} // namespace

QString describeRule(const SheetValidation &validation)
{
    using namespace SheetValidationRules;
    const SheetValidationRule &rule = validation.rule;
    if (rule.kind == QLatin1StringView("list"))
        return QStringLiteral("One of: ") + rule.values.value_or(QStringList()).join(QStringLiteral(", "));
    if (rule.kind == QLatin1StringView("listRange"))
        return QStringLiteral("One of the values in ") + rule.source.value_or(QString());
    // A rule without an operator counts as between, the same default formFor uses.
    const QString op = rule.op.value_or(QStringLiteral("between"));
    QString text = kindLabel(rule.kind) + u' ' + SheetConditions::label(op).toLower() + u' ' +
                   limitText(rule.kind, rule.a.value_or(0));
    if (rule.b && SheetConditions::twoOperands().contains(op))
        text += QStringLiteral(" and ") + limitText(rule.kind, rule.b);
    return text;
}

namespace SheetValidationRules {

const QList<Kind> &kinds()
{
    static const QList<Kind> table {
        {QStringLiteral("list"), QStringLiteral("Dropdown list of items")},
        {QStringLiteral("listRange"), QStringLiteral("Dropdown list from a range")},
        {QStringLiteral("number"), QStringLiteral("Number")},
        {QStringLiteral("date"), QStringLiteral("Date")},
        {QStringLiteral("length"), QStringLiteral("Text length")},
    };
    return table;
}

QString kindLabel(const QString &key)
{
    for (const Kind &kind : kinds())
        if (kind.key == key)
            return kind.label;
    return key;
}

const QStringList &numberOps()
{
    static const QStringList ops {QStringLiteral("between"), QStringLiteral("notBetween"), QStringLiteral("eq"),
                                  QStringLiteral("neq"),     QStringLiteral("gt"),         QStringLiteral("gte"),
                                  QStringLiteral("lt"),      QStringLiteral("lte")};
    return ops;
}

QString limitText(const QString &kind, std::optional<double> limit)
{
    if (!limit)
        return QString();
    return kind == QLatin1StringView("date") ? SerialDate::iso(*limit) : SheetWorkbook::jsNumber(*limit);
}

bool overlaps(const SheetRange &a, const SheetRange &b)
{
    // Both ends belong to a range: rows 0 to 4 and 4 to 9 meet, since 4 <= 4, while 0 to 4 and 5
    // to 9 do not, since 5 <= 4 fails. The test expects r1 <= r2 and c1 <= c2 in both ranges.
    return a.r1 <= b.r2 && b.r1 <= a.r2 && a.c1 <= b.c2 && b.c1 <= a.c2;
}

Form formFor(const QList<SheetValidation> &validations, const SheetRange &range)
{
    Form form;
    // Walks from the end and stops at the first hit, so a later rule wins over an earlier one on
    // the same cells.
    for (qsizetype i = validations.size() - 1; i >= 0; --i) {
        const SheetValidation &found = validations[i];
        if (!overlaps(found.range, range))
            continue;
        const SheetValidationRule &rule = found.rule;
        form.kind = rule.kind;
        const bool list = rule.kind == QLatin1StringView("list");
        form.items = list ? rule.values.value_or(QStringList()).join(QStringLiteral(", ")) : QString();
        form.source = rule.source.value_or(QString());
        form.op = rule.op.value_or(QStringLiteral("between"));
        form.a = limitText(rule.kind, rule.a);
        form.b = limitText(rule.kind, rule.b);
        form.reject = found.reject;
        form.message = found.message.value_or(QString());
        break;
    }
    return form;
}

QStringList items(const QString &typed)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &piece : typed.split(u',', Qt::SkipEmptyParts)) {
        const QString item = trimmed(piece);
        // "Open, Closed, ,Open" gives Open and Closed: the blank piece is empty once trimmed, and
        // the second Open is already in the set, which compares case-sensitively.
        if (item.isEmpty() || seen.contains(item))
            continue;
        seen.insert(item);
        kept.append(item);
        if (kept.size() == itemLimit)
            break;
    }
    return kept;
}

Checked check(const Form &form)
{
    SheetValidationRule rule;
    rule.kind = form.kind;
    if (form.kind == QLatin1StringView("list")) {
        const QStringList listed = items(form.items);
        if (listed.isEmpty())
            return {std::nullopt, QStringLiteral("List at least one item, separated by commas.")};
        rule.values = listed;
        return {rule, QString()};
    }
    if (form.kind == QLatin1StringView("listRange")) {
        const QString source = trimmed(form.source);
        if (source.isEmpty())
            return {std::nullopt, QStringLiteral("Name the cells holding the list, such as A1:A9 or Lists!B2:B20.")};
        rule.source = source;
        return {rule, QString()};
    }
    // Kinds other than the two list kinds end up here and need limits. The second field is read
    // only for a two-operand operator, so text left in it cannot fail a rule that ignores it.
    const bool two = SheetConditions::twoOperands().contains(form.op);
    const std::optional<double> a = readLimit(form.kind, form.a);
    const std::optional<double> b = two ? readLimit(form.kind, form.b) : std::nullopt;
    if (!finiteLimit(a) || (two && !finiteLimit(b))) {
        const bool date = form.kind == QLatin1StringView("date");
        return {std::nullopt, date ? QStringLiteral("Enter dates as YYYY-MM-DD.")
                                   : QStringLiteral("Enter numbers for the limits.")};
    }
    rule.op = form.op;
    rule.a = a;
    if (two)
        rule.b = b;
    return {rule, QString()};
}

QList<SheetValidation> replaced(const QList<SheetValidation> &validations, const SheetValidation &added)
{
    QList<SheetValidation> kept;
    // A rule sharing even one cell with the new range is dropped whole, not cut down to its
    // remaining cells.
    for (const SheetValidation &validation : validations)
        if (!overlaps(validation.range, added.range))
            kept.append(validation);
    kept.append(added);
    return kept;
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedBlank(text.at(start)))
        ++start;
    // Stopping at start keeps an all-blank text from running past its beginning; it yields an
    // empty string.
    while (end > start && isTrimmedBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace SheetValidationRules

/*
 * Turns a dynamic JSON value into compact text with a fixed order of object keys. appendValue()
 * walks the value recursively and appends to a single buffer; numbers go through appendNumber(),
 * strings and keys through WriterJSON, and each object asks sortedKeys() for the order of its
 * members.
 */
#include "vault/JSONText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "service/WriterJSON.h"

namespace {

void appendNumber(QByteArray &out, double number)
{
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(number)) {
        out.append("null");
        return;
    }
    char buffer[400];
    std::to_chars_result written;
    // Without this branch 100000 would come out as 1e+05, its shortest form. Below 1e21 the fixed
    // notation needs 21 digits and a sign at most.
    if (number == std::trunc(number) && std::fabs(number) < 1e21) {
        if (number == 0) {  // -0 too
            out.append('0');
            return;
        }
        written = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 0);
    } else {
        written = std::to_chars(buffer, buffer + sizeof buffer, number);
    }
    // to_chars() writes no terminating zero, so the length comes from the returned pointer.
    out.append(buffer, written.ptr - buffer);
}

void appendValue(QByteArray &out, const JSONValue &value)
{
    const JSONValue::Variant &item = value.value();
    if (const auto *text = std::get_if<QString>(&item)) {
        out.append(WriterJSON::string(*text));
    } else if (const auto *integer = std::get_if<qint64>(&item)) {
        out.append(QByteArray::number(*integer));
    } else if (const auto *number = std::get_if<double>(&item)) {
        appendNumber(out, *number);
    } else if (const auto *truth = std::get_if<bool>(&item)) {
        out.append(*truth ? "true" : "false");
    } else if (const auto *array = std::get_if<JSONValue::Array>(&item)) {
        out.append('[');
        for (qsizetype i = 0; i < array->size(); ++i) {
            if (i > 0)
                out.append(',');
            appendValue(out, array->at(i));
        }
        out.append(']');
    } else if (const auto *object = std::get_if<JSONValue::Object>(&item)) {
        out.append('{');
        bool first = true;
        // The keys come back in their original spelling, not composed, so the lookup with
        // value(key) finds each member.
        for (const QString &key : JSONText::sortedKeys(*object)) {
            if (!first)
                out.append(',');
            first = false;
            out.append(WriterJSON::string(key));
            out.append(':');
            appendValue(out, object->value(key));
        }
        out.append('}');
    } else {
        out.append("null");
    }
}

} // namespace

QByteArray JSONText::value(const JSONValue &value)
{
    QByteArray out;
    appendValue(out, value);
    return out;
}

QByteArray JSONText::string(QStringView text)
{
    return WriterJSON::string(text);
}

QStringList JSONText::sortedKeys(const JSONValue::Object &object)
{
    // QMap orders by UTF-16 units, which puts U+E000..U+FFFF after the supplementary planes and
    // does not compose; the order here is by scalar values of the composed text.
    struct Keyed {
        QList<uint> scalars;
        QString key;
    };
    // Each key is composed once, ahead of the sort, and not again in each comparison.
    QList<Keyed> keyed;
    keyed.reserve(object.size());
    for (auto it = object.keyBegin(); it != object.keyEnd(); ++it)
        keyed.append({it->normalized(QString::NormalizationForm_C).toUcs4(), *it});
    // U+00E9 and "e" followed by U+0301 have equal scalars here; the stable sort leaves such keys
    // in the map's order, so the result is repeatable. A key that is the beginning of another
    // comes before it.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.scalars < b.scalars; });
    QStringList keys;
    keys.reserve(keyed.size());
    for (const Keyed &item : std::as_const(keyed))
        keys.append(item.key);
    return keys;
}

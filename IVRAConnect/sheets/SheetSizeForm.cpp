/*
 * Reads a typed size, enables the Apply button while the text is acceptable and emits the rounded
 * size on Return or a click. The parsing is strict and independent of the locale: number turns the
 * text into a double, and read rounds it and checks it against the axis's range. Both the button
 * state and the emitted value come from read, so they cannot disagree.
 */
#include "sheets/SheetSizeForm.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <cmath>

#include "sheets/SheetCaption.h"

namespace {

// Both ends are themselves allowed sizes.
struct Range {
    qint64 smallest;
    qint64 largest;
};

Range rangeOf(SheetSizeForm::Axis axis)
{
    return axis == SheetSizeForm::Axis::row ? Range {12, 600} : Range {24, 800};
}

// One floating-point number in the locale-independent form, the whole text and nothing else:
// a sign, decimal or "0x" hexadecimal digits with fraction and exponent, or the words for
// infinity and not-a-number. Out of the double's range is no number.
std::optional<double> number(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    bool negative = false;
    // The sign is taken off by hand because std::from_chars refuses a leading plus. It does accept
    // a minus, so a second sign is turned away below; otherwise "--20" would read as 20.
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;
    auto format = std::chars_format::general;
    // std::from_chars wants hexadecimal digits without their prefix: "0x1F" is read from "1F" and
    // gives 31. A bare "0x" stays in the general format, which stops at the x and so fails.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        format = std::chars_format::hex;
        begin += 2;
        if (*begin == '+' || *begin == '-')
            return std::nullopt;
    }
    double value = 0;
    const std::from_chars_result read = std::from_chars(begin, end, value, format);
    // Stopping short of the end is a failure too, which refuses "20px" and "20 ".
    if (read.ec != std::errc() || read.ptr != end)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

SheetSizeForm::SheetSizeForm(Axis axis, qint64 value, QWidget *parent) : QWidget(parent), m_axis(axis)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(QString::number(value), this);
    m_field->setFixedWidth(120);
    m_field->setAccessibleName(label(axis));
    row->addWidget(SheetCaption::labeled(label(axis), m_field, this), 0, Qt::AlignBottom);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    // In a dialog, Return could otherwise press this button on top of the field's own
    // returnPressed.
    m_apply->setAutoDefault(false);
    row->addWidget(m_apply, 0, Qt::AlignBottom);
    row->addStretch(1);
    setFocusProxy(m_field);
    // Typing replaces the shown size.
    m_field->selectAll();

    connect(m_field, &QLineEdit::textChanged, this, &SheetSizeForm::textChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &SheetSizeForm::apply);
    connect(m_apply, &QPushButton::clicked, this, &SheetSizeForm::apply);
    // The field got its text before the signal was connected, so the first button state is set
    // here.
    textChanged();
}

std::optional<qint64> SheetSizeForm::read(const QString &text, Axis axis)
{
    const std::optional<double> value = number(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Compared as doubles, so that a huge number never meets the integer conversion.
    const double rounded = std::round(*value);
    // Rounding comes before the check: for a row, 11.5 becomes 12 and passes, while 600.5 becomes
    // 601 and is refused.
    const Range range = rangeOf(axis);
    if (rounded < double(range.smallest) || rounded > double(range.largest))
        return std::nullopt;
    return qint64(rounded);
}

QString SheetSizeForm::label(Axis axis)
{
    return axis == Axis::row ? QStringLiteral("Row height in pixels") : QStringLiteral("Column width in pixels");
}

void SheetSizeForm::textChanged()
{
    m_apply->setEnabled(read(m_field->text(), m_axis).has_value());
}

// Return arrives here even while the button is disabled, so the text is read again and a bad one
// does nothing.
void SheetSizeForm::apply()
{
    if (const std::optional<qint64> size = read(m_field->text(), m_axis))
        Q_EMIT applied(*size);
}

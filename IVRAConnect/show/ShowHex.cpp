/*
 * Converts between theme colour texts and QColor. Reading skips the leading character, parses the
 * rest as a signed number and cuts three bytes out of its low 24 bits, so malformed text ends up
 * black rather than failing. Writing goes through RGB and pads each channel to two digits.
 */
#include "show/ShowHex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "service/Graphemes.h"

namespace {

// A signed 64-bit hexadecimal number as two's-complement bits; none when malformed or too large.
std::optional<quint64> hexBits(QStringView digits)
{
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    // The largest magnitude: 2^63 - 1, or 2^63 for a negative number.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (const QChar ch : digits) {
        const char16_t unit = ch.unicode();
        quint64 digit = 0;
        if (unit >= u'0' && unit <= u'9')
            digit = unit - u'0';
        else if (unit >= u'a' && unit <= u'f')
            digit = unit - u'a' + 10;
        else if (unit >= u'A' && unit <= u'F')
            digit = unit - u'A' + 10;
        else
            return std::nullopt;
        // Tests magnitude * 16 + digit against the limit without computing it, as the product
        // itself could wrap round.
        if (magnitude > (limit - digit) / 16)
            return std::nullopt;
        magnitude = magnitude * 16 + digit;
    }
    // Negates in unsigned arithmetic, which also holds for 2^63: "-1" has magnitude 1 and becomes
    // all ones.
    return negative ? ~magnitude + 1 : magnitude;
}

int channel(float value)
{
    // QColor can hold extended RGB values outside 0 to 1, which would otherwise print more than
    // two digits or a minus sign.
    return std::clamp(int(std::round(value * 255.0f)), 0, 255);
}

} // namespace

QColor ShowHex::color(const QString &text, qreal alpha)
{
    const QStringView rest = QStringView(text).mid(Graphemes::prefixLength(text, 1));
    const quint64 bits = hexBits(rest).value_or(0);
    QColor color(int((bits >> 16) & 0xff), int((bits >> 8) & 0xff), int(bits & 0xff));
    color.setAlphaF(float(alpha));
    return color;
}

QString ShowHex::text(const QColor &color)
{
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return QStringLiteral("#000000");
    return QStringLiteral("#%1%2%3")
        .arg(channel(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.blueF()), 2, 16, QLatin1Char('0'));
}

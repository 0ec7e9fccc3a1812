/*
 * Converts between stored colour texts and QColor, reading the digits by hand and writing them
 * zero-padded.
 */
#include "sheets/SheetHex.h"

namespace SheetHex {

std::optional<QColor> color(const std::optional<QString> &text)
{
    if (!text || text->size() != 7 || !text->startsWith(u'#'))
        return std::nullopt;
    uint value = 0;
    // Digits only: the number reader would also take a sign or blanks.
    for (qsizetype i = 1; i < 7; ++i) {
        const char16_t ch = text->at(i).unicode();
        // Setting this bit folds ASCII capitals to lower case: F (0x46) becomes f (0x66).
        const char16_t lower = ch | 0x20;
        int digit = -1;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (lower >= u'a' && lower <= u'f')
            digit = lower - u'a' + 10;
        if (digit < 0)
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: 1 then a gives 1 * 16 + 10 = 26.
        value = value * 16 + uint(digit);
    }
    return QColor(QRgb(0xff000000u | value));
}

QString text(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // An invalid colour is written as black.
    if (!rgb.isValid())
        return QStringLiteral("#000000");
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'));
}

} // namespace SheetHex

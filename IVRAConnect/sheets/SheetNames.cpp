/*
 * Converts between 0-based grid positions and the 1-based references users type. Parsing matches
 * the text, turns letters and digits into indexes, orders the corners and then checks them against
 * the grid; the formatting functions go the other way and check no upper bound.
 */
#include "sheets/SheetNames.h"

#include <QRegularExpression>
#include <algorithm>

// Letters come out last first, in a base 26 without a zero: column 27 starts as n = 28, gives "B",
// then n = 1 gives "A", so "AB".
QString SheetNames::column(qint64 column)
{
    QString letters;
    if (column < 0)
        return letters;
    // Unsigned, so that the largest index a record can hold does not overflow.
    for (quint64 n = quint64(column) + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return letters;
}

qint64 SheetNames::columnIndex(QStringView letters)
{
    // "GR" is 7 * 26 + 18 = 200, hence column index 199.
    qint64 value = 0;
    for (const QChar letter : letters)
        value = value * 26 + (letter.unicode() - 64);
    return value;
}

std::optional<SheetRange> SheetNames::parseRange(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?(\\d{1,5})(?::\\$?([A-Za-z]{1,3})\\$?(\\d{1,5}))?$"));
    // \d would also take digits of other scripts; rows are ASCII digits only.
    const auto ascii = [](const QString &digits) {
        return std::all_of(digits.begin(), digits.end(), [](QChar d) { return d >= u'0' && d <= u'9'; });
    };
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch() || !ascii(match.captured(2)))
        return std::nullopt;
    const qint64 c1 = columnIndex(match.captured(1).toUpper()) - 1;
    const qint64 r1 = match.captured(2).toLongLong() - 1;
    qint64 c2 = c1;
    qint64 r2 = r1;
    if (match.hasCaptured(3)) {
        c2 = columnIndex(match.captured(3).toUpper()) - 1;
        if (ascii(match.captured(4)))
            r2 = match.captured(4).toLongLong() - 1;
    }
    // Corners may come in any order: "C10:A1" becomes rows 0 to 9 and columns 0 to 2.
    const SheetRange range {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    // Row 0, as in "B0", arrives here as -1 and is refused.
    if (range.r2 >= rowCount || range.c2 >= columnCount || range.r1 < 0)
        return std::nullopt;
    return range;
}

QString SheetNames::cell(SheetPos pos)
{
    return column(pos.c) + QString::number(pos.r + 1);
}

QString SheetNames::range(const SheetRange &range)
{
    const QString first = cell({range.r1, range.c1});
    if (range.r1 == range.r2 && range.c1 == range.c2)
        return first;
    return first + u':' + cell({range.r2, range.c2});
}

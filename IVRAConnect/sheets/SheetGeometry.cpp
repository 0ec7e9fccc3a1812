/*
 * Answers the grid's questions about rectangles, offsets and colours from the arguments alone,
 * with no state besides a constant colour table. Selections and merges rest on inclusive corners,
 * with the smaller row and column first. The colour functions share one reader that takes a text
 * such as "#fff3bf" apart and treats an unreadable one as black.
 */
#include "sheets/SheetGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The text after its first character as a hexadecimal number within 64 bits; 0 when that does
// not read. Only hexadecimal digits count: the number parser alone would also take blanks, a
// sign or a "0x" prefix.
quint64 colourValue(const QString &text)
{
    const QString digits = text.mid(1);
    const auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), hex))
        return 0;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 16);
    return ok ? quint64(value) : 0;
}

// One shared cell is enough: A1:B2 and B2:C3 overlap, A1:A2 and A3:A4 merely touch and do not.
bool overlaps(const SheetRange &a, const SheetRange &b)
{
    return a.r1 <= b.r2 && a.r2 >= b.r1 && a.c1 <= b.c2 && a.c2 >= b.c1;
}

bool contains(const SheetRange &outer, const SheetRange &inner)
{
    return outer.r1 <= inner.r1 && outer.r2 >= inner.r2 && outer.c1 <= inner.c1 && outer.c2 >= inner.c2;
}

} // namespace

SheetRange SheetGeometry::selection(SheetPos a, SheetPos b, const QList<SheetRange> &merges)
{
    SheetRange range {std::min(a.r, b.r), std::min(a.c, b.c), std::max(a.r, b.r), std::max(a.c, b.c)};
    // Repeats until a pass changes nothing, since growing over one merge can reach another already
    // passed. From A1:B2 with merges A3:A4 and B2:B3, the first pass grows to A1:B3, the second to
    // A1:B4 and the third ends the loop. It must end, because the range only grows and contains
    // each merge it has taken in.
    for (bool changed = true; changed;) {
        changed = false;
        for (const SheetRange &merge : merges) {
            if (!overlaps(merge, range) || contains(range, merge))
                continue;
            range = {std::min(range.r1, merge.r1), std::min(range.c1, merge.c1), std::max(range.r2, merge.r2),
                     std::max(range.c2, merge.c2)};
            changed = true;
        }
    }
    return range;
}

// Finds the last entry whose start is at or before the coordinate. The offsets must ascend and
// carry one closing end: {0, 20, 50, 90} describes three entries, where 49 gives 1 and 50 gives 2.
// Coordinates before the start give the first entry, those past the end the last. Of entries with
// equal starts the last wins, so one of zero size is passed over.
qint64 SheetGeometry::index(const QList<qint64> &offsets, qint64 coordinate)
{
    if (offsets.size() < 3)
        return 0;
    qint64 lo = 0;
    qint64 hi = offsets.size() - 2;
    while (lo < hi) {
        // Rounded up, because `lo = mid` would make no progress with two candidates left if `mid`
        // could equal `lo`.
        const qint64 mid = (lo + hi + 1) / 2;
        if (coordinate < offsets[mid])
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

std::optional<SheetRange> SheetGeometry::mergeAt(const QList<SheetRange> &merges, qint64 row, qint64 col)
{
    for (const SheetRange &merge : merges)
        if (merge.r1 <= row && row <= merge.r2 && merge.c1 <= col && col <= merge.c2)
            return merge;
    return std::nullopt;
}

bool SheetGeometry::mergeHides(const QList<SheetRange> &merges, qint64 row, qint64 col)
{
    const std::optional<SheetRange> merge = mergeAt(merges, row, col);
    // The top left cell stands for the whole merge and stays visible.
    return merge && !(merge->r1 == row && merge->c1 == col);
}

QString SheetGeometry::textOn(const QString &fill)
{
    const quint64 c = colourValue(fill);
    // Undoes the sRGB curve, because the luminance weights below apply to linear light. White
    // reaches 1 and gets dark text; black, and so an unreadable fill, gets white text.
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double red = linear(double(c >> 16) / 255);
    const double green = linear(double((c >> 8) & 255) / 255);
    const double blue = linear(double(c & 255) / 255);
    const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    return luminance > 0.36 ? QStringLiteral("#1b1f2a") : QStringLiteral("#ffffff");
}

QString SheetGeometry::mix(const QString &a, const QString &b, double t)
{
    const quint64 x = colourValue(a);
    const quint64 y = colourValue(b);
    QString out = QStringLiteral("#");
    for (const int shift : {16, 8, 0}) {
        // `t` is the share of `b`: 0 gives `a` and 1 gives `b`. Black and white at 0.5 give 127.5
        // per channel, rounded to 128, so "#808080".
        const double channel = double((x >> shift) & 255) * (1 - t) + double((y >> shift) & 255) * t;
        // A fraction outside 0 … 1 would leave the channel's range; keep the text a colour. The
        // bounds apply before the conversion, which is undefined for a number beyond the integer
        // range; a fraction that is not a number gives 0.
        const qint64 value = channel >= 0 ? qint64(std::round(std::min(channel, 255.0))) : 0;
        // Padded to two digits, or a channel below 16 would shorten the text and shift the ones
        // after it.
        out += QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return out;
}

const QMap<QString, QString> &SheetGeometry::fills()
{
    // A QMap iterates by key, so a walk over it starts with "blue" and "gray", not in the order
    // written here.
    static const QMap<QString, QString> named {
        {QStringLiteral("yellow"), QStringLiteral("#fff3bf")}, {QStringLiteral("green"), QStringLiteral("#d3f9d8")},
        {QStringLiteral("blue"), QStringLiteral("#d0ebff")},   {QStringLiteral("red"), QStringLiteral("#ffe3e3")},
        {QStringLiteral("purple"), QStringLiteral("#e5dbff")}, {QStringLiteral("orange"), QStringLiteral("#ffe8cc")},
        {QStringLiteral("gray"), QStringLiteral("#e9ecef")},
    };
    return named;
}

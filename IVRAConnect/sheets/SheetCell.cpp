/*
 * Turns a server path into a cell key, tests whether a cell holds content, and writes an unsaved
 * change as a JSON object.
 */
#include "sheets/SheetCell.h"

#include <QList>
#include <algorithm>

namespace {

// An optional sign and ASCII digits only, within 64 bits.
std::optional<qint64> decimal(QStringView text)
{
    QStringView digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    // Refuses a bare sign, spaces and digits of other scripts before the conversion.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // toLongLong takes a leading "+" or "-" itself and fails outside the 64-bit range.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<CellKey> CellKey::fromPath(QStringView path)
{
    QList<QStringView> pieces;
    for (const QStringView piece : path.tokenize(u':', Qt::SkipEmptyParts))
        pieces.append(piece);
    // "s1::4:-2" passes as sheet "s1", row 4, column -2, since signs are allowed; "s1:4" has too
    // few pieces.
    if (pieces.size() != 3)
        return std::nullopt;
    const std::optional<qint64> row = decimal(pieces[1]);
    const std::optional<qint64> col = decimal(pieces[2]);
    if (!row || !col)
        return std::nullopt;
    // The pieces are views into `path`; toString() copies the sheet's text, so the key stays valid
    // after the caller's buffer is gone.
    return CellKey {pieces[0].toString(), *row, *col};
}

bool SheetCell::isEmpty() const
{
    return input.isEmpty() && !format && (!note || note->isEmpty());
}

JSONValue SheetCellChange::json() const
{
    JSONValue::Object object {
        {QStringLiteral("sheetId"), sheetId},
        {QStringLiteral("row"), row},
        {QStringLiteral("col"), col},
        {QStringLiteral("input"), input},
        {QStringLiteral("format"), format ? format->json() : JSONValue()},
        {QStringLiteral("note"), note},
    };
    if (base)
        object.insert(QStringLiteral("base"), *base);
    return object;
}

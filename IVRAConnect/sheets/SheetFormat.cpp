#include "sheets/SheetFormat.h"

#include "sheets/SheetNames.h"

namespace {

// The 1-based row number; counted unsigned for the largest index a record can hold.
QString rowNumber(qint64 row)
{
    return row < 0 ? QString::number(row + 1) : QString::number(quint64(row) + 1);
}

} // namespace

QString SheetRange::text() const
{
    QString text = SheetNames::column(c1) + rowNumber(r1);
    if (r1 == r2 && c1 == c2)
        return text;
    return text + QLatin1Char(':') + SheetNames::column(c2) + rowNumber(r2);
}

JSONValue SheetFormat::json() const
{
    // The keyed form writes exactly the set fields, whole numbers as integers; a format holds no
    // floating-point number, so the conversion cannot fail.
    return SheetJSON::value(*this);
}

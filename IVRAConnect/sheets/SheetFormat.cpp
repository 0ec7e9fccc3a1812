#include "sheets/SheetFormat.h"

#include "sheets/SheetNames.h"

QString SheetRange::text() const
{
    QString text = SheetNames::column(c1) + QString::number(r1 + 1);
    if (r1 == r2 && c1 == c2)
        return text;
    return text + QLatin1Char(':') + SheetNames::column(c2) + QString::number(r2 + 1);
}

JSONValue SheetFormat::json() const
{
    // The keyed form writes exactly the set fields, whole numbers as integers; a format holds no
    // floating-point number, so the conversion cannot fail.
    return SheetJSON::value(*this);
}

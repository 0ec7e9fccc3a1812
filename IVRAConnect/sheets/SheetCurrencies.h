// SheetCurrencies: the currency codes a cell may carry, and the one default the spreadsheet uses
// until the organization names its own.
#pragma once

#include <QSet>
#include <QString>

namespace SheetCurrencies {

// The default before (or without) the organization's currency.
QString fallback();
// The ISO 4217 codes in common use that are not deprecated, as ICU lists them.
const QSet<QString> &codes();

} // namespace SheetCurrencies

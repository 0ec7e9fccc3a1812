// SheetHex: the one bridge between the #rrggbb texts that the spreadsheet records store and
// drawable colours.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace SheetHex {

// The colour of "#" and six hexadecimal digits (either case), opaque; none for anything else.
std::optional<QColor> color(const std::optional<QString> &text);
// "#rrggbb" in lower case; alpha is dropped.
QString text(const QColor &color);

} // namespace SheetHex

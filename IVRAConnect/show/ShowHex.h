// ShowHex: the colours of presentation themes, stored as "#rrggbb" texts, to and from QColor. The
// reading is the themes' own lenient one (see color()), not the spreadsheet's strict one.
#pragma once

#include <QColor>
#include <QString>

namespace ShowHex {

// Drops the first character, whatever it is, and reads the rest as a signed 64-bit hexadecimal
// number (an optional sign, then digits only); anything else, or an overflow, reads as 0. Bits
// 16-23 of its two's complement are red, 8-15 green and 0-7 blue: "#0369a1" is (3, 105, 161),
// "#fff" is (0, 15, 255) and "-1" white.
QColor color(const QString &text, qreal alpha = 1);
// "#rrggbb" in lower case, each channel rounded to the nearest of 0-255; alpha is dropped.
QString text(const QColor &color);

} // namespace ShowHex

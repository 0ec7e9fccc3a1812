// SheetFonts: the one way from a cell format to a font. A format names a family key ("serif",
// "humanist", "code") rather than a font, so a workbook looks alike on machines with different
// fonts: each key has a stack of families, the first installed one is taken, else a generic
// design. Sizes are in the grid's points, one point to a pixel. Main thread only.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "sheets/SheetFormat.h"

namespace SheetFonts {

// A font with its metrics, made once per key, size, bold and italic.
struct Face {
    QFont font;
    QFontMetricsF metrics;
};

enum class Design { sans, serif, mono, rounded };

// Where a key leads: an installed family of its stack, else a generic design.
struct Choice {
    std::optional<QString> family;
    Design design = Design::sans;
    friend bool operator==(const Choice &, const Choice &) = default;
};

// The families tried for a key, in order; empty for a key without a stack.
const QStringList &stack(const QString &key);
// The first family of the key's stack in `installed`, else the key's fallback design.
Choice choose(const std::optional<QString> &key, const QSet<QString> &installed);

// The face of a format: 13 points without a size; bold, italic and the narrow key's condensed
// stretch applied. Cached; the reference stays valid for the life of the process.
const Face &face(const std::optional<SheetFormat> &format);
inline QFont font(const std::optional<SheetFormat> &format)
{
    return face(format).font;
}
// The width of the text in one line in the format's font; no wrapping, indent or insets.
double measure(const QString &text, const std::optional<SheetFormat> &format);

} // namespace SheetFonts

// Graphemes: counting and cutting text by characters as the user sees them (grapheme clusters),
// so that a limit never splits an emoji sequence, a surrogate pair or a letter from its accents.
#pragma once

#include <QString>

namespace Graphemes {

qsizetype count(const QString &text);
// The first `limit` clusters of `text`; the whole text when it has no more.
QString prefix(const QString &text, qsizetype limit);
// Where the first `limit` clusters end, in UTF-16 units.
qsizetype prefixLength(const QString &text, qsizetype limit);
// Where the longest run of whole clusters within the first `units` UTF-16 units ends: a cut at
// a unit limit that never splits a cluster.
qsizetype unitPrefixLength(const QString &text, qsizetype units);

} // namespace Graphemes

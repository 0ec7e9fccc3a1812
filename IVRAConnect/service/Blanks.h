// Blanks: the two trimming rules of typed texts. `trimmed` drops spaces and tabs at both ends and
// keeps line breaks (names and most search texts); `trimmedUnicodeSpaces` drops tabs and every
// Unicode space separator (U+0020, U+00A0, U+2000…U+200A, U+3000, …) and keeps line breaks too.
#pragma once

#include <QString>

namespace Blanks {

QString trimmed(const QString &text);
QString trimmedUnicodeSpaces(const QString &text);

} // namespace Blanks

// WriterJSON: the JSON string literals of the stored formats that are written by hand (the word
// processor's save body, the vault's secret text), one set of escaping rules for both.
#pragma once

#include <QByteArray>
#include <QStringView>

namespace WriterJSON {

// The text as a JSON string literal in UTF-8, quotation marks included: `"` and `\` escaped, the
// control characters below U+0020 as \b \t \n \f \r or \u00xx, everything else as it is (the
// slash, U+007F, U+2028 and U+2029 too). A lone surrogate, which no Unicode text holds, becomes
// U+FFFD.
QByteArray string(QStringView text);

} // namespace WriterJSON

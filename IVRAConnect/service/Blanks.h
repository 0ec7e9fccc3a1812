// Blanks: trimming of typed names and search texts, which drops spaces and tabs at both ends and
// keeps line breaks.
#pragma once

#include <QString>

namespace Blanks {

QString trimmed(const QString &text);

} // namespace Blanks

// ClampedLines: a text broken into at most a given number of lines for a width.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace ClampedLines {

// The lines `text` takes at `width` in `font`, broken at word boundaries (anywhere in a word too
// long for a line), at most `most` of them: the last takes the rest of the text, cut with "…" when
// it does not fit.
QStringList of(const QString &text, const QFont &font, int width, int most);

} // namespace ClampedLines

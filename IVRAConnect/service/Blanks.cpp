/*
 * Trims both ends of a text with one shared scan; each public function supplies only its test for
 * a blank.
 */
#include "service/Blanks.h"

namespace {

template <typename Blank>
QString trimmedBy(const QString &text, Blank blank)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text.at(from)))
        ++from;
    // Stopping at `from` keeps an all-blank text from being scanned past its start; it gives an
    // empty result. For " \ta b ", from is 2 and to is 5, leaving "a b".
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.sliced(from, to - from);
}

} // namespace

QString Blanks::trimmed(const QString &text)
{
    return trimmedBy(text, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

QString Blanks::trimmedUnicodeSpaces(const QString &text)
{
    // Tab is a control character, not a space separator, so it needs its own test; line feeds are
    // control characters too and therefore stay.
    return trimmedBy(text, [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; });
}

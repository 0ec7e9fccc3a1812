// Graphemes: cluster boundaries from QTextBoundaryFinder.
#include "service/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

qsizetype count(const QString &text)
{
    // ASCII text, by far the most common, is one cluster per character but for CR LF, which is one.
    qsizetype pairs = 0;
    bool ascii = true;
    for (qsizetype i = 0; i < text.size() && ascii; ++i) {
        const char16_t c = text[i].unicode();
        ascii = c < 0x80;
        pairs += c == u'\n' && i > 0 && text[i - 1] == u'\r';
    }
    if (ascii)
        return text.size() - pairs;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() > 0)
        ++clusters;
    return clusters;
}

qsizetype prefixLength(const QString &text, qsizetype limit)
{
    // A cluster is at least one unit long, so a short text cannot exceed the limit.
    if (limit < 0 || text.size() <= limit)
        return limit < 0 ? 0 : text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < limit; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return end;
}

qsizetype unitPrefixLength(const QString &text, qsizetype units)
{
    if (units <= 0)
        return 0;
    if (text.size() <= units)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(units);
    if (finder.isAtBoundary())
        return units;
    const qsizetype before = finder.toPreviousBoundary();
    return before < 0 ? 0 : before;
}

QString prefix(const QString &text, qsizetype limit)
{
    return text.left(prefixLength(text, limit));
}

} // namespace Graphemes

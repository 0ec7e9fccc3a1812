// Graphemes: cluster boundaries from QTextBoundaryFinder.
#include "service/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

qsizetype count(const QString &text)
{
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

QString prefix(const QString &text, qsizetype limit)
{
    return text.left(prefixLength(text, limit));
}

} // namespace Graphemes

/*
 * Finds the function name that ends at the caret and writes the chosen completion back into the
 * formula. Positions going in and out are counted in grapheme clusters, so both functions cut the
 * text into clusters before using them. The start that at returns is meant to be passed to
 * complete with the same text and caret.
 */
#include "sheets/SheetSuggest.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// The text cut into grapheme clusters.
QStringList characters(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        clusters.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return clusters;
}

} // namespace

std::optional<SheetSuggest::Suggestions> SheetSuggest::at(const QString &text, qint64 caret, const QStringList &functions)
{
    if (!text.startsWith(QLatin1Char('=')))
        return std::nullopt;
    const QStringList clusters = characters(text);
    const qint64 cut = std::clamp(caret, qint64(0), qint64(clusters.size()));
    const QString before = clusters.mid(0, cut).join(QString());
    // An odd number of quotes means the caret is inside a literal; a doubled quote within a
    // literal adds two and leaves the parity alone.
    if (before.count(QLatin1Char('"')) % 2 == 1)
        return std::nullopt;

    static const QRegularExpression name(QStringLiteral("[A-Za-z][A-Za-z0-9.]*$"));
    const QRegularExpressionMatch match = name.match(before);
    if (!match.hasMatch())
        return std::nullopt;
    // The name is ASCII, so its start in characters is the clusters before it.
    const qint64 start = characters(before.left(match.capturedStart())).size();
    if (start > 0) {
        const QString previous = clusters[start - 1];
        // After these marks the letters belong to a reference, as in Sheet2!A or $A.
        if (previous == u"!" || previous == u"'" || previous == u"$")
            return std::nullopt;
    }
    // The typed word may be in any case, but it matches only catalogue names written in capitals.
    const QString word = match.captured().toUpper();

    QStringList items;
    for (const QString &function : functions)
        if (function.startsWith(word))
            items.append(function);
    // A word that reads like a cell reference (A1, AB12) and begins no name ends here too.
    if (items.isEmpty())
        return std::nullopt;
    if (items.size() > 8)
        items = items.mid(0, 8);
    // In "=SUM(" with the caret before the bracket nothing is left to complete, unless another
    // name such as SUMIF also matches.
    if (items.size() == 1 && items.first() == word && cut < clusters.size() && clusters[cut] == u"(")
        return std::nullopt;
    return Suggestions {start, items};
}

QString SheetSuggest::complete(const QString &text, qint64 caret, qint64 start, const QString &name)
{
    const QStringList clusters = characters(text);
    const qint64 cut = std::clamp(caret, qint64(0), qint64(clusters.size()));
    const qint64 from = std::clamp(start, qint64(0), cut);
    // In "=sum(A1)" with start 1 and the caret at 3, "m(" is dropped from the rest, so SUM gives
    // "=SUM(A1)" without a second bracket.
    static const QRegularExpression rest(QStringLiteral("^[A-Za-z0-9.]*\\(?"));
    QString after = clusters.mid(cut).join(QString());
    after.remove(0, rest.match(after).capturedLength());
    return clusters.mid(0, from).join(QString()) + name + u'(' + after;
}

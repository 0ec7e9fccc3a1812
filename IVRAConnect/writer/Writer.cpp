/*
 * Cuts, marks and reads styled text held as a list of runs, and derives ids, numbers, names and
 * excerpts for documents. Work on a range rests on splitRuns(): toggleMark() cuts at the start,
 * cuts the rest again at the selection's length, changes only the middle and joins the three
 * parts, while linkAt() makes the same two cuts just to read. The run helpers leave their input
 * alone and return new values. The function-local statics are constant tables, built on first use.
 */
#include "writer/Writer.h"

#include <QRandomGenerator>

#include "service/Graphemes.h"

namespace {

bool isKnownMark(const QString &mark)
{
    return Writer::marks().contains(mark);
}

} // namespace

namespace Writer {

const QStringList &marks()
{
    static const QStringList names {QStringLiteral("bold"), QStringLiteral("italic"), QStringLiteral("underline"),
                                    QStringLiteral("strike")};
    return names;
}

// The match is exact and case-sensitive: "edit" gives 3, while "Edit" gives none.
std::optional<int> accessRank(QStringView access)
{
    static const QHash<QString, int> ranks {
        {QStringLiteral("view"), 1}, {QStringLiteral("comment"), 2}, {QStringLiteral("edit"), 3}, {QStringLiteral("owner"), 4}};
    const auto found = ranks.constFind(access.toString());
    return found == ranks.constEnd() ? std::nullopt : std::optional<int>(*found);
}

std::optional<QString> accessText(QStringView access)
{
    static const QHash<QString, QString> texts {{QStringLiteral("view"), QStringLiteral("Can view")},
                                                {QStringLiteral("comment"), QStringLiteral("Can comment")},
                                                {QStringLiteral("edit"), QStringLiteral("Can edit")},
                                                {QStringLiteral("owner"), QStringLiteral("Owner")}};
    const auto found = texts.constFind(access.toString());
    return found == texts.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

// Walks the runs with begin and end as their offsets in the joined text. With "abc" and "def" cut
// at 4, "abc" ends at 3 and goes before, while "def" spans 3 to 6 and becomes "d" and "ef". An
// offset past the end puts everything before.
std::pair<QList<WriterRun>, QList<WriterRun>> splitRuns(const QList<WriterRun> &runs, qsizetype offset)
{
    QList<WriterRun> before;
    QList<WriterRun> after;
    qsizetype begin = 0;
    for (const WriterRun &run : runs) {
        const qsizetype end = begin + run.text.size();
        // A run that ends exactly at the offset belongs before it and one that starts there after
        // it, so a cut on a boundary splits no run.
        if (end <= offset) {
            before.append(run);
        } else if (begin >= offset) {
            after.append(run);
        } else {
            // Both halves start as full copies of the run, so whatever else it carries survives
            // the cut; only the text is replaced.
            WriterRun head = run;
            head.text = run.text.left(offset - begin);
            WriterRun rest = run;
            rest.text = run.text.mid(offset - begin);
            before.append(head);
            after.append(rest);
        }
        begin = end;
    }
    return {normalize(before), normalize(after)};
}

QString runsText(const QList<WriterRun> &runs)
{
    QString text;
    for (const WriterRun &run : runs)
        text += run.text;
    return text;
}

QString newBlockId()
{
    // Three 32-bit words hold 12 bytes, of which 9 are used: 72 bits fill exactly 12 base64
    // characters, so there is no padding.
    quint32 words[3];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char *>(words), 9);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QList<WriterRun> toggleMark(const QList<WriterRun> &runs, qsizetype start, qsizetype end, const QString &mark)
{
    const auto [head, rest] = splitRuns(runs, start);
    // Offsets in rest count from start, so the second cut is at the selection's length: for 3..7
    // it is at 4.
    auto [selection, tail] = splitRuns(rest, end - start);
    // One run without the mark is enough to make this an addition: toggling bold over "ab" (bold)
    // and "cd" (plain) makes both bold, and a second toggle clears both. With an empty selection
    // there is nothing to change.
    bool everyHasIt = !selection.isEmpty();
    for (const WriterRun &run : selection)
        everyHasIt = everyHasIt && run.marks.contains(mark);
    const bool adding = !everyHasIt;
    for (WriterRun &run : selection) {
        QList<QString> rebuilt;
        for (const QString &known : marks()) {
            // Rebuilding from marks() gives runs with the same known marks the same order,
            // whatever order they were added in.
            if (known == mark ? adding : run.marks.contains(known))
                rebuilt.append(known);
        }
        // Marks of newer versions of the suite stay with their text.
        for (const QString &other : run.marks) {
            // The contains() check on the new list also drops a name that the run lists twice.
            if (!isKnownMark(other) && !rebuilt.contains(other))
                rebuilt.append(other);
        }
        run.marks = rebuilt;
    }
    return normalize(head + selection + tail);
}

std::optional<QString> linkAt(const QList<WriterRun> &runs, qsizetype start, qsizetype end)
{
    const QList<WriterRun> after = splitRuns(runs, start).second;
    // A caret has length 0, so at least one unit is looked at; at the end of the text no run is
    // left and the result is none.
    const QList<WriterRun> under = splitRuns(after, qMax(end - start, qsizetype(1))).first;
    if (under.isEmpty())
        return std::nullopt;
    return under.first().href;
}

QStringList pastedLines(const QString &text)
{
    QString unified = text;
    // The pair must go first: replacing lone CRs first would turn "a\r\nb" into three lines
    // instead of two.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = unified.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return lines;
}

// Types numbered, numbered, paragraph, numbered give 1, 2, no entry, 1, because any other block
// resets the counter.
QHash<QString, int> listNumbers(const QList<WriterBlock> &blocks)
{
    QHash<QString, int> numbers;
    int counter = 0;
    for (const WriterBlock &block : blocks) {
        if (block.type == QLatin1StringView("numbered"))
            numbers.insert(block.id, ++counter);
        else
            counter = 0;
    }
    return numbers;
}

QString fileName(const QString &title)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString name = title;
    for (QChar &c : name) {
        // Control characters and the listed ones each become one space, so "a/b?" turns into "a b
        // " and is then trimmed to "a b". A title made only of such characters ends up empty and
        // takes the fallback name.
        if (c.unicode() < 0x20 || forbidden.contains(c))
            c = QLatin1Char(' ');
    }
    name = name.trimmed();
    name.truncate(Graphemes::unitPrefixLength(name, 100));
    return name.isEmpty() ? QStringLiteral("document") : name;
}

std::optional<QString> excerpt(const std::optional<WriterBlock> &block)
{
    if (!block)
        return std::nullopt;
    if (block->type == QLatin1StringView("image")) {
        if (block->alt && !block->alt->isEmpty())
            return QStringLiteral("Image: ") + *block->alt;
        return QStringLiteral("Image");
    }
    if (block->type == QLatin1StringView("divider"))
        return QStringLiteral("Divider");
    const QString text = block->plainText().trimmed();
    if (text.isEmpty())
        return QStringLiteral("Empty paragraph");
    // The limit counts trimmed UTF-16 units: 80 pass whole, while 81 are cut and get an ellipsis.
    if (text.size() <= 80)
        return text;
    return text.left(Graphemes::unitPrefixLength(text, 80)) + QChar(0x2026);
}

} // namespace Writer

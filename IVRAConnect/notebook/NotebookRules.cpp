/*
 * Stateless helpers that supply the notebook's fixed lists and turn typed or stored values into
 * the form that is shown or saved. None of them changes its input: each returns a new value, or a
 * reference to a list that is built once. Refused input comes back as an empty optional or a
 * problem with its message.
 */
#include "notebook/NotebookRules.h"

#include <QRegularExpression>
#include <cmath>

#include "service/Graphemes.h"
#include "service/Blanks.h"

namespace {

constexpr qint64 megabyte = 1024 * 1024;
constexpr qsizetype tagCountLimit = 20;
constexpr qsizetype tagLengthLimit = 40;


} // namespace

namespace NotebookRules {

const QList<View> &views()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<View> list {
        {QStringLiteral("notes"), QStringLiteral("All notes")},
        {QStringLiteral("shared"), QStringLiteral("Shared with me")},
        {QStringLiteral("reminders"), QStringLiteral("Reminders")},
        {QStringLiteral("archived"), QStringLiteral("Archive")},
        {QStringLiteral("trash"), QStringLiteral("Trash")},
    };
    return list;
}

const QStringList &colors()
{
    static const QStringList list {
        QStringLiteral("yellow"), QStringLiteral("orange"), QStringLiteral("red"),
        QStringLiteral("pink"),   QStringLiteral("purple"), QStringLiteral("blue"),
        QStringLiteral("teal"),   QStringLiteral("green"),  QStringLiteral("gray"),
    };
    return list;
}

// For example, 1,572,864 bytes give "1.5 MB", 1,048,575 round to "1024 KB", and 0 gives "1 KB".
QString size(qint64 bytes)
{
    if (bytes >= megabyte)
        return QString::asprintf("%.1f MB", double(bytes) / double(megabyte));
    const double kilobytes = std::round(double(bytes) / 1024.0);
    return QStringLiteral("%1 KB").arg(kilobytes < 1 ? 1 : qint64(kilobytes));
}

NoteContent toSave(const NoteContent &content)
{
    NoteContent saved {content.title, content.body, {}};
    for (const NoteItem &item : content.items) {
        // QString::trimmed drops exactly the Unicode separators, tab, U+000A to U+000D and U+0085.
        const QString text = item.text.trimmed();
        if (!text.isEmpty())
            saved.items.append({text, item.done});
    }
    return saved;
}

// With 499 lines one more fits; with 500 none does.
bool canAddItem(const QList<NoteItem> &items)
{
    return items.size() < checklistLimit;
}

std::optional<QList<NoteItem>> addItem(const QList<NoteItem> &items, const QString &typed)
{
    const QString text = Blanks::trimmed(typed);
    if (text.isEmpty() || !canAddItem(items))
        return std::nullopt;
    QList<NoteItem> added = items;
    added.append({text, false});
    return added;
}

std::variant<QStringList, NoteTagProblem> tags(const QString &typed)
{
    // The \A and \z anchors make the whole tag match, so even a trailing line break is refused.
    // Letters and digits of any script pass.
    static const QRegularExpression allowed(QStringLiteral(R"(\A[\p{L}\p{N} _-]+\z)"));
    QStringList found;
    for (const QString &piece : typed.split(u',', Qt::SkipEmptyParts)) {
        // Blank pieces are dropped before counting: "Work, ,HOME" gives "work" and "home".
        const QString tag = Blanks::trimmedUnicodeSpaces(piece).toLower();
        if (!tag.isEmpty())
            found.append(tag);
    }
    // Checked before the tags themselves, so 21 tags get this message even if one is malformed;
    // repeats count too.
    if (found.size() > tagCountLimit)
        return NoteTagProblem {QStringLiteral("Use up to 20 tags.")};
    for (const QString &tag : found)
        if (Graphemes::count(tag) > tagLengthLimit || !allowed.match(tag).hasMatch())
            return NoteTagProblem {QStringLiteral("Use letters, numbers, spaces, - and _ in tags")};
    return found;
}

} // namespace NotebookRules

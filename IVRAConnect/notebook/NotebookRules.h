// NotebookRules: the small pure rules the notebook's screens share: the note views, the text of a
// byte count, the form in which a note's content is saved, and the reading of a typed tag list.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "notebook/NoteRecords.h"

// Why a typed tag list was refused; `message` is shown to the user.
struct NoteTagProblem {
    QString message;

    friend bool operator==(const NoteTagProblem &, const NoteTagProblem &) = default;
};

namespace NotebookRules {

struct View {
    QString key;    // sent as the list's "view"
    QString title;  // heads the list and names the view in the sidebar
};

// The five note views, in the order the sidebar lists them.
const QList<View> &views();
// The nine colour names offered for notes and notebooks.
const QStringList &colors();

// "1.5 MB" above 1,048,575 bytes, else whole kilobytes, at least "1 KB".
QString size(qint64 bytes);
// The content as it is saved: title and body unchanged; checklist lines trimmed of white space
// and line breaks, and blank ones dropped.
NoteContent toSave(const NoteContent &content);
// How many lines a checklist may hold; adding stops there, by button and by Return alike.
inline constexpr qsizetype checklistLimit = 500;
// Whether another line may be added to these lines.
bool canAddItem(const QList<NoteItem> &items);
// The lines with the typed text added at the end, not done, trimmed of spaces and tabs (line
// breaks kept); none when the text is blank or the list is full.
std::optional<QList<NoteItem>> addItem(const QList<NoteItem> &items, const QString &typed);

// The tags in a comma-separated text, trimmed and lower-cased, in order (repeats kept); at most
// 20, each of at most 40 characters of letters, numbers, spaces, "-" and "_".
std::variant<QStringList, NoteTagProblem> tags(const QString &typed);

} // namespace NotebookRules
